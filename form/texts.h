// Every text the game prints, with its face and size: the rules' texts and
// the GAME OVER box's. The glyph baker (tools/glyphs) draws exactly the
// characters listed here, and the build checks the baked table against this
// list (draw/glyph_text.cpp), so a text added here without its glyphs does
// not build.
#pragma once

#include <string>

#include "form/form.h"

namespace ms {

// The title card, on the panel's face.
constexpr int kTitlePoints = 48, kKeyPoints = 15, kStartPoints = 18, kHintPoints = 12;
constexpr char kTitle[] = "ぽむＫ";
constexpr char kLeftKey[] = "「←」 ‥‥　ｌｅｆｔ";
constexpr char kRightKey[] = "「→」 ‥‥　ｒｉｇｈｔ";
constexpr char kUpKey[] = "「 ｚ 」 ‥‥　ｕｐ";
constexpr char kStart[] = "push any key to start";
constexpr char kHint[] = "bring them home - mind the traffic";

// The score, on the window's face, and in the GAME OVER box.
constexpr int kScorePoints = 8;
constexpr char kScoreLabel[] = "SCORE";
// Str of a score the rules can reach, a whole number from 0 up: a blank, then digits.
constexpr char kScoreDigits[] = " 0123456789";
constexpr char kGameOver[] = "GAME OVER";

// What the GAME OVER box prints besides its message and caption.
constexpr int kBoxPoints = 10;  // the box's text, on the window's face
constexpr char kBoxButton[] = "OK";

struct PrintedText {
  Surface face;
  int points;
  const char* text;  // the text, or every character a text at this place can hold
};

constexpr PrintedText kPrintedTexts[] = {
    {Surface::jimen, kTitlePoints, kTitle},       {Surface::jimen, kKeyPoints, kLeftKey},
    {Surface::jimen, kKeyPoints, kRightKey},      {Surface::jimen, kKeyPoints, kUpKey},
    {Surface::jimen, kStartPoints, kStart},       {Surface::jimen, kHintPoints, kHint},
    {Surface::Form1, kScorePoints, kScoreLabel},  {Surface::Form1, kScorePoints, kScoreDigits},
    {Surface::Form1, kBoxPoints, kScoreLabel},    {Surface::Form1, kBoxPoints, kScoreDigits},
    {Surface::Form1, kBoxPoints, kGameOver},      {Surface::Form1, kBoxPoints, kBoxButton},
};

}  // namespace ms
