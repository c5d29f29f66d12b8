// The built-in pictures: the pixel-map reader, and what each picture must show.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "window/art.h"
#include "window/scene.h"

namespace ms {
namespace {

// Colours are packed 0xRRGGBB, as the red, green and blue checks on the fireball core read them.
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xffffff;

// Each bad text must throw a runtime_error whose message contains the listed fragment, found as a
// substring so the message may say more; the short-row-count case is matched without a line
// number.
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
    try {
      ParsePicture("t", c.text);
      // Reached only when ParsePicture accepted the bad text.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // A valid text with a comment line: row `W.` gives white at (0,0) and black at (1,0), so `at`
  // takes the column first, then the row.
  const Picture p = ParsePicture("t", "# comment\nsize 2 1\ncolor . 0 0 0\ncolor W 255 255 255\npixels\nW.\n");
  EXPECT_EQ(p.at(0, 0), kWhite);
  EXPECT_EQ(p.at(1, 0), kBlack);
}

// Every picture has its sprite's size and only the colours its description names.
TEST(Art, PicturesUseTheirDescribedColours) {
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
    EXPECT_EQ(p.width, Info(c.c).width);
    EXPECT_EQ(p.height, Info(c.c).height);
    const std::set<std::uint32_t> used(p.px.begin(), p.px.end());
    // The exact set is compared, so a listed colour the picture never uses fails as much as an
    // extra one; the bomb is not listed and has its own test.
    EXPECT_EQ(used, c.colours);
  }
}

TEST(Art, CraftHasItsStrutsAndTheBlackGapBetweenThem) {
  const Picture& p = PictureOf(Control::jiki);
  // Rows 23 to 28 of columns 11 and 21 hold the two struts; the black gap between them reaches
  // three rows further, to row 31.
  for (int y = 23; y <= 28; ++y) {
    EXPECT_EQ(p.at(11, y), 0x6b6b00u) << y;
    EXPECT_EQ(p.at(21, y), 0x6b6b00u) << y;
  }
  for (int y = 23; y <= 31; ++y) {
    for (int x = 13; x <= 19; ++x) EXPECT_EQ(p.at(x, y), kBlack) << x << "," << y;
  }
  // The dome's centre column: white in the top row, grey below it down to row 7.
  for (int y = 0; y < 8; ++y) EXPECT_EQ(p.at(16, y), y == 0 ? kWhite : 0x848484u) << "dome " << y;
}

TEST(Art, MothershipDoorwayIsBlackFramedInLightBlueAndOpenBelow) {
  const Picture& p = PictureOf(Control::ufo);
  for (int y = 31; y <= 63; ++y) {
    // ASSERT ends the test at the first wrong pixel of the 33 by 33 doorway instead of reporting
    // up to 1089.
    for (int x = 32; x <= 64; ++x) ASSERT_EQ(p.at(x, y), kBlack) << x << "," << y;
    EXPECT_EQ(p.at(31, y), 0xa5cef7u) << y;
    EXPECT_EQ(p.at(65, y), 0xa5cef7u) << y;
  }
  // Row 30 closes the frame above the doorway, corner to corner.
  for (int x = 31; x <= 65; ++x) EXPECT_EQ(p.at(x, 30), 0xa5cef7u) << x;
}

// '#' for each column with a lit pixel, '.' for a blank one.
std::string Columns(const Picture& p) {
  std::string columns;
  for (int x = 0; x < p.width; ++x) {
    bool blank = true;
    // A column counts as blank only when every one of its pixels is black.
    for (int y = 0; y < p.height; ++y) blank = blank && p.at(x, y) == kBlack;
    columns += blank ? '.' : '#';
  }
  return columns;
}

TEST(Art, TinyFontSpellsTheSigns) {
  // Letter widths 3 or less, N 4, one blank column between letters, two
  // between words, '!' in the last column.
  EXPECT_EQ(Columns(PictureOf(Control::thankyou)), "###.###.###.####.###..###.###.###.#");
  // Columns gives one character per column, so these strings also fix the widths: 35 for the
  // thank-you sign, 15 for the help sign.
  EXPECT_EQ(Columns(PictureOf(Control::help)), "###.##.##.###.#");
  const Picture& thanks = PictureOf(Control::thankyou);
  // Column 34 is the '!': lit in rows 0 to 4 except row 3, the gap above its dot.
  for (int y = 0; y < 5; ++y) EXPECT_EQ(thanks.at(34, y), y == 3 ? kBlack : kWhite) << y;
}

TEST(Art, IconIsTheCraftCarryingThePersonInSixteenColours) {
  const Picture& icon = IconPicture();
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  EXPECT_LE(std::set<std::uint32_t>(icon.px.begin(), icon.px.end()).size(), 16u);
  const Picture& craft = PictureOf(Control::jiki);
  const Picture& person = PictureOf(Control::hito);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // The person's 7 columns sit at x 13 to 19 from row 24 down, so person pixel (0,0) lands on
      // icon pixel (13,24).
      const bool in_person = x >= 13 && x < 20 && y >= 24;
      const std::uint32_t want = in_person ? person.at(x - 13, y - 24) : craft.at(x, y);
      ASSERT_EQ(icon.at(x, y), want) << x << "," << y;
    }
  }
}

TEST(Art, FireballFadesIntoBlackCornersFromADarkRedCore) {
  const Picture& p = PictureOf(Control::bomb);
  // Corners at 0 and 31 on both axes must be black.
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(p.at(x, y), kBlack);
  const std::uint32_t core = p.at(16, 16);
  // Red byte between 1 and 159, with green and blue both zero.
  EXPECT_GT(core >> 16 & 0xff, 0u);
  EXPECT_LT(core >> 16 & 0xff, 160u);
  EXPECT_EQ(core & 0xffff, 0u);  // no green or blue: dark red
  // At least 8 distinct colours, for the fade from the core out to the corners.
  EXPECT_GE(std::set<std::uint32_t>(p.px.begin(), p.px.end()).size(), 8u);
}

}  // namespace
}  // namespace ms
