// Reals to text and back as std::to_chars and std::from_chars do. Some
// standard libraries have only their integer forms; there {fmt} and
// fast_float make the same text (form/library_chars.h).
#pragma once

#include <charconv>
#include <system_error>

#if !defined(__cpp_lib_to_chars)
#include "form/library_chars.h"
#endif

namespace ms {

#if defined(__cpp_lib_to_chars)

// The shortest text that reads back as v.
inline std::to_chars_result ShortestChars(char* first, char* last, double v) { return std::to_chars(first, last, v); }
// v as a plain decimal without exponent or fraction; for whole values.
inline std::to_chars_result WholeChars(char* first, char* last, double v) {
  return std::to_chars(first, last, v, std::chars_format::fixed);
}
inline std::from_chars_result RealFromChars(const char* first, const char* last, double& v) {
  return std::from_chars(first, last, v);
}

#else

inline std::to_chars_result ShortestChars(char* first, char* last, double v) { return library_chars::Shortest(first, last, v); }
inline std::to_chars_result WholeChars(char* first, char* last, double v) { return library_chars::Whole(first, last, v); }
inline std::from_chars_result RealFromChars(const char* first, const char* last, double& v) {
  return library_chars::FromChars(first, last, v);
}

#endif

}  // namespace ms
