// The scene: what controls the window holds, and the state of each as the
// rules left it. Everything that needs a control's size, place at load or
// stacking reads kControls.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "window/runtime.h"

namespace ms {

constexpr int kClientWidth = 325;
constexpr int kClientHeight = 358;

// The panel's sunken border, in pixels, on every side.
constexpr int kPanelBorder = 2;

struct ControlInfo {
  Control id;
  const char* name;
  int width, height;
  double left, top;  // at load
};

// In stacking order, front to back: the panel (a child window) covers every sprite.
inline constexpr std::array<ControlInfo, kControlCount> kControls{{
    {Control::jimen, "jimen", 329, 365, -2, 336},
    {Control::bomb, "bomb", 32, 32, -40, 240},
    {Control::thankyou, "thankyou", 35, 5, 216, 40},
    {Control::help, "help", 15, 5, -30, 320},
    {Control::hito, "hito", 7, 8, 160, 328},
    {Control::jiki, "jiki", 32, 32, 144, 40},
    {Control::teki2, "teki2", 32, 32, -50, 88},
    {Control::teki0, "teki0", 32, 32, -50, 256},
    {Control::teki1, "teki1", 32, 32, -50, 176},
    {Control::fire, "fire", 32, 32, 350, 72},
    {Control::ufo, "ufo", 96, 64, 112, 8},
}};

constexpr const ControlInfo& Info(Control c) { return kControls[static_cast<int>(c)]; }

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
