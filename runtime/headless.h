// The run time without a window: virtual time in whole periods that moves
// only by Tick and TickOf, a generator seeded from outside, and a message
// box that a sink answers. The simulator runs on it, and so does the check
// of a recording before the window replays it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/scene_runtime.h"

namespace ms {

class HeadlessRuntime final : public SceneRuntime {
 public:
  using MessageBoxSink = std::function<void(const std::string& caption, const std::string& text)>;

  HeadlessRuntime() : SceneRuntime(1) {}

  // The reset's reseed leaves the sequence alone, so runs repeat exactly;
  // it is counted, so that a test sees each game start from a fresh seed.
  void Randomize() override { ++reseeds_; }
  int reseeds() const { return reseeds_; }
  void MsgBox(const std::string& text, const std::string& caption) override {
    if (sink_) sink_(caption, text);
  }
  void OnMessageBox(MessageBoxSink sink) { sink_ = std::move(sink); }

 protected:
  std::int64_t Now() const override { return virtual_now_; }

 private:
  int reseeds_ = 0;
  MessageBoxSink sink_;
};

}  // namespace ms
