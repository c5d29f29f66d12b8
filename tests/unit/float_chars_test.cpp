// The printf-based reals must write and read exactly what the standard
// library's do, or a build that uses them prints other traces.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "form/float_chars.h"

namespace ms {
namespace {

#if defined(__cpp_lib_to_chars)

std::string Std(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string Ours(double v) {
  char buf[64];
  return std::string(buf, printf_chars::Shortest(buf, buf + sizeof buf, v).ptr);
}

TEST(FloatChars, ShortestTextMatchesTheStandardLibrary) {
  const double table[] = {0.1,     0.3,    128.3,  -0.5,     1.0 / 3,  2.5e-7,   1e21,     123456789012345680.0,
                          1e-5,    1e-4,   0.001,  1e15,     1e16,     1e17,     5e-324,   1.7976931348623157e308,
                          -42.125, 330.7,  0.9999, 4.35e-3,  99.99,    1234.5,   -1e100,   0.30000000000000004};
  for (const double v : table) EXPECT_EQ(Ours(v), Std(v)) << v;

  std::mt19937_64 bits(7);
  std::uniform_real_distribution<double> game(-400, 400);
  for (int n = 0; n < 20000; ++n) {
    // Positions as the rules make them, then any bit pattern that is a finite number.
    const double v = n % 2 ? game(bits) : [&] {
      double d;
      do {
        const std::uint64_t b = bits();
        std::memcpy(&d, &b, sizeof d);
      } while (!std::isfinite(d));
      return d;
    }();
    ASSERT_EQ(Ours(v), Std(v)) << v;
  }
}

TEST(FloatChars, WholeNumbersInFixedNotation) {
  for (const double v : {0.0, 1.0, -32.0, 330.0, 1e20, 9007199254740993.0, -1e300}) {
    char a[400], b[400];
    const auto ours = printf_chars::Whole(a, a + sizeof a, v);
    const auto std = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
    EXPECT_EQ(std::string(a, ours.ptr), std::string(b, std.ptr)) << v;
  }
}

TEST(FloatChars, ReadingAcceptsAndRejectsWhatTheStandardLibraryDoes) {
  const char* table[] = {"0.1", "0", ".5", "5.", "1e-3", "-0.25", "0.999999999999999999", "+0.5", " 0.5", "0x1p-2",
                         "abc", "1e", "0.5x", "inf", "nan", "-", ""};
  for (const char* text : table) {
    const char* end = text + std::strlen(text);
    double ours = -1, std = -1;
    const auto r1 = printf_chars::FromChars(text, end, ours);
    const auto r2 = std::from_chars(text, end, std);
    EXPECT_EQ(r1.ec == std::errc(), r2.ec == std::errc()) << text;
    if (r2.ec == std::errc()) {
      EXPECT_EQ(r1.ptr - text, r2.ptr - text) << text;
      if (std == std) {
        EXPECT_EQ(ours, std) << text;
      }
    }
  }
}

#endif

}  // namespace
}  // namespace ms
