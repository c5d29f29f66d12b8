/*
 * Reads a recording file whole and replays it through the simulator, which checks each line and
 * appends each step to the caller's vector. Also writes the simulator's state line to a file.
 */
#include "tools/recording_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <streambuf>

#include "tools/script.h"

namespace ms {

bool ReadRecording(const std::string& path, std::vector<Step>& steps, std::string& error) {
  // Read whole first: a folder opens like a file, and only reading it fails.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // errno is captured before fclose can change it.
  const int read_error = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (read_error) {
    error = std::strerror(read_error);
    return false;
  }

  // The simulator's output is not wanted here, but it must see its writes succeed.
  struct Discard : std::streambuf {
    // Every character is accepted, so writes through discard never fail and Run never stops for
    // lost output.
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  } sink;
  std::ostream discard(&sink);
  std::ostringstream err;
  std::istringstream script(text);
  Simulator sim(discard);
  sim.set_write_shots(false);
  // Steps append as lines run, so a failing line leaves the steps of the earlier lines in the
  // vector.
  sim.set_steps(&steps);
  if (sim.Run(script, err) != 0) {
    error = err.str();
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return false;
  }
  return true;
}

bool WriteState(const std::string& path, const Form1& form, const SceneRuntime& runtime) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const std::string line = StateJson(form, runtime) + "\n";
  const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  // Succeeds only when both the write and the close succeed.
  return std::fclose(f) == 0 && written;
}

}  // namespace ms
