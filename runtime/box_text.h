// What the GAME OVER box prints besides its message and caption: its face
// size and its button. The glyph table is baked for these (game/texts.h).
#pragma once

namespace ms {

constexpr int kBoxPoints = 10;  // the box's text, on the window's face
constexpr char kBoxButton[] = "OK";

}  // namespace ms
