// The built-in pictures: the pixel-map reader, and what each picture must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draw/art.h"
#include "draw/scene.h"

namespace ms {
namespace {

// Colours are packed as 0xRRGGBB, the form Picture::at returns, so the red channel is bits 16 to
// 23.
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xffffff;

// Each malformed text must make ParsePicture return false, and its error must contain the expected
// words. The error may hold more text around them, so only the substring is checked.
TEST(Art, ReaderNamesTheBadLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"color . 0 0 0\npixels\n.\n", "line 2: pixels before size"},
      {"size 2 1\ncolor . 0 0 0\npixels\n...\n", "line 4: row is 3 wide, not 2"},
      {"size 2 1\ncolor . 0 0 0\npixels\n.x\n", "line 4: no colour for 'x'"},
      {"size 1 2\ncolor . 0 0 0\npixels\n.\n", "fewer rows than the size says"},
      {"size 1 1\ncolor . 0 0 0\npixels\n.\n.\n", "line 5: more rows than the size says"},
      {"size 1 1\ncolor . 0 0 256\n", "line 2: color needs one character and three values 0 to 255"},
      {"size 1 1\ncolour . 0 0 0\n", "line 2: unknown word 'colour'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Picture p;
    std::string error;
    EXPECT_FALSE(ParsePicture("t", c.text, p, error));
    // find() rather than equality keeps the check to the part of the message that names the line
    // and the fault.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  Picture p;
  std::string error;
  // A '#' line before "size" is accepted. The row "W." then shows that rows are read left to
  // right: x 0 gets 'W', x 1 gets '.'.
  ASSERT_TRUE(ParsePicture("t", "# comment\nsize 2 1\ncolor . 0 0 0\ncolor W 255 255 255\npixels\nW.\n", p, error))
      << error;
  EXPECT_EQ(p.at(0, 0), kWhite);
  EXPECT_EQ(p.at(1, 0), kBlack);
}

// Every picture has its sprite's size and only the colours its description names.
TEST(Art, PicturesUseTheirDescribedColours) {
  // The colour sets are compared whole, so a picture fails both if it lacks a listed colour and if
  // it uses an unlisted one.
  const struct {
    Control c;
    std::set<std::uint32_t> colours;
  } cases[] = {
      {Control::jiki, {kBlack, kWhite, 0x848484, 0x848400, 0x6b6b00, 0xffff00}},
      {Control::fire, {kBlack, 0xff2100, 0xff6b00, 0xffb500}},
      {Control::teki0, {kBlack, kWhite, 0xff0000}},
      {Control::teki1, {kBlack, kWhite, 0x008484, 0xffff00}},
      {Control::teki2, {kBlack, kWhite, 0xff6b00, 0x6bff00, 0xff2152}},
      {Control::hito, {kBlack, kWhite}},
      {Control::help, {kBlack, kWhite}},
      {Control::thankyou, {kBlack, kWhite}},
      {Control::ufo, {kBlack, 0xb521ad, 0xa5cef7, 0xffff00, 0xc6dec6, 0x848484}},
  };
  for (const auto& c : cases) {
    const Picture& p = PictureOf(c.c);
    SCOPED_TRACE(Info(c.c).name);
    // Each picture must match the sprite size that Info gives for its control, so the sprite and
    // its picture cannot drift apart.
    EXPECT_EQ(p.width, Info(c.c).width);
    EXPECT_EQ(p.height, Info(c.c).height);
    // Building a set from every pixel drops repeats, leaving just the distinct colours used.
    const std::set<std::uint32_t> used(p.px.begin(), p.px.end());
    EXPECT_EQ(used, c.colours);
  }
}

// The struts at columns 11 and 21 enclose a black block from x 13 to 19 and rows 23 to 31. The
// icon test puts the person into that same block.
TEST(Art, CraftHasItsStrutsAndTheBlackGapBetweenThem) {
  const Picture& p = PictureOf(Control::jiki);
  for (int y = 23; y <= 28; ++y) {
    EXPECT_EQ(p.at(11, y), 0x6b6b00u) << y;
    EXPECT_EQ(p.at(21, y), 0x6b6b00u) << y;
  }
  for (int y = 23; y <= 31; ++y) {
    for (int x = 13; x <= 19; ++x) EXPECT_EQ(p.at(x, y), kBlack) << x << "," << y;
  }
  // Column 16 runs through the dome: its top row is white and rows 1 to 7 are grey.
  for (int y = 0; y < 8; ++y) EXPECT_EQ(p.at(16, y), y == 0 ? kWhite : 0x848484u) << "dome " << y;
}

// The doorway is a 33 by 33 black square, from x 32 to 64 and rows 31 to 63. Light blue columns 31
// and 65 flank it and light blue row 30 caps it; no framing row is required below row 63.
TEST(Art, MothershipDoorwayIsBlackFramedInLightBlueAndOpenBelow) {
  const Picture& p = PictureOf(Control::ufo);
  for (int y = 31; y <= 63; ++y) {
    // ASSERT stops at the first wrong pixel instead of reporting up to 33 per row.
    for (int x = 32; x <= 64; ++x) ASSERT_EQ(p.at(x, y), kBlack) << x << "," << y;
    EXPECT_EQ(p.at(31, y), 0xa5cef7u) << y;
    EXPECT_EQ(p.at(65, y), 0xa5cef7u) << y;
  }
  for (int x = 31; x <= 65; ++x) EXPECT_EQ(p.at(x, 30), 0xa5cef7u) << x;
}

using Pixels = std::set<std::pair<int, int>>;

// The pieces of one colour in a picture; pixels that touch at a corner join.
std::vector<Pixels> Pieces(const Picture& p, std::uint32_t colour) {
  // Pieces flood-fills with an explicit stack over all eight neighbours. Pixels are marked seen
  // when pushed, so each is queued once. Pieces come out in row-major order of their first pixel.
  std::vector<Pixels> pieces;
  Pixels seen;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (p.at(x, y) != colour || seen.count({x, y})) continue;
      Pixels piece;
      std::vector<std::pair<int, int>> todo{{x, y}};
      seen.insert({x, y});
      while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        piece.insert({px, py});
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= p.width || ny >= p.height || p.at(nx, ny) != colour) continue;
            if (seen.insert({nx, ny}).second) todo.push_back({nx, ny});
          }
        }
      }
      pieces.push_back(piece);
    }
  }
  return pieces;
}

