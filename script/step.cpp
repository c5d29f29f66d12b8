/*
 * Reads one script line into a Step and plays a Step on the form and its runtime. ParseStep drops
 * everything from '#', splits the rest on whitespace, checks the argument count with ExpectArgs
 * and each argument's range, and throws BadLine naming the offending word through Quoted;
 * ParseStep never touches the game. Apply turns the played kinds into runtime calls and lets
 * rules, state and the two shots pass untouched, since the callers answer those themselves.
 */
#include "script/step.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include "form/float_chars.h"

namespace ms {

namespace {

// Stream extraction splits on any run of whitespace, so leading, trailing or repeated spaces and
// tabs never give empty words.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// A whole number made of digits only, no larger than max.
bool ParseWhole(const std::string& s, unsigned long long max, unsigned long long& out) {
  if (s.empty()) return false;
  for (const char c : s) {
    // Digits only: "-1", "+1", "0x10" and "1e3" are refused before from_chars sees them.
    if (c < '0' || c > '9') return false;
  }
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // A number too big for 64 bits fails with an out-of-range error instead of wrapping; with max
  // 255, "256" parses but fails out <= max.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && out <= max;
}

void ExpectArgs(const std::vector<std::string>& w, size_t min, size_t max) {
  // Callers only pass a non-empty w, so this never underflows; args counts the words after the
  // command.
  const size_t args = w.size() - 1;
  if (args < min) throw BadLine(w[0] + ": missing argument");
  // w[max + 1] is the first surplus word: for "timer 1 2" the message names '2'.
  if (args > max) throw BadLine(w[0] + ": unexpected argument " + Quoted(w[max + 1]));
}

std::uint64_t KeyArg(const std::vector<std::string>& w) {
  ExpectArgs(w, 1, 1);
  unsigned long long k = 0;
  if (!ParseWhole(w[1], 255, k)) {
    throw BadLine(w[0] + ": key code must be a whole number from 0 to 255, not " + Quoted(w[1]));
  }
  return k;
}

}  // namespace

std::optional<Step> ParseStep(const std::string& raw) {
  // find returns npos when there is no '#', and substr then keeps the whole line; a '#' anywhere,
  // even inside a file name, ends the line.
  const std::vector<std::string> w = Words(raw.substr(0, raw.find('#')));
  if (w.empty()) return std::nullopt;
  const std::string& cmd = w[0];
  Step s;
  if (cmd == "rules") {
    ExpectArgs(w, 1, 1);
    s.kind = Step::Kind::rules;
    unsigned long long n = 0;
    // ~0ULL allows any 64-bit value, so an oversized or non-numeric version gets the same mismatch
    // message as a wrong one.
    if (!ParseWhole(w[1], ~0ULL, n) || n != kRulesVersion) {
      throw BadLine("rules: this game plays rules " + std::to_string(kRulesVersion) + ", not " + Quoted(w[1]) +
                    "; replay the recording with the version of mothership it was made with");
    }
    s.n = n;
  } else if (cmd == "seed") {
    ExpectArgs(w, 1, 1);
    s.kind = Step::Kind::seed;
    unsigned long long n = 0;
    if (!ParseWhole(w[1], ~0ULL, n)) {
      throw BadLine("seed: must be a whole number from 0 to 18446744073709551615, not " + Quoted(w[1]));
    }
    s.n = n;
  } else if (cmd == "rand") {
    // Passing w.size() as the maximum puts no upper limit on the count, but at least one value is
    // required.
    ExpectArgs(w, 1, w.size());
    s.kind = Step::Kind::rand;
    for (size_t n = 1; n < w.size(); ++n) {
      double r = 0;
      const char* b = w[n].data();
      const char* e = b + w[n].size();
      const auto res = RealFromChars(b, e, r);
      // The negated range test also refuses NaN, whose comparisons are all false; ptr != e refuses
      // trailing text such as "0.5x".
      if (res.ec != std::errc() || res.ptr != e || !(r >= 0 && r < 1)) {
        throw BadLine("rand: each value must be a number with 0 <= R < 1, not " + Quoted(w[n]));
      }
      s.draws.push_back(r);
    }
  } else if (cmd == "down" || cmd == "up") {
    s.kind = cmd == "down" ? Step::Kind::down : Step::Kind::up;
    s.n = KeyArg(w);
  } else if (cmd == "tick") {
    ExpectArgs(w, 0, 1);
    s.kind = Step::Kind::tick;
    unsigned long long n = 1;
    // With no count n stays 1; "tick 0" is allowed and runs no period.
    if (w.size() == 2 && !ParseWhole(w[1], kMaxTicksPerLine, n)) {
      throw BadLine("tick: count must be a whole number from 0 to " + std::to_string(kMaxTicksPerLine) +
                    ", not " + Quoted(w[1]));
    }
    s.n = n;
  } else if (cmd == "timer") {
    ExpectArgs(w, 1, 1);
    s.kind = Step::Kind::timer;
    unsigned long long n = 0;
    // ParseWhole caps at 3 and n == 0 is refused, which leaves 1 to 3.
    if (!ParseWhole(w[1], 3, n) || n == 0) throw BadLine("timer: must be 1, 2 or 3, not " + Quoted(w[1]));
    s.n = n;
  } else if (cmd == "state") {
    ExpectArgs(w, 0, 0);
    s.kind = Step::Kind::state;
  } else if (cmd == "shot" || cmd == "boxshot") {
    ExpectArgs(w, 1, 1);
    s.kind = cmd == "shot" ? Step::Kind::shot : Step::Kind::boxshot;
    // The file is a single word, so a name with spaces or '#' cannot be given.
    s.file = w[1];
  } else {
    throw BadLine("unknown command " + Quoted(cmd));
  }
  return s;
}

void Apply(const Step& s, FormEvents& form, SceneRuntime& rt) {
  switch (s.kind) {
    case Step::Kind::seed:
      rt.Seed(s.n);
      break;
    case Step::Kind::rand:
      for (const double r : s.draws) rt.QueueDraw(r);
      break;
    case Step::Kind::down:
    case Step::Kind::up:
      rt.Key(form, s.kind == Step::Kind::down, static_cast<int>(s.n), 0);
      break;
    case Step::Kind::tick:
      for (std::uint64_t k = 0; k < s.n; ++k) rt.Tick(form);
      break;
    case Step::Kind::timer: {
      // The timer number, 1 to 3, less one, as the TimerId value.
      const auto t = static_cast<TimerId>(s.n - 1);
      // An interval of 0 is taken as not running, and the step is refused instead of firing.
      if (rt.Interval(t) == 0) throw BadLine("timer: Timer" + std::to_string(s.n) + " is not running");
      rt.TickOf(form, t);
      break;
    }
    case Step::Kind::rules:
    case Step::Kind::state:
    case Step::Kind::shot:
    case Step::Kind::boxshot:
      break;
  }
}

std::string Quoted(const std::string& input) {
  // The cap counts characters shown, not bytes: a whole UTF-8 character, an escaped byte or a
  // doubled backslash each count as one.
  constexpr int kMaxCharacters = 80;
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(input[k]); };
  std::string out = "'";
  size_t k = 0;
  for (int shown = 0; k < input.size() && shown < kMaxCharacters; ++shown) {
    const unsigned char c = byte(k);
    if (c == '\\') {
      out += "\\\\";
      ++k;
      continue;
    }
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      ++k;
      continue;
    }
    // A whole UTF-8 character other than a control passes as it is; anything
    // else goes byte by byte as \xNN, so nothing reaches a terminal as a command.
    const size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
    // Keeps the lead byte's payload bits for its length; when length is 0 the value is never used,
    // because whole is already false.
    std::uint32_t code = length == 4 ? c & 0x07u : length == 3 ? c & 0x0fu : c & 0x1fu;
    bool whole = length > 0 && k + length <= input.size();
    for (size_t n = 1; whole && n < length; ++n) {
      whole = (byte(k + n) & 0xc0) == 0x80;
      code = code << 6 | (byte(k + n) & 0x3fu);
    }
    // Each continuation byte adds six bits; "é" (C3 A9) gives code 0xE9, shortest 2, and is kept
    // whole.
    const size_t shortest = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    // shortest == length refuses overlong forms (E0 80 80 decodes to 0, shortest 1, not 3); code >
    // 0x9f refuses the C1 controls; surrogates and code points past 0x10FFFF are refused as well.
    whole = whole && shortest == length && code > 0x9f && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    if (whole) {
      out.append(input, k, length);
      k += length;
    } else {
      char hex[8];
      // A lone 0xFF byte shows as \xFF; an escape character shows as \x1B.
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      ++k;
    }
  }
  // The ellipsis appears only when bytes remain after the 80 shown characters.
  if (k < input.size()) out += "…";
  return out + "'";
}

}  // namespace ms
