// How the desktop game's window was when it last closed, kept between runs
// in a small text file a person can read and edit: its scale and whether it
// filled the screen. Only how the window looks, never the game: a recording,
// a replay and the simulator never read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ms {

struct WindowLook {
  int scale = 0;  // 1 to kMaxScale; 0: the desktop's own
  bool fullscreen = false;
  bool operator==(const WindowLook& o) const { return scale == o.scale && fullscreen == o.fullscreen; }
  bool operator!=(const WindowLook& o) const { return !(*this == o); }
};

struct Settings {
  WindowLook look;
  // Lines of names this version does not know (a newer one's), written back
  // as they were.
  std::vector<std::string> kept;
};

// The file's text: true with what it says, or false with what is wrong, as
// "line N: ..." or a phrase.
bool ParseSettings(const std::string& text, Settings& out, std::string& error);
// The file's text for these settings.
std::string FormatSettings(const Settings& settings);

// Where the settings are kept, read whole and replaced whole. A desktop
// platform gives one; the others keep nothing.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The file, as the player would look for it.
  virtual std::string Where() const = 0;
  // True with its text, or with none when there is no file yet; false with
  // the reason when it is there but cannot be read.
  virtual bool Read(std::optional<std::string>& text, std::string& why) const = 0;
  // Puts this text in its place in one step, or leaves the file as it was
  // and returns false with the reason.
  virtual bool Replace(const std::string& text, std::string& why) = 0;
};

// The look a run starts with: what the command line or MOTHERSHIP_SCALE ask
// (scale, fullscreen; 0 and none when they ask nothing), else what was saved.
WindowLook ChooseLook(int scale, std::optional<bool> fullscreen, const std::optional<Settings>& saved);

// What to save when the window closed `left` (its scale there only if the
// player chose one while playing, else 0), after a run whose command line
// chose `command_scale` (0: none): none when nothing changed.
std::optional<Settings> SettingsToSave(const std::optional<Settings>& saved, int command_scale, WindowLook left);

}  // namespace ms