struct Box {
  int left, top, right, bottom;
};

Box BoxOf(const Pixels& piece) {
  // The start values lie beyond any pixel coordinate, so the first pixel sets all four edges.
  // Pieces never yields an empty piece.
  Box b{1 << 20, 1 << 20, -1, -1};
  for (const auto& [x, y] : piece) {
    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
  }
  return b;
}

// The piece moved to the corner 0, 0, so that equal shapes compare equal.
Pixels Shape(const Pixels& piece) {
  // Shifting by the box's top-left makes, for example, {(5,7),(6,7)} into {(0,0),(1,0)}.
  const Box b = BoxOf(piece);
  Pixels shape;
  for (const auto& [x, y] : piece) shape.insert({x - b.left, y - b.top});
  return shape;
}

TEST(Art, MothershipLightsAreThreeAlikeRoundLightsEvenlyAboveTheDoorway) {
  std::vector<Pixels> lights = Pieces(PictureOf(Control::ufo), 0xffff00);
  ASSERT_EQ(lights.size(), 3u);
  // Sorting by left edge orders the lights left to right, so lights[1] is the middle one.
  std::sort(lights.begin(), lights.end(), [](const Pixels& a, const Pixels& b) { return BoxOf(a).left < BoxOf(b).left; });
  const Pixels shape = Shape(lights[0]);
  const Box first = BoxOf(lights[0]);
  // size is the width minus one. A light 5 pixels wide has size 4, and mirroring maps x to 4 - x.
  const int size = first.right - first.left;
  EXPECT_EQ(first.bottom - first.top, size) << "as tall as wide";
  // Round: the same when mirrored left to right, top to bottom, or across the diagonal.
  for (const auto& [x, y] : shape) {
    EXPECT_TRUE(shape.count({size - x, y}) && shape.count({x, size - y}) && shape.count({y, x})) << x << "," << y;
  }
  for (const Pixels& light : lights) {
    EXPECT_EQ(Shape(light), shape);
    // Every light must lie within rows 14 to 26, above the doorway's frame at row 30.
    EXPECT_GE(BoxOf(light).top, 14);
    EXPECT_LE(BoxOf(light).bottom, 26);
  }
  const Box middle = BoxOf(lights[1]), last = BoxOf(lights[2]);
  // The edges are summed rather than halved to avoid half-pixel centres. 96 is the doorway's first
  // black column plus its last, 32 + 64.
  EXPECT_EQ(middle.left + middle.right, 32 + 64) << "centred over the doorway";
  // Gap between the first and middle lights must equal the gap between the middle and last.
  EXPECT_EQ(middle.left - first.right, last.left - middle.right) << "evenly spaced";
}

