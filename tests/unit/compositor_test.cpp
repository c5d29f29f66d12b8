// Composed frames, checked at the pixels where a fault would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "tests/unit/game.h"
#include "draw/art.h"
#include "draw/box.h"
#include "draw/compositor.h"
#include "draw/scale.h"
#include "draw/text.h"

namespace ms::test {
namespace {

constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xffffff, kLightBlue = 0xa5cef7;

std::uint32_t Pack(Rgb c) { return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b); }

TextRasterizer& Text() {
  static std::unique_ptr<TextRasterizer> text = [] {
    Game g;
    return MakeTextRasterizer();
  }();
  return *text;
}

Frame Draw(const Scene& s) {
  Frame f;
  Compositor(Text()).Compose(s, f);
  return f;
}

// A scene in play: the panel as the ground strip, nothing printed.
Scene Ground() {
  Game g;
  g.Down(kSpace);
  return g.rt.scene();
}

TEST(Compositor, TitleCardCoversTheWholeWindow) {
  Game g;
  const Frame card = Draw(g.rt.scene());
  Scene busy = g.rt.scene();
  for (const ControlInfo& c : kControls) {
    if (c.id != Control::jimen) busy[c.id] = Position{100, 100};
  }
  busy.fire_visible = true;
  busy.window_text = TextRun{Surface::Form1, 8, RGB(255, 255, 255), 0, 0, "SCORE 9"};
  EXPECT_TRUE(card.px == Draw(busy).px);
  // Its border shows along the top and left edges only.
  EXPECT_EQ(card.at(0, 100), Pack(kBorderOuterTopLeft));
  EXPECT_EQ(card.at(1, 100), Pack(kBorderInnerTopLeft));
  EXPECT_EQ(card.at(100, 0), Pack(kBorderOuterTopLeft));
  EXPECT_EQ(card.at(100, 1), Pack(kBorderInnerTopLeft));
  EXPECT_EQ(card.at(324, 357), kBlack);
}

TEST(Compositor, TitleShadowLiesThreePixelsRightAndBelow) {
  Game g;
  const Frame f = Draw(g.rt.scene());
  int grey_right = -1, grey_bottom = -1, magenta_right = -1, magenta_bottom = -1, magenta_left = 999;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < kClientWidth; ++x) {
      const std::uint32_t p = f.at(x, y);
      if (p == 0xc0c0c0) grey_right = std::max(grey_right, x), grey_bottom = std::max(grey_bottom, y);
      if (p == 0xff00ff) {
        magenta_right = std::max(magenta_right, x);
        magenta_bottom = std::max(magenta_bottom, y);
        magenta_left = std::min(magenta_left, x);
      }
    }
  }
  ASSERT_GT(magenta_right, 0);
  EXPECT_EQ(grey_right, magenta_right + 3);
  EXPECT_EQ(grey_bottom, magenta_bottom + 3);
  EXPECT_GE(magenta_left, 52);  // inside the border: panel x 50 is window x 52
  EXPECT_GT(magenta_right - magenta_left, 150);  // three glyphs of 64 pixels
}

TEST(Compositor, GroundStripShowsItsTopEdgeAboveTheFill) {
  const Frame f = Draw(Ground());
  for (int x = 0; x < kClientWidth; ++x) {
    ASSERT_EQ(f.at(x, 336), Pack(kBorderOuterTopLeft)) << x;
    ASSERT_EQ(f.at(x, 337), Pack(kBorderInnerTopLeft)) << x;
    for (int y = 338; y < kClientHeight; ++y) ASSERT_EQ(f.at(x, y), 0x404000u) << x << "," << y;
  }
}

TEST(Compositor, CraftDocksInsideTheDoorway) {
  Scene s = Ground();
  s[Control::jiki] = Position{144, 39};
  const Frame f = Draw(s);
  for (int y = 39; y <= 71; ++y) {
    EXPECT_EQ(f.at(143, y), kLightBlue) << y;  // the frame, left and right of the opening
    EXPECT_EQ(f.at(177, y), kLightBlue) << y;
    EXPECT_EQ(f.at(176, y), kBlack) << y;      // the opening's last column, beside the craft
  }
  // The craft is in front of the mothership: its dome's white top row at y 39.
  EXPECT_EQ(f.at(160, 39), kWhite);
  EXPECT_EQ(f.at(160, 38), kLightBlue);  // the door frame's top, just above
  EXPECT_EQ(f.at(160, 72), kBlack);
}

