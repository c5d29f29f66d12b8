// mothership-sim: the rules without a window, driven by a script.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/script.h"

namespace {

constexpr const char* kUsage = R"(usage: mothership-sim [SCRIPT]

Runs the game headless in virtual time. Reads the script from SCRIPT, or from
standard input when no file is named; one command per line, # starts a comment.

  seed N        seed the random generator with the whole number N (default 0)
  rand R ...    the next random draws return these reals (0 <= R < 1), in order
  down K        key-down with virtual-key code K (0 to 255; 37 left, 39 right, 90 Z)
  up K          key-up with code K
  tick [N]      run N timer periods (default 1, at most 1000000000)
  state         print the state as one JSON line
  shot FILE     write the frame the window would show now as a PNG file

A bad line stops the run with `line N: ...` on standard error and exit status 2.
)";

}  // namespace

int main(int argc, char** argv) {
  // Help is checked only in the first argument and wins even when more arguments follow; it exits
  // 0 before any file is opened.
  if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  // More than one script is a usage error, with the same status 2 that a bad script line gets.
  if (argc > 2) {
    std::cerr << "mothership-sim: give at most one script file; see mothership-sim --help.\n";
    return 2;
  }
  std::ifstream file;
  if (argc == 2) {
    file.open(argv[1], std::ios::binary);  // a text-mode read on Windows ends at the byte 0x1A
    if (!file) {
      std::cerr << "mothership-sim: cannot open the script " << argv[1] << " (" << std::strerror(errno) << ").\n";
      return 2;
    }
  }
  ms::Simulator sim(std::cout);
  // With one argument the opened file is the script, otherwise standard input; Run's output goes
  // to standard output, its complaints to standard error, and its result becomes the exit status.
  return sim.Run(argc == 2 ? static_cast<std::istream&>(file) : std::cin, std::cerr);
}
