// The run time of a platform whose host calls the game once a frame and
// owns the clock (an emulator frontend): each call hands in the keys held
// now, and is one period of virtual time. The key changes since the last
// call reach the rules first, through the shared key path, then every timer
// due in the period fires: exactly the simulator's `down K` / `up K` lines
// and then `tick`. The box is held; the press that closes it is the box's.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "runtime/held_box.h"

namespace ms {

class SteppedRuntime : public HeldBoxRuntime {
 public:
  // Keys held, by virtual-key code.
  using Keys = std::bitset<256>;

  // A fixed seed: the generator starts from it as the simulator's `seed N`
  // does, and the reset's reseed leaves the sequence alone, as headless.
  // None: a fresh seed from the clock at every reset, as in a window.
  void FixSeed(std::optional<std::uint64_t> seed) {
    seed_ = seed;
    if (seed_) Seed(*seed_);
  }
  void Randomize() override {
    if (!seed_) LiveRuntime::Randomize();
  }

  // One frame. While a box is up no time passes, and Return or Z (Start,
  // A, B) going down closes it; the keys held then reach the rules only as
  // their releases, as from a box that had the keyboard.
  void Step(FormEvents& form, const Keys& keys);

  // The periods run so far, and the keys as last handed in; for a saved state.
  std::int64_t periods() const { return periods_; }
  const Keys& input() const { return input_; }
  void RestoreStep(std::int64_t periods, const Keys& input) {
    periods_ = periods;
    input_ = input;
  }

 protected:
  std::int64_t Clock() const override { return periods_ * kTickNanoseconds; }

 private:
  std::optional<std::uint64_t> seed_;
  std::int64_t periods_ = 0;
  Keys input_;
};

}  // namespace ms
