// Writes a picture or a composed frame as an 8-bit RGB PNG.
#pragma once

#include <string>

#include "draw/compositor.h"

namespace ms {

// Writes the whole file beside `path` first and renames it into place, so a
// failed write leaves whatever was at `path` before. False with the cause in
// `error` (such as "no space left on device") when it cannot.
bool WritePng(const std::string& path, const Picture& frame, std::string& error);

}  // namespace ms
