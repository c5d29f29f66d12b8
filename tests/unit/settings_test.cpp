// The settings the desktop game keeps: the file's text read and written, how
// a run's look is chosen and what is saved after it, and the file replaced
// whole, so that no reader ever finds half of it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#endif

#include "app/settings.h"
#include "app/settings_file.h"

namespace ms {
namespace {

namespace fs = std::filesystem;

TEST(Settings, TheFileReadsAsAPersonWouldWriteIt) {
  const struct {
    const char* text;
    int scale;
    bool fullscreen;
    std::vector<std::string> kept;
  } cases[] = {
      {"", 0, false, {}},
      {"scale = 3\nfullscreen = yes\n", 3, true, {}},
      {"# a comment\n\n  Scale=2  \r\nFULLSCREEN = off\r\n", 2, false, {}},
      {"\xEF\xBB\xBF" "fullscreen = true", 0, true, {}},  // from a Windows editor, no last newline
      {"fullscreen = yes\nfullscreen = no\n", 0, false, {}},  // the last says
      {"vsync = on\nscale = 1\n", 1, false, {"vsync = on"}},  // a newer version's, kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Settings s;
    std::string error;
    ASSERT_TRUE(ParseSettings(c.text, s, error)) << error;
    EXPECT_EQ(s.look, (WindowLook{c.scale, c.fullscreen}));
    EXPECT_EQ(s.kept, c.kept);
    // Written again, it reads the same.
    Settings again;
    ASSERT_TRUE(ParseSettings(FormatSettings(s), again, error)) << error;
    EXPECT_EQ(again.look, s.look);
    EXPECT_EQ(again.kept, s.kept);
  }
  // Comment lines that say what the settings are, then the settings.
  const std::string text = FormatSettings(Settings{{2, true}, {}});
  const std::string settings = "\nscale = 2\nfullscreen = yes\n";
  ASSERT_GT(text.size(), settings.size());
  EXPECT_EQ(text.substr(text.size() - settings.size()), settings);
  EXPECT_EQ(text[0], '#');
}

TEST(Settings, ADamagedFileSaysWhereAndWhat) {
  const struct {
    std::string text, error;
  } cases[] = {
      {"scale = 9\n", "line 1: scale must be a whole number from 1 to 8, not '9'"},
      {"# ok\nfullscreen = maybe\n", "line 2: fullscreen must be yes or no, not 'maybe'"},
      {"scale 2\n", "line 1 is not a setting (name = value)"},
      {"= yes\n", "line 1 is not a setting (name = value)"},
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "line 1 is not a setting (name = value)"},
      {std::string("scale = 2\nfull\0screen = yes\n", 28), "line 2 is not a setting (name = value)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Settings s{{5, true}, {}};
    std::string error;
    EXPECT_FALSE(ParseSettings(c.text, s, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(s.look, (WindowLook{5, true})) << "a damaged file changed what was there";
  }
}

TEST(Settings, TheCommandLineChoosesForTheRunAndTheWindowAsLeftIsSaved) {
  const std::optional<Settings> none;
  const std::optional<Settings> saved = Settings{{3, true}, {"vsync = on"}};
  // What the run starts with: the command line or MOTHERSHIP_SCALE, else what was saved.
  EXPECT_EQ(ChooseLook(0, std::nullopt, none), (WindowLook{0, false}));
  EXPECT_EQ(ChooseLook(0, std::nullopt, saved), (WindowLook{3, true}));
  EXPECT_EQ(ChooseLook(2, false, saved), (WindowLook{2, false}));
  EXPECT_EQ(ChooseLook(0, true, none), (WindowLook{0, true}));

  const struct {
    const char* name;
    std::optional<Settings> saved;
    int command_scale;
    WindowLook left;
    std::optional<WindowLook> saves;
  } cases[] = {
      {"nothing chosen, no file: none written", none, 0, {0, false}, std::nullopt},
      {"left in fullscreen", none, 0, {0, true}, WindowLook{0, true}},
      {"as it was", saved, 0, {0, true}, std::nullopt},
      {"left windowed (--windowed, or the toggle)", saved, 0, {0, false}, WindowLook{3, false}},
      {"--scale is remembered", saved, 2, {0, true}, WindowLook{2, true}},
      {"the keys after --scale win", saved, 2, {4, true}, WindowLook{4, true}},
      // MOTHERSHIP_SCALE is no command_scale: the run's scale is not kept.
      {"MOTHERSHIP_SCALE, nothing else", saved, 0, {0, true}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Settings> next = SettingsToSave(c.saved, c.command_scale, c.left);
    ASSERT_EQ(next.has_value(), c.saves.has_value());
    if (!next) continue;
    EXPECT_EQ(next->look, *c.saves);
    EXPECT_EQ(next->kept, c.saved ? c.saved->kept : std::vector<std::string>{});
  }
}

std::string Folder(const std::string& name) {
  const fs::path folder = fs::path(testing::TempDir()) / ("mothership-settings-" + name);
  fs::remove_all(folder);
  return folder.u8string();
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder))) names.push_back(entry.path().filename().u8string());
  return names;
}

TEST(SettingsFile, MadeWhenFirstSavedAndReadBackWhole) {
  const std::string folder = Folder("first") + "/deeper/mothership";
  SettingsFile file(folder);
  EXPECT_EQ(fs::u8path(file.Where()), fs::u8path(folder) / "settings.txt");
  std::optional<std::string> text = std::string("stale");
  std::string why;
  ASSERT_TRUE(file.Read(text, why)) << why;
  EXPECT_FALSE(text) << "a file that is not there read as " << *text;
  ASSERT_TRUE(file.Replace("fullscreen = yes\n", why)) << why;
  ASSERT_TRUE(file.Replace("scale = 2\n", why)) << why;
  ASSERT_TRUE(file.Read(text, why)) << why;
  EXPECT_EQ(text.value_or(""), "scale = 2\n");
  EXPECT_EQ(Names(folder), std::vector<std::string>{"settings.txt"}) << "something was left beside it";

  // A folder where the file should be cannot be read, and says so.
  const std::string odd = Folder("odd");
  fs::create_directories(fs::u8path(odd) / "settings.txt");
  EXPECT_FALSE(SettingsFile(odd).Read(text, why));
  EXPECT_EQ(why, "it is a folder");
}

// Two games closing at once while a third reads: every read finds one whole
// text or the other, never a mixture or a part.
TEST(SettingsFile, AReaderNeverFindsItHalfWritten) {
  const std::string folder = Folder("race");
  const std::string a(3000, 'a'), b(5000, 'b');
  SettingsFile file(folder);
  std::string why;
  ASSERT_TRUE(file.Replace(a, why)) << why;
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (const std::string* text : {&a, &b}) {
    writers.emplace_back([&, text] {
      SettingsFile mine(folder);
      std::string error;
      while (!stop) {
        if (!mine.Replace(*text, error)) ++failures;
      }
    });
  }
  int reads = 0, torn = 0, unread = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
       std::chrono::steady_clock::now() < end; ++reads) {
    std::optional<std::string> text;
    std::string error;
    if (!file.Read(text, error) || !text) {
      ++unread;
    } else if (*text != a && *text != b) {
      ++torn;
    }
  }
  stop = true;
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(unread, 0) << "of " << reads << " reads";
  EXPECT_EQ(failures, 0);
  EXPECT_GT(reads, 10);
}

#if !defined(_WIN32)
// A write that stops part way (here the file size limit, as a full disk
// would) leaves the old file as it was, and nothing beside it.
TEST(SettingsFile, AFailedSaveLeavesTheOldFileWhole) {
  const std::string folder = Folder("full");
  SettingsFile file(folder);
  std::string why;
  ASSERT_TRUE(file.Replace("fullscreen = yes\n", why)) << why;

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 100;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = file.Replace("scale = 2\n" + std::string(400, '#') + "\n", why);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(why, "File too large");
  std::optional<std::string> text;
  ASSERT_TRUE(file.Read(text, why)) << why;
  EXPECT_EQ(text.value_or(""), "fullscreen = yes\n");
  EXPECT_EQ(Names(folder), std::vector<std::string>{"settings.txt"});
}
#endif

}  // namespace
}  // namespace ms
