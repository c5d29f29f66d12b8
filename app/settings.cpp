/*
 * Reads and writes the text of the window settings file and decides which look a run starts with
 * and what to save at its close. ParseSettings turns the text into a Settings value.
 * FormatSettings writes one back with the known names first and unknown lines after. ChooseLook
 * and SettingsToSave merge those saved settings with the command line and with the look at
 * closing.
 */
#include "app/settings.h"

#include "app/options.h"
#include "draw/scale.h"

namespace ms {

namespace {

constexpr const char* kHeader =
    "# How the mothership window was when it last closed: it starts that way.\n"
    "# scale: 1 to 8, every pixel an N x N block (left out: the desktop's own)\n"
    "# fullscreen: yes or no\n";

std::string Trim(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// Yes or no as people write it in such files; none for anything else.
std::optional<bool> ParseYesNo(const std::string& v) {
  if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
  if (v == "no" || v == "false" || v == "off" || v == "0") return false;
  return std::nullopt;
}

}  // namespace

bool ParseSettings(const std::string& text, Settings& out, std::string& error) {
  Settings s;
  // The byte-order mark is skipped so that the first line's name still parses.
  size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // the mark a Windows editor may put first
  // number counts every line, blank and comment lines too, so errors name the line as an editor
  // shows it. A last line without a newline is still read.
  for (int number = 1; at < text.size(); ++number) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string bare = Trim(line);
    if (bare.empty() || bare[0] == '#') continue;
    const size_t eq = bare.find('=');
    std::string name = eq == std::string::npos ? "" : Trim(bare.substr(0, eq));
    // Names are lowercased, so 'Scale = 2' sets the scale.
    for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    const bool named = !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") == std::string::npos;
    // A line without '=', or with nothing before it, has an empty name and fails here, as does any
    // line holding a NUL byte.
    if (!named || line.find('\0') != std::string::npos) {
      error = "line " + std::to_string(number) + " is not a setting (name = value)";
      return false;
    }
    const std::string value = Trim(bare.substr(eq + 1));
    // A name given twice keeps its last value.
    if (name == "scale") {
      s.look.scale = ParseScale(value);
      if (!s.look.scale) {
        error = "line " + std::to_string(number) + ": scale must be a whole number from 1 to " +
                std::to_string(kMaxScale) + ", not '" + value + "'";
        return false;
      }
    } else if (name == "fullscreen") {
      const std::optional<bool> yes = ParseYesNo(value);
      if (!yes) {
        error = "line " + std::to_string(number) + ": fullscreen must be yes or no, not '" + value + "'";
        return false;
      }
      s.look.fullscreen = *yes;
    } else {
      // Unknown names keep their trimmed line for writing back, while comment lines are dropped
      // and replaced by the header.
      s.kept.push_back(bare);
    }
  }
  out = std::move(s);
  return true;
}

std::string FormatSettings(const Settings& settings) {
  std::string text = kHeader;
  // A scale of 0 is left out, so the file then asks for the desktop's own; fullscreen is always
  // written.
  if (settings.look.scale) text += "scale = " + std::to_string(settings.look.scale) + "\n";
  text += std::string("fullscreen = ") + (settings.look.fullscreen ? "yes" : "no") + "\n";
  for (const std::string& line : settings.kept) text += line + "\n";
  return text;
}

WindowLook ChooseLook(int scale, std::optional<bool> fullscreen, const std::optional<Settings>& saved) {
  const WindowLook before = saved ? saved->look : WindowLook{};
  // With no --scale and no flag, a saved {3, yes} gives {3, yes}; --scale 2 with --windowed gives
  // {2, no}.
  return WindowLook{scale ? scale : before.scale, fullscreen.value_or(before.fullscreen)};
}

std::optional<Settings> SettingsToSave(const std::optional<Settings>& saved, int command_scale, WindowLook left) {
  Settings next = saved.value_or(Settings{});
  if (command_scale) next.look.scale = command_scale;
  // A scale chosen while playing beats this run's --scale.
  if (left.scale) next.look.scale = left.scale;
  next.look.fullscreen = left.fullscreen;
  // The change is judged against the look that was read, or the default {0, no} with no file, so a
  // first run closed windowed with no scale chosen writes nothing. For example, saved {3, no}
  // closed at {0, yes} gives {3, yes}, which is saved.
  if (next.look == (saved ? saved->look : WindowLook{})) return std::nullopt;
  return next;
}

}  // namespace ms
