// The simulator: runs the rules headless from a script of key events and
// timer periods, printing the state as JSON lines and writing snapshots.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "game/Form1.h"
#include "runtime/headless.h"
#include "script/step.h"

namespace ms {

class TextRasterizer;

class Simulator {
 public:
  // Builds the form with the scene at load and runs Form_Load, as the game does.
  explicit Simulator(std::ostream& out);
  ~Simulator();

  // What Run ends with; the simulator exits with the same numbers.
  static constexpr int kDone = 0;
  static constexpr int kWriteFailed = 1;  // a shot's file: `line N: what` on err
  static constexpr int kLostOutput = 1;   // `out` failed; its owner knows why and says so
  static constexpr int kBadLine = 2;      // `line N: what` on err

  // Runs the script line by line, and stops at a bad line or a failed write.
  int Run(std::istream& script, std::ostream& err);

  // Off for fuzzing: `shot` is then checked but writes nothing.
  void set_write_shots(bool on) { write_shots_ = on; }
  // For fuzzing: a script that asks for more periods than this in all stops
  // with a `line N:` error instead of running for hours.
  void set_tick_budget(unsigned long long periods) { tick_budget_ = periods; }
  // A cap on the periods one `tick` may ask for.
  static constexpr long long kMaxTicks = static_cast<long long>(kMaxTicksPerLine);

 private:
  void Execute(const Step& step);  // throws BadLine
  void Shot(const char* command, const std::string& file, const Scene& scene);

  std::ostream& out_;
  HeadlessRuntime runtime_;
  Form1 form_;
  std::unique_ptr<TextRasterizer> text_;
  bool write_shots_ = true;
  // `boxshot`: the file for the next box's frame, and that frame once the
  // box came up, written when the step that brought it has run.
  std::string box_shot_file_;
  std::unique_ptr<Scene> box_scene_;
  unsigned long long tick_budget_ = ~0ULL;
};

}  // namespace ms
