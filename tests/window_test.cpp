// The game in a real window on the X server named by DISPLAY (tests/with-x
// starts one with a window manager): what a player and the desktop see.
#include <gtest/gtest.h>  // before Xlib, whose None would clash with gtest's
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct Game {
  pid_t pid = -1;
  std::string log = "/tmp/mothership-window-test-" + std::to_string(getpid()) + ".log";

  explicit Game(std::vector<std::string> env_changes = {}, std::vector<std::string> args = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& change : env_changes) {
      const std::string name = change.substr(0, change.find('=') + 1);
      for (auto it = env.begin(); it != env.end();) it = it->rfind(name, 0) == 0 ? env.erase(it) : it + 1;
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
  std::string Stderr() const {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

class X {
 public:
  X() : d_(XOpenDisplay(nullptr)) {
    // A server that is resetting refuses for a moment.
    for (int k = 0; k < 40 && !d_; ++k) {
      std::this_thread::sleep_for(50ms);
      d_ = XOpenDisplay(nullptr);
    }
  }
  ~X() {
    if (d_) XCloseDisplay(d_);
  }
  Display* d() const { return d_; }

  // The top-level client window whose WM_CLASS is "mothership".
  Window FindGame(std::chrono::milliseconds limit) {
    return Find(limit, [&](Window w) {
      XClassHint hint;
      if (!XGetClassHint(d_, w, &hint)) return false;
      const bool ours = hint.res_class && std::string(hint.res_class) == "mothership";
      XFree(hint.res_name);
      XFree(hint.res_class);
      return ours;
    });
  }

  // A shown window with this title.
  Window FindTitled(const std::string& title, std::chrono::milliseconds limit) {
    return Find(limit, [&](Window w) { return Text(w, "_NET_WM_NAME") == title || Text(w, "WM_NAME") == title; });
  }

  std::vector<unsigned long> Cardinals(Window w, const char* name, long count) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d_, w, XInternAtom(d_, name, False), 0, count, False, AnyPropertyType,
                           &type, &format, &n, &after, &data) == Success && data) {
      const auto* longs = reinterpret_cast<const unsigned long*>(data);
      out.assign(longs, longs + n);
      XFree(data);
    }
    return out;
  }

  std::string Text(Window w, const char* name) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d_, w, XInternAtom(d_, name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &n, &after, &data) == Success && data) {
      out.assign(reinterpret_cast<const char*>(data), n);
      XFree(data);
    }
    return out;
  }

  // Counts the window's pixels of one colour, over a rectangle of its client area.
  int Count(Window w, int x, int y, int width, int height, unsigned long rgb) {
    XImage* img = XGetImage(d_, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return -1;
    int n = 0;
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) n += (XGetPixel(img, i, j) & 0xffffff) == rgb;
    }
    XDestroyImage(img);
    return n;
  }

  // The leftmost column holding a pixel of this colour, or -1.
  int LeftmostOf(Window w, unsigned long rgb) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_, w, &a)) return -1;
    XImage* img = XGetImage(d_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) return -1;
    int found = -1;
    for (int x = 0; x < a.width && found < 0; ++x) {
      for (int y = 0; y < a.height && found < 0; ++y) found = (XGetPixel(img, x, y) & 0xffffff) == rgb ? x : -1;
    }
    XDestroyImage(img);
    return found;
  }

  // Whether every n x n block of the window, from its corner, is of one colour.
  bool InBlocks(Window w, int n) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_, w, &a)) return false;
    XImage* img = XGetImage(d_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) return false;
    bool ok = true;
    for (int y = 0; y < a.height && ok; ++y) {
      for (int x = 0; x < a.width && ok; ++x) ok = XGetPixel(img, x, y) == XGetPixel(img, x - x % n, y - y % n);
    }
    XDestroyImage(img);
    return ok;
  }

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
  template <typename Match>
  Window Find(std::chrono::milliseconds limit, Match match) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Window w = Search(DefaultRootWindow(d_), match)) return w;
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

  template <typename Match>
  Window Search(Window w, Match& match) {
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

template <typename F>
bool Eventually(F check, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(30ms);
  }
  return check();
}

TEST(Window, OpensWithItsCaptionSizeFrameAndIconShowsTheCardAndClosesCleanly) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  Game game;
  const Window w = x.FindGame(5000ms);
  ASSERT_NE(w, 0u) << game.Stderr();

  EXPECT_EQ(x.Text(w, "_NET_WM_NAME"), "ぽむＫ");
  EXPECT_EQ(x.Text(w, "WM_NAME"), "ぽむＫ");

  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x.d(), w, &a));
  EXPECT_EQ(a.width, 325);
  EXPECT_EQ(a.height, 358);
  XSizeHints hints;
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(x.d(), w, &hints, &supplied));
  EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, 325);
  EXPECT_EQ(hints.max_width, 325);
  EXPECT_EQ(hints.min_height, 358);
  EXPECT_EQ(hints.max_height, 358);

  // Functions move and close; decorations border, title and menu.
  EXPECT_EQ(x.Cardinals(w, "_MOTIF_WM_HINTS", 5), (std::vector<unsigned long>{3, 4 | 32, 2 | 8 | 16, 0, 0}));
  const auto icon = x.Cardinals(w, "_NET_WM_ICON", 2 + 32 * 32);
  ASSERT_EQ(icon.size(), 2u + 32 * 32);
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);

  // The title card's magenta title, and the ground strip after any key.
  EXPECT_TRUE(Eventually([&] { return x.Count(w, 50, 30, 200, 90, 0xff00ff) > 200; }));
  EXPECT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(w) + " key shift").c_str()), 0);
  EXPECT_TRUE(Eventually([&] { return x.Count(w, 0, 340, 325, 18, 0x404000) == 325 * 18; }));

  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0);
}

