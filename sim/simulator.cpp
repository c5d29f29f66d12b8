/*
 * Runs a script against a headless form and runtime, printing state and message boxes to `out` as
 * JSON lines and writing composed scenes as PNG files. A `boxshot` step arms a capture: the box
 * hook copies the scene when a box comes up, and Execute writes that copy once the step that
 * brought it has run. Run turns bad lines and failed writes into `line N:` messages and exit
 * codes.
 */
#include "sim/simulator.h"

#include <istream>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "draw/compositor.h"
#include "draw/text.h"
#include "script/line_reader.h"
#include "script/state.h"
#include "sim/png_writer.h"

namespace ms {

namespace {

// A file the script names cannot be written: an I/O error, not a bad line.
struct WriteFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

// form_ is built on runtime_, which the class declares first and so is constructed first.
Simulator::Simulator(std::ostream& out) : out_(out), form_(runtime_) {
  runtime_.Seed(0);
  runtime_.OnMessageBox([this](const std::string& caption, const std::string& text) {
    // Shown, then dismissed at once with OK.
    out_ << "{\"msgbox\":{\"caption\":" << JsonString(caption) << ",\"text\":" << JsonString(text) << "}}\n";
    out_.flush();
    // What the window shows under the box: the scene as the rules left it.
    if (!box_shot_file_.empty() && !box_scene_) box_scene_ = std::make_unique<Scene>(runtime_.scene());
  });
  // Called after the box hook is installed, so a box shown while loading is printed too.
  form_.Form_Load();
}

Simulator::~Simulator() = default;

void Simulator::Shot(const char* command, const std::string& file, const Scene& scene) {
  // Built on the first shot only.
  if (!text_) text_ = MakeTextRasterizer();
  Frame frame;
  Compositor(*text_).Compose(scene, frame);
  std::string error;
  if (!WritePng(file, frame, error)) throw WriteFailed(std::string(command) + ": cannot write " + Quoted(file) + ": " + error);
}

void Simulator::Execute(const Step& step) {
  switch (step.kind) {
    case Step::Kind::state:
      out_ << StateJson(form_, runtime_) << '\n';
      return;
    case Step::Kind::shot:
      if (write_shots_) Shot("shot", step.file, runtime_.scene());
      return;
    case Step::Kind::boxshot:
      box_shot_file_ = step.file;
      box_scene_.reset();
      return;
    case Step::Kind::tick:
      // Checked before subtracting so the unsigned budget never wraps: with 100 left, a tick of 60
      // leaves 40, and a following tick of 50 stops the run.
      if (step.n > tick_budget_) throw BadLine("tick: over the budget of periods for this run");
      tick_budget_ -= step.n;
      break;
    default:
      break;
  }
  Apply(step, form_, runtime_);
  if (box_scene_) {
    // Emptying the file disarms the hook, so a later box is not captured without a new boxshot.
    const std::string file = std::exchange(box_shot_file_, std::string());
    const std::unique_ptr<Scene> scene = std::move(box_scene_);
    if (write_shots_) Shot("boxshot", file, *scene);
  }
}

int Simulator::Run(std::istream& script, std::ostream& err) {
  LineReader lines(script);
  std::string line;
  for (;;) {
    try {
      if (!lines.Next(line)) break;
      if (const auto step = ParseStep(line)) Execute(*step);
    } catch (const BadLine& e) {
      // Flushed first so the JSON already printed is out before the error is reported.
      if (!out_.flush()) return kLostOutput;
      err << "line " << lines.number() << ": " << e.what() << '\n';
      return kBadLine;
    } catch (const WriteFailed& e) {
      if (!out_.flush()) return kLostOutput;
      err << "line " << lines.number() << ": " << e.what() << '\n';
      return kWriteFailed;
    }
    if (!out_) return kLostOutput;
  }
  return out_.flush() ? kDone : kLostOutput;
}

}  // namespace ms
