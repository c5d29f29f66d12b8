/*
 * Writes a frame as a PNG file so that the target path only ever holds a complete file. Encode
 * turns each pixel's three low bytes into red, green and blue and has stb_image_write compress
 * them into memory; CreateBeside opens a fresh temporary file next to the target; WriteAll and
 * Sync put the bytes on the disk, and a rename then puts the temporary in the target's place. On
 * any failure the temporary is removed and error gets lower-case system words for the cause.
 */
#include "sim/png_writer.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "sim/errno_text.h"

namespace ms {

namespace {

#if defined(_WIN32)
constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
int Sync(int fd) { return _commit(fd); }
#else
constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
int Sync(int fd) { return ::fsync(fd); }
#endif

std::vector<unsigned char> Encode(const Picture& frame) {
  std::vector<unsigned char> rgb;
  rgb.reserve(frame.px.size() * 3);
  for (const std::uint32_t p : frame.px) {
    rgb.push_back(static_cast<unsigned char>(p >> 16));
    rgb.push_back(static_cast<unsigned char>(p >> 8));
    rgb.push_back(static_cast<unsigned char>(p));
  }
  std::vector<unsigned char> png;
  // The callback may run several times, appending each piece; an empty vector afterwards is what
  // WritePng takes as failure to encode.
  stbi_write_png_to_func(
      [](void* out, void* data, int size) {
        auto* bytes = static_cast<unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(out)->insert(static_cast<std::vector<unsigned char>*>(out)->end(),
                                                              bytes, bytes + size);
      },
      &png, frame.width, frame.height, 3, rgb.data(), frame.width * 3);
  return png;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    // Loops over partial writes and retries when interrupted, until every byte is written.
    const auto n = ::write(fd, data, static_cast<unsigned>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes gets EIO, so the caller's ErrnoText has a cause to show.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A new file next to `path` that nothing else can have opened.
int CreateBeside(const std::string& path, std::string& temp) {
  // The static counter keeps names distinct across calls and threads in one process; the process
  // id keeps them distinct between processes, e.g. "shot.png.part-4242-0".
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), kCreate, 0666);
    // O_EXCL fails with EEXIST when the name is taken, so an existing file is never opened; any
    // other error returns at once with errno set.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool WritePng(const std::string& path, const Picture& frame, std::string& error) {
  const std::vector<unsigned char> png = Encode(frame);
  if (png.empty()) {
    error = "the picture could not be encoded";
    return false;
  }
  std::string temp;
  const int fd = CreateBeside(path, temp);
  if (fd < 0) {
    error = ErrnoText(errno);
    return false;
  }
  // The data must be on the disk before the rename can make it the file's content.
  bool ok = WriteAll(fd, png.data(), png.size()) && Sync(fd) == 0;
  if (!ok) error = ErrnoText(errno);
  // close always runs; its error replaces the message only when nothing failed before.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = ErrnoText(errno);
  }
  if (ok) {
    // Replaces what was there, on every system.
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
      ok = false;
      error = ec.message();
      // Lower-cased like ErrnoText, to sit inside a sentence.
      if (!error.empty()) error[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(error[0])));
    }
  }
  if (!ok) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
  }
  return ok;
}

}  // namespace ms
