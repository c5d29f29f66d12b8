// The baked glyph table against FreeType itself, on this machine: every
// text the game can print, drawn from the table, is FreeType's drawing of
// it from the fonts, byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "game/Form1.h"
#include "form/texts.h"
#include "draw/text.h"
#include "tools/glyphs/freetype_text.h"

namespace ms {
namespace {

::testing::AssertionResult SameMask(const GlyphMask& baked, const GlyphMask& freetype) {
  if (baked.width != freetype.width || baked.height != freetype.height) {
    return ::testing::AssertionFailure() << "the table draws " << baked.width << "x" << baked.height << ", FreeType "
                                         << freetype.width << "x" << freetype.height;
  }
  for (std::size_t k = 0; k < baked.alpha.size(); ++k) {
    if (baked.alpha[k] != freetype.alpha[k]) {
      return ::testing::AssertionFailure() << "pixel " << k % static_cast<std::size_t>(baked.width) << ","
                                           << k / static_cast<std::size_t>(baked.width) << ": the table has "
                                           << int{baked.alpha[k]} << ", FreeType " << int{freetype.alpha[k]};
    }
  }
  return ::testing::AssertionSuccess();
}

class BakedGlyphs : public ::testing::Test {
 protected:
  FreeTypeText freetype_{CARD_FONT, WINDOW_FONT};
  std::unique_ptr<TextRasterizer> baked_ = MakeTextRasterizer();
};

TEST_F(BakedGlyphs, EveryFixedTextIsFreeTypesDrawing) {
  for (const PrintedText& p : kPrintedTexts) {
    SCOPED_TRACE(p.text);
    ASSERT_TRUE(CanDraw(p.face, p.points, p.text));
    const GlyphMask& baked = baked_->Render(p.face, p.points, p.text);
    EXPECT_GT(baked.width, 0);
    EXPECT_TRUE(SameMask(baked, freetype_.Render(p.face, p.points, p.text)));
  }
}

// Kerning moves the pen by fractions of a pixel, so a line is more than
// its glyphs side by side. One size on each of two threads, each with
// FreeType and a table renderer of its own; the first difference found.
TEST_F(BakedGlyphs, EveryScoreUpToAMillionIsFreeTypesDrawing) {
  std::string differences[2];
  const auto check = [](int points, std::string* difference) {
    FreeTypeText freetype(CARD_FONT, WINDOW_FONT);
    std::unique_ptr<TextRasterizer> baked;
    for (int score = 0; score <= 1000000 && difference->empty(); ++score) {
      if (score % 1000 == 0) baked = MakeTextRasterizer();  // it keeps every line it has drawn
      const std::string line = ScoreLine(score);
      const auto same = SameMask(baked->Render(Surface::Form1, points, line), freetype.Render(Surface::Form1, points, line));
      if (!same) *difference = "\"" + line + "\" at " + std::to_string(points) + " points: " + same.message();
    }
  };
  std::thread score(check, kScorePoints, &differences[0]);
  check(kBoxPoints, &differences[1]);
  score.join();
  EXPECT_EQ(differences[0], "");
  EXPECT_EQ(differences[1], "");
}

TEST_F(BakedGlyphs, TheTableHoldsOnlyTheGamesSizesAndCharacters) {
  EXPECT_TRUE(CanDraw(Surface::Form1, kScorePoints, ScoreLine(999999999)));
  EXPECT_FALSE(CanDraw(Surface::Form1, kScorePoints, ScoreLine(-1))) << "a minus";
  EXPECT_FALSE(CanDraw(Surface::Form1, kBoxPoints, ScoreLine(0.5))) << "a point";
  EXPECT_FALSE(CanDraw(Surface::Form1, kScorePoints + 1, ScoreLine(1))) << "a size the game never uses";
  EXPECT_FALSE(CanDraw(Surface::jimen, kScorePoints, ScoreLine(1))) << "the score's size on the other face";
  EXPECT_FALSE(CanDraw(Surface::jimen, kTitlePoints, "ぽむＫ!")) << "a character the title has not";
}

}  // namespace
}  // namespace ms
