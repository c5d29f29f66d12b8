// Recording and replay in a real window on the X server named by DISPLAY
// (tests/with-x starts one with a window manager), played with xdotool.
#include <gtest/gtest.h>  // before Xlib, whose None would clash with gtest's
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Temp(const std::string& name) { return testing::TempDir() + "/mothership-record-test-" + name; }

// The game as a child process, its standard error kept in a file.
struct Game {
  pid_t pid = -1;
  std::string log = Temp(std::to_string(getpid()) + ".log");

  explicit Game(std::vector<std::string> args, std::vector<std::string> env_changes = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& change : env_changes) {
      const std::string name = change.substr(0, change.find('=') + 1);
      env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                env.end());
      env.push_back(change);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(GAME_PATH)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, GAME_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Game() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::remove(log.c_str());
  }
  // The exit status, or -1 if it does not end within the time given.
  int Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  std::string Stderr() const { return Slurp(log); }
};

bool Eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(30ms);
  }
  return check();
}

int Xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()); }

class X {
 public:
  X() : d_(XOpenDisplay(nullptr)) {}
  ~X() {
    if (d_) XCloseDisplay(d_);
  }
  Display* d() const { return d_; }

  // A shown top-level window of the game, or one with this title.
  Window FindGame(std::chrono::milliseconds limit = 5000ms) {
    return Find(limit, [&](Window w) {
      XClassHint hint;
      if (!XGetClassHint(d_, w, &hint)) return false;
      const bool ours = hint.res_class && std::string(hint.res_class) == "mothership";
      XFree(hint.res_name);
      XFree(hint.res_class);
      return ours;
    });
  }
  Window FindTitled(const std::string& title, std::chrono::milliseconds limit) {
    return Find(limit, [&](Window w) { return Text(w, "_NET_WM_NAME") == title || Text(w, "WM_NAME") == title; });
  }
  std::string Text(Window w, const char* property) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d_, w, XInternAtom(d_, property, False), 0, 1024, False, AnyPropertyType, &type, &format,
                           &n, &after, &data) == Success && data) {
      out.assign(reinterpret_cast<const char*>(data), n);
      XFree(data);
    }
    return out;
  }

  // The window's pixels of one colour, over a rectangle of its client area.
  int Count(Window w, int x, int y, int width, int height, unsigned long rgb) {
    XImage* img =
        XGetImage(d_, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return -1;
    int n = 0;
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) n += (XGetPixel(img, i, j) & 0xffffff) == rgb;
    }
    XDestroyImage(img);
    return n;
  }
  bool TitleCard(Window w) { return Count(w, 50, 30, 200, 90, 0xff00ff) > 200; }
  bool GroundStrip(Window w) { return Count(w, 0, 340, 325, 18, 0x404000) == 325 * 18; }

  void Close(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d_, w, False, NoEventMask, &e);
    XFlush(d_);
  }

 private:
  Window Find(std::chrono::milliseconds limit, const std::function<bool(Window)>& match) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Window w = Search(DefaultRootWindow(d_), match)) return w;
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }
  Window Search(Window w, const std::function<bool(Window)>& match) {
    XWindowAttributes a;
    if (match(w) && XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable) return w;
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d_, w, &root, &parent, &children, &n)) {
      for (unsigned int k = 0; k < n && !found; ++k) found = Search(children[k], match);
      if (children) XFree(children);
    }
    return found;
  }

  Display* d_;
};

std::string Focus(Window w) { return "windowfocus --sync " + std::to_string(w); }

