/*
 * Unpacks a picture's pixels into 8-bit RGB bytes and writes them with libpng's simplified API to
 * a file opened here. Any failure is returned as text in error.
 */
#include "tools/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ms {

bool WritePng(const std::string& path, const Picture& frame, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb;
  rgb.reserve(frame.px.size() * 3);
  // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Any higher bits are dropped.
  for (const std::uint32_t p : frame.px) {
    rgb.push_back(static_cast<unsigned char>(p >> 16));
    rgb.push_back(static_cast<unsigned char>(p >> 8));
    rgb.push_back(static_cast<unsigned char>(p));
  }
  const bool ok = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  if (!ok) error = image.message;
  // A close failure is reported only when the write succeeded, so libpng's own message survives
  // when it did not.
  if (std::fclose(file) != 0 && ok) {
    error = std::strerror(errno);
    return false;
  }
  png_image_free(&image);
  return ok;
}

}  // namespace ms
