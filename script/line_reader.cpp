/*
 * Reads one line byte by byte from the stream's buffer, counting it before reading its bytes, so
 * that a BadLine for an overlong line names that line.
 */
#include "script/line_reader.h"

#include "script/step.h"

namespace ms {

bool LineReader::Next(std::string& line) {
  line.clear();
  std::streambuf* buf = in_.rdbuf();
  using Traits = std::char_traits<char>;
  int c = buf ? buf->sbumpc() : Traits::eof();
  if (c == Traits::eof()) {
    in_.setstate(std::ios::eofbit);
    return false;
  }
  ++number_;
  for (; c != Traits::eof() && c != '\n'; c = buf->sbumpc()) {
    if (line.size() == kMaxLine) {
      line.clear();
      throw BadLine("the line is longer than " + std::to_string(kMaxLine) + " bytes, so this is no script");
    }
    line += static_cast<char>(c);
  }
  return true;
}

}  // namespace ms
