#include "app/settings_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

namespace ms {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kLargest = 64 * 1024;  // a settings file is a few lines

// UTF-8 names on every system (on Windows the wide calls take them).
fs::path Path(const std::string& utf8) { return fs::u8path(utf8); }

std::string Reason(int error, const char* otherwise) {
  return error ? std::generic_category().message(error) : otherwise;
}

}  // namespace

SettingsFile::SettingsFile(std::string folder)
    : folder_(std::move(folder)), path_((Path(folder_) / "settings.txt").u8string()) {}

bool SettingsFile::Read(std::optional<std::string>& text, std::string& why) const {
  text.reset();
  std::error_code ec;
  const fs::file_status status = fs::status(Path(path_), ec);
  if (status.type() == fs::file_type::not_found) return true;
  if (ec) {
    why = ec.message();
    return false;
  }
  if (fs::is_directory(status)) {
    why = "it is a folder";
    return false;
  }
  const std::uintmax_t size = fs::file_size(Path(path_), ec);
  if (!ec && size > kLargest) {
    why = "it is " + std::to_string(size) + " bytes, far more than settings take";
    return false;
  }
  // As when it is replaced: on Windows it cannot be opened for the moment
  // another game is replacing it, so it is tried again, a while.
  std::ifstream in;
  for (int attempt = 0;; ++attempt) {
    errno = 0;
    in.open(Path(path_), std::ios::binary);
    if (in || attempt == 50) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!in) {
    why = Reason(errno, "it cannot be opened");
    return false;
  }
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    why = Reason(errno, "it cannot be read");
    return false;
  }
  text = std::move(all);
  return true;
}

bool SettingsFile::Replace(const std::string& text, std::string& why) {
  std::error_code ec;
  fs::create_directories(Path(folder_), ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  // A name of its own, so that two games closing at once each write their own.
  std::random_device random;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
  const fs::path temporary = Path(path_ + "." + tag + ".new");
  errno = 0;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out) out.flush();
    if (!out) {
      why = Reason(errno, "it could not be written");
      out.close();
      fs::remove(temporary, ec);
      return false;
    }
    out.close();
    if (!out) {
      why = Reason(errno, "it could not be written");
      fs::remove(temporary, ec);
      return false;
    }
  }
  // Windows refuses to replace a file that someone has open (another game
  // starting, an editor, a virus scanner) for a moment: try again, a while.
  for (int attempt = 0;; ++attempt) {
    fs::rename(temporary, Path(path_), ec);
    if (!ec || attempt == 50) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ec) {
    why = ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace ms
