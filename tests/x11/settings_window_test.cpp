// The window as the player left it, across starts: fullscreen and the scale
// remembered, --windowed over them, and a settings file that cannot be read
// or saved saying so once while the game plays on.
#include "tests/harness/window.h"

#include <sys/stat.h>

namespace {

using namespace harness;

void CloseAndExit(X& x, Window w, Game& game) {
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

// The game's settings file's lines that are not comments.
std::string Kept(const std::string& folder) { return SettingsLines(folder + "/mothership/settings.txt"); }

TEST(Settings, FullscreenIsRememberedAndWindowedOverridesIt) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  TempFolder config;
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.path};
  {
    Game game(env);
    const Window w = x.FindGame();
    ASSERT_NE(w, 0u) << game.Stderr();
    ASSERT_TRUE(Sized(x, w, 325, 358));
    Xdotool("windowfocus --sync " + std::to_string(w) + " key F11");
    ASSERT_TRUE(Sized(x, w, 1024, 768));
    CloseAndExit(x, w, game);
  }
  EXPECT_EQ(Kept(config.path), "fullscreen = yes\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    int width, height;
    const char* kept;
  } starts[] = {
      {"as it was left", {}, 1024, 768, "fullscreen = yes\n"},
      {"--windowed", {"--windowed"}, 325, 358, "fullscreen = no\n"},
      {"as it was left again", {}, 325, 358, "fullscreen = no\n"},
  };
  for (const auto& s : starts) {
    SCOPED_TRACE(s.name);
    Game game(env, s.args);
    const Window w = x.FindGame();
    ASSERT_NE(w, 0u) << game.Stderr();
    EXPECT_TRUE(Sized(x, w, s.width, s.height));
    CloseAndExit(x, w, game);
    EXPECT_EQ(Kept(config.path), s.kept);
    EXPECT_EQ(game.Stderr(), "");
  }
}

// Alt+Plus makes the window bigger and starts no game; the next start has
// that scale; Alt+Minus takes it back.
TEST(Settings, AltPlusAndAltMinusChangeTheScaleWhichIsRemembered) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  TempFolder config;
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.path};
  {
    Game game(env);
    const Window w = x.FindGame();
    ASSERT_NE(w, 0u) << game.Stderr();
    Xdotool("windowfocus --sync " + std::to_string(w) + " key alt+equal");
    ASSERT_TRUE(Sized(x, w, 650, 716));
    Image shown;
    EXPECT_TRUE(Eventually([&] {
      shown = x.Snapshot(w);
      return Count(shown, 100, 60, 400, 180, 0xff00ff) > 800;  // the title card's title, twice the size
    }));
    EXPECT_TRUE(InBlocks(shown, 2));
    Xdotool("key alt+equal");  // 3 would not fit the 1024 x 768 screen
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Sized(x, w, 650, 716));
    EXPECT_EQ(Count(x.Snapshot(w), 0, 680, 650, 36, 0x404000), 0) << "a key for the window started a game";
    CloseAndExit(x, w, game);
  }
  EXPECT_EQ(Kept(config.path), "scale = 2\nfullscreen = no\n");
  {
    Game game(env);
    const Window w = x.FindGame();
    ASSERT_NE(w, 0u) << game.Stderr();
    ASSERT_TRUE(Sized(x, w, 650, 716));
    Xdotool("windowfocus --sync " + std::to_string(w) + " key alt+minus");
    EXPECT_TRUE(Sized(x, w, 325, 358));
    EXPECT_TRUE(Eventually([&] { return x.TitleCard(w); }));
    CloseAndExit(x, w, game);
  }
  EXPECT_EQ(Kept(config.path), "scale = 1\nfullscreen = no\n");
}

// What the game cannot read it leaves as it is; what it cannot save it
// says, once; and either way a game plays. As root the game runs without
// the power to ignore a file's permissions, as a player would.
TEST(Settings, AFileThatCannotBeReadOrSavedGivesOneLineAndAGameThatPlays) {
  const struct {
    const char* name;
    const char* text;
    int file_mode, folder_mode;
    const char* said;
  } cases[] = {
      {"damaged", "scale = 2\nfullscreen = perhaps\n", 0644, 0755,
       "mothership: cannot read the settings in FILE, line 2: fullscreen must be yes or no, not 'perhaps'; playing "
       "with the defaults and leaving the file as it is: correct it, or remove it.\n"},
      {"unreadable", "scale = 2\n", 0000, 0755,
       "mothership: cannot read the settings in FILE (Permission denied); playing with the defaults and leaving the "
       "file as it is: make it readable, or remove it.\n"},
      {"in a read-only folder", "fullscreen = no\n", 0644, 0555,
       "mothership: cannot save the settings to FILE (Permission denied); the next start will not remember this "
       "one: make that folder writable to have them kept.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    X x;
    ASSERT_NE(x.d(), nullptr);
    TempFolder config;
    const std::string folder = config.path + "/mothership", file = folder + "/settings.txt";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::ofstream(file) << c.text;
    ASSERT_EQ(chmod(file.c_str(), static_cast<mode_t>(c.file_mode)), 0);
    ASSERT_EQ(chmod(folder.c_str(), static_cast<mode_t>(c.folder_mode)), 0);
    std::vector<std::string> command = Game::With({});
    if (geteuid() == 0) command.insert(command.begin(), {"setpriv", "--inh-caps=-all", "--bounding-set=-all", "--"});
    Process game(command, {"XDG_CONFIG_HOME=" + config.path});
    const Window w = x.FindGame();
    ASSERT_NE(w, 0u) << game.Stderr();
    EXPECT_TRUE(Sized(x, w, 325, 358));  // the defaults
    // It plays, and the toggle leaves something new to save.
    Xdotool("windowfocus --sync " + std::to_string(w) + " key space");
    EXPECT_TRUE(Eventually([&] { return x.GroundStrip(w); }));
    Xdotool("key F11");
    EXPECT_TRUE(Sized(x, w, 1024, 768));
    x.Close(w);
    EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
    std::string said = c.said;
    said.replace(said.find("FILE"), 4, file);
    EXPECT_EQ(game.Stderr(), said);
    chmod(file.c_str(), 0644);
    EXPECT_EQ(Slurp(file), c.text) << "the file was changed";
    EXPECT_EQ(Output("ls -A '" + folder + "'"), "settings.txt\n") << "something was left beside it";
  }
}

}  // namespace