TEST(Compositor, CarriedPersonShowsBetweenTheStruts) {
  Scene s = Ground();
  s[Control::jiki] = Position{100, 200};
  s[Control::hito] = Position{113, 224};
  const Frame f = Draw(s);
  const Picture& person = PictureOf(Control::hito);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 7; ++x) ASSERT_EQ(f.at(113 + x, 224 + y), person.at(x, y)) << x << "," << y;
  }
  EXPECT_EQ(f.at(111, 226), 0x6b6b00u);  // the struts either side
  EXPECT_EQ(f.at(121, 226), 0x6b6b00u);
  EXPECT_EQ(f.at(116, 224), kWhite);  // the head
}

TEST(Compositor, ExplosionCoversCraftAndEnemy) {
  Scene s = Ground();
  s[Control::jiki] = s[Control::teki0] = s[Control::bomb] = Position{100, 100};
  const Frame f = Draw(s);
  const Picture& bomb = PictureOf(Control::bomb);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) ASSERT_EQ(f.at(100 + x, 100 + y), bomb.at(x, y)) << x << "," << y;
  }
}

TEST(Compositor, ParkedThankYouShowsItsLastThreeColumnsOverTheScore) {
  Scene s = Ground();
  s[Control::thankyou] = Position{-32, 0};
  s.window_text = TextRun{Surface::Form1, 8, RGB(255, 255, 255), 0, 0, "SCORE 0"};
  const Frame f = Draw(s);
  const Picture& sign = PictureOf(Control::thankyou);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(f.at(x, y), sign.at(32 + x, y)) << x << "," << y;
  }
  // The score text shows to its right, grey where anti-aliased.
  int lit = 0;
  for (int y = 0; y < 12; ++y) {
    for (int x = 3; x < 60; ++x) lit += (f.at(x, y) & 0xff) > 100;
  }
  EXPECT_GT(lit, 40);
}

TEST(Compositor, FractionalPositionsRoundHalfUp) {
  const struct {
    double left;
    int drawn;
  } cases[] = {{10.49, 10}, {10.5, 11}, {-31.5, -31}, {-31.51, -32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    Scene s = Ground();
    s[Control::teki1] = Position{c.left, 200};
    const Frame f = Draw(s);
    const Picture& enemy = PictureOf(Control::teki1);
    for (int x = 0; x < kClientWidth; ++x) {
      const int col = x - c.drawn;
      const std::uint32_t want = col >= 0 && col < 32 ? enemy.at(col, 20) : kBlack;
      ASSERT_EQ(f.at(x, 220), want) << x;
    }
  }
}

TEST(Compositor, FlameDrawsOnlyWhenVisibleAndBehindTheCraft) {
  Scene s = Ground();
  s[Control::fire] = Position{100, 100};
  s[Control::ufo] = Position{-200, 0};
  s.fire_visible = false;
  EXPECT_EQ(Draw(s).at(116, 130), kBlack);
  s.fire_visible = true;
  EXPECT_EQ(Draw(s).at(116, 130), PictureOf(Control::fire).at(16, 30));
  s[Control::jiki] = Position{100, 100};
  EXPECT_EQ(Draw(s).at(116, 130), PictureOf(Control::jiki).at(16, 30));
}

TEST(Compositor, EnlargedFrameIsTheSameFrameInWholeBlocks) {
  Game g;
  g.StartPlay();
  g.Tick(20);
  Frame f;
  Compositor(Text()).Compose(g.rt.scene(), f);
  for (int n : {1, 2, 3, 8}) {
    SCOPED_TRACE(n);
    const int w = f.width * n, h = f.height * n;
    std::vector<std::uint32_t> big(static_cast<size_t>(w * h));
    EnlargeOnto(f, Rect{0, 0, f.width, f.height}, n, PixelTarget{big.data(), w, h, w});
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(big[static_cast<size_t>(y * w + x)], f.at(x / n, y / n)) << x << "," << y;
      }
    }
    // A part of the frame lands at its own place in the enlarged picture.
    const Rect part{140, 70, 40, 30};
    std::vector<std::uint32_t> piece(big.size());
    EnlargeOnto(f, part, n, PixelTarget{piece.data(), w, h, w});
    for (int y = part.top * n; y < (part.top + part.height) * n; ++y) {
      for (int x = part.left * n; x < (part.left + part.width) * n; ++x) {
        ASSERT_EQ(piece[static_cast<size_t>(y * w + x)], big[static_cast<size_t>(y * w + x)]);
      }
    }
  }
}

