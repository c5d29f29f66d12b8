// The game in a real window on the X server named by DISPLAY (tests/with-x
// starts one with a window manager): what a player and the desktop see.
#include <gtest/gtest.h>  // before Xlib, whose None would clash with gtest's

#include "window/art.h"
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
    // Asked politely first: a game killed outright would leave its box
    // process behind, for the next test to find.
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (Wait(2000ms) < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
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
    // A window that went away fails the check that used it, not the whole run.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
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

  // What the screen shows over a rectangle of the window's client area, with
  // whatever covers the window: what the player sees.
  XImage* Grab(Window w, int x, int y, int width, int height) {
    int sx = 0, sy = 0;
    Window child;
    if (!XTranslateCoordinates(d_, w, DefaultRootWindow(d_), x, y, &sx, &sy, &child)) return nullptr;
    return XGetImage(d_, DefaultRootWindow(d_), sx, sy, static_cast<unsigned>(width), static_cast<unsigned>(height),
                     AllPlanes, ZPixmap);
  }

  // A text property as the desktop reads it: decoded by its own encoding into UTF-8.
  std::string Decoded(Window w, Atom name) {
    XTextProperty prop{};
    std::string out;
    if (!XGetTextProperty(d_, w, &prop, name)) return out;
    char** list = nullptr;
    int n = 0;
    if (Xutf8TextPropertyToTextList(d_, &prop, &list, &n) == Success && n > 0) out = list[0];
    if (list) XFreeStringList(list);
    XFree(prop.value);
    return out;
  }

  // Counts the pixels of one colour on screen, over a rectangle of the window's client area.
  int Count(Window w, int x, int y, int width, int height, unsigned long rgb) {
    XImage* img = Grab(w, x, y, width, height);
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

  // Where the picture shows whole or cut by the window's edges, at least a
  // quarter of it, as its top-left corner in the window; false if nowhere.
  bool FindPicture(Window w, const ms::Picture& pic, int& at_x, int& at_y) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_, w, &a)) return false;
    XImage* img = Grab(w, 0, 0, a.width, a.height);
    if (!img) return false;
    const auto at = [&](int x, int y) { return static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xffffff); };
    const int cx = pic.width / 2, cy = pic.height / 2;
    bool found = false;
    for (int y = 0; y < a.height && !found; ++y) {
      for (int x = 0; x < a.width && !found; ++x) {
        if (at(x, y) != pic.at(cx, cy)) continue;
        const int ox = x - cx, oy = y - cy;
        int seen = 0;
        bool same = true;
        for (int j = 0; j < pic.height && same; ++j) {
          for (int i = 0; i < pic.width && same; ++i) {
            if (ox + i < 0 || oy + j < 0 || ox + i >= a.width || oy + j >= a.height) continue;
            same = at(ox + i, oy + j) == pic.at(i, j);
            ++seen;
          }
        }
        if (same && seen * 4 >= pic.width * pic.height) {
          found = true;
          at_x = ox;
          at_y = oy;
        }
      }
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
    for (;;) {
      if (Window w = Search(DefaultRootWindow(d_), match)) return w;
      if (std::chrono::steady_clock::now() >= end) return 0;
      std::this_thread::sleep_for(50ms);
    }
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
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

// Whatever the locale, both title properties carry the caption in an
// encoding they name truly, so that every tool shows it right.
TEST(Window, CaptionReadsRightInEveryLocale) {
  for (const char* locale : {"LC_ALL=POSIX", "LANG=C", "LC_ALL=xx_YY.UTF-8", "LC_ALL=C.UTF-8"}) {
    SCOPED_TRACE(locale);
    X x;
    ASSERT_NE(x.d(), nullptr);
    Game game({locale, "LC_CTYPE=", "LANG=" + std::string(locale).substr(std::string(locale).find('=') + 1)});
    const Window w = x.FindGame(5000ms);
    ASSERT_NE(w, 0u) << game.Stderr();
    EXPECT_EQ(x.Decoded(w, XA_WM_NAME), "ぽむＫ");
    EXPECT_EQ(x.Decoded(w, XInternAtom(x.d(), "_NET_WM_NAME", False)), "ぽむＫ");
    x.Close(w);
    EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
  }
}

TEST(Window, ScaleEnlargesTheWindowAndEveryPixel) {
  // A scale the 1024 x 768 screen cannot hold is lowered to one that fits.
  const struct {
    std::vector<std::string> env, args;
    std::string err;
  } cases[] = {{{}, {"--scale", "2"}, ""},
               {{"MOTHERSHIP_SCALE=2"}, {}, ""},
               {{}, {"--scale", "4"}, "mothership: a scale of 4 does not fit the screen's 1024 x 743 usable pixels; using 2.\n"}};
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
    EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
    EXPECT_EQ(game.Stderr(), c.err);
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
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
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
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

// The box opens over the scene the collision left: the explosion covering
// the craft, and no flame.
TEST_F(GameOver, TheExplosionShowsOnTheCraftUnderTheBox) {
  int bx = 0, by = 0;
  EXPECT_TRUE(x.FindPicture(w, ms::PictureOf(ms::Control::bomb), bx, by));
  EXPECT_EQ(x.Count(w, 0, 0, 325, 358, 0x848400), 0);  // the craft's olive band is under the fireball
  EXPECT_EQ(x.Count(w, 0, 0, 325, 358, 0xffb500), 0);  // the flame's amber
}

// The game window keeps painting itself while the box is up: moving the box
// off it leaves none of the box behind.
TEST_F(GameOver, MovingTheBoxAwayLeavesNothingOfItOnTheWindow) {
  constexpr unsigned long kBoxBackground = 0x383635;  // the box's face; no picture of the game has it
  ASSERT_TRUE(Eventually([&] { return x.Count(w, 0, 0, 325, 358, kBoxBackground) > 1000; }))
      << "the box does not cover the window";
  Xdotool("windowmove --sync " + std::to_string(box) + " 0 0");
  EXPECT_TRUE(Eventually([&] { return x.Count(w, 0, 0, 325, 358, kBoxBackground) == 0; }));
  int bx = 0, by = 0;
  EXPECT_TRUE(x.FindPicture(w, ms::PictureOf(ms::Control::bomb), bx, by));
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_TRUE(Eventually([&] { return x.Count(w, 50, 30, 200, 90, 0xff00ff) > 200; }));
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

// Asked to end while the box is up, the game ends at once, and the box with it.
TEST_F(GameOver, SignalsEndTheGameAndTheBox) {
  kill(game.pid, SIGTERM);
  EXPECT_EQ(game.Wait(1000ms), 0) << game.Stderr();
  EXPECT_TRUE(Eventually([&] { return x.FindTitled("GAME OVER", 0ms) == 0; }, 1000ms));
}

TEST(Window, InterruptEndsTheGameInEveryPhase) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  Game game;
  const Window w = x.FindGame(5000ms);
  ASSERT_NE(w, 0u) << game.Stderr();
  const Window box = PlayUntilGameOver(x, w);
  ASSERT_NE(box, 0u);
  kill(game.pid, SIGINT);
  EXPECT_EQ(game.Wait(1000ms), 0) << game.Stderr();
  EXPECT_TRUE(Eventually([&] { return x.FindTitled("GAME OVER", 0ms) == 0; }, 1000ms));

  // On the title card and in play.
  for (const bool play : {false, true}) {
    Game again;
    const Window w2 = x.FindGame(5000ms);
    ASSERT_NE(w2, 0u) << again.Stderr();
    if (play) Xdotool("windowfocus --sync " + std::to_string(w2) + " key space");
    std::this_thread::sleep_for(300ms);
    kill(again.pid, play ? SIGINT : SIGTERM);
    EXPECT_EQ(again.Wait(1000ms), 0) << again.Stderr();
  }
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