TEST(Art, MothershipOutlineIsOnePieceFromTheAntennaFlagsDown) {
  const Picture& p = PictureOf(Control::ufo);
  constexpr std::uint32_t kLightBlue = 0xa5cef7;
  // The flags sit on the top row, near both ends of the picture.
  EXPECT_EQ(p.at(4, 0), kLightBlue);
  EXPECT_EQ(p.at(91, 0), kLightBlue);
  // The poles reach the dome: flags, dome, doorway frame and feet are all one outline.
  EXPECT_EQ(Pieces(p, kLightBlue).size(), 1u);
}

TEST(Art, OrangeMachineIsSymmetricWindowsIncluded) {
  const Picture& p = PictureOf(Control::teki2);
  // Row 19 holds the white the axis is taken from. If the white spans x 3 to 28, twice_axis is 31,
  // and x 0 mirrors to x 31.
  int left = p.width, right = -1;
  for (int x = 0; x < p.width; ++x) {
    if (p.at(x, 19) == kWhite) {
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  ASSERT_LT(left, right);
  const int twice_axis = left + right;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int mx = twice_axis - x;
      // Pixels whose mirror would fall outside the picture must be black.
      const std::uint32_t mirrored = mx >= 0 && mx < p.width ? p.at(mx, y) : kBlack;
      EXPECT_EQ(p.at(x, y), mirrored) << x << "," << y;
    }
  }
  // Rows 19 to 23 give a height difference of 4. An equal width difference makes each window 5 by
  // 5, and 25 pixels means no holes.
  const std::vector<Pixels> windows = Pieces(p, 0x6bff00);
  ASSERT_EQ(windows.size(), 3u);
  for (const Pixels& w : windows) {
    const Box b = BoxOf(w);
    EXPECT_EQ(b.top, 19);
    EXPECT_EQ(b.bottom, 23);
    EXPECT_EQ(b.right - b.left, b.bottom - b.top) << "square";
    EXPECT_EQ(w.size(), 25u) << "filled";
  }
}

// '#' for each column with a lit pixel, '.' for a blank one.
std::string Columns(const Picture& p) {
  // A column counts as blank only when every pixel in it is black; any other colour marks it lit.
  std::string columns;
  for (int x = 0; x < p.width; ++x) {
    bool blank = true;
    for (int y = 0; y < p.height; ++y) blank = blank && p.at(x, y) == kBlack;
    columns += blank ? '.' : '#';
  }
  return columns;
}

TEST(Art, TinyFontSpellsTheSigns) {
  // Letter widths 3 or less, N 4, one blank column between letters, two
  // between words, '!' in the last column.
  EXPECT_EQ(Columns(PictureOf(Control::thankyou)), "###.###.###.####.###..###.###.###.#");
  EXPECT_EQ(Columns(PictureOf(Control::help)), "###.##.##.###.#");
  const Picture& thanks = PictureOf(Control::thankyou);
  // Column 34 is the '!': lit on rows 0 to 2, dark on row 3 and lit again on row 4.
  for (int y = 0; y < 5; ++y) EXPECT_EQ(thanks.at(34, y), y == 3 ? kBlack : kWhite) << y;
}

// The icon must equal the craft everywhere except x 13 to 19 and rows 24 to 31. Those pixels come
// from the person's picture, moved by (13, 24), so icon (13, 24) is person (0, 0).
TEST(Art, IconIsTheCraftCarryingThePersonInSixteenColours) {
  const Picture& icon = IconPicture();
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  // The icon may use at most 16 distinct colours.
  EXPECT_LE(std::set<std::uint32_t>(icon.px.begin(), icon.px.end()).size(), 16u);
  const Picture& craft = PictureOf(Control::jiki);
  const Picture& person = PictureOf(Control::hito);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool in_person = x >= 13 && x < 20 && y >= 24;
      const std::uint32_t want = in_person ? person.at(x - 13, y - 24) : craft.at(x, y);
      ASSERT_EQ(icon.at(x, y), want) << x << "," << y;
    }
  }
}

TEST(Art, FireballFadesIntoBlackCornersFromADarkRedCore) {
  const Picture& p = PictureOf(Control::bomb);
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(p.at(x, y), kBlack);
  const std::uint32_t core = p.at(16, 16);
  // Shift binds tighter than &, so this reads the red channel. It must be above 0 and below 160.
  EXPECT_GT(core >> 16 & 0xff, 0u);
  EXPECT_LT(core >> 16 & 0xff, 160u);
  EXPECT_EQ(core & 0xffff, 0u);  // no green or blue: dark red
  // At least 8 distinct colours rules out a flat fill, since the fade needs shades between the
  // core and the black corners.
  EXPECT_GE(std::set<std::uint32_t>(p.px.begin(), p.px.end()).size(), 8u);
}

}  // namespace
}  // namespace ms
