/*
 * Runs a game from its command line to its end, in two halves around the platform's window. Start
 * parses the options and picks the window's look from the command line or the saved settings. It
 * then opens any replay, builds and loads the form, and hooks a recorder and a tick log onto the
 * run time. Finish flushes those listeners and writes the timing file, then saves the settings and
 * the final state. form() and text() dereference what Start builds, so they and Finish belong only
 * after a Start that returned none.
 */
#include "app/launch.h"

#include <cstdlib>
#include <utility>

#include "app/options.h"
#include "script/state.h"

#ifndef MOTHERSHIP_VERSION
#define MOTHERSHIP_VERSION "dev"
#endif

namespace ms {

// An empty value counts as unset, so MOTHERSHIP_SCALE with nothing after the '=' asks for no scale
// instead of failing as a bad one.
std::optional<std::string> Platform::Environment(const char* name) const {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

Launch::Launch(Platform& platform, ReplayOpener open_replay) : platform_(platform), open_replay_(open_replay) {}

Launch::~Launch() = default;

std::optional<int> Launch::Start(const std::vector<std::string>& args) {
  const std::optional<std::string> env_scale = platform_.Environment("MOTHERSHIP_SCALE");
  const Options options = ParseOptions(args, env_scale ? env_scale->c_str() : nullptr, MOTHERSHIP_VERSION);
  // Every action but Run ends the program here with the parser's status: 0 for help and version, 2
  // for an error. Nothing has been built yet.
  switch (options.action) {
    case Options::Action::Help:
    case Options::Action::Version:
      platform_.Say(options.message);
      return options.status;
    case Options::Action::Error:
      platform_.Complain(options.message);
      return options.status;
    case Options::Action::Run:
      break;
  }
  // These values stand for a recording or replay run; otherwise the block below replaces them with
  // the look chosen from the saved settings.
  scale_ = options.scale;
  fullscreen_ = options.fullscreen.value_or(false);
  // A recording and a replay show the game as the command line asks,
  // whatever the last window was like, and leave the settings as they were.
  if (options.record.empty() && options.replay.empty()) {
    ReadSettings();
    const WindowLook look = ChooseLook(options.scale, options.fullscreen, saved_);
    scale_ = look.scale;
    fullscreen_ = look.fullscreen;
    // Only --scale is kept for saving, so a scale from MOTHERSHIP_SCALE alone leaves 0 here and
    // lasts this run only.
    command_scale_ = options.scale_given ? options.scale : 0;
  }

  // Read whole and checked the way the simulator checks it, before anything opens.
  std::unique_ptr<Autopilot> replay;
  if (!options.replay.empty()) {
    if (!open_replay_) {
      platform_.Complain("cannot replay " + options.replay +
                         ": this build plays no recordings; replay it with mothership or mothership-sim.");
      return 2;
    }
    std::string error;
    replay = open_replay_(options.replay, error);
    if (!replay) {
      // Errors that start with "line " are the recording's own content errors and get the hint
      // about what a recording may hold; any other text says why the file could not be read.
      if (error.rfind("line ", 0) == 0) {
        platform_.Complain("cannot replay " + options.replay + ", " + error +
                           "; mothership-sim --help lists what a recording may hold.");
      } else {
        platform_.Complain("cannot replay " + options.replay + " (" + error +
                           "); name a recording made with --record.");
      }
      return 2;
    }
  }

  LiveRuntime& runtime = platform_.runtime();
  form_ = std::make_unique<Form1>(runtime);
  form_->Form_Load();  // before the window is first shown, as the load event does
  if (options.seed) runtime.Seed(*options.seed);  // after the load's reseed, as the simulator's `seed`
  if (replay) runtime.Replay(std::move(replay));

  text_ = MakeTextRasterizer();
  if (!options.record.empty()) {
    // The lambda holds this, so the recorder must not outlive the launch that owns it.
    recorder_ = std::make_unique<Recorder>([this](const std::string& sentence) { platform_.Complain(sentence); });
    std::string error;
    // last_seed() is read after any --seed has been applied, so the recording starts from the seed
    // that was set.
    if (!recorder_->Open(options.record, MOTHERSHIP_VERSION, runtime.last_seed(), 0, error)) {
      platform_.Complain("cannot record to " + options.record + " (" + error +
                         "); name a file in a folder you may write to.");
      // Exit 1, unlike the 2 of a bad option or recording; the form has already loaded, but no
      // window opens.
      return 1;
    }
    runtime.Listen(*recorder_);
  }
  // MOTHERSHIP_TIMING names the file that Finish writes the tick log to.
  if (const auto timing = platform_.Environment("MOTHERSHIP_TIMING")) {
    timing_file_ = *timing;
    runtime.Listen(tick_log_);
  }
  return std::nullopt;
}

void Launch::ReadSettings() {
  SettingsStore* store = platform_.settings();
  if (!store) return;
  std::optional<std::string> text;
  std::string why;
  Settings settings;
  // A failed read or parse returns before store_ is set, so SaveSettings later does nothing and
  // the file stays as it was found.
  if (!store->Read(text, why)) {
    platform_.Warn("cannot read the settings in " + store->Where() + " (" + why +
                   "); playing with the defaults and leaving the file as it is: make it readable, or remove it.");
    return;
  }
  if (text && !ParseSettings(*text, settings, why)) {
    platform_.Warn("cannot read the settings in " + store->Where() + ", " + why +
                   "; playing with the defaults and leaving the file as it is: correct it, or remove it.");
    return;
  }
  store_ = store;
  // With no file yet, store_ is set but saved_ stays none, so the first close that changes the
  // look creates the file.
  if (text) saved_ = std::move(settings);
}

void Launch::SaveSettings() {
  if (!store_) return;
  // Nothing is written when the platform reports no look, or when SettingsToSave finds the look
  // unchanged.
  const std::optional<WindowLook> left = platform_.LookAtClose();
  if (!left) return;
  const std::optional<Settings> next = SettingsToSave(saved_, command_scale_, *left);
  std::string why;
  if (next && !store_->Replace(FormatSettings(*next), why)) {
    platform_.Warn("cannot save the settings to " + store_->Where() + " (" + why +
                   "); the next start will not remember this one: make that folder writable to have them kept.");
  }
}

int Launch::Finish(int status) {
  // Listeners are flushed and the timing file is written whatever the status, so even a failed
  // window gets the recording's last lines.
  platform_.runtime().FlushListeners();
  if (!timing_file_.empty()) tick_log_.Write(timing_file_);
  // A nonzero status from Run is passed on as it is, and neither the settings nor the state are
  // written.
  if (status != 0) return status;
  SaveSettings();
  if (const auto state = platform_.Environment("MOTHERSHIP_STATE")) {
    if (!WriteState(*state, *form_, platform_.runtime())) {
      platform_.Complain("cannot write the final state to " + *state + "; name a file you may write to.");
      return 1;
    }
  }
  return 0;
}

}  // namespace ms
