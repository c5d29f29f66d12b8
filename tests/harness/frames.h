// The simulator's frames and end states, to hold a real window against:
// what the player sees must be what the simulator draws, pixel for pixel,
// and a game must end where the simulator ends it.
// Needs SIM_PATH, the Linux simulator.
#pragma once

#include "tests/harness/window.h"

#include <fstream>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC  // one copy in each test file that reads PNGs
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace harness {

// A snapshot the simulator writes while it runs this script: the script
// names the file as SNAPSHOT, in a `shot` or `boxshot` line.
inline std::vector<std::uint32_t> SimulatorSnapshot(std::string script) {
  const std::string png = testing::TempDir() + "/mothership-frames-snapshot.png";
  const std::string file = testing::TempDir() + "/mothership-frames-script.sim";
  std::remove(png.c_str());
  for (size_t at = script.find("SNAPSHOT"); at != std::string::npos; at = script.find("SNAPSHOT")) {
    script.replace(at, 8, png);
  }
  std::ofstream(file) << script;
  std::system((std::string(SIM_PATH) + " " + file + " >/dev/null").c_str());
  int width = 0, height = 0, channels = 0;
  unsigned char* rgb = stbi_load(png.c_str(), &width, &height, &channels, 3);
  std::vector<std::uint32_t> out;
  if (rgb && width == ms::kClientWidth && height == ms::kClientHeight) {
    for (int n = 0; n < width * height; ++n) {
      out.push_back(static_cast<std::uint32_t>(rgb[n * 3] << 16 | rgb[n * 3 + 1] << 8 | rgb[n * 3 + 2]));
    }
  }
  stbi_image_free(rgb);
  std::remove(png.c_str());
  std::remove(file.c_str());
  return out;
}

// The simulator's state line at the end of a script.
inline std::string SimulatedEnd(const std::string& script) {
  const std::string file = testing::TempDir() + "/mothership-frames-state.sim", trace = file + ".out";
  std::ofstream(file) << script << "\nstate\n";
  EXPECT_EQ(std::system((std::string(SIM_PATH) + " " + file + " >" + trace).c_str()), 0) << "the simulator refused it";
  const std::string out = Slurp(trace);
  std::remove(file.c_str());
  std::remove(trace.c_str());
  return out.substr(out.rfind('\n', out.size() - 2) + 1);
}

inline std::vector<std::uint32_t> SimulatorTitleCard() { return SimulatorSnapshot("shot SNAPSHOT\n"); }

// The frame the simulator draws under the first GAME OVER box of a recording.
inline std::vector<std::uint32_t> SimulatorFrameUnderTheBox(const std::string& recording) {
  return SimulatorSnapshot("boxshot SNAPSHOT\n" + Slurp(recording));
}

// Window pixels, every one a scale x scale block, that differ from the
// frame; pixels inside `skip` (screen coordinates) are not counted.
inline int Differing(const Image& shown, const std::vector<std::uint32_t>& frame, int scale, int sx, int sy,
              const int (&skip)[4] = {0, 0, 0, 0}) {
  if (shown.width != ms::kClientWidth * scale || shown.height != ms::kClientHeight * scale) return -1;
  int differing = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (sx + x >= skip[0] && sx + x < skip[2] && sy + y >= skip[1] && sy + y < skip[3]) continue;
      const std::uint32_t want = frame[static_cast<size_t>((y / scale) * ms::kClientWidth + x / scale)];
      if (shown.at(x, y) != want) ++differing;
    }
  }
  return differing;
}

// Window w shows the simulator's title card at this scale within the time given.
inline void ExpectTheSimulatorsTitleCard(X& x, Window w, const std::vector<std::uint32_t>& title, int scale = 1,
                                         std::chrono::milliseconds limit = 5000ms) {
  int left, top, right, bottom;
  x.ScreenRect(w, 0, left, top, right, bottom);
  int differs = -1;
  EXPECT_TRUE(Eventually([&] {
    differs = Differing(x.Snapshot(w), title, scale, left, top);
    return differs == 0;
  }, limit)) << differs << " pixels of the title card differ";
}

