// The system's words for an error number, to sit inside a sentence.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

namespace ms {

inline std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace ms
