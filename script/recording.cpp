#include "script/recording.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "runtime/headless.h"
#include "script/line_reader.h"

namespace ms {

bool ReadRecording(const std::string& path, std::vector<Step>& steps, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = std::strerror(EISDIR);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  // The game as the simulator would run it, so that a `timer` whose timer
  // is not running is found here and not halfway through the replay.
  HeadlessRuntime dry;
  Form1 form(dry);
  dry.Seed(0);
  form.Form_Load();
  LineReader lines(in);
  std::string line;
  try {
    while (lines.Next(line)) {
      const auto step = ParseStep(line);
      if (!step || !step->played()) continue;
      Apply(*step, form, dry);
      steps.push_back(*step);
    }
  } catch (const BadLine& e) {
    error = "line " + std::to_string(lines.number()) + ": " + e.what();
    return false;
  }
  return true;
}

}  // namespace ms
