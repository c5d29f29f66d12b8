// Writes a picture or a composed frame as an 8-bit RGB PNG.
#pragma once

#include <string>

#include "window/compositor.h"

namespace ms {

// False with the reason in `error` when the file cannot be written.
bool WritePng(const std::string& path, const Picture& frame, std::string& error);

}  // namespace ms
