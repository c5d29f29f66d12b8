// Thin handles on the scene controls, so the rules read as they would on the
// form: jiki.Move(x, y), fire.Visible(false), Timer1.Interval(0).
// A handle holds the drawing properties that belong to its control
// (font size, text colour, current position) and hands every change to the
// run time.
#pragma once

#include <string>
#include <utility>

#include "form/runtime.h"

namespace ms {

class Sprite {
 public:
  Sprite(Runtime& rt, Control id) : rt_(&rt), id_(id) {}
  void Move(double left, double top) { rt_->Move(id_, left, top); }
  void Visible(bool visible) { rt_->SetVisible(id_, visible); }

 protected:
  Runtime* rt_;
  Control id_;
};

// A surface that text can be printed on: the window itself or the panel.
class Canvas {
 public:
  Canvas(Runtime& rt, Surface surface, double font_size, Rgb fore_color)
      : rt_(&rt), surface_(surface), font_size_(font_size), fore_color_(fore_color) {}
  void FontSize(double points) { font_size_ = points; }
  void ForeColor(Rgb color) { fore_color_ = color; }
  void CurrentX(double v) { current_x_ = v; }
  void CurrentY(double v) { current_y_ = v; }
  void Print(std::string text) {
    rt_->Print(TextRun{surface_, font_size_, fore_color_, current_x_, current_y_, std::move(text)});
  }

 private:
  Runtime* rt_;
  Surface surface_;
  double font_size_;
  Rgb fore_color_;
  double current_x_ = 0, current_y_ = 0;
};

class Panel : public Sprite, public Canvas {
 public:
  Panel(Runtime& rt, Control id)
      : Sprite(rt, id), Canvas(rt, Surface::jimen, 8, RGB(0, 0, 0)) {}
  void BackColor(Rgb color) { Sprite::rt_->SetBackColor(id_, color); }
};

class Timer {
 public:
  Timer(Runtime& rt, TimerId id) : rt_(&rt), id_(id) {}
  void Interval(int interval) { rt_->SetInterval(id_, interval); }
  int Interval() const { return rt_->Interval(id_); }

 private:
  Runtime* rt_;
  TimerId id_;
};

}  // namespace ms
