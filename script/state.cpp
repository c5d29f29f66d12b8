/*
 * Builds the state line as JSON by hand, with no JSON library: JsonNumber and JsonString format
 * single values, StateJson reads the form's variables, the runtime's three timer intervals, the
 * scene's flag, sprite positions, window text and panel colour in one fixed key order, and
 * WriteState puts that line and a newline in a file. Because the order and the number forms never
 * vary, the same state always gives the same bytes, so two lines can be compared as plain text.
 */
#include "script/state.h"

#include <cmath>
#include <cstdio>

#include "form/float_chars.h"

namespace ms {

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const char ch : s) {
    // Bytes from 0x80 up pass through unchanged, so UTF-8 text stays intact; only '"', '\\' and
    // bytes below 0x20 are escaped.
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

std::string JsonNumber(double v) {
  char buf[64];
  // NaN and infinities are never whole, so they take the ShortestChars path.
  const bool whole = std::isfinite(v) && v == std::floor(v);
  // -0 compares equal to 0, so both print "0"; 3.0 prints "3", while 0.1 takes the shortest form.
  if (whole && v == 0) return "0";  // also for -0
  const auto r = whole ? WholeChars(buf, buf + sizeof buf, v) : ShortestChars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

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
  const Control order[] = {Control::jimen, Control::jiki,  Control::fire,     Control::teki0,
                           Control::teki1, Control::teki2, Control::hito,     Control::help,
                           Control::thankyou, Control::bomb, Control::ufo};
  bool first = true;
  for (const Control c : order) {
    // Keys follow the order array, not the enum, so their order in the line stays fixed; first
    // leaves out the comma before the first entry.
    out += (first ? "" : ",") + JsonString(Info(c).name) + ":[" + num(s[c].left) + "," + num(s[c].top) + "]";
    first = false;
  }
  out += "}";
  // A scene with no window text prints the same as an empty text.
  out += ",\"window_text\":" + JsonString(s.window_text ? s.window_text->text : "");
  out += ",\"panel_back\":[" + std::to_string(s.panel_back.r) + "," + std::to_string(s.panel_back.g) +
         "," + std::to_string(s.panel_back.b) + "]";
  return out + "}";
}

bool WriteState(const std::string& path, const Form1& form, const SceneRuntime& runtime) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::string line = StateJson(form, runtime) + "\n";
  const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  // fclose runs even after a short write, so the file is always closed; buffered data can still
  // fail at close, and success needs both.
  return std::fclose(f) == 0 && written;
}

}  // namespace ms
