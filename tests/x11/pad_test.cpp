// A pad in the real window: SDL's virtual joystick, plugged in while the
// game runs, plays it through the title card, thrust, steering and the
// GAME OVER box. The game runs in this process, so that the test can hold
// the pad; what it does is read off the screen, as a player sees it.
#include "tests/harness/window.h"

#include <SDL.h>

#include <atomic>

#include "app/launch.h"
#include "platform/sdl/sdl_runtime.h"

namespace {

using namespace harness;

// The craft's top edge on the screen, from its olive band; -1 if not seen.
int CraftTop(X& x, Window w) {
  int left = 0, top = 0;
  return FindPicture(x.Snapshot(w), ms::PictureOf(ms::Control::jiki), 0.6, left, top) ? top : -1;
}

int CraftLeft(X& x, Window w) {
  int left = 0, top = 0;
  return FindPicture(x.Snapshot(w), ms::PictureOf(ms::Control::jiki), 0.6, left, top) ? left : -1;
}

TEST(Pad, AVirtualPadPlaysThroughTheTitleCardThrustSteeringAndTheBox) {
  XInitThreads();  // the game and the player each have a connection, on their own threads
  ms::SdlRuntime window;
  ms::Launch launch(window);
  ASSERT_FALSE(launch.Start({}).has_value());
  std::atomic<bool> done{false};
  std::thread player([&] {
    X x;
    const Window w = x.FindTitled("ぽむＫ", 5000ms);
    if (w == 0) ADD_FAILURE() << "no window";
    Xdotool("windowfocus --sync " + std::to_string(w));
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (w != 0 && pad) {
      const auto button = [&](SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(pad, b, down ? 1 : 0);
      };
      std::this_thread::sleep_for(700ms);  // the game hears of the pad when it next looks
      EXPECT_TRUE(x.TitleCard(w));
      // A starts a game and, held, thrusts: the craft stays up at the ceiling.
      button(SDL_CONTROLLER_BUTTON_A, true);
      EXPECT_TRUE(Eventually([&] { return x.GroundStrip(w); })) << "A started no game";
      std::this_thread::sleep_for(1500ms);
      const int high = CraftTop(x, w);
      EXPECT_GE(high, 70);
      EXPECT_LE(high, 80) << "the craft did not stay up";
      button(SDL_CONTROLLER_BUTTON_A, false);
      EXPECT_TRUE(Eventually([&] { return CraftTop(x, w) > high + 30; })) << "the craft did not sink without A";
      // The stick steers past half its range, not under it.
      const int start = CraftLeft(x, w);
      SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 12000);
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(CraftLeft(x, w), start) << "a stick under half its range steered";
      SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 30000);
      EXPECT_TRUE(Eventually([&] { return CraftLeft(x, w) > start + 20; })) << "the stick did not steer";
      SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
      // The d-pad steers right into the enemies' ground row, and Start closes the box.
      button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
      const Window box = x.FindTitled("GAME OVER", 20000ms);
      button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
      EXPECT_NE(box, 0u) << "no game over";
      std::this_thread::sleep_for(200ms);
      button(SDL_CONTROLLER_BUTTON_START, true);
      EXPECT_TRUE(Eventually([&] { return x.TitleCard(w); })) << "Start did not close the box";
      button(SDL_CONTROLLER_BUTTON_START, false);
      std::this_thread::sleep_for(300ms);
      EXPECT_TRUE(x.TitleCard(w)) << "letting Start go started a game";
    } else {
      ADD_FAILURE() << "no virtual pad: " << SDL_GetError();
    }
    if (pad) SDL_JoystickClose(pad);
    done = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  EXPECT_EQ(launch.Finish(window.Run(launch.form(), launch.text(), 1, false)), 0);
  player.join();
  EXPECT_TRUE(done);
}

}  // namespace
