// The save-state matrix's run, shared by our frontend that loads a core
// (frontend_test.cpp) and the one a static core is linked into
// (static_frontend.cpp), so that every core, however it is linked, plays
// the very same pads and is compared by the same fingerprints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/harness/core_pad.h"

namespace matrix {

constexpr unsigned kLeft = harness::kPadLeft, kRight = harness::kPadRight;
constexpr unsigned kB = harness::kPadB, kA = harness::kPadA, kStart = harness::kPadStart;

// A game in pad states, frame by frame: start, steer a little, land beside
// the stranded, thrust up to deliver them, then wait for the traffic; the
// box comes, is looked at, and Start closes it.
inline std::vector<unsigned> AGame() {
  std::vector<unsigned> pads;
  auto hold = [&](unsigned b, int frames) { pads.insert(pads.end(), static_cast<size_t>(frames), b); };
  hold(kStart, 2);
  hold(0, 45);
  hold(kLeft, 2);
  hold(kRight, 2);
  hold(kLeft | kRight, 3);  // both: neither
  hold(0, 224);
  hold(kB, 120);
  hold(kA | kB, 2);
  hold(kA, 110);
  hold(0, 2000);
  return pads;
}

// A game with held buttons that ends in a GAME OVER, the box closed, and a
// new game steered and carried in. The first random draw refills the
// generator's 312 words from the seeded ones.
inline std::vector<unsigned> MatrixRun() {
  std::vector<unsigned> pads = AGame();
  pads.resize(pads.size() - 2000);
  auto hold = [&](unsigned b, int frames) { pads.insert(pads.end(), static_cast<size_t>(frames), b); };
  hold(0, 600);  // the traffic comes; the box stays up (no time passes) until Start
  hold(kStart, 2);
  hold(0, 30);  // the title card
  hold(kStart, 2);
  hold(0, 60);
  hold(kRight, 30);
  hold(kLeft | kB, 25);
  hold(kB, 150);
  return pads;
}

// A frame's fingerprint (FNV-1a over its pixels): hundreds of frames kept cheaply.
inline std::uint64_t Fingerprint(const std::vector<std::uint32_t>& px) {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::uint32_t p : px) h = (h ^ p) * 1099511628211ull;
  return h;
}

inline std::uint64_t Fnv(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Where the generator's index is in a state, and what it is before any draw.
constexpr size_t kGeneratorIndexAt = 16 + 128 + 16 + 68 + 312 * 8;
inline std::uint64_t GeneratorIndex(const std::vector<std::uint8_t>& s) {
  std::uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | s[kGeneratorIndexAt + static_cast<size_t>(k)];
  return v;
}

// The frames whose states are swapped between cores: the title; either side
// of the first draw, which refills the words; B held carrying; A held
// thrusting; the box over the wreck; the title card after it; the new game,
// a button held. Empty, with why in `error`, when the run did not go so.
inline std::vector<size_t> Chosen(const std::vector<std::vector<std::uint8_t>>& states,
                                  const std::vector<bool>& dupes, const char*& error) {
  const size_t frames = states.size();
  size_t refill = 0;
  while (refill < frames && GeneratorIndex(states[refill]) == 312) ++refill;
  if (refill == frames) return error = "the run draws no random number", std::vector<size_t>{};
  if (refill == 0 || GeneratorIndex(states[refill]) != 1) return error = "the first draw does not refill the words", std::vector<size_t>{};
  size_t box = 0;
  while (box < frames && !dupes[box]) ++box;
  if (box == frames) return error = "no GAME OVER", std::vector<size_t>{};
  size_t title = box;
  while (title < frames && dupes[title]) ++title;
  if (title + 100 >= frames) return error = "the box never closed", std::vector<size_t>{};
  return {1, refill - 1, refill, 300, 420, box + 3, title + 5, frames - 100};
}

}  // namespace matrix
