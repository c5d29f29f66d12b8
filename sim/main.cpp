// mothership-sim: the rules without a window, driven by a script.
#include <fcntl.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>  // _setmode: a text-mode read there ends at the byte 0x1A
#endif

#include <cerrno>
#include <iostream>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

#include "sim/errno_text.h"
#include "sim/simulator.h"

namespace {

#if defined(_WIN32)
// Binary mode on Windows, so every byte of the script reaches the reader.
constexpr int kOpenScript = O_RDONLY | O_BINARY;
#else
// O_CLOEXEC keeps the script's descriptor out of any program this process executes.
constexpr int kOpenScript = O_RDONLY | O_CLOEXEC;
#endif

constexpr const char* kUsage = R"(usage: mothership-sim [SCRIPT]

Runs the game headless in virtual time. Reads the script from SCRIPT, or from
standard input when no file is named; one command per line, # starts a comment.

  rules N       the rules the recording was played under; refused unless they
                are this game's (rules 1)
  seed N        seed the random generator with the whole number N (default 0)
  rand R ...    the next random draws return these reals (0 <= R < 1), in order
  down K        key-down with virtual-key code K (0 to 255; 37 left, 39 right, 90 Z)
  up K          key-up with code K
  tick [N]      run N timer periods (default 1, at most 1000000000): in each,
                every running timer fires once, in the order they were started
  timer N       fire TimerN (1, 2 or 3, which must be running) once, on its own
                schedule, as the window does when timers started at different
                moments run side by side; recordings write this then
  state         print the state as one JSON line
  shot FILE     write the frame the window would show now as a PNG file
  boxshot FILE  write the frame the window will show under the next message
                box (the scene as the rules left it for the box) as a PNG file

Exit status: 0 when the whole script ran; 1 when the script, the output or a
shot's file cannot be read or written; 2 for a bad line, which stops the run
with `line N: ...` on standard error.
A recording made with mothership --record FILE is such a script.
)";

// Both directions go straight through read and write, so that a failure is
// seen at once and with its cause, whatever the file descriptor is.
class FdReader : public std::streambuf {
 public:
  explicit FdReader(int fd) : fd_(fd) {}
  int error() const { return error_; }

 protected:
  // Reads up to 64 KiB straight from the descriptor and retries when interrupted; a read error
  // stores errno and then ends the stream exactly as end of file does, so error() must be checked
  // after the run to tell the two apart.
  int_type underflow() override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      if (n <= 0) return traits_type::eof();
      setg(buffer_, buffer_, buffer_ + n);
      // setg makes the bytes just read the get area; the first byte is returned without being
      // consumed.
      return traits_type::to_int_type(buffer_[0]);
    }
  }

 private:
  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

class FdWriter : public std::streambuf {
 public:
  // The whole buffer is the put area; bytes reach the descriptor only through overflow, when it is
  // full, or through sync on a flush.
  explicit FdWriter(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  int error() const { return error_; }

 protected:
  // Empties the full buffer first, then stores ch as the first byte of the emptied buffer; an eof
  // argument only drains.
  int_type overflow(int_type ch) override {
    if (Drain() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    // not_eof reports success even when ch was eof and nothing was stored.
    return traits_type::not_eof(ch);
  }
  int sync() override { return Drain(); }

 private:
  int Drain() {
    // After the first failure every drain fails without writing, so the stream stays bad and
    // error() keeps the first cause.
    if (error_) return -1;
    const char* p = pbase();
    while (p < pptr()) {
      const ssize_t n = ::write(fd_, p, static_cast<size_t>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes would loop for ever; it is recorded as EIO instead.
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        return -1;
      }
      p += n;
    }
    // The put area is reset only after every byte has been written; on failure pptr stays where it
    // was.
    setp(buffer_, buffer_ + sizeof buffer_);
    return 0;
  }

  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

int LostOutput(int err) {
  // EBADF means descriptor 1 is not open at all, so the message asks for an output instead of
  // giving system words.
  if (err == EBADF) {
    std::cerr << "mothership-sim: standard output is closed; give the run somewhere to write.\n";
  } else {
    std::cerr << "mothership-sim: stopped because standard output cannot be written (" << ms::ErrnoText(err)
              << ").\n";
  }
  return ms::Simulator::kLostOutput;
}

}  // namespace

int main(int argc, char** argv) {
  FdWriter out_buffer(STDOUT_FILENO);
  std::ostream out(&out_buffer);
  if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    // Usage goes to standard output; if the flush fails, the exit status is the lost-output one
    // and the cause is printed.
    return out << kUsage << std::flush ? 0 : LostOutput(out_buffer.error());
  }
  // Status 2, the same as for a bad line.
  if (argc > 2) {
    std::cerr << "mothership-sim: give at most one script file; see mothership-sim --help.\n";
    return 2;
  }
  // The name is shown through Quoted, so odd bytes in an argument reach the terminal escaped.
  const std::string source = argc == 2 ? "the script " + ms::Quoted(argv[1]) : "the script from standard input";
  int fd = STDIN_FILENO;
#if defined(_WIN32)
  // Standard input is also switched to binary mode, for a script piped in.
  _setmode(STDIN_FILENO, _O_BINARY);
#endif
  if (argc == 2) {
    fd = ::open(argv[1], kOpenScript);
    if (fd < 0) {
      std::cerr << "mothership-sim: cannot open " << source << " (" << ms::ErrnoText(errno) << ").\n";
      return 1;
    }
  }
  FdReader in_buffer(fd);
  std::istream script(&in_buffer);
  ms::Simulator sim(out);
  const int status = sim.Run(script, std::cerr);
  // Explains a lost output only when the stream really failed; otherwise the simulator's status
  // passes through.
  if (status == ms::Simulator::kLostOutput && !out) return LostOutput(out_buffer.error());
  // A failed read looks to the simulator like the end of the script, so only a complete run is
  // checked here and turned into status 1; EISDIR gets a hint that the argument names a directory.
  if (status == ms::Simulator::kDone && in_buffer.error()) {
    std::cerr << "mothership-sim: cannot read " << source << " (" << ms::ErrnoText(in_buffer.error())
              << (in_buffer.error() == EISDIR ? "); name a script file instead.\n" : ").\n");
    return 1;
  }
  return status;
}