// A window can be any size: shrunk from outside, or a scale that the screen
// cannot hold. Only the target's own pixels may be written, in every case;
// the guard bands around each row and below the last catch a stray write
// even without AddressSanitizer.
TEST(Compositor, EnlargingOntoATargetOfAnySizeWritesOnlyInsideIt) {
  Frame f;
  for (size_t k = 0; k < f.px.size(); ++k) f.px[k] = static_cast<std::uint32_t>(k * 2654435761u) & 0xffffff;
  const struct {
    int n, width, height;
  } sizes[] = {{1, 325, 358}, {1, 200, 150}, {1, 1, 1},    {1, 400, 500}, {2, 650, 716},
               {2, 200, 150}, {2, 651, 300}, {3, 975, 1074}, {3, 974, 1073}, {4, 1024, 740},
               {8, 100, 2000}, {1, 0, 0}};
  const Rect parts[] = {{0, 0, 325, 358}, {140, 70, 40, 30}, {300, 340, 25, 18}, {-10, -10, 20, 20},
                        {320, 350, 50, 50}};
  constexpr std::uint32_t kGuard = 0xdeadbe;
  for (const auto& s : sizes) {
    for (const Rect& part : parts) {
      SCOPED_TRACE(testing::Message() << "scale " << s.n << ", target " << s.width << "x" << s.height << ", part "
                                      << part.left << "," << part.top << " " << part.width << "x" << part.height);
      const int stride = s.width + 3;
      std::vector<std::uint32_t> pixels(static_cast<size_t>(stride * (s.height + 2)), kGuard);
      const Rect out = EnlargeOnto(f, part, s.n, PixelTarget{pixels.data(), s.width, s.height, stride});
      for (int y = 0; y < s.height + 2; ++y) {
        for (int x = 0; x < stride; ++x) {
          const std::uint32_t p = pixels[static_cast<size_t>(y * stride + x)];
          const bool written = x >= out.left && x < out.left + out.width && y >= out.top && y < out.top + out.height;
          if (written) {
            ASSERT_TRUE(x < s.width && y < s.height);
            ASSERT_EQ(p, f.at(x / s.n, y / s.n)) << x << "," << y;
          } else {
            ASSERT_EQ(p, kGuard) << x << "," << y;
          }
        }
      }
      // Everything of the part that the target can hold was written.
      const int right = std::min({(part.left + part.width) * s.n, f.width * s.n, s.width});
      const int bottom = std::min({(part.top + part.height) * s.n, f.height * s.n, s.height});
      const int left = std::max(part.left, 0) * s.n, top = std::max(part.top, 0) * s.n;
      const bool none = right <= left || bottom <= top;
      EXPECT_EQ(out.width, none ? 0 : right - left);
      EXPECT_EQ(out.height, none ? 0 : bottom - top);
    }
  }
}

