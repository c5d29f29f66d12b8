// A game on the headless run time, driven as the window would drive it.
#pragma once

#include <string>
#include <vector>

#include "game/Form1.h"
#include "runtime/headless.h"

namespace ms::test {

constexpr int kLeft = 37, kRight = 39, kZ = 90, kSpace = 32;

struct Game {
  HeadlessRuntime rt;
  Form1 f{rt};
  std::vector<std::string> boxes;  // "caption|text" of each message box shown
  Scene scene_at_box;              // what the window showed behind the last box

  Game() {
    rt.OnMessageBox([this](const std::string& caption, const std::string& text) {
      boxes.push_back(caption + "|" + text);
      scene_at_box = rt.scene();
    });
    f.Form_Load();
  }

  void Tick(int n = 1) {
    for (int k = 0; k < n; ++k) rt.Tick(f);
  }
  void Down(int key) { f.Form_KeyDown(key, 0); }
  void Up(int key) { f.Form_KeyUp(key, 0); }

  // Starts a game and runs the descent: play begins with the next tick.
  void StartPlay(int key = kSpace) {
    Down(key);
    Tick(33);
  }

  // Moves the enemies to rows no craft can reach, for a few hundred ticks
  // of tests of the craft alone.
  void ClearSkies() {
    f.tx[0] = 0;
    f.tx[1] = 300;
    f.tx[2] = 0;
    f.ty[0] = f.ty[1] = f.ty[2] = -1000;
  }

  // In play, the enemies out of reach, the craft placed at x, y.
  void FlyAt(double x, double y) {
    StartPlay();
    ClearSkies();
    f.x = x;
    f.y = y;
  }

  const Position& Pos(Control c) const { return rt.scene()[c]; }
  bool Running(TimerId t) const { return rt.Interval(t) != 0; }
};

}  // namespace ms::test
