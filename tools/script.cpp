/*
 * Runs a line-based script against a Form1 and its runtime. Run reads lines and numbers them;
 * Execute splits each into a command (seed, rand, down, up, tick, timer, state or shot). A bad
 * line throws invalid_argument, which Run turns into a `line N:` message. State lines and message
 * boxes go to out_ as one JSON object per line. When steps_ is set, every command that changes the
 * game is also recorded there for replay.
 */
#include "tools/script.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/png_writer.h"
#include "window/compositor.h"
#include "window/float_chars.h"
#include "window/text.h"

namespace ms {

namespace {

using Bad = std::invalid_argument;

// A file the script names cannot be written: an I/O error, not a bad line.
struct WriteFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Splits on any whitespace, so a run of spaces or tabs counts as one separator.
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
    if (c < '0' || c > '9') return false;
  }
  // Leading zeros pass, so 007 reads as 7. A value beyond unsigned long long fails with an
  // out-of-range error.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && out <= max;
}

void ExpectArgs(const std::vector<std::string>& w, size_t min, size_t max) {
  // w[0] is the command, so args counts only the words after it. With too many, the first surplus
  // word is named.
  const size_t args = w.size() - 1;
  if (args < min) throw Bad(w[0] + ": missing argument");
  if (args > max) throw Bad(w[0] + ": unexpected argument " + Quoted(w[max + 1]));
}

int KeyArg(const std::vector<std::string>& w) {
  ExpectArgs(w, 1, 1);
  unsigned long long k = 0;
  if (!ParseWhole(w[1], 255, k)) throw Bad(w[0] + ": key code must be a whole number from 0 to 255, not " + Quoted(w[1]));
  return static_cast<int>(k);
}

}  // namespace

// Shows at most 80 characters, each one a printable ASCII byte, a doubled backslash, a whole UTF-8
// character or one \xNN byte. A cut is marked with an ellipsis.
std::string Quoted(const std::string& input) {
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
    // The lead byte contributes its 3, 4 or 5 payload bits, and each continuation byte adds 6
    // more.
    std::uint32_t code = length == 4 ? c & 0x07u : length == 3 ? c & 0x0fu : c & 0x1fu;
    bool whole = length > 0 && k + length <= input.size();
    for (size_t n = 1; whole && n < length; ++n) {
      whole = (byte(k + n) & 0xc0) == 0x80;
      code = code << 6 | (byte(k + n) & 0x3fu);
    }
    const size_t shortest = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    // Rejects overlong forms, C1 controls up to U+009F, surrogates and anything past U+10FFFF. For
    // example, C2 85 decodes to U+0085 and is shown as \xC2\x85.
    whole = whole && shortest == length && code > 0x9f && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    if (whole) {
      out.append(input, k, length);
      k += length;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      ++k;
    }
  }
  if (k < input.size()) out += "…";
  return out + "'";
}

