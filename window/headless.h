// The run time without a window: virtual time that moves only by Tick, a
// generator seeded from outside, and a message box that a sink answers.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "window/scene_runtime.h"

namespace ms {

class HeadlessRuntime final : public SceneRuntime {
 public:
  using MessageBoxSink = std::function<void(const std::string& caption, const std::string& text)>;

  HeadlessRuntime() : SceneRuntime(1) {}

  // The reset's reseed leaves the sequence alone, so runs repeat exactly;
  // it is counted, so that a test sees each game start from a fresh seed.
  void Randomize() override { ++reseeds_; }
  int reseeds() const { return reseeds_; }
  double Rnd() override;
  void MsgBox(const std::string& text, const std::string& caption) override;

  void Seed(std::uint64_t seed) { generator_.Seed(seed); }
  // The next draws return these, in order, before the generator resumes.
  void QueueDraw(double r) { queued_.push_back(r); }
  void OnMessageBox(MessageBoxSink sink) { sink_ = std::move(sink); }

  // One timer period: every timer running when it begins fires once, in
  // the order they were started, unless an earlier handler stops it.
  void Tick(FormEvents& form);
  // One tick of t alone, on its own schedule, as the window runs timers
  // that were started at different moments: time moves on to when t falls
  // due, if it has not yet come. t must be running.
  void Fire(FormEvents& form, TimerId t);

 protected:
  std::int64_t Now() const override { return now_; }

 private:
  std::int64_t now_ = 0;
  int reseeds_ = 0;
  std::deque<double> queued_;
  MessageBoxSink sink_;
};

}  // namespace ms
