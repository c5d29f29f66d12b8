// The browser's run time cannot block in the message box. It must still
// look and act like a box that blocks: the frame as the box opened, no key
// and no tick for the rules until it is closed, and the ticks that fell due
// meanwhile dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/compositor.h"
#include "runtime/scene_runtime.h"
#include "platform/web/web_runtime.h"
#include "tests/unit/fake_window.h"

namespace ms {
namespace {

class NoText final : public TextRasterizer {
 public:
  const GlyphMask& Render(Surface, double, const std::string&) override { return empty_; }

 private:
  GlyphMask empty_;
};

// A form whose play tick ends the game the way the rules do: it draws the
// explosion, shows the box, then carries on (here: moves the craft away and
// hands over to another timer). With `twice`, a second box follows.
struct Form : FormEvents {
  explicit Form(Runtime& r) : rt(r) {}
  void Form_Load() override { rt.SetInterval(TimerId::Timer1, 1); }
  void Form_KeyDown(int, int) override { ++keys; }
  void Form_KeyUp(int, int) override { ++keys; }
  void Timer1_Timer() override {
    ++ticks;
    rt.Move(Control::bomb, 100, 100);
    rt.MsgBox("SCORE 3", "GAME OVER");
    rt.Move(Control::bomb, -32, 0);
    if (twice) {
      rt.Move(Control::jiki, 10, 10);
      rt.MsgBox("SCORE 0", "GAME OVER");
    }
    rt.SetInterval(TimerId::Timer1, 0);
    rt.SetInterval(TimerId::Timer2, 1);
  }
  void Timer2_Timer() override { ++ticks; }
  void Timer3_Timer() override {}

  Runtime& rt;
  bool twice = false;
  int keys = 0, ticks = 0;
};

struct Fixture {
  NoText text;
  test::OnTestClock<WebRuntime> rt;  // the page's run time
  Form form{rt};
  Fixture() {
    form.Form_Load();
    rt.Run(form, text, 0, false);
  }
  // What a frame of this scene looks like, as the page's RGBA.
  std::vector<std::uint8_t> Drawn(const Scene& scene) {
    Frame f;
    Compositor(text).Compose(scene, f);
    std::vector<std::uint8_t> out;
    for (const std::uint32_t p : f.px) out.insert(out.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), 255});
    return out;
  }
  std::vector<std::uint8_t> Shown() {
    const size_t size = static_cast<size_t>(kClientWidth) * kClientHeight * 4;
    return std::vector<std::uint8_t>(rt.Pixels(), rt.Pixels() + size);
  }
  void RunUntilBox() {
    while (!rt.BoxOpen()) {
      rt.now += 2'000'000;
      rt.Advance(form);
    }
  }
};

Scene With(std::initializer_list<std::pair<Control, Position>> moves) {
  Scene s;
  for (const auto& [c, p] : moves) s[c] = p;
  return s;
}

TEST(WebRuntime, BoxHoldsTheExplosionFrameKeysAndTicksUntilClosed) {
  Fixture t;
  t.RunUntilBox();
  EXPECT_EQ(t.rt.BoxCaption(), "GAME OVER");
  EXPECT_EQ(t.rt.BoxText(), "SCORE 3");
  EXPECT_EQ(t.form.ticks, 1);
  const auto explosion = t.Drawn(With({{Control::bomb, {100, 100}}}));
  EXPECT_TRUE(t.rt.TakeChanged());
  EXPECT_EQ(t.Shown(), explosion);

  // Several periods pass and keys come: nothing reaches the rules or the screen.
  t.rt.now += 60'000'000;
  EXPECT_EQ(t.rt.Advance(t.form), -1);
  t.rt.PageKey(t.form, true, 37, 0);
  t.rt.PageKey(t.form, false, 37, 0);
  EXPECT_EQ(t.rt.Advance(t.form), -1);
  EXPECT_EQ(t.form.ticks, 1);
  EXPECT_EQ(t.form.keys, 0);
  EXPECT_EQ(t.Shown(), explosion);

  // Closed: the rules' later drawing shows, and the timer they started
  // counts from the close, not from the handler: its missed ticks are dropped.
  t.rt.CloseBox();
  EXPECT_FALSE(t.rt.BoxOpen());
  const std::int64_t wait = t.rt.Advance(t.form);
  EXPECT_EQ(t.form.ticks, 1);
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, kTickNanoseconds);
  EXPECT_EQ(t.Shown(), t.Drawn(Scene{}));
  t.rt.PageKey(t.form, true, 37, 0);
  EXPECT_EQ(t.form.keys, 1);
}

TEST(WebRuntime, SecondBoxOfOneHandlerShowsItsOwnFrameAfterTheFirst) {
  Fixture t;
  t.form.twice = true;
  t.RunUntilBox();
  EXPECT_EQ(t.rt.BoxText(), "SCORE 3");
  EXPECT_EQ(t.Shown(), t.Drawn(With({{Control::bomb, {100, 100}}})));
  t.rt.CloseBox();
  ASSERT_TRUE(t.rt.BoxOpen());
  EXPECT_EQ(t.rt.BoxText(), "SCORE 0");
  EXPECT_TRUE(t.rt.TakeChanged());
  EXPECT_EQ(t.Shown(), t.Drawn(With({{Control::jiki, {10, 10}}})));
  EXPECT_EQ(t.rt.Advance(t.form), -1);
  t.rt.CloseBox();
  EXPECT_GT(t.rt.Advance(t.form), 0);
  EXPECT_EQ(t.form.ticks, 1);
}

}  // namespace
}  // namespace ms
