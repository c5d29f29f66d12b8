// Reals to text and back as std::to_chars and std::from_chars do. Some
// standard libraries have only their integer forms; there the same text is
// made from printf's digits instead.
#pragma once

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace ms {

// The same from printf and strtod, for standard libraries without them.
namespace printf_chars {

namespace detail {

inline std::to_chars_result Put(char* first, char* last, const std::string& s) {
  if (static_cast<size_t>(last - first) < s.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, s.data(), s.size());
  return {first + s.size(), std::errc()};
}

}  // namespace detail

inline std::to_chars_result Shortest(char* first, char* last, double v) {
  using detail::Put;
  char buf[64];
  if (v != v) return Put(first, last, std::signbit(v) ? "-nan" : "nan");
  if (v == 1.0 / 0.0 || v == -1.0 / 0.0) return Put(first, last, v < 0 ? "-inf" : "inf");
  // The fewest significant digits that read back exactly.
  int precision = 0;
  for (; precision < 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::snprintf(buf, sizeof buf, "%.*e", precision, v);
  // buf is [-]d[.ddd]e±XX: split into sign, digits and exponent.
  std::string text(buf);
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits = text.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // the point
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string scientific = digits.substr(0, 1);
  if (digits.size() > 1) scientific += "." + digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  scientific += exp;

  std::string fixed;
  const int count = static_cast<int>(digits.size());
  if (exponent < 0) {
    fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (exponent + 1 >= count) {
    // A whole number: every digit of its exact value, as the standard library writes it.
    std::snprintf(buf, sizeof buf, "%.0f", negative ? -v : v);
    fixed = buf;
  } else {
    fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." + digits.substr(static_cast<size_t>(exponent + 1));
  }
  // The shorter form; fixed on a tie.
  const std::string& best = scientific.size() < fixed.size() ? scientific : fixed;
  return Put(first, last, (negative ? "-" : "") + best);
}

inline std::to_chars_result Whole(char* first, char* last, double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return detail::Put(first, last, buf);
}

// Reads the longest prefix that std::from_chars reads for plain decimals: an
// optional minus, digits with an optional point and exponent, or inf and nan.
inline std::from_chars_result FromChars(const char* first, const char* last, double& v) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const auto digits = [&] {
    const char* start = p;
    while (p != last && *p >= '0' && *p <= '9') ++p;
    return p - start;
  };
  std::string text(first, p);
  if (p != last && (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N')) {
    text.assign(first, last);  // strtod knows the words and stops after them
  } else {
    auto count = digits();
    if (p != last && *p == '.') {
      ++p;
      count += digits();
    }
    if (count == 0) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
      const char* mark = p++;
      if (p != last && (*p == '+' || *p == '-')) ++p;
      if (digits() == 0) p = mark;
    }
    text.assign(first, p);
  }
  char* end = nullptr;
  const double r = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  v = r;
  return {first + (end - text.c_str()), std::errc()};
}

}  // namespace printf_chars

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
inline std::to_chars_result ShortestChars(char* first, char* last, double v) { return printf_chars::Shortest(first, last, v); }
inline std::to_chars_result WholeChars(char* first, char* last, double v) { return printf_chars::Whole(first, last, v); }
inline std::from_chars_result RealFromChars(const char* first, const char* last, double& v) {
  return printf_chars::FromChars(first, last, v);
}
#endif

}  // namespace ms
