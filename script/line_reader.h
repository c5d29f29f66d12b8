// Reads a script a line at a time, holding one line at most: a stream with
// no end of line (/dev/zero, say) is refused instead of filling the memory.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace ms {

class LineReader {
 public:
  // Far beyond any line the language has; a longer one is not a script.
  static constexpr std::size_t kMaxLine = 64 * 1024;

  explicit LineReader(std::istream& in) : in_(in) {}

  // The next line without its end; false at the end of the input. Throws
  // BadLine for a line longer than kMaxLine; number() is then that line's.
  bool Next(std::string& line);
  // The number of the line Next last gave, from 1.
  int number() const { return number_; }

 private:
  std::istream& in_;
  int number_ = 0;
};

}  // namespace ms
