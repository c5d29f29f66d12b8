// A recording played back in a window: the steps of a script the
// simulator accepted, applied as the simulator applies them, each period
// when the window's pacing says it is due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/live_runtime.h"
#include "script/step.h"

namespace ms {

class Replay final : public Autopilot {
 public:
  // Only the steps the game sees; `state` and `shot` are the simulator's.
  explicit Replay(std::vector<Step> steps);

  bool RunInstant(FormEvents& form, SceneRuntime& rt) override;
  std::optional<std::int64_t> NextPeriod(const SceneRuntime& rt) const override;
  void RunPeriod(FormEvents& form, SceneRuntime& rt) override;

 private:
  bool IsPeriod(const Step& s, const SceneRuntime& rt) const;

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::uint64_t periods_done_ = 0;  // of the `tick` step at next_
};

}  // namespace ms
