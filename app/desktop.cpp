// What the desktop programs add to the launch: recordings replayed from a
// file, and the main that runs a window. The libretro core links neither.
#include <utility>
#include <vector>

#include "app/launch.h"
#include "script/recording.h"
#include "script/replay.h"

namespace ms {

std::unique_ptr<Autopilot> OpenRecording(const std::string& path, std::string& error) {
  std::vector<Step> steps;
  if (!ReadRecording(path, steps, error)) return nullptr;
  return std::make_unique<Replay>(std::move(steps));
}

int Main(Platform& platform, const std::vector<std::string>& args) {
  Launch launch(platform);
  if (const auto status = launch.Start(args)) return *status;
  return launch.Finish(platform.Run(launch.form(), launch.text(), launch.scale(), launch.fullscreen()));
}

}  // namespace ms
