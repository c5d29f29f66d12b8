// Reals to text and back, byte for byte as std::to_chars and std::from_chars
// do, through {fmt} and fast_float (both in third_party/, header-only): for
// standard libraries whose charconv has only the integer forms.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

// {fmt} compiled into the files that include it; no locale, which the number
// forms below never use. Two of its inner functions do the work (Dragonbox's
// shortest digits and the exact fixed digits): the version in third_party/ is
// pinned, and float_chars_test holds the text to the standard library's.
#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY
#endif
#ifndef FMT_USE_LOCALE
#define FMT_USE_LOCALE 0
#endif
#include <fast_float/fast_float.h>
#include <fmt/format.h>

namespace ms {
namespace library_chars {

namespace detail {

inline std::to_chars_result Put(char* first, char* last, const std::string& s) {
  if (static_cast<size_t>(last - first) < s.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, s.data(), s.size());
  return {first + s.size(), std::errc()};
}

// Every digit of a whole v's exact value, without exponent: what fmt's
// "{:.0f}" writes, from the function under it. The format-string machinery
// would add some 50 kB to the browser's module.
inline std::string WholeText(double v) {
  fmt::memory_buffer digits;
  fmt::format_specs fixed;
  fixed.set_type(fmt::presentation_type::fixed);
  // digits times 10 to the power exponent.
  const int exponent = fmt::detail::format_float(std::fabs(v), 0, fixed, false, digits);
  std::string text(std::signbit(v) ? "-" : "");
  text.append(digits.data(), digits.size());
  if (exponent > 0) text.append(static_cast<size_t>(exponent), '0');
  if (exponent < 0) text.resize(text.size() - std::min(digits.size(), static_cast<size_t>(-exponent)));
  return text;
}

}  // namespace detail

// The shortest text that reads back as v: the fewest digits (fmt's Dragonbox)
// laid out as to_chars lays them out, in fixed or scientific notation,
// whichever is shorter, fixed on a tie. (fmt's own "{}" chooses otherwise.)
inline std::to_chars_result Shortest(char* first, char* last, double v) {
  using detail::Put;
  const std::string sign = std::signbit(v) ? "-" : "";
  if (std::isnan(v)) return Put(first, last, sign + "nan");
  if (std::isinf(v)) return Put(first, last, sign + "inf");
  if (v == 0) return Put(first, last, sign + "0");

  // v's magnitude is 0.digits times 10 to the power exponent + 1.
  const auto decimal = fmt::detail::dragonbox::to_decimal(std::fabs(v));
  std::string digits = std::to_string(decimal.significand);
  int exponent = decimal.exponent + static_cast<int>(digits.size()) - 1;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());

  std::string scientific = digits.substr(0, 1);
  if (count > 1) scientific += "." + digits.substr(1);
  scientific += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  scientific += (magnitude < 10 ? "0" : "") + std::to_string(magnitude);

  std::string fixed;
  if (exponent < 0) {
    fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (exponent + 1 >= count) {
    // A whole number: every digit of its exact value, as the standard library writes it.
    fixed = detail::WholeText(std::fabs(v));
  } else {
    fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." + digits.substr(static_cast<size_t>(exponent + 1));
  }
  return Put(first, last, sign + (scientific.size() < fixed.size() ? scientific : fixed));
}

// v, a whole number, in fixed notation: every digit of its exact value.
inline std::to_chars_result Whole(char* first, char* last, double v) {
  return detail::Put(first, last, detail::WholeText(v));
}

// Reads a plain decimal (an optional minus, digits with an optional point and
// exponent) or inf or nan, as from_chars does; v stays as it was on failure.
inline std::from_chars_result FromChars(const char* first, const char* last, double& v) {
  double read = 0;
  const auto r = fast_float::from_chars(first, last, read);
  if (r.ec == std::errc()) v = read;
  return {r.ptr, r.ec};
}

}  // namespace library_chars
}  // namespace ms
