/*
 * Holds the whole game in plain doubles and runs it with three timers, where interval 1 means
 * running and 0 means stopped. Form_Load resets the state and draws the title card on jimen, and
 * the first key press starts Timer2. Timer2 lowers the ship and hands over to Timer1, the play
 * tick; a delivery hands over to Timer3, which raises the ship and hands back to Timer2. A
 * collision calls Form_Load from inside the play tick.
 */
#include "game/Form1.h"

#include <cmath>

#include "form/texts.h"

namespace ms {

// Label and number run together, so a score of 3 prints as SCORE, a blank, then 3.
std::string ScoreLine(double score) { return kScoreLabel + Str(score); }

namespace {

double Abs(double v) { return std::fabs(v); }
double Int(double v) { return std::floor(v); }
double Sgn(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

Form1::Form1(Runtime& rt)
    : rt_(rt),
      form_(rt, Surface::Form1, kScorePoints, RGB(255, 255, 255)),
      jimen(rt, Control::jimen),
      jiki(rt, Control::jiki),
      fire(rt, Control::fire),
      hito(rt, Control::hito),
      help(rt, Control::help),
      thankyou(rt, Control::thankyou),
      bomb(rt, Control::bomb),
      ufo(rt, Control::ufo),
      teki{Sprite(rt, Control::teki0), Sprite(rt, Control::teki1), Sprite(rt, Control::teki2)},
      Timer1(rt, TimerId::Timer1),
      Timer2(rt, TimerId::Timer2),
      Timer3(rt, TimerId::Timer3) {}

// Reset and title card.
void Form1::Form_Load() {
  rt_.Randomize();
  x = 144;
  y = 40;
  score = 0;
  mode = 0;
  dy = 1;
  hx = 160;
  hy = 328;
  carry = 0;
  fire.Visible(false);
  tx[0] = -32;
  tx[1] = 330;
  tx[2] = -32;
  ty[0] = 90;
  ty[1] = 130;
  ty[2] = 290;
  // Parked at the edges they will enter from; the first play tick puts them in their rows.
  teki[0].Move(-32, 115);
  teki[1].Move(330, 185);
  teki[2].Move(-32, 255);
  bomb.Move(-32, 0);
  thankyou.Move(-32, 0);
  jimen.Move(0, 0);

  jimen.FontSize(kTitlePoints);
  jimen.BackColor(RGB(0, 0, 0));
  jimen.CurrentX(53);
  jimen.CurrentY(33);
  jimen.ForeColor(RGB(192, 192, 192));
  jimen.Print(kTitle);
  jimen.CurrentX(50);
  jimen.CurrentY(30);
  jimen.ForeColor(RGB(255, 0, 255));
  jimen.Print(kTitle);

  jimen.FontSize(kKeyPoints);
  jimen.CurrentX(70);
  jimen.CurrentY(150);
  jimen.ForeColor(RGB(255, 255, 255));
  jimen.Print(kLeftKey);
  jimen.CurrentX(70);
  jimen.CurrentY(180);
  jimen.ForeColor(RGB(255, 255, 255));
  jimen.Print(kRightKey);
  jimen.CurrentX(70);
  jimen.CurrentY(210);
  jimen.ForeColor(RGB(255, 255, 255));
  jimen.Print(kUpKey);

  jimen.FontSize(kStartPoints);
  jimen.CurrentX(50);
  jimen.CurrentY(250);
  jimen.Print(kStart);

  jimen.FontSize(kHintPoints);
  jimen.CurrentX(30);
  jimen.CurrentY(300);
  jimen.Print(kHint);
}

void Form1::Form_KeyDown(int KeyCode, int /*Shift*/) {
  if (mode == 0) {
    jimen.Move(-2, 336);
    jimen.BackColor(RGB(64, 64, 0));
    mode = 1;
    // mode = 1 keeps later key presses from restarting the descent.
    Timer1.Interval(0);
    Timer2.Interval(1);
  }
  if (KeyCode == 37) dx = -5;
  if (KeyCode == 39) dx = 5;
  if (KeyCode == 90) {
    dy = -1;
    // The flame shows only while the play timer runs; during descent or ascent, Z only changes dy.
    if (Timer1.Interval() == 1) fire.Visible(true);
  }
}

void Form1::Form_KeyUp(int KeyCode, int /*Shift*/) {
  if (KeyCode == 37 || KeyCode == 39) dx = 0;
  if (KeyCode == 90) {
    fire.Visible(false);
    dy = 1;
  }
}

// Play tick. Each clamp tests the position the previous tick reached.
void Form1::Timer1_Timer() {
  form_.CurrentX(0);
  form_.CurrentY(0);
  form_.Print(ScoreLine(score));

  if (x < 0) x = 0;
  if (x > 295) x = 295;

  if (y < 75) {
    y = 75;
    // A delivery counts only at the top, inside x 137..151, with the passenger aboard.
    if (x > 136 && x < 152 && carry == 1) {
      score = score + 1;
      Timer1.Interval(0);
      Timer3.Interval(1);
      thankyou.Move(216, 40);
      // The tick goes on: the ascent starts with the next one.
    }
  }

  // Landing zeroes dx so the ship cannot slide along the ground. The pickup tests the ship's
  // centre x+12 against hx: with hx = 160, any x from 141 to 155 takes the passenger aboard.
  if (y > 304) {
    y = 304;
    dx = 0;
    if (Abs((x + 12) - hx) < 8) {
      carry = 1;
      help.Move(-32, 0);
    }
  }

  x = x + dx;
  y = y + dy;
  jiki.Move(x, y);
  fire.Move(x, y + 32);

  // Enemy step.
  tx[0] = tx[0] + 0.3 * score + 1;
  // Speeds grow with the score, and row 1 runs leftwards: at score 2 the steps are +1.6, -3 and
  // +2.4.
  tx[1] = tx[1] - 0.5 * score - 1;
  tx[2] = tx[2] + 0.7 * score + 1;
  // The loop counter is the member i, kept as a double because it also feeds the row formula.
  for (i = 0; i <= 2; i = i + 1) {
    const int n = static_cast<int>(i);
    if (tx[n] < -35) {
      tx[n] = 330;
      // A wrapped enemy takes row 90+40*i, moved down by a multiple of 120 that Rnd chooses.
      ty[n] = 90 + 40 * i + 120 * Int(2 * rt_.Rnd());
    }
    if (tx[n] > 340) {
      tx[n] = -32;
      ty[n] = 90 + 40 * i + 120 * Int(2 * rt_.Rnd());
    }
    teki[n].Move(tx[n], ty[n]);
    if (Abs(tx[n] - x) < 16 && Abs(ty[n] - y) < 16) {
      teki[n].Move(x, y);
      fire.Visible(false);
      bomb.Move(x, y);
      rt_.MsgBox(ScoreLine(score), kGameOver);
      mode = 0;
      Timer1.Interval(0);
      Form_Load();
      // The loop and the rest of the tick go on, on the reset state.
    }
  }

  // Carried, the passenger rides at (x+13, y+24); on the ground, help sits at hx+3, hx-17 or hx-7,
  // depending on which side of hx the ship is.
  if (carry == 1) {
    hx = x + 13;
    hy = y + 24;
  }
  hito.Move(hx, hy);
  if (carry == 0) help.Move(hx + 10 * Sgn((x + 10) - hx) - 7, 320);
}

// Descent out of the mothership's doorway.
void Form1::Timer2_Timer() {
  y = y + 1;
  jiki.Move(x, y);
  fire.Move(x, y + 32);
  dx = 0;
  // From y = 40 this takes 33 ticks, so play starts at 73, and the first play tick clamps the ship
  // to 75.
  if (y > 72) {
    thankyou.Move(-32, 0);
    Timer1.Interval(1);
    Timer2.Interval(0);
    Timer3.Interval(0);
  }
}

// Ascent into the mothership after a delivery.
void Form1::Timer3_Timer() {
  carry = 0;
  // During the ascent x stays pinned, so the ship rises straight; it ends below 40 and the next
  // descent starts from 39.
  x = 144;
  y = y - 1;
  jiki.Move(x, y);
  fire.Move(x, y + 32);
  hx = x + 13;
  hy = y + 24;
  hito.Move(hx, hy);
  if (y < 40) {
    hx = Int(280 * rt_.Rnd()) + 20;
    hy = 328;
    hito.Move(hx, hy);
    Timer1.Interval(0);
    Timer2.Interval(1);
    Timer3.Interval(0);
  }
}

}  // namespace ms
