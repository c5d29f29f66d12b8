// <windows.h> for this folder only, without the macros that would take the
// game's own names: min and max (NOMINMAX), most of the API (lean), and RGB,
// which the game defines for its colours.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef RGB
