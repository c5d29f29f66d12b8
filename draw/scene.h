// The scene: what controls the window holds, and the state of each as the
// rules left it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "form/runtime.h"

namespace ms {

struct Position {
  double left = 0, top = 0;
};

// What the window shows, as data: the compositor turns it into pixels.
struct Scene {
  std::array<Position, kControlCount> pos;
  bool fire_visible = true;
  Rgb panel_back = RGB(64, 64, 0);
  // The panel's persistent drawing, oldest first; cleared by its back colour.
  std::vector<TextRun> panel_texts;
  // Counts every change of the panel's drawing, so a drawn copy can be kept.
  std::uint64_t panel_version = 0;
  // The window's own drawing is not kept: the latest score text only, and
  // forgotten when the panel moves and the window repaints what it uncovers.
  std::optional<TextRun> window_text;

  Scene();
  Position& operator[](Control c) { return pos[static_cast<int>(c)]; }
  const Position& operator[](Control c) const { return pos[static_cast<int>(c)]; }
};

}  // namespace ms
