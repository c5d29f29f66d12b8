// The one launch every platform's main goes through: options, the
// recording to replay, the form and its load, the text, the recording to
// write, the window, and the state it ended in. A platform only says how
// its window runs and where the game's words go.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "game/Form1.h"
#include "runtime/live_runtime.h"
#include "draw/text.h"
#include "runtime/tick_log.h"
#include "script/recorder.h"

namespace ms {

// What a platform fills in.
class Platform {
 public:
  virtual ~Platform() = default;

  // The platform's run time; the form is built on it.
  virtual LiveRuntime& runtime() = 0;
  // Opens the window at this scale (0: the platform's default), or filling
  // the screen, and runs it until it is closed. Returns 0 then; when no
  // window could be opened, says so through Complain and returns 1. A page,
  // which cannot block, opens its canvas and returns at once.
  virtual int Run(FormEvents& form, TextRasterizer& text, int scale, bool fullscreen) = 0;

  // --help and --version.
  virtual void Say(const std::string& text) = 0;
  // One sentence for the player, with the program's name before it.
  virtual void Complain(const std::string& sentence) = 0;
  // The same for what does not stop the game: one line where a player can
  // see it later, never a box to dismiss.
  virtual void Warn(const std::string& sentence) { Complain(sentence); }
  // An environment variable; none when it is not set or empty.
  virtual std::optional<std::string> Environment(const char* name) const;

  // Where the player's settings are kept between runs; none on a platform
  // that keeps none (a page, a core) or when there is nowhere to keep them.
  virtual SettingsStore* settings() { return nullptr; }
  // How the window was when it closed: fullscreen or not, and the scale the
  // player chose while playing (0: none). None where nothing is kept.
  virtual std::optional<WindowLook> LookAtClose() const { return std::nullopt; }
};

// Reads the recording that --replay names and makes what plays it back;
// none, with why, when it cannot: `line N: ...` as the simulator says it,
// or why the file could not be read.
using ReplayOpener = std::unique_ptr<Autopilot> (*)(const std::string& path, std::string& error);

// The desktop programs' (app/desktop.cpp): the recording read from a file
// and checked as the simulator would. The libretro core, which has no
// command line, is built without it and passes none.
std::unique_ptr<Autopilot> OpenRecording(const std::string& path, std::string& error);

class Launch {
 public:
  explicit Launch(Platform& platform, ReplayOpener open_replay = OpenRecording);
  ~Launch();

  // Everything before the window opens. Returns the exit status when the
  // program should end here (--help, a bad option, a bad recording, no
  // font, a recording that cannot be created); none when the window should run.
  std::optional<int> Start(const std::vector<std::string>& args);
  // Everything after the window closed with this status: the recording's
  // last lines, the settings, the state that MOTHERSHIP_STATE asks for.
  // Returns the exit status.
  int Finish(int status);

  Form1& form() { return *form_; }
  TextRasterizer& text() { return *text_; }
  int scale() const { return scale_; }
  bool fullscreen() const { return fullscreen_; }

 private:
  Platform& platform_;
  ReplayOpener open_replay_;
  std::unique_ptr<Form1> form_;
  std::unique_ptr<TextRasterizer> text_;
  std::unique_ptr<Recorder> recorder_;
  TickLog tick_log_;
  std::string timing_file_;
  int scale_ = 0;
  bool fullscreen_ = false;
  // The settings, when this run reads and saves them.
  SettingsStore* store_ = nullptr;
  std::optional<Settings> saved_;  // none: no file yet
  int command_scale_ = 0;          // --scale, remembered at the end

  // Reads the settings, unless the run records or replays; says once what
  // it could not read, and then leaves the file alone.
  void ReadSettings();
  void SaveSettings();
};

// Start, the platform's Run, and Finish: a platform's main in one line
// (app/desktop.cpp).
int Main(Platform& platform, const std::vector<std::string>& args);

}  // namespace ms