TEST(Window, ScaleEnlargesTheWindowAndEveryPixel) {
  const struct {
    std::vector<std::string> env, args;
  } cases[] = {{{}, {"--scale", "2"}}, {{"MOTHERSHIP_SCALE=2"}, {}}};
  for (const auto& c : cases) {
    X x;
    ASSERT_NE(x.d(), nullptr);
    Game game(c.env, c.args);
    const Window w = x.FindGame(5000ms);
    ASSERT_NE(w, 0u) << game.Stderr();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x.d(), w, &a));
    EXPECT_EQ(a.width, 650);
    EXPECT_EQ(a.height, 716);
    // The title card drawn in 2 x 2 blocks of one colour each.
    EXPECT_TRUE(Eventually([&] { return x.Count(w, 100, 60, 400, 180, 0xff00ff) > 800; }));
    EXPECT_TRUE(x.InBlocks(w, 2));
    x.Close(w);
    EXPECT_EQ(game.Wait(3000ms), 0);
  }
}

int Xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()); }

// Holding the right arrow lands the craft at the right wall, where the
// enemies in the ground row reach it within a few seconds.
Window PlayUntilGameOver(X& x, Window w) {
  Xdotool("windowfocus --sync " + std::to_string(w));
  Xdotool("keydown Right");
  const Window box = x.FindTitled("GAME OVER", 15000ms);
  Xdotool("keyup Right");
  return box;
}

// A key released while another window has the focus must not stay pressed
// for the game: the craft stops instead of drifting on.
TEST(Window, KeyReleasedWhileFocusIsElsewhereDoesNotStick) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  Game game;
  const Window w = x.FindGame(5000ms);
  ASSERT_NE(w, 0u) << game.Stderr();
  const std::string id = std::to_string(w);
  Xdotool("windowfocus --sync " + id + " key space");
  std::this_thread::sleep_for(700ms);  // the descent, then play
  constexpr unsigned long kBand = 0x848400;  // the craft's olive band
  const int start = x.LeftmostOf(w, kBand);
  ASSERT_GT(start, 100);

  Xdotool("keydown Left");
  std::this_thread::sleep_for(100ms);
  const Window other = XCreateSimpleWindow(x.d(), DefaultRootWindow(x.d()), 0, 0, 100, 100, 0, 0, 0);
  XMapWindow(x.d(), other);
  XFlush(x.d());
  ASSERT_TRUE(Eventually([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(x.d(), other, &a) && a.map_state == IsViewable;
  }));
  ASSERT_EQ(Xdotool("windowfocus --sync " + std::to_string(other)), 0);
  Xdotool("keyup Left");
  Xdotool("windowfocus --sync " + id);
  std::this_thread::sleep_for(100ms);
  const int stopped = x.LeftmostOf(w, kBand);
  EXPECT_LT(stopped, start);  // it did steer left
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(x.LeftmostOf(w, kBand), stopped);  // and stopped when the key went up
  XDestroyWindow(x.d(), other);
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0);
}

// A game played to its game-over box.
struct GameOver : testing::Test {
  void SetUp() override {
    ASSERT_NE(x.d(), nullptr);
    w = x.FindGame(5000ms);
    ASSERT_NE(w, 0u) << game.Stderr();
    box = PlayUntilGameOver(x, w);
    ASSERT_NE(box, 0u) << "no game over within 15 s";
  }
  X x;
  Game game;
  Window w = 0, box = 0;
};

TEST_F(GameOver, BoxWaitsForThePlayerThenTheTitleCardReturns) {
  // Behind the box the game waits: no title card yet.
  EXPECT_EQ(x.Count(w, 50, 30, 200, 90, 0xff00ff), 0);
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_TRUE(Eventually([&] { return x.Count(w, 50, 30, 200, 90, 0xff00ff) > 200; }));
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0);
}

TEST_F(GameOver, ClosingTheWindowWhileTheBoxIsUpEndsTheGameCleanly) {
  x.Close(w);
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

TEST(Window, WithoutADisplaySaysSoAndExitsWithStatus1) {
  // A display that does not answer, and none at all.
  for (const char* display : {"DISPLAY=:12345", "DISPLAY="}) {
    SCOPED_TRACE(display);
    Game game({display, "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=/nonexistent"});
    EXPECT_EQ(game.Wait(5000ms), 1);
    const std::string err = game.Stderr();
    EXPECT_NE(err.find("mothership: no window could be opened"), std::string::npos) << err;
  }
}

TEST(Window, WithoutTheCardsFontNamesTheMissingCharactersAndThePackage) {
  const std::string conf = testing::TempDir() + "/only-dejavu.conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                         "<cachedir>" << testing::TempDir() << "/fc-cache</cachedir></fontconfig>\n";
  Game game({"FONTCONFIG_FILE=" + conf});
  EXPECT_EQ(game.Wait(5000ms), 1);
  const std::string err = game.Stderr();
  EXPECT_EQ(err.rfind("mothership: no installed font has every character of the title card (", 0), 0u) << err;
  EXPECT_NE(err.find("U+307D"), std::string::npos) << err;  // ぽ
  EXPECT_NE(err.find("fonts-ipafont-gothic"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  std::remove(conf.c_str());
}

}  // namespace