TEST(Compositor, ScaleIsLoweredToTheLargestThatFitsTheScreen) {
  const struct {
    int wanted, width, height, expected;
  } cases[] = {{4, 1024, 768, 2}, {2, 1024, 740, 2}, {2, 1024, 715, 1}, {8, 3840, 2160, 6},
               {3, 975, 1074, 3}, {1, 200, 200, 1}, {3, 0, 0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(FittingScale(c.wanted, c.width, c.height), c.expected)
        << c.wanted << " on " << c.width << "x" << c.height;
  }
}

// Filling a screen: the largest whole scale that fits, centred; in a
// window: the window's scale in its corner. And a desktop's scale from its DPI.
TEST(Scale, PlacementOnAScreenAndTheDesktopsScale) {
  const struct {
    int width, height, window_scale;
    bool fill;
    int scale, left, top;
  } places[] = {{1024, 768, 1, true, 2, 187, 26}, {1920, 1080, 1, true, 3, 472, 3},
                {3840, 2160, 2, true, 6, 945, 6}, {325, 358, 1, true, 1, 0, 0},
                {300, 300, 1, true, 1, 0, 0},     {1024, 768, 2, false, 2, 0, 0}};
  for (const auto& c : places) {
    const Placement p = Place(c.width, c.height, c.window_scale, c.fill);
    EXPECT_EQ(p.scale, c.scale) << c.width << "x" << c.height;
    EXPECT_EQ(p.left, c.left) << c.width << "x" << c.height;
    EXPECT_EQ(p.top, c.top) << c.width << "x" << c.height;
  }
  const struct {
    double dpi;
    int scale;
  } dpis[] = {{96, 1}, {120, 1}, {144, 2}, {192, 2}, {288, 3}, {0, 1}, {-5, 1}, {48, 1}, {2000, kMaxScale}};
  for (const auto& c : dpis) EXPECT_EQ(ScaleForDpi(c.dpi), c.scale) << c.dpi;
}

// The window redraws only the rectangles that changed; after every tick of
// games played with random keys its frame must equal a frame drawn whole.
TEST(Compositor, RedrawingWhatChangedGivesTheWholeFrame) {
  Game g;
  Compositor incremental(Text()), fresh(Text());
  Frame shown, whole;
  incremental.Compose(g.rt.scene(), shown);
  std::mt19937 keys(12345);
  const int codes[] = {kLeft, kRight, kZ, kSpace};
  for (int tick = 0; tick < 3000; ++tick) {
    const int key = codes[keys() % 4];
    if (keys() % 3 == 0) g.Down(key);
    if (keys() % 4 == 0) g.Up(key);
    g.Tick();
    incremental.Update(g.rt.scene(), shown);
    fresh.Compose(g.rt.scene(), whole);
    ASSERT_TRUE(shown.px == whole.px) << "tick " << tick;
  }
  EXPECT_GE(g.boxes.size(), 2u);  // games ended and new ones began
}

// The box inside the game's picture: the box window's own pixels under a
// caption bar, centred, and the game left as it was all around it.
TEST(Box, DrawnOverTheFrameCentredWithTheGameAroundIt) {
  const Frame under = Draw(Ground());
  const BoxPicture alone = DrawBox(Text(), "SCORE 3", 1);
  Frame over = under;
  const Rect ok = DrawBoxOver(over, Text(), "GAME OVER", "SCORE 3");

  // Every changed pixel lies in one rectangle: the box with its caption bar.
  int x0 = over.width, y0 = over.height, x1 = -1, y1 = -1;
  for (int y = 0; y < over.height; ++y) {
    for (int x = 0; x < over.width; ++x) {
      if (over.at(x, y) == under.at(x, y)) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  ASSERT_GE(x1, 0);
  const int width = x1 - x0 + 1, height = y1 - y0 + 1;
  EXPECT_EQ(width, alone.picture.width + 2);
  EXPECT_GT(height, alone.picture.height + 10);
  EXPECT_LE(std::abs(x0 - (over.width - 1 - x1)), 1);
  EXPECT_LE(std::abs(y0 - (over.height - 1 - y1)), 1);

  // Its lower part is the box window's picture, pixel for pixel, and OK is where that has it.
  const int inside_left = x0 + 1, inside_top = y1 - alone.picture.height;
  for (int y = 0; y < alone.picture.height; ++y) {
    for (int x = 0; x < alone.picture.width; ++x) {
      ASSERT_EQ(over.at(inside_left + x, inside_top + y), alone.picture.at(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(ok.left, inside_left + alone.ok.left);
  EXPECT_EQ(ok.top, inside_top + alone.ok.top);
  EXPECT_EQ(ok.width, alone.ok.width);

  // The caption is written in its bar.
  Frame blank = under;
  DrawBoxOver(blank, Text(), "", "SCORE 3");
  EXPECT_FALSE(blank.px == over.px);
  for (int y = inside_top; y < over.height; ++y) {
    for (int x = 0; x < over.width; ++x) ASSERT_EQ(blank.at(x, y), over.at(x, y));
  }
}

}  // namespace
}  // namespace ms::test
