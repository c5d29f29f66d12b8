// The simulator's frames, to hold a real window's pixels against: what
// the player sees must be what the simulator draws, pixel for pixel.
// Include after x_harness.h; needs SIM_PATH, the Linux simulator.
#pragma once

#include "game/Form1.h"
#include "runtime/compositor.h"
#include "runtime/headless.h"
#include "runtime/text.h"
#include "script/recording.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace harness {

// The simulator's snapshot of the title card, read back from its PNG.
inline std::vector<std::uint32_t> SimulatorTitleCard() {
  const std::string png = testing::TempDir() + "/mothership-frames-title.png";
  std::remove(png.c_str());
  std::system(("printf 'shot " + png + "\\n' | " + SIM_PATH).c_str());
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
  return out;
}

// The frame the simulator composes at the moment the rules ask for the box.
inline std::vector<std::uint32_t> SimulatorFrameUnderTheBox(const std::string& recording) {
  std::vector<ms::Step> steps;
  std::string error;
  EXPECT_TRUE(ms::ReadRecording(recording, steps, error)) << error;
  ms::HeadlessRuntime rt;
  ms::Form1 form(rt);
  rt.Seed(0);
  form.Form_Load();
  auto text = ms::MakeTextRasterizer(rt.scene());
  ms::Frame frame;
  bool shown = false;
  rt.OnMessageBox([&](const std::string&, const std::string&) {
    if (!shown) ms::Compositor(*text).Compose(rt.scene(), frame);
    shown = true;
  });
  for (const ms::Step& s : steps) ms::Apply(s, form, rt);
  EXPECT_TRUE(shown) << "the recording has no game over";
  return frame.px;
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

// Window w replays a recording at this scale: its first second on the title
// card must be the simulator's title card, and the frame under its GAME OVER
// box the simulator's frame at that moment, outside the box. Then the box
// is dismissed and the title card comes back.
inline void ExpectTheSimulatorsFrames(X& x, Window w, int scale, const std::vector<std::uint32_t>& title,
                                      const std::vector<std::uint32_t>& under_box) {
  int left, top, right, bottom;
  x.ScreenRect(w, 0, left, top, right, bottom);

  // The recording's first second is on the title card.
  int title_differs = -1;
  EXPECT_TRUE(Eventually([&] {
    title_differs = Differing(x.Snapshot(w), title, scale, left, top);
    return title_differs == 0;
  }, 900ms)) << title_differs << " pixels of the title card differ";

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

}  // namespace harness
