// The form as it was designed: the window's size, its controls in stacking
// order with their sizes and places at load, the surfaces text is printed
// on, and the three timers. Every layer reads these facts from here alone.
#pragma once

#include <array>
#include <cstdint>

namespace ms {

constexpr int kClientWidth = 325;
constexpr int kClientHeight = 358;

// The panel's sunken border, in pixels, on every side.
constexpr int kPanelBorder = 2;

// The scene controls, numbered in stacking order from front to back.
enum class Control : int {
  jimen,
  bomb,
  thankyou,
  help,
  hito,
  jiki,
  teki2,
  teki0,
  teki1,
  fire,
  ufo,
};
constexpr int kControlCount = 11;

// Where a text is printed: on the window itself or on the panel.
enum class Surface : int { Form1, jimen };

enum class TimerId : int { Timer1, Timer2, Timer3 };
constexpr int kTimerCount = 3;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Rgb p, Rgb q) { return p.r == q.r && p.g == q.g && p.b == q.b; }
  friend bool operator!=(Rgb p, Rgb q) { return !(p == q); }
};

constexpr Rgb RGB(int r, int g, int b) {
  return Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
             static_cast<std::uint8_t>(b)};
}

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

constexpr bool TableMatchesEnum() {
  for (int n = 0; n < kControlCount; ++n) {
    if (static_cast<int>(kControls[n].id) != n) return false;
  }
  return true;
}
static_assert(TableMatchesEnum(), "kControls must list the controls in enum order");

constexpr const ControlInfo& Info(Control c) { return kControls[static_cast<int>(c)]; }

}  // namespace ms
