// The rules, driven through the headless run time as the window drives them.
#include <gtest/gtest.h>

#include "tests/unit/game.h"

namespace ms::test {
namespace {

void ExpectAt(const Game& g, Control c, double left, double top) {
  EXPECT_DOUBLE_EQ(g.Pos(c).left, left) << Info(c).name;
  EXPECT_DOUBLE_EQ(g.Pos(c).top, top) << Info(c).name;
}

// --- Reset and title card -------------------------------------------------

TEST(Reset, SetsStartingStateAndDrawsTheTitleCard) {
  Game g;
  const struct {
    const char* name;
    double actual, expected;
  } vars[] = {
      {"x", g.f.x, 144},      {"y", g.f.y, 40},       {"dx", g.f.dx, 0},     {"dy", g.f.dy, 1},
      {"score", g.f.score, 0}, {"mode", g.f.mode, 0}, {"tx0", g.f.tx[0], -32}, {"tx1", g.f.tx[1], 330},
      {"tx2", g.f.tx[2], -32}, {"ty0", g.f.ty[0], 90}, {"ty1", g.f.ty[1], 130}, {"ty2", g.f.ty[2], 290},
      {"i", g.f.i, 0},         {"hx", g.f.hx, 160},   {"hy", g.f.hy, 328},   {"carry", g.f.carry, 0},
  };
  for (const auto& v : vars) EXPECT_EQ(v.actual, v.expected) << v.name;
  EXPECT_EQ(g.rt.reseeds(), 1);  // every game draws its rows and places afresh

  for (TimerId t : {TimerId::Timer1, TimerId::Timer2, TimerId::Timer3}) EXPECT_FALSE(g.Running(t));
  ExpectAt(g, Control::teki0, -32, 115);
  ExpectAt(g, Control::teki1, 330, 185);
  ExpectAt(g, Control::teki2, -32, 255);
  ExpectAt(g, Control::bomb, -32, 0);
  ExpectAt(g, Control::thankyou, -32, 0);
  ExpectAt(g, Control::jimen, 0, 0);
  // Left where the window put them at load.
  ExpectAt(g, Control::jiki, 144, 40);
  ExpectAt(g, Control::help, -30, 320);
  ExpectAt(g, Control::fire, 350, 72);
  EXPECT_FALSE(g.rt.scene().fire_visible);

  const Scene& s = g.rt.scene();
  EXPECT_EQ(s.panel_back, RGB(0, 0, 0));
  const struct {
    double points;
    Rgb color;
    double x, y;
    const char* text;
  } card[] = {
      {48, RGB(192, 192, 192), 53, 33, "ぽむＫ"},
      {48, RGB(255, 0, 255), 50, 30, "ぽむＫ"},
      {15, RGB(255, 255, 255), 70, 150, "「←」 ‥‥　ｌｅｆｔ"},
      {15, RGB(255, 255, 255), 70, 180, "「→」 ‥‥　ｒｉｇｈｔ"},
      {15, RGB(255, 255, 255), 70, 210, "「 ｚ 」 ‥‥　ｕｐ"},
      {18, RGB(255, 255, 255), 50, 250, "push any key to start"},
      {12, RGB(255, 255, 255), 30, 300, nullptr},  // the credit line is ours to word
  };
  ASSERT_EQ(s.panel_texts.size(), std::size(card));
  for (size_t n = 0; n < std::size(card); ++n) {
    const TextRun& run = s.panel_texts[n];
    SCOPED_TRACE(n);
    EXPECT_EQ(run.surface, Surface::jimen);
    EXPECT_EQ(run.points, card[n].points);
    EXPECT_EQ(run.color, card[n].color);
    EXPECT_EQ(run.x, card[n].x);
    EXPECT_EQ(run.y, card[n].y);
    if (card[n].text) {
      EXPECT_EQ(run.text, card[n].text);
    }
  }
  EXPECT_FALSE(s.panel_texts.back().text.empty());
}

TEST(Reset, LeavesDxAndIAndRedrawsTheCardFromAClearedPanel) {
  Game g;
  const auto card = g.rt.scene().panel_texts;
  g.StartPlay();
  EXPECT_TRUE(g.rt.scene().panel_texts.empty());
  g.f.dx = 5;
  g.f.i = 3;
  g.f.Form_Load();
  EXPECT_EQ(g.f.dx, 5);
  EXPECT_EQ(g.f.i, 3);
  const Scene& s = g.rt.scene();
  EXPECT_EQ(s.panel_back, RGB(0, 0, 0));
  ASSERT_EQ(s.panel_texts.size(), card.size());
  for (size_t n = 0; n < card.size(); ++n) EXPECT_EQ(s.panel_texts[n].text, card[n].text);
  // The reset starts no timer and stops none.
  EXPECT_TRUE(g.Running(TimerId::Timer1));
}

// --- Keyboard ---------------------------------------------------------------

TEST(Keyboard, AnyKeyStartsAGameAndIsAlsoHandledAsItself) {
  const struct {
    int key;
    double dx, dy;
  } cases[] = {{16, 0, 1}, {0, 0, 1}, {65, 0, 1}, {37, -5, 1}, {39, 5, 1}, {90, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Game g;
    g.Down(c.key);
    ExpectAt(g, Control::jimen, -2, 336);
    EXPECT_EQ(g.rt.scene().panel_back, RGB(64, 64, 0));
    EXPECT_TRUE(g.rt.scene().panel_texts.empty());
    EXPECT_EQ(g.f.mode, 1);
    EXPECT_FALSE(g.Running(TimerId::Timer1));
    EXPECT_TRUE(g.Running(TimerId::Timer2));
    EXPECT_FALSE(g.Running(TimerId::Timer3));
    EXPECT_EQ(g.f.dx, c.dx);
    EXPECT_EQ(g.f.dy, c.dy);
    EXPECT_FALSE(g.rt.scene().fire_visible);  // Timer1 is not running yet
  }
}

TEST(Keyboard, ReleasingEitherArrowStopsTheCraftAndZReleaseEndsThrust) {
  const struct {
    int first, second, released;
    double dx;  // steered by the second
  } arrows[] = {{kLeft, kRight, kLeft, 5}, {kRight, kLeft, kRight, -5}, {kLeft, kRight, kRight, 5}};
  for (const auto& a : arrows) {
    SCOPED_TRACE(testing::Message() << a.first << " " << a.second << " up " << a.released);
    Game g;
    g.StartPlay();
    g.Down(a.first);
    g.Down(a.second);
    EXPECT_EQ(g.f.dx, a.dx);
    g.Up(a.released);  // stops the craft, even while the other arrow is held
    EXPECT_EQ(g.f.dx, 0);
  }

  Game g;
  g.StartPlay();
  g.Down(kZ);
  EXPECT_EQ(g.f.dy, -1);
  EXPECT_TRUE(g.rt.scene().fire_visible);
  g.Up(kZ);
  EXPECT_EQ(g.f.dy, 1);
  EXPECT_FALSE(g.rt.scene().fire_visible);
  g.Down(65);  // other keys do nothing once a game runs
  EXPECT_EQ(g.f.dx, 0);
  EXPECT_EQ(g.f.dy, 1);
  EXPECT_EQ(g.f.mode, 1);
}

TEST(Keyboard, FlameShowsOnlyFromAKeyDownInPlayAndKeepsThroughAscentAndDescent) {
  Game g;
  g.Down(kSpace);
  g.Down(kZ);
  g.Tick(33);
  EXPECT_TRUE(g.Running(TimerId::Timer1));
  EXPECT_FALSE(g.rt.scene().fire_visible);
  g.Down(kZ);  // the auto-repeat that arrives once play has resumed
  EXPECT_TRUE(g.rt.scene().fire_visible);

  g.ClearSkies();
  g.f.carry = 1;
  g.Tick();  // y 74 -> clamped at the ceiling under the doorway: delivery
  ASSERT_TRUE(g.Running(TimerId::Timer3));
  g.Tick(10);
  EXPECT_TRUE(g.rt.scene().fire_visible);
  EXPECT_DOUBLE_EQ(g.Pos(Control::fire).top, g.f.y + 32);
  g.Down(kZ);
  EXPECT_TRUE(g.rt.scene().fire_visible);
  g.Up(kZ);
  EXPECT_FALSE(g.rt.scene().fire_visible);
  g.Down(kZ);  // not in play: no flame
  EXPECT_FALSE(g.rt.scene().fire_visible);
}

// --- Descent and ascent -----------------------------------------------------

TEST(Descent, SinksOnePixelATickAndHandsOverToPlay) {
  Game g;
  g.Down(kSpace);
  g.Tick(32);
  EXPECT_EQ(g.f.y, 72);
  EXPECT_TRUE(g.Running(TimerId::Timer2));
  g.Down(kLeft);  // no lasting effect: every descent tick sets dx = 0
  g.Tick();
  EXPECT_EQ(g.f.y, 73);
  EXPECT_EQ(g.f.x, 144);
  EXPECT_EQ(g.f.dx, 0);
  ExpectAt(g, Control::jiki, 144, 73);
  ExpectAt(g, Control::fire, 144, 105);
  EXPECT_TRUE(g.Running(TimerId::Timer1));
  EXPECT_FALSE(g.Running(TimerId::Timer2));

  // First play tick: clamped to 75 under the doorway, but nothing aboard.
  g.Tick();
  EXPECT_EQ(g.f.score, 0);
  EXPECT_EQ(g.f.y, 76);
  EXPECT_TRUE(g.Running(TimerId::Timer1));
}

TEST(Ascent, LiftsCraftAndPersonThenPlacesANewPersonAndDescendsAgain) {
  const struct {
    double r, hx, help_left;  // the balloon leans towards the craft at 144
  } draws[] = {{0, 20, 23}, {0.5, 160, 143}, {0.9999999, 299, 282}};
  for (const auto& d : draws) {
    SCOPED_TRACE(d.r);
    Game g;
    g.StartPlay();
    g.ClearSkies();
    g.f.carry = 1;
    g.f.x = 149;
    g.f.dy = -1;
    g.Tick();  // delivery from y 73: clamped to 75, then up to 74
    ASSERT_EQ(g.f.score, 1);
    EXPECT_EQ(g.f.y, 74);
    EXPECT_EQ(g.rt.scene().window_text->text, "SCORE 0");
    ExpectAt(g, Control::thankyou, 216, 40);
    const Position help = g.Pos(Control::help);

    g.Tick();
    EXPECT_EQ(g.f.carry, 0);
    EXPECT_EQ(g.f.x, 144);
    ExpectAt(g, Control::hito, 157, 97);  // rides up although carry is 0
    g.rt.QueueDraw(d.r);
    g.Tick(33);  // 73 down to 40
    EXPECT_TRUE(g.Running(TimerId::Timer3));
    g.Tick();
    EXPECT_EQ(g.f.y, 39);
    EXPECT_EQ(g.f.hx, d.hx);
    EXPECT_EQ(g.f.hy, 328);
    ExpectAt(g, Control::hito, d.hx, 328);
    EXPECT_FALSE(g.Running(TimerId::Timer1));
    EXPECT_TRUE(g.Running(TimerId::Timer2));
    EXPECT_FALSE(g.Running(TimerId::Timer3));

    g.Tick(33);  // 39 down to 72
    ExpectAt(g, Control::thankyou, 216, 40);
    EXPECT_EQ(g.rt.scene().window_text->text, "SCORE 0");  // the old score stays up
    g.Tick();
    EXPECT_EQ(g.f.y, 73);
    EXPECT_TRUE(g.Running(TimerId::Timer1));
    ExpectAt(g, Control::thankyou, -32, 0);
    ExpectAt(g, Control::help, help.left, help.top);  // neither sequence moves the balloon
    g.Tick();
    EXPECT_EQ(g.rt.scene().window_text->text, "SCORE 1");
    ExpectAt(g, Control::help, d.help_left, 320);
  }
}

// --- Play tick --------------------------------------------------------------

// The craft at x with the person aboard, about to reach the ceiling.
TEST(PlayTick, DeliversOnlyInsideTheWindowUnderTheDoorway) {
  const struct {
    double x, y;
    bool delivered;
  } cases[] = {{134, 74, false}, {136, 74, false}, {137, 74, true}, {139, 74, true},  {144, 74, true},
               {149, 74, true},  {151, 74, true},  {152, 74, false}, {154, 74, false},
               {144, 75, false}};  // on the ceiling but not above it: one more tick to go
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Game g;
    g.FlyAt(c.x, c.y);
    g.f.carry = 1;
    g.Down(kZ);
    g.Tick();
    EXPECT_EQ(g.f.score, c.delivered ? 1 : 0);
    EXPECT_EQ(g.Running(TimerId::Timer1), !c.delivered);
    EXPECT_EQ(g.Running(TimerId::Timer3), c.delivered);
    EXPECT_EQ(g.Pos(Control::thankyou).left, c.delivered ? 216 : -32);
    // The tick runs on: the craft still moves.
    EXPECT_EQ(g.f.y, 74);
    EXPECT_EQ(g.f.i, 3);
  }
}

TEST(PlayTick, WithoutThePersonTheCeilingOnlyClamps) {
  Game g;
  g.StartPlay();
  g.ClearSkies();
  g.Down(kZ);
  g.Tick(5);
  EXPECT_EQ(g.f.y, 74);  // drawn one step above the clamp
  ExpectAt(g, Control::jiki, 144, 74);
  EXPECT_EQ(g.f.score, 0);
  EXPECT_TRUE(g.Running(TimerId::Timer1));
}

// After the craft has been pushed against the left wall the grid of x shifts to 0, 5, 10, ...
TEST(PlayTick, LeftWallShiftsTheDeliveryGrid) {
  const struct {
    int right_ticks;
    double x;
    bool delivered;
  } cases[] = {{27, 135, false}, {28, 140, true}, {29, 145, true}, {30, 150, true}, {31, 155, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Game g;
    g.StartPlay();
    g.ClearSkies();
    g.Down(kLeft);
    g.Tick(30);
    EXPECT_EQ(g.f.x, -5);
    ExpectAt(g, Control::jiki, -5, g.f.y);
    g.Up(kLeft);
    g.Down(kRight);
    g.Tick(c.right_ticks);
    ASSERT_EQ(g.f.x, c.x);
    g.Up(kRight);
    g.f.carry = 1;
    g.f.y = 74;
    g.Tick();
    EXPECT_EQ(g.f.score, c.delivered ? 1 : 0);
  }
}

TEST(PlayTick, CraftIsDrawnOneStepBeyondEachClamp) {
  const struct {
    const char* name;
    int key;
    int ticks;
    double x, y;
  } cases[] = {
      {"right wall", kRight, 40, 300, 115},
      {"left wall", kLeft, 40, -5, 115},
      {"ceiling", kZ, 5, 144, 74},
      {"ground", 0, 240, 144, 305},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    g.StartPlay();
    g.ClearSkies();
    g.f.hx = 20;  // nobody to pick up under the craft
    if (c.key) g.Down(c.key);
    g.Tick(c.ticks);
    EXPECT_EQ(g.f.x, c.x);
    EXPECT_EQ(g.f.y, c.y);
    ExpectAt(g, Control::jiki, c.x, c.y);
  }
}

TEST(PlayTick, LandingPicksUpOnlyWithinReachAndStopsSliding) {
  const struct {
    double x;
    bool picked;
  } cases[] = {{140, false}, {141, true}, {148, true}, {155, true}, {156, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Game g;
    g.FlyAt(c.x, 305);
    g.Down(kRight);
    g.Tick();
    EXPECT_EQ(g.f.dx, 0);
    EXPECT_EQ(g.f.x, c.x);
    EXPECT_EQ(g.f.y, 305);
    EXPECT_EQ(g.f.carry, c.picked ? 1 : 0);
    if (c.picked) {
      ExpectAt(g, Control::help, -32, 0);
      ExpectAt(g, Control::hito, c.x + 13, 305 + 24);  // hangs under the craft
    } else {
      ExpectAt(g, Control::hito, 160, 328);
    }
  }
}

TEST(PlayTick, BalloonLeansTowardsTheCraft) {
  const struct {
    double x, help_left;
  } cases[] = {{100, 143}, {149, 143}, {150, 153}, {151, 163}, {250, 163}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Game g;
    g.FlyAt(c.x, 200);
    g.Tick();
    ExpectAt(g, Control::help, c.help_left, 320);
  }
}

// --- Enemies and collision --------------------------------------------------

// One play tick of the enemies out of the craft's reach, from the places given.
TEST(Enemies, StepGrowsWithTheScoreAndAWrapDrawsTheRow) {
  constexpr double kOut = -1000;  // the row they are in before the tick
  const struct {
    double score;
    double from[3];
    double draw;  // the next random draw, for a wrap
    double tx[3], ty[3];
  } cases[] = {
      {0, {0, 300, 0}, 0, {1, 299, 1}, {kOut, kOut, kOut}},
      {10, {0, 300, 0}, 0, {4, 294, 8}, {kOut, kOut, kOut}},
      // Enemy 1 leaves past the left edge and comes back at the right, in one of its rows.
      {0, {0, -34, 0}, 0.5, {1, -35, 1}, {kOut, kOut, kOut}},
      {0, {0, -35, 0}, 0, {1, 330, 1}, {kOut, 130, kOut}},
      {0, {0, -35, 0}, 0.4999, {1, 330, 1}, {kOut, 130, kOut}},
      {0, {0, -35, 0}, 0.5, {1, 330, 1}, {kOut, 250, kOut}},
      {0, {0, -35, 0}, 0.9999, {1, 330, 1}, {kOut, 250, kOut}},
      // The left wrap serves every lane, each with its own rows.
      {0, {-37, 300, 0}, 0.5, {330, 299, 1}, {210, kOut, kOut}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from[0] << "," << c.from[1] << " draw " << c.draw);
    Game g;
    g.StartPlay();
    g.ClearSkies();
    g.f.score = c.score;
    for (int n = 0; n < 3; ++n) g.f.tx[n] = c.from[n];
    g.rt.QueueDraw(c.draw);
    g.Tick();
    ASSERT_TRUE(g.boxes.empty());
    const Control teki[] = {Control::teki0, Control::teki1, Control::teki2};
    for (int n = 0; n < 3; ++n) {
      EXPECT_DOUBLE_EQ(g.f.tx[n], c.tx[n]) << n;
      EXPECT_EQ(g.f.ty[n], c.ty[n]) << n;
      ExpectAt(g, teki[n], c.tx[n], c.ty[n]);
    }
  }
}

TEST(Enemies, EnterInTheirRowsAndWrapIntoRandomRows) {
  Game g;
  g.StartPlay();
  g.Tick();
  // The first play tick moves them from their parking places into their rows.
  ExpectAt(g, Control::teki0, -31, 90);
  ExpectAt(g, Control::teki1, 329, 130);
  ExpectAt(g, Control::teki2, -31, 290);
  // Enemy 1 wraps first (tick 366), then 0 and 2 together (tick 373).
  g.rt.QueueDraw(0.2);
  g.rt.QueueDraw(0.7);
  g.rt.QueueDraw(0.1);
  g.Tick(371);
  EXPECT_EQ(g.f.tx[0], 340);
  EXPECT_EQ(g.f.ty[1], 130);
  EXPECT_EQ(g.f.tx[1], 330 - 6);
  g.Tick();
  ASSERT_TRUE(g.boxes.empty());
  EXPECT_EQ(g.f.tx[0], -32);
  EXPECT_EQ(g.f.ty[0], 210);
  EXPECT_EQ(g.f.tx[2], -32);
  EXPECT_EQ(g.f.ty[2], 170);
  EXPECT_EQ(g.f.tx[1], 323);
  ExpectAt(g, Control::teki0, -32, 210);
}

TEST(Enemies, HitWithinSixteenPixelsOnBothAxes) {
  const struct {
    double dx, dy;
    bool hit;
  } cases[] = {{16, 0, false},  {-16, 0, false}, {0, 16, false},      {0, -16, false},
               {15.9, 15.9, true}, {-15.9, -15.9, true}, {15.9, 16, false}, {0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    Game g;
    g.FlyAt(100, 200);  // 201 after this tick's motion
    g.f.tx[0] = 100 + c.dx - 1;
    g.f.ty[0] = 201 + c.dy;
    g.Tick();
    EXPECT_EQ(g.boxes.size(), c.hit ? 1u : 0u);
  }
}

TEST(Enemies, GameOverResetsInsideTheLoopAndTheTickRunsOn) {
  Game g;
  g.StartPlay();
  g.f.score = 3;
  g.f.x = 100;
  g.f.y = 200;
  g.f.dx = 5;
  g.f.tx[0] = 95 - 1.9;  // 0.3 x 3 + 1 = 1.9 per tick: 95, within reach of the craft at 105
  g.f.ty[0] = 201;
  g.f.tx[1] = 250;
  g.f.ty[1] = 250;
  g.f.tx[2] = 50;
  g.f.ty[2] = 170;
  g.Down(kZ);
  g.Tick();  // craft moves to 105, 199

  ASSERT_EQ(g.boxes, std::vector<std::string>{"GAME OVER|SCORE 3"});
  EXPECT_EQ(g.rt.reseeds(), 2);  // the reset after the box reseeds for the next game
  // Behind the box: the explosion in front of craft and enemy, on the craft's place.
  EXPECT_DOUBLE_EQ(g.scene_at_box[Control::teki0].left, 105);
  EXPECT_DOUBLE_EQ(g.scene_at_box[Control::teki0].top, 199);
  EXPECT_DOUBLE_EQ(g.scene_at_box[Control::bomb].left, 105);
  EXPECT_DOUBLE_EQ(g.scene_at_box[Control::bomb].top, 199);
  EXPECT_FALSE(g.scene_at_box.fire_visible);
  EXPECT_EQ(g.scene_at_box[Control::jimen].top, 336);

  EXPECT_EQ(g.f.mode, 0);
  EXPECT_EQ(g.f.score, 0);
  EXPECT_EQ(g.f.x, 144);
  EXPECT_EQ(g.f.y, 40);
  EXPECT_EQ(g.f.dx, 5);
  EXPECT_EQ(g.f.i, 3);
  for (TimerId t : {TimerId::Timer1, TimerId::Timer2, TimerId::Timer3}) EXPECT_FALSE(g.Running(t));
  ExpectAt(g, Control::teki0, -32, 115);
  ExpectAt(g, Control::teki1, 330, 130);  // the loop went on with the reset state
  ExpectAt(g, Control::teki2, -32, 290);
  ExpectAt(g, Control::bomb, -32, 0);
  ExpectAt(g, Control::hito, 160, 328);
  ExpectAt(g, Control::help, 143, 320);
  ExpectAt(g, Control::jiki, 105, 199);  // until the next descent tick moves it
  ExpectAt(g, Control::jimen, 0, 0);
  EXPECT_FALSE(g.rt.scene().window_text.has_value());

  // The next game starts from there, and its first descent shows no stale score.
  g.Down(kSpace);
  g.Tick();
  ExpectAt(g, Control::jiki, 144, 41);
  EXPECT_EQ(g.f.dx, 0);
  EXPECT_FALSE(g.rt.scene().window_text.has_value());
}

TEST(Enemies, CollisionInTheDeliveryTickLeavesTheAscentRunningBehindTheCard) {
  Game g;
  g.StartPlay();
  g.ClearSkies();
  g.f.carry = 1;
  g.f.y = 74;    // clamped to 75, then down to 76
  g.f.tx[0] = 143;
  g.f.ty[0] = 76;
  g.Tick();
  ASSERT_EQ(g.boxes, std::vector<std::string>{"GAME OVER|SCORE 1"});
  EXPECT_EQ(g.f.mode, 0);
  EXPECT_FALSE(g.Running(TimerId::Timer1));
  EXPECT_TRUE(g.Running(TimerId::Timer3));
  ExpectAt(g, Control::jimen, 0, 0);

  g.rt.QueueDraw(0.5);
  g.Tick();  // ascent from the reset y 40: done at once
  EXPECT_EQ(g.f.y, 39);
  EXPECT_EQ(g.f.hx, 160);
  EXPECT_TRUE(g.Running(TimerId::Timer2));
  g.Tick(34);
  EXPECT_TRUE(g.Running(TimerId::Timer1));
  g.Tick();  // play ticks go on behind the title card
  EXPECT_EQ(g.f.mode, 0);
  ExpectAt(g, Control::jimen, 0, 0);
  EXPECT_EQ(g.f.i, 3);
  g.Down(kSpace);  // a key starts a game from that hidden state
  EXPECT_EQ(g.f.mode, 1);
  EXPECT_FALSE(g.Running(TimerId::Timer1));
  EXPECT_TRUE(g.Running(TimerId::Timer2));
}

}  // namespace
}  // namespace ms::test