// Window w replays a recording at this scale: its first second on the title
// card must be the simulator's title card, and the frame under its GAME OVER
// box the simulator's frame at that moment, outside the box. Then the box
// is dismissed and the title card comes back.
inline void ExpectTheSimulatorsFrames(X& x, Window w, int scale, const std::vector<std::uint32_t>& title,
                                      const std::vector<std::uint32_t>& under_box) {
  ASSERT_TRUE(Eventually([&] { return x.WhollyOnScreen(w); })) << "the window is not wholly on the screen";
  ExpectTheSimulatorsTitleCard(x, w, title, scale, 900ms);  // the recording's first second
  int left, top, right, bottom;
  x.ScreenRect(w, 0, left, top, right, bottom);

  const Window box = x.FindTitled("GAME OVER", 20000ms);
  ASSERT_NE(box, 0u) << "no game over";
  int skip[4];
  x.ScreenRect(box, 40, skip[0], skip[1], skip[2], skip[3]);  // the box and its frame
  int play_differs = -1;
  EXPECT_TRUE(Eventually([&] {
    play_differs = Differing(x.Snapshot(w), under_box, scale, left, top, {skip[0], skip[1], skip[2], skip[3]});
    return play_differs == 0;
  })) << play_differs << " pixels of the frame under the box differ";
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));
}

#if defined(DATA_DIR)
// The recording every window replays: a game over, then the title card with
// no timer running, so the window's state stays put once the replay is done.
inline std::string TheRecordingEveryWindowReplays() { return std::string(DATA_DIR) + "/recordings/gameover.sim"; }

// That recording replayed at scale 1 and 2 shows the simulator's frames.
inline void ExpectTheSimulatorsFramesAtScales1And2(const GameUnderTest& game) {
  const std::vector<std::uint32_t> title = SimulatorTitleCard();
  ASSERT_EQ(title.size(), static_cast<size_t>(ms::kClientWidth * ms::kClientHeight));
  const std::string recording = TheRecordingEveryWindowReplays();
  const std::vector<std::uint32_t> under_box = SimulatorFrameUnderTheBox(recording);
  ASSERT_EQ(under_box.size(), title.size());
  for (const int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    InItsWindow(game, {}, {"--scale", std::to_string(scale), "--replay", game.path(recording)},
                [&](X& x, Window w) { ExpectTheSimulatorsFrames(x, w, scale, title, under_box); });
  }
}

// That recording, replayed and its box dismissed, ends in the simulator's
// state, which the game writes where MOTHERSHIP_STATE says.
inline void ExpectTheReplayToEndInTheSimulatorsState(const GameUnderTest& game) {
  const std::string recording = TheRecordingEveryWindowReplays();
  const std::string state = testing::TempDir() + "/mothership-replayed-state.json";
  std::remove(state.c_str());
  InItsWindow(game, {"MOTHERSHIP_STATE=" + game.path(state)}, {"--replay", game.path(recording)}, [&](X& x, Window w) {
    const Window box = x.FindTitled("GAME OVER", 20000ms);
    ASSERT_NE(box, 0u) << "no game over";
    Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
    ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));
    std::this_thread::sleep_for(1100ms);  // the recording's last second on the title card
  });
  if (testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(Slurp(state), SimulatedEnd(Slurp(recording)));
  std::remove(state.c_str());
}
#endif

// Pixels of the screen-filling window that are not the frame at this scale
// and place, or not black around it.
inline int DifferingCentred(const Image& shown, const std::vector<std::uint32_t>& frame, int scale) {
  const int left = (shown.width - ms::kClientWidth * scale) / 2, top = (shown.height - ms::kClientHeight * scale) / 2;
  int differing = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const int fx = x - left, fy = y - top;
      const bool inside = fx >= 0 && fy >= 0 && fx < ms::kClientWidth * scale && fy < ms::kClientHeight * scale;
      const std::uint32_t want =
          inside ? frame[static_cast<size_t>((fy / scale) * ms::kClientWidth + fx / scale)] : 0u;
      if (shown.at(x, y) != want) ++differing;
    }
  }
  return differing;
}

// Window w fills Xvfb's 1024 x 768 screen with the title card at scale 2,
// centred on black.
inline void ExpectTheTitleCardFillingTheScreen(X& x, Window w, const std::vector<std::uint32_t>& title) {
  int differs = -1;
  EXPECT_TRUE(Eventually([&] {
    const Image shown = x.Snapshot(w);
    differs = shown.width == 1024 && shown.height == 768 ? DifferingCentred(shown, title, 2) : -1;
    return differs == 0;
  })) << differs << " pixels differ from the title card filling the screen";
}

}  // namespace harness
