// The browser build's PNG writer: the same pictures as the desktop's, with
// no compression library to link. The image data goes into stored
// (uncompressed) deflate blocks, which every PNG reader takes.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/png_writer.h"

namespace ms {

namespace {

// Bitwise CRC-32 with the reflected polynomial. 0u - (crc & 1) is all ones when the low bit is set
// and zero otherwise, so the polynomial is XORed in only then.
std::uint32_t Crc(const std::uint8_t* data, size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (size_t n = 0; n < size; ++n) {
    crc ^= data[n];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts only the body; the CRC covers the 4 type bytes and the body, starting at
// start.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
  Put32(out, static_cast<std::uint32_t>(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, Crc(&out[start], out.size() - start));
}

}  // namespace

bool WritePng(const std::string& path, const Picture& frame, std::string& error) {
  // Rows of filter byte 0 and RGB.
  std::vector<std::uint8_t> raw;
  // Each row takes width * 3 + 1 bytes, so a 320-pixel row is 961 bytes.
  raw.reserve(static_cast<size_t>(frame.height) * (static_cast<size_t>(frame.width) * 3 + 1));
  for (int y = 0; y < frame.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < frame.width; ++x) {
      const std::uint32_t p = frame.px[static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)];
      // Bits 16–23, 8–15 and 0–7 become red, green and blue; the top byte is dropped.
      raw.push_back(static_cast<std::uint8_t>(p >> 16));
      raw.push_back(static_cast<std::uint8_t>(p >> 8));
      raw.push_back(static_cast<std::uint8_t>(p));
    }
  }
  // The zlib header: deflate with a 32K window, and check bits that make 0x7801 a multiple of 31.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  // Stored blocks hold at most 65535 bytes each, so 150000 raw bytes make blocks of 65535, 65535
  // and 18930. The at == 0 test still emits one empty final block when raw is empty.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t len = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + len == raw.size();
    // A first byte of 1 sets BFINAL with block type 0 (stored). LEN and its complement NLEN
    // follow, low byte first.
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(len));
    z.push_back(static_cast<std::uint8_t>(len >> 8));
    z.push_back(static_cast<std::uint8_t>(~len));
    z.push_back(static_cast<std::uint8_t>(~len >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
    if (last) break;
  }
  // Adler-32 of the uncompressed rows, modulo 65521, appended big-endian as the zlib trailer.
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(frame.width));
  Put32(header, static_cast<std::uint32_t>(frame.height));
  // Bit depth 8 and colour type 2, followed by compression, filter and interlace methods all 0.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose is checked as well as fwrite, because buffered bytes can still fail to reach the file
  // when it closes.
  if (std::fclose(file) != 0 || !written) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace ms
