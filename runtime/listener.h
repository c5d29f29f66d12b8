// Hears everything a window's rules are handed, in the order they are
// handed it: a recording writes it down, the timing log keeps when each
// tick fell due and ran. The run time tells every listener; none can
// change what the rules see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "form/form.h"

namespace ms {

class Listener {
 public:
  virtual ~Listener() = default;

  virtual void Key(bool /*down*/, int /*code*/, std::int64_t /*now*/) {}
  // A tick about to run its handler: alone when no other timer runs beside
  // it; due and now on the run time's clock.
  virtual void Tick(TimerId /*t*/, bool /*alone*/, std::int64_t /*due*/, std::int64_t /*now*/) {}
  // The generator was seeded: the reset's fresh seed, or a replay's `seed`.
  virtual void Seeded(std::uint64_t /*seed*/, std::int64_t /*now*/) {}
  // A draw a replay's `rand` line gave; the generator's own draws follow
  // from its seed and are not told.
  virtual void Draw(double /*r*/) {}
  virtual void Box(const std::string& /*caption*/, const std::string& /*text*/) {}
  // After every handler: whether a timer still runs.
  virtual void After(bool /*timer_running*/, std::int64_t /*now*/) {}
  virtual void FirstFrame(std::int64_t /*now*/) {}

  // When the listener next wants Flush called; none when nothing waits.
  virtual std::optional<std::int64_t> FlushDue() const { return std::nullopt; }
  virtual void Flush(std::int64_t /*now*/) {}
};

}  // namespace ms