std::string JsonNumber(double v) {
  char buf[64];
  // A finite whole value goes through WholeChars; 0 and -0 both print as 0.
  const bool whole = std::isfinite(v) && v == std::floor(v);
  if (whole && v == 0) return "0";  // also for -0
  const auto r = whole ? WholeChars(buf, buf + sizeof buf, v) : ShortestChars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Builds one JSON object from the form's fields, the three timer intervals and the scene. The
// scene part holds the sprite positions, the window text (empty when there is none) and the panel
// colour.
std::string StateJson(const Form1& f, const SceneRuntime& rt) {
  const Scene& s = rt.scene();
  auto num = [](double v) { return JsonNumber(v); };
  auto triple = [&](const double (&a)[3]) { return "[" + num(a[0]) + "," + num(a[1]) + "," + num(a[2]) + "]"; };

  std::string out = "{";
  out += "\"x\":" + num(f.x) + ",\"y\":" + num(f.y) + ",\"dx\":" + num(f.dx) + ",\"dy\":" + num(f.dy);
  out += ",\"score\":" + num(f.score) + ",\"mode\":" + num(f.mode) + ",\"i\":" + num(f.i);
  out += ",\"hx\":" + num(f.hx) + ",\"hy\":" + num(f.hy) + ",\"carry\":" + num(f.carry);
  out += ",\"tx\":" + triple(f.tx) + ",\"ty\":" + triple(f.ty);
  out += ",\"timers\":[" + std::to_string(rt.Interval(TimerId::Timer1)) + "," +
         std::to_string(rt.Interval(TimerId::Timer2)) + "," +
         std::to_string(rt.Interval(TimerId::Timer3)) + "]";
  out += std::string(",\"fire_visible\":") + (s.fire_visible ? "true" : "false");
  out += ",\"sprites\":{";
  // The sprite keys follow this fixed order, so the same state always prints the same line.
  const Control order[] = {Control::jimen, Control::jiki,  Control::fire,     Control::teki0,
                           Control::teki1, Control::teki2, Control::hito,     Control::help,
                           Control::thankyou, Control::bomb, Control::ufo};
  bool first = true;
  for (const Control c : order) {
    out += (first ? "" : ",") + JsonString(Info(c).name) + ":[" + num(s[c].left) + "," + num(s[c].top) + "]";
    first = false;
  }
  out += "}";
  out += ",\"window_text\":" + JsonString(s.window_text ? s.window_text->text : "");
  out += ",\"panel_back\":[" + std::to_string(s.panel_back.r) + "," + std::to_string(s.panel_back.g) +
         "," + std::to_string(s.panel_back.b) + "]";
  return out + "}";
}

// The runtime is seeded with 0 before Form_Load, so a script without a seed command starts from a
// fixed seed. scene_at_load_ keeps the scene as it was just after loading, for Shot's text
// rasterizer.
Simulator::Simulator(std::ostream& out) : out_(out), form_(runtime_) {
  runtime_.Seed(0);
  runtime_.OnMessageBox([this](const std::string& caption, const std::string& text) {
    // Shown, then dismissed at once with OK.
    out_ << "{\"msgbox\":{\"caption\":" << JsonString(caption) << ",\"text\":" << JsonString(text) << "}}\n";
    out_.flush();
  });
  form_.Form_Load();
  scene_at_load_ = runtime_.scene();
}

Simulator::~Simulator() = default;

void Simulator::Shot(const std::string& file) {
  // The rasterizer is built on the first shot only, so a script without shots never builds it. A
  // FontError becomes a bad line.
  if (!text_) {
    try {
      text_ = MakeTextRasterizer(scene_at_load_);
    } catch (const FontError& e) {
      throw Bad(std::string("shot: cannot draw text: ") + e.what());
    }
  }
  Frame frame;
  Compositor(*text_).Compose(runtime_.scene(), frame);
  std::string error;
  if (!WritePng(file, frame, error)) throw WriteFailed("shot: cannot write " + Quoted(file) + ": " + error);
}

void Simulator::Execute(const std::string& raw) {
  // Everything from the first # onward is a comment.
  const std::string line = raw.substr(0, raw.find('#'));
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return;
  const std::string& cmd = w[0];

  if (cmd == "seed") {
    ExpectArgs(w, 1, 1);
    unsigned long long n = 0;
    if (!ParseWhole(w[1], ~0ULL, n)) throw Bad("seed: must be a whole number from 0 to 18446744073709551615, not " + Quoted(w[1]));
    runtime_.Seed(n);
    if (steps_) steps_->push_back({Step::Kind::seed, n, 0});
  } else if (cmd == "rand") {
    // Takes one value or more. Any count above one is allowed, because no word count can exceed
    // w.size().
    ExpectArgs(w, 1, w.size());
    std::vector<double> values;
    for (size_t n = 1; n < w.size(); ++n) {
      double r = 0;
      const char* b = w[n].data();
      const char* e = b + w[n].size();
      const auto res = RealFromChars(b, e, r);
      // The negated test also rejects NaN. All values are checked before any is queued, so one bad
      // value queues none.
      if (res.ec != std::errc() || res.ptr != e || !(r >= 0 && r < 1)) {
        throw Bad("rand: each value must be a number with 0 <= R < 1, not " + Quoted(w[n]));
      }
      values.push_back(r);
    }
    for (const double r : values) runtime_.QueueDraw(r);
    if (steps_) {
      for (const double r : values) steps_->push_back({Step::Kind::rand, 0, r});
    }
  } else if (cmd == "down" || cmd == "up") {
    const int key = KeyArg(w);
    if (cmd == "down") {
      form_.Form_KeyDown(key, 0);
    } else {
      form_.Form_KeyUp(key, 0);
    }
    const Step::Kind kind = cmd == "down" ? Step::Kind::down : Step::Kind::up;
    if (steps_) steps_->push_back({kind, static_cast<std::uint64_t>(key), 0});
  } else if (cmd == "tick") {
    ExpectArgs(w, 0, 1);
    unsigned long long n = 1;
    // A bare tick runs one period. tick 0 runs none and records no step.
    if (w.size() == 2 && !ParseWhole(w[1], kMaxTicks, n)) {
      throw Bad("tick: count must be a whole number from 0 to " + std::to_string(kMaxTicks) + ", not " + Quoted(w[1]));
    }
    // The budget counts periods over the whole run, so many small ticks are bounded just like one
    // large tick.
    if (n > tick_budget_) throw Bad("tick: over the budget of periods for this run");
    tick_budget_ -= n;
    for (unsigned long long k = 0; k < n; ++k) runtime_.Tick(form_);
    if (steps_ && n > 0) steps_->push_back({Step::Kind::tick, n, 0});
  } else if (cmd == "timer") {
    ExpectArgs(w, 1, 1);
    unsigned long long n = 0;
    // Script numbers 1 to 3 map to TimerId 0 to 2. A timer whose interval is 0 cannot be fired.
    if (!ParseWhole(w[1], 3, n) || n == 0) throw Bad("timer: must be 1, 2 or 3, not " + Quoted(w[1]));
    const auto t = static_cast<TimerId>(n - 1);
    if (runtime_.Interval(t) == 0) throw Bad("timer: Timer" + std::to_string(n) + " is not running");
    runtime_.Fire(form_, t);
    if (steps_) steps_->push_back({Step::Kind::timer, n - 1, 0});
  } else if (cmd == "state") {
    ExpectArgs(w, 0, 0);
    out_ << StateJson(form_, runtime_) << '\n';
  } else if (cmd == "shot") {
    ExpectArgs(w, 1, 1);
    // With shot writing off, the arguments are still checked.
    if (write_shots_) Shot(w[1]);
  } else {
    throw Bad("unknown command " + Quoted(cmd));
  }
}

int Simulator::Run(std::istream& script, std::ostream& err) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    try {
      Execute(line);
    } catch (const Bad& e) {
      // Output from the lines before the bad one is flushed first. If that flush fails, the run
      // reports lost output instead of the line's error.
      if (!out_.flush()) return kLostOutput;
      err << "line " << number << ": " << e.what() << '\n';
      return kBadLine;
    } catch (const WriteFailed& e) {
      if (!out_.flush()) return kLostOutput;
      err << "line " << number << ": " << e.what() << '\n';
      return kWriteFailed;
    }
    // A stream that failed during this line ends the run at once.
    if (!out_) return kLostOutput;
  }
  return out_.flush() ? kDone : kLostOutput;
}

}  // namespace ms
