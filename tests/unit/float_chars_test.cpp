// The reals through {fmt} and fast_float must write and read exactly what
// the standard library's do, or a build that uses them prints other traces.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "form/library_chars.h"

namespace ms {
namespace {

#if defined(__cpp_lib_to_chars)

std::string Std(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string Ours(double v) {
  char buf[64];
  return std::string(buf, library_chars::Shortest(buf, buf + sizeof buf, v).ptr);
}

// Any bit pattern that is a finite number.
double FiniteBits(std::mt19937_64& bits) {
  double d;
  do {
    const std::uint64_t b = bits();
    std::memcpy(&d, &b, sizeof d);
  } while (!std::isfinite(d));
  return d;
}

TEST(FloatChars, ShortestTextMatchesTheStandardLibrary) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double table[] = {0.1,     0.3,    128.3,  -0.5,     1.0 / 3,  2.5e-7,   1e21,     123456789012345680.0,
                          1e-5,    1e-4,   0.001,  1e15,     1e16,     1e17,     5e-324,   1.7976931348623157e308,
                          -42.125, 330.7,  0.9999, 4.35e-3,  99.99,    1234.5,   -1e100,   0.30000000000000004,
                          // Where fixed and scientific are as long (fixed wins) or one digit apart.
                          1e4,     1e5,    1.5e-4, 1.5e-5,   12e5,     123e5,    -1e4,     9.5e-5,
                          // Zeros, the edges of the range, the ends of exact integers, and no numbers.
                          0.0,     -0.0,   2.2250738585072014e-308,  4.9406564584124654e-324, 9007199254740992.0,
                          9007199254740994.0, 18446744073709551616.0, 1e22, 1e23, nan, -nan, inf, -inf};
  for (const double v : table) EXPECT_EQ(Ours(v), Std(v)) << v;

  // Every power of two, down to the smallest subnormal.
  for (int e = -1074; e <= 1023; ++e) ASSERT_EQ(Ours(std::ldexp(1.0, e)), Std(std::ldexp(1.0, e))) << e;

  std::mt19937_64 bits(7);
  std::uniform_real_distribution<double> game(-400, 400);
  for (int n = 0; n < 40000; ++n) {
    // Positions as the rules make them, then any bit pattern that is a finite number.
    const double v = n % 2 ? game(bits) : FiniteBits(bits);
    ASSERT_EQ(Ours(v), Std(v)) << v;
  }
}

TEST(FloatChars, WholeNumbersInFixedNotation) {
  const auto same = [](double v) {
    char a[400], b[400];
    const auto ours = library_chars::Whole(a, a + sizeof a, v);
    const auto std = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
    return std::string(a, ours.ptr) == std::string(b, std.ptr);
  };
  for (const double v : {0.0, -0.0, 1.0, -32.0, 330.0, 1e20, 9007199254740993.0, -1e300, 1.7976931348623157e308}) {
    EXPECT_TRUE(same(v)) << v;
  }
  // Whole numbers of every size: any finite bit pattern, its fraction cut off.
  std::mt19937_64 bits(11);
  for (int n = 0; n < 20000; ++n) {
    const double v = std::trunc(FiniteBits(bits));
    ASSERT_TRUE(same(v)) << v;
  }
}

// Both readers give the same verdict, stop at the same place and read the same bits.
void ExpectSameReading(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  double ours = -1, std = -1;
  const auto r1 = library_chars::FromChars(first, last, ours);
  const auto r2 = std::from_chars(first, last, std);
  EXPECT_EQ(r1.ec, r2.ec) << '"' << text << '"';
  EXPECT_EQ(r1.ptr - first, r2.ptr - first) << '"' << text << '"';
  if (std::isnan(std)) {
    EXPECT_TRUE(std::isnan(ours) && std::signbit(ours) == std::signbit(std)) << '"' << text << '"';
  } else {
    std::uint64_t a, b;
    std::memcpy(&a, &ours, sizeof a);
    std::memcpy(&b, &std, sizeof b);
    EXPECT_EQ(a, b) << '"' << text << '"' << " read as " << ours << " and " << std;
  }
}

TEST(FloatChars, ReadingAcceptsAndRejectsWhatTheStandardLibraryDoes) {
  const char* table[] = {"0.1", "0", ".5", "5.", "1e-3", "-0.25", "0.999999999999999999", "+0.5", " 0.5", "0x1p-2",
                         "abc", "1e", "0.5x", "inf", "nan", "-", "", "-0", "1E5", "1e+5", "5e+", "1.5e-3x", "-.5",
                         ".", "-.", ".e1", "00012.50", "infinity", "-INF", "NaN", "nan(123)", "infx", "1e400",
                         "-1e400", "1e-400", "4.9406564584124654e-324", "2.4703282292062328e-324",
                         "2.4703282292062327e-324", "9007199254740993", "0.30000000000000004441"};
  for (const char* text : table) ExpectSameReading(text);
}

TEST(FloatChars, ReadingAnyTextLikeANumberAsTheStandardLibraryDoes) {
  // Whatever we write reads back alike, and so does any jumble of number characters.
  std::mt19937_64 bits(13);
  for (int n = 0; n < 20000; ++n) ExpectSameReading(Std(FiniteBits(bits)));
  const char alphabet[] = "0123456789012345678901234567890123456789..--++eEeEinfaINFAx ";
  std::uniform_int_distribution<size_t> letter(0, sizeof alphabet - 2), length(0, 14);
  for (int n = 0; n < 50000 && !HasFailure(); ++n) {
    std::string text(length(bits), ' ');
    for (char& c : text) c = alphabet[letter(bits)];
    ExpectSameReading(text);
  }
}

#endif

}  // namespace
}  // namespace ms
