// The game: one window object holding every variable, and its six handlers.
#pragma once

#include <string>

#include "form/controls.h"
#include "form/runtime.h"

namespace ms {

class Form1 final : public FormEvents {
 public:
  explicit Form1(Runtime& rt);

  void Form_Load() override;
  void Form_KeyDown(int KeyCode, int Shift) override;
  void Form_KeyUp(int KeyCode, int Shift) override;
  void Timer1_Timer() override;
  void Timer2_Timer() override;
  void Timer3_Timer() override;

  // Window-level variables. Plain doubles, all 0 until Form_Load.
  double x = 0, y = 0, dx = 0, dy = 0, score = 0, mode = 0;
  double tx[3] = {0, 0, 0};
  double ty[3] = {0, 0, 0};
  double i = 0;
  double hx = 0, hy = 0, carry = 0;

 private:
  Runtime& rt_;
  Canvas form_;  // the window's own drawing surface
  Panel jimen;
  Sprite jiki, fire, hito, help, thankyou, bomb, ufo;
  Sprite teki[3];
  Timer Timer1, Timer2, Timer3;
};

// The score as the rules print it, on the window and in the GAME OVER box.
std::string ScoreLine(double score);

}  // namespace ms
