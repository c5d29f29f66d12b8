/*
 * Saves and loads a game as a fixed-size little-endian block: a magic tag, version and size, the
 * rules' variables, the clock and timers, the generator, the key state, the scene and the box.
 * SaveGame refuses any state it cannot lay out in the fixed slots, then writes every field through
 * Writer. LoadGame reads the same fields in the same order through Reader, which marks the block
 * bad on a short read or an out-of-range value instead of stopping. Only a block that read whole
 * and exactly, whose generator restores and whose texts can all be drawn, changes the form and the
 * runtime.
 */
#include "script/saved_game.h"

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>

#include "form/texts.h"
#include "draw/text.h"

namespace ms {

namespace {

constexpr char kMagic[8] = {'M', 'S', 'H', 'I', 'P', 'S', 'A', 'V'};
// Room for the texts the rules print: the title card's eight lines, each
// of at most 64 bytes of UTF-8.
constexpr std::size_t kMaxPanelTexts = 16;
constexpr std::size_t kMaxText = 64;
// Positions and variables stay far inside this in any game; beyond it a
// pixel's coordinate would not fit an int.
constexpr double kMaxMagnitude = 1e9;
// 136 years of frames: the clock in nanoseconds still fits 63 bits.
constexpr std::int64_t kMaxPeriods = std::int64_t{1} << 38;

class Writer {
 public:
  explicit Writer(std::uint8_t* out) : out_(out) {}
  // Writer keeps no bounds of its own; SaveGame checks the buffer is kSavedGameSize and that every
  // text fits its slot before writing.
  void U8(std::uint8_t v) { out_[at_++] = v; }
  // Least significant byte first, whatever the CPU: 0x01020304 is written 04 03 02 01.
  void U32(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) U8(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  void U64(std::uint64_t v) {
    for (int k = 0; k < 8; ++k) U8(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
  void F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U64(bits);
  }
  void Bytes(const void* p, std::size_t n) {
    std::memcpy(out_ + at_, p, n);
    at_ += n;
  }
  // A text in a fixed slot: its length, then the bytes, zero-padded.
  void Text(const std::string& s) {
    // Each text slot takes 1 + kMaxText = 65 bytes: a text of 3 bytes is followed by 61 zeros.
    U8(static_cast<std::uint8_t>(s.size()));
    Bytes(s.data(), s.size());
    for (std::size_t k = s.size(); k < kMaxText; ++k) U8(0);
  }
  void Bits(const std::bitset<256>& b) {
    for (std::size_t byte = 0; byte < 32; ++byte) {
      std::uint8_t v = 0;
      // Key code byte * 8 + bit goes to that bit of that byte: code 13 is bit 5 of byte 1.
      for (std::size_t bit = 0; bit < 8; ++bit) v |= static_cast<std::uint8_t>(b[byte * 8 + bit] << bit);
      U8(v);
    }
  }
  std::size_t at() const { return at_; }

 private:
  std::uint8_t* out_;
  std::size_t at_ = 0;
};

// Reads what Writer wrote; any value out of its range marks the block bad.
class Reader {
 public:
  Reader(const std::uint8_t* in, std::size_t size) : in_(in), size_(size) {}
  std::uint8_t U8() {
    // A read past the end returns 0 and marks the block bad, so the caller reads on and checks
    // ok() once at the end.
    if (at_ >= size_) {
      ok_ = false;
      return 0;
    }
    return in_[at_++];
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(U8()) << (8 * k);
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v |= static_cast<std::uint64_t>(U8()) << (8 * k);
    return v;
  }
  std::int64_t I64(std::int64_t lo, std::int64_t hi) {
    const auto v = static_cast<std::int64_t>(U64());
    Check(v >= lo && v <= hi);
    // A rejected value comes back as lo, so arithmetic on it before the final check stays in
    // range.
    return ok_ ? v : lo;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  double F64(double lo = -kMaxMagnitude, double hi = kMaxMagnitude) {
    const std::uint64_t bits = U64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // NaN and infinities fail the check, as do values outside the bounds, ±1e9 unless given.
    Check(std::isfinite(v) && v >= lo && v <= hi);
    return ok_ ? v : 0;
  }
  bool Bool() {
    const std::uint8_t v = U8();
    Check(v <= 1);
    return v == 1;
  }
  std::string Text() {
    const std::size_t n = U8();
    Check(n <= kMaxText);
    std::string s;
    for (std::size_t k = 0; k < kMaxText; ++k) {
      const char c = static_cast<char>(U8());
      if (k < n) {
        s += c;
      } else {
        // The padding must be zero, so each text has exactly one spelling in a block.
        Check(c == 0);
      }
    }
    return s;
  }
  std::bitset<256> Bits() {
    std::bitset<256> b;
    for (std::size_t byte = 0; byte < 32; ++byte) {
      const std::uint8_t v = U8();
      for (std::size_t bit = 0; bit < 8; ++bit) b[byte * 8 + bit] = (v >> bit) & 1;
    }
    return b;
  }
  // Once false, ok_ stays false.
  void Check(bool good) { ok_ = ok_ && good; }
  bool ok() const { return ok_; }
  bool done() const { return at_ == size_; }

 private:
  const std::uint8_t* in_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// ---- The parts, each written and read in the same order ----

// The rules' variables, in the order they are saved.
template <class F>
auto VariablesOf(F& f) {
  // Changing this order changes the block's layout, and kVariables and kScore must follow it.
  return std::array{&f.x,     &f.y,     &f.dx,    &f.dy,    &f.score, &f.mode, &f.tx[0], &f.tx[1],
                    &f.tx[2], &f.ty[0], &f.ty[1], &f.ty[2], &f.i,     &f.hx,   &f.hy,    &f.carry};
}
constexpr std::size_t kVariables = 16;
constexpr std::size_t kScore = 4;  // where VariablesOf puts the score

bool Fits(const TextRun& r) { return r.text.size() <= kMaxText; }

void WriteRun(Writer& w, const TextRun& r) {
  w.U8(static_cast<std::uint8_t>(r.surface));
  w.F64(r.points);
  w.U8(r.color.r);
  w.U8(r.color.g);
  w.U8(r.color.b);
  w.F64(r.x);
  w.F64(r.y);
  w.Text(r.text);
}

// One read after another: the order of a call's arguments is the compiler's.
Rgb ReadRgb(Reader& r) {
  Rgb c;
  c.r = r.U8();
  c.g = r.U8();
  c.b = r.U8();
  return c;
}

TextRun ReadRun(Reader& r) {
  TextRun run;
  const std::uint8_t surface = r.U8();
  // Only 0 and 1 are surfaces; the & 1 keeps the cast in range even when the check failed.
  r.Check(surface <= 1);
  run.surface = static_cast<Surface>(surface & 1);
  run.points = r.F64(1, 200);
  run.color = ReadRgb(r);
  run.x = r.F64();
  run.y = r.F64();
  run.text = r.Text();
  return run;
}

bool Fits(const Scene& s) {
  if (s.panel_texts.size() > kMaxPanelTexts) return false;
  for (const TextRun& r : s.panel_texts) {
    if (!Fits(r)) return false;
  }
  return !s.window_text || Fits(*s.window_text);
}

// Only what the baked glyphs can draw: a text, size or score that the
// rules never print has no glyphs, and a state holding one is refused.
bool Drawable(const TextRun& r) { return CanDraw(r.surface, r.points, r.text); }

bool Drawable(const Scene& s) {
  for (const TextRun& r : s.panel_texts) {
    if (!Drawable(r)) return false;
  }
  return !s.window_text || Drawable(*s.window_text);
}

bool Drawable(const HeldBoxRuntime::Box& box) {
  return CanDraw(Surface::Form1, kBoxPoints, box.text) && CanDraw(Surface::Form1, kBoxPoints, box.caption) &&
         Drawable(box.under);
}

// The score is printed on the window, and in the box when the game ends.
bool DrawableScore(double score) {
  const std::string line = ScoreLine(score);
  return CanDraw(Surface::Form1, kScorePoints, line) && CanDraw(Surface::Form1, kBoxPoints, line);
}

void WriteScene(Writer& w, const Scene& s) {
  for (const Position& p : s.pos) {
    w.F64(p.left);
    w.F64(p.top);
  }
  w.U8(s.fire_visible);
  w.U8(s.panel_back.r);
  w.U8(s.panel_back.g);
  w.U8(s.panel_back.b);
  w.U8(static_cast<std::uint8_t>(s.panel_texts.size()));
  // Every panel slot is written, unused ones as empty runs, so the block's size never depends on
  // the scene.
  for (std::size_t k = 0; k < kMaxPanelTexts; ++k) WriteRun(w, k < s.panel_texts.size() ? s.panel_texts[k] : TextRun{});
  w.U8(s.window_text.has_value());
  // The window text's slot is written even when there is none; the flag before it says whether it
  // counts.
  WriteRun(w, s.window_text.value_or(TextRun{}));
}

Scene ReadScene(Reader& r) {
  Scene s;
  for (Position& p : s.pos) {
    p.left = r.F64();
    p.top = r.F64();
  }
  s.fire_visible = r.Bool();
  s.panel_back = ReadRgb(r);
  const std::size_t texts = r.U8();
  r.Check(texts <= kMaxPanelTexts);
  for (std::size_t k = 0; k < kMaxPanelTexts; ++k) {
    // All 16 slots are read so the reader stays in step; only the first `texts` are kept.
    const TextRun run = ReadRun(r);
    if (k < texts) s.panel_texts.push_back(run);
  }
  const bool has_text = r.Bool();
  const TextRun run = ReadRun(r);
  if (has_text) s.window_text = run;
  return s;
}

}  // namespace

bool SaveGame(const Form1& form, const SteppedRuntime& rt, std::uint8_t* out, std::size_t size) {
  // Refused: a wrong buffer size, draws waiting, more than one box queued, or texts too long or
  // too many for their slots.
  if (size != kSavedGameSize || rt.draws_queued() || rt.boxes().size() > 1 || !Fits(rt.scene())) return false;
  const HeldBoxRuntime::Box* box = rt.BoxOpen() ? &rt.box() : nullptr;
  if (box && (box->text.size() > kMaxText || box->caption.size() > kMaxText || !Fits(box->under))) return false;

  Writer w(out);
  w.Bytes(kMagic, sizeof kMagic);
  w.U32(kSavedGameVersion);
  // The size goes into the block too, and LoadGame checks it beside the version.
  w.U32(static_cast<std::uint32_t>(kSavedGameSize));
  for (const double* v : VariablesOf(form)) w.F64(*v);

  w.I64(rt.periods());
  w.I64(rt.virtual_now());
  const TimerBank::State timers = rt.timers().state();
  for (const TimerBank::Slot& s : timers.slots) {
    w.U32(static_cast<std::uint32_t>(s.interval));
    w.U64(s.started);
    w.I64(s.due);
  }
  w.U64(timers.starts);
  const GeneratorState g = rt.generator().Save();
  for (const std::uint64_t word : g.words) w.U64(word);
  w.U64(g.index);

  const LiveRuntime::KeyState keys = rt.keys();
  w.Bits(keys.held);
  w.Bits(keys.toggles);
  w.U8(keys.alt_pending);
  w.U8(keys.alt_used);
  for (const bool b : {keys.pad.left, keys.pad.right, keys.pad.a, keys.pad.start}) w.U8(b);
  w.Bits(rt.input());

  WriteScene(w, rt.scene());
  w.U8(box != nullptr);
  // With no box the slots still fill, with zero, empty texts and an empty scene, keeping the size
  // fixed.
  w.I64(box ? rt.box_opened() : 0);
  w.Text(box ? box->text : std::string());
  w.Text(box ? box->caption : std::string());
  WriteScene(w, box ? box->under : Scene{});
  // False if the layout written and kSavedGameSize disagree.
  return w.at() == kSavedGameSize;
}

bool LoadGame(Form1& form, SteppedRuntime& rt, const std::uint8_t* in, std::size_t size) {
  if (size != kSavedGameSize) return false;
  Reader r(in, size);
  char magic[sizeof kMagic];
  for (char& c : magic) c = static_cast<char>(r.U8());
  if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) return false;
  // The || reads the version first, and the size only when the version matched.
  if (r.U32() != kSavedGameVersion || r.U32() != kSavedGameSize) return false;

  double variables[kVariables];
  for (double& v : variables) v = r.F64();

  const std::int64_t periods = r.I64(0, kMaxPeriods);
  // Timer dues and the box's opening time are bounded by this clock, derived from the saved period
  // count.
  const std::int64_t clock = periods * kTickNanoseconds;
  const std::int64_t virtual_now = r.I64(0, kMaxPeriods * kTickNanoseconds);
  TimerBank::State timers;
  for (TimerBank::Slot& s : timers.slots) {
    s.interval = r.I32();
    s.started = r.U64();
    // Never past the next period: the time arithmetic cannot overflow.
    s.due = r.I64(0, clock + kTickNanoseconds);
  }
  timers.starts = r.U64();
  // No slot can have been started later than the last start number handed out.
  for (const TimerBank::Slot& s : timers.slots) r.Check(s.started <= timers.starts);
  GeneratorState g;
  for (std::uint64_t& word : g.words) word = r.U64();
  g.index = r.U64();

  LiveRuntime::KeyState keys;
  keys.held = r.Bits();
  keys.toggles = r.Bits();
  keys.alt_pending = r.Bool();
  keys.alt_used = r.Bool();
  for (bool PadState::*b : {&PadState::left, &PadState::right, &PadState::a, &PadState::start}) keys.pad.*b = r.Bool();
  const SteppedRuntime::Keys input = r.Bits();

  const Scene scene = ReadScene(r);
  const bool box_open = r.Bool();
  // The box cannot have opened after the clock now reads.
  const std::int64_t opened = r.I64(0, clock);
  std::deque<HeldBoxRuntime::Box> boxes;
  HeldBoxRuntime::Box box;
  box.text = r.Text();
  box.caption = r.Text();
  box.under = ReadScene(r);
  // The box's fields are read even when none is open, keeping the reader in step.
  if (box_open) boxes.push_back(std::move(box));

  Generator generator;
  // The generator is rebuilt from its saved words, and the block is refused if Restore rejects
  // them.
  if (!r.ok() || !r.done() || !generator.Restore(g)) return false;
  // Texts the glyphs cannot draw refuse the block, the score as it would be printed included.
  if (!Drawable(scene) || !DrawableScore(variables[kScore]) || (box_open && !Drawable(boxes.front()))) return false;

  // Checked whole: now the game changes, all at once.
  const auto targets = VariablesOf(form);
  for (std::size_t n = 0; n < kVariables; ++n) *targets[n] = variables[n];
  rt.RestoreScene(scene, timers, virtual_now, generator);
  rt.RestoreKeys(keys);
  rt.RestoreStep(periods, input);
  rt.RestoreBoxes(std::move(boxes), opened);
  // Redrawn last, once the scene, keys, clock and boxes are all in place.
  rt.Redraw();
  return true;
}

}  // namespace ms
