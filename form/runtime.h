// The run-time services that the rules call: moving controls, drawing text,
// switching timers, the message box and the random generator. Each backend
// (the windows of every platform, headless) implements this; the rules see
// nothing else.
#pragma once

#include <string>

#include "form/form.h"

namespace ms {

// One Print: the text with the drawing properties in force when it was made.
// x, y are the surface's own pixels (inside the panel's border).
struct TextRun {
  Surface surface = Surface::Form1;
  double points = 8;
  Rgb color{255, 255, 255};
  double x = 0, y = 0;
  std::string text;
};

class Runtime {
 public:
  virtual ~Runtime() = default;

  virtual void Move(Control c, double left, double top) = 0;
  virtual void SetVisible(Control c, bool visible) = 0;
  // Fills the panel and erases everything printed on it.
  virtual void SetBackColor(Control c, Rgb color) = 0;
  virtual void Print(const TextRun& run) = 0;

  // 0 stops the timer, anything else starts it; reads back as set.
  virtual void SetInterval(TimerId t, int interval) = 0;
  virtual int Interval(TimerId t) const = 0;

  // Modal: returns when the player has dismissed it.
  virtual void MsgBox(const std::string& text, const std::string& caption) = 0;

  virtual void Randomize() = 0;
  // Uniform in [0, 1).
  virtual double Rnd() = 0;
};

// The events a form receives from the run time.
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  virtual void Form_Load() = 0;
  virtual void Form_KeyDown(int KeyCode, int Shift) = 0;
  virtual void Form_KeyUp(int KeyCode, int Shift) = 0;
  virtual void Timer1_Timer() = 0;
  virtual void Timer2_Timer() = 0;
  virtual void Timer3_Timer() = 0;
};

inline void FireTimer(FormEvents& form, TimerId t) {
  switch (t) {
    case TimerId::Timer1: form.Timer1_Timer(); break;
    case TimerId::Timer2: form.Timer2_Timer(); break;
    case TimerId::Timer3: form.Timer3_Timer(); break;
  }
}

// Number to text: a leading blank for values >= 0, a minus sign otherwise.
std::string Str(double value);

}  // namespace ms