// Standard output of a shell command.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Fall straight onto the person, then thrust and steer right into the enemy
// that crosses the ground row: a pick-up and a game over, recorded. After
// the box, a second game is left in flight when the game is told to end. The
// simulator, given the recording, shows one box and ends where the window did.
TEST(RecordInTheWindow, APickUpAndAGameOverReplayInTheSimulatorToTheSameEnd) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  const std::string recording = Temp("game.sim"), state = Temp("state.json");
  std::remove(recording.c_str());
  std::remove(state.c_str());
  Game game({"--record", recording}, {"MOTHERSHIP_STATE=" + state});
  const Window w = x.FindGame();
  ASSERT_NE(w, 0u) << game.Stderr();
  ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));

  Xdotool(Focus(w) + " key space");
  // The craft's olive band, whole on row 320 once it stands on the ground and
  // the HELP! balloon that hid part of it is gone: the person is aboard.
  ASSERT_TRUE(Eventually([&] { return x.Count(w, 144, 320, 32, 1, 0x848400) == 28; }, 10000ms)) << "no pick-up";
  Xdotool("keydown z sleep 0.05 keydown Right");
  const Window box = x.FindTitled("GAME OVER", 10000ms);
  Xdotool("keyup Right keyup z");
  ASSERT_NE(box, 0u) << "no game over";
  Xdotool(Focus(box) + " key Return");
  ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));

  Xdotool(Focus(w) + " key space sleep 0.9 keydown Left sleep 0.2 keyup Left sleep 0.2");
  kill(game.pid, SIGTERM);  // ends the game as closing the window does, the last second written
  ASSERT_EQ(game.Wait(3000ms), 0) << game.Stderr();
  EXPECT_EQ(game.Stderr(), "");

  const std::string script = Slurp(recording);
  EXPECT_EQ(script.rfind("# mothership ", 0), 0u) << script;
  const std::string end = Slurp(state);
  ASSERT_NE(end.find("\"mode\":1"), std::string::npos) << end;  // in flight, not on the title card

  std::ofstream(recording, std::ios::app) << "state\n";
  const std::string out = Output(std::string(SIM_PATH) + " " + recording);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n') - 1, 1) << out;  // the box, then the state
  EXPECT_NE(out.find(R"({"msgbox":{"caption":"GAME OVER","text":"SCORE 0"}})" "\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), end) << script;
  std::remove(recording.c_str());
  std::remove(state.c_str());
}

// A short recording: four seconds on the title card, then a game steered
// into the first enemy, ending with the tick that brings up the box.
TEST(ReplayInTheWindow, TheBoxComesUpThePlayerDismissesItAndCarriesOn) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  const std::string recording = Temp("replay.sim");
  std::ofstream(recording) << "tick 256\ndown 32\nup 32\ntick 33\ndown 37\ntick 27\n";
  Game game({"--replay", recording});
  const Window w = x.FindGame();
  ASSERT_NE(w, 0u) << game.Stderr();
  ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));
  Xdotool(Focus(w) + " key space sleep 0.3");  // the recording has the keyboard
  EXPECT_TRUE(x.TitleCard(w));

  const Window box = x.FindTitled("GAME OVER", 10000ms);
  ASSERT_NE(box, 0u) << "no game over";
  Xdotool(Focus(box) + " key Return");
  ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));
  Xdotool(Focus(w) + " key space");
  EXPECT_TRUE(Eventually([&] { return x.GroundStrip(w); }));
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
  std::remove(recording.c_str());
}

TEST(RecordInTheWindow, AFullDiskSaysSoOnceAndTheGameGoesOn) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  Game game({"--record", "/dev/full"});
  const Window w = x.FindGame();
  ASSERT_NE(w, 0u) << game.Stderr();
  Xdotool(Focus(w) + " key space");
  const std::string said =
      "mothership: the recording stopped because /dev/full could not be written (No space left on device); "
      "the game goes on without it.\n";
  EXPECT_TRUE(Eventually([&] { return game.Stderr() == said; })) << game.Stderr();
  EXPECT_TRUE(x.GroundStrip(w));
  Xdotool(Focus(w) + " key Right sleep 1.2");
  EXPECT_EQ(game.Stderr(), said);
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

// Refused before any window opens: there is no display to open one on.
TEST(RecordAndReplayOptions, BadFilesAreRefusedWithOneSentenceBeforeAnyWindow) {
  const std::string bad = Temp("bad.sim"), folder = Temp("folder");
  std::ofstream(bad) << "tick 3\nbogus\n";
  std::system(("mkdir -p " + folder).c_str());
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;
  } cases[] = {
      {{"--replay", "/nonexistent.sim"}, 2,
       "mothership: cannot replay /nonexistent.sim (No such file or directory); name a recording made with --record.\n"},
      {{"--replay", folder}, 2,
       "mothership: cannot replay " + folder + " (Is a directory); name a recording made with --record.\n"},
      {{"--replay=" + bad}, 2,
       "mothership: cannot replay " + bad +
           ", line 2: unknown command 'bogus'; mothership-sim --help lists what a recording may hold.\n"},
      {{"--record", "/nonexistent-dir/game.sim"}, 1,
       "mothership: cannot record to /nonexistent-dir/game.sim (No such file or directory); name a file in a "
       "folder you may write to.\n"},
      {{"--record"}, 2, "mothership: --record needs a file name, as in --record game.sim.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    Game game(c.args, {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(game.Wait(5000ms), c.status);
    EXPECT_EQ(game.Stderr(), c.said);
  }
  std::remove(bad.c_str());
  std::system(("rmdir " + folder).c_str());
}

}  // namespace
