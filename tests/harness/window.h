// What the real-window tests of every platform share (X11, Wayland, the
// Windows game under wine, RetroArch) and the soaks: the game as a child
// process, pictures read from the screen and searched, and an X client that
// finds the game's windows and reads the screen as the player sees it. The
// X tests run on the X server named by DISPLAY (tests/x11/with-x starts one
// with a window manager).
#pragma once

#include <gtest/gtest.h>  // before Xlib, whose None would clash with gtest's

#include "draw/art.h"  // before Xlib too, for the same reason

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace harness {

using namespace std::chrono_literals;

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A program the test started: its standard output discarded, its standard
// error kept in a file, its environment the test's with some changes.
class Process {
 public:
  Process(std::vector<std::string> command, const std::vector<std::string>& env_changes) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  virtual ~Process() {
    // Asked politely first: a game killed outright would leave its box
    // process behind, for the next test to find.
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (Wait(2000ms) < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    std::remove(log_.c_str());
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
  std::string Stderr() const { return Slurp(log_); }

  pid_t pid = -1;

 private:
  static inline int count_ = 0;
  std::string log_ = "/tmp/mothership-x-test-" + std::to_string(getpid()) + "-" + std::to_string(count_++) + ".log";
};

// A folder of the test's own, removed with everything in it at the end.
struct TempFolder {
  TempFolder() {
    std::string name = "/tmp/mothership-x-test-XXXXXX";
    if (mkdtemp(name.data())) path = name;
  }
  ~TempFolder() {
    if (!path.empty()) std::system(("chmod -R u+w '" + path + "' 2>/dev/null; rm -rf '" + path + "'").c_str());
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string path;
};

#if defined(GAME_PATH)
// The game built here, with these environment changes and arguments; or the
// command in MOTHERSHIP_GAME, words split at spaces: a game built for another
// CPU, started through its emulator ("qemu-aarch64 build-arm64/mothership").
// Each game keeps its settings in a folder of its own, unless the test names
// one in XDG_CONFIG_HOME: what one test leaves, the next never finds. The
// folder goes after the game has ended (bases go in reverse order).
struct Game : TempFolder, Process {
  explicit Game(const std::vector<std::string>& env_changes = {}, std::vector<std::string> args = {})
      : Process(With(std::move(args)), OwnSettings(path, env_changes)) {}
  static std::vector<std::string> OwnSettings(const std::string& folder, std::vector<std::string> env_changes) {
    env_changes.insert(env_changes.begin(), "XDG_CONFIG_HOME=" + folder);
    return env_changes;
  }
  static std::vector<std::string> With(std::vector<std::string> args) {
    std::vector<std::string> command;
    const char* given = std::getenv("MOTHERSHIP_GAME");
    std::istringstream words(given ? given : "");
    for (std::string word; words >> word;) command.push_back(word);
    if (command.empty()) command.push_back(GAME_PATH);
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }
};
#endif

// A window's pixels as the screen shows them, 0xRRGGBB.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
};

// Pixels of one colour over a rectangle of the image.
inline int Count(const Image& img, int x, int y, int width, int height, std::uint32_t rgb) {
  int n = 0;
  for (int j = std::max(y, 0); j < std::min(y + height, img.height); ++j) {
    for (int i = std::max(x, 0); i < std::min(x + width, img.width); ++i) n += img.at(i, j) == rgb;
  }
  return n;
}

// The leftmost column holding a pixel of this colour, or -1.
inline int LeftmostOf(const Image& img, std::uint32_t rgb) {
  for (int x = 0; x < img.width; ++x) {
    for (int y = 0; y < img.height; ++y) {
      if (img.at(x, y) == rgb) return x;
    }
  }
  return -1;
}

// Whether every n x n block of the image, from its corner, is of one colour.
inline bool InBlocks(const Image& img, int n) {
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (img.at(x, y) != img.at(x - x % n, y - y % n)) return false;
    }
  }
  return true;
}

// Where the picture shows, whole or cut by the image's edges with at least
// `share` of it inside, as its top-left corner in the image; false if nowhere.
inline bool FindPicture(const Image& img, const ms::Picture& pic, double share, int& at_x, int& at_y) {
  const int cx = pic.width / 2, cy = pic.height / 2;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (img.at(x, y) != pic.at(cx, cy)) continue;
      const int ox = x - cx, oy = y - cy;
      int seen = 0;
      bool same = true;
      for (int j = 0; j < pic.height && same; ++j) {
        for (int i = 0; i < pic.width && same; ++i) {
          if (ox + i < 0 || oy + j < 0 || ox + i >= img.width || oy + j >= img.height) continue;
          same = img.at(ox + i, oy + j) == pic.at(i, j);
          ++seen;
        }
      }
      if (same && seen >= share * pic.width * pic.height) {
        at_x = ox;
        at_y = oy;
        return true;
      }
    }
  }
  return false;
}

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
  X(const X&) = delete;
  X& operator=(const X&) = delete;
  Display* d() const { return d_; }

  // The top-level client window whose WM_CLASS is "mothership".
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

  // What the screen shows over the window's client area, with whatever
  // covers the window: what the player sees. Empty if the window is gone.
  Image Snapshot(Window w) {
    Image out;
    XWindowAttributes a;
    int sx = 0, sy = 0;
    Window child;
    if (!XGetWindowAttributes(d_, w, &a) ||
        !XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &sx, &sy, &child)) {
      return out;
    }
    XImage* img = XGetImage(d_, DefaultRootWindow(d_), sx, sy, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) return out;
    out.width = a.width;
    out.height = a.height;
    out.px.resize(static_cast<size_t>(a.width * a.height));
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        out.px[static_cast<size_t>(y * a.width + x)] = static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xffffff);
      }
    }
    XDestroyImage(img);
    return out;
  }

  // Where a window's client area lies on the screen, grown by `margin` on
  // every side for the frame the window manager puts around it.
  void ScreenRect(Window w, int margin, int& left, int& top, int& right, int& bottom) {
    XWindowAttributes a;
    int sx = 0, sy = 0;
    Window child;
    left = top = right = bottom = 0;
    if (!XGetWindowAttributes(d_, w, &a) ||
        !XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &sx, &sy, &child)) {
      return;
    }
    left = sx - margin;
    top = sy - margin;
    right = sx + a.width + margin;
    bottom = sy + a.height + margin;
  }

  // Whether the window's client area lies wholly on the screen, where
  // nothing of the desktop's own (no tray: tests/x11/with-x) covers it: its
  // pixels read from the screen are then all its own.
  bool WhollyOnScreen(Window w) {
    int left, top, right, bottom;
    ScreenRect(w, 0, left, top, right, bottom);
    const int screen = DefaultScreen(d_);
    return right > left && left >= 0 && top >= 0 && right <= DisplayWidth(d_, screen) &&
           bottom <= DisplayHeight(d_, screen);
  }

  // Pixels of one colour on screen, over a rectangle of the window's client area.
  int Count(Window w, int x, int y, int width, int height, std::uint32_t rgb) {
    return harness::Count(Snapshot(w), x, y, width, height, rgb);
  }

  // The title card's magenta title, and the ground strip of a game.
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
bool Eventually(F check, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(30ms);
  }
  return check();
}

// xdotool, quietly: the tests read only its status.
inline int Xdotool(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

// The text without the line ends at its end.
inline std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Standard output of a shell command.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// One platform's game as the tests play it: how it starts with these
// environment changes and arguments, how it names a file, how its window
// is found, and how long it may take to end once its window is closed.
struct GameUnderTest {
  std::function<std::unique_ptr<Process>(const std::vector<std::string>& env, std::vector<std::string> args)> start;
  std::function<std::string(const std::string&)> path;
  std::function<Window(X&)> find;
  std::chrono::milliseconds end;
};

#if defined(GAME_PATH)
inline GameUnderTest TheLinuxGame() {
  return {[](const std::vector<std::string>& env, std::vector<std::string> args) {
            return std::make_unique<Game>(env, std::move(args));
          },
          [](const std::string& path) { return path; }, [](X& x) { return x.FindGame(5000ms); }, 3000ms};
}
#endif

// The game started with these changes and arguments, in its window:
// check(x, w) runs on it, then the window is closed and the game must end
// cleanly.
template <typename Check>
void InItsWindow(const GameUnderTest& under_test, const std::vector<std::string>& env, std::vector<std::string> args,
                 Check check) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  const std::unique_ptr<Process> game = under_test.start(env, std::move(args));
  const Window w = under_test.find(x);
  ASSERT_NE(w, 0u) << game->Stderr();
  check(x, w);
  if (testing::Test::HasFatalFailure()) return;
  x.Close(w);
  EXPECT_EQ(game->Wait(under_test.end), 0) << game->Stderr();
}

// The window reaches this size.
inline bool Sized(X& x, Window w, int width, int height) {
  XWindowAttributes a{};
  const bool ok = Eventually([&] { return XGetWindowAttributes(x.d(), w, &a) && a.width == width && a.height == height; });
  if (!ok) ADD_FAILURE() << "the window is " << a.width << " x " << a.height << ", not " << width << " x " << height;
  return ok;
}

// A settings file's lines that are not comments.
inline std::string SettingsLines(const std::string& file) {
  std::istringstream in(Slurp(file));
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') kept += line + "\n";
  }
  return kept;
}

// Holding the right arrow lands the craft at the right wall, where the
// enemies in the ground row reach it within a few seconds: the GAME OVER
// box, or 0 when none came within the limit.
inline Window PlayUntilGameOver(X& x, Window w, std::chrono::milliseconds limit = 15000ms) {
  Xdotool("windowfocus --sync " + std::to_string(w));
  Xdotool("keydown Right");
  const Window box = x.FindTitled("GAME OVER", limit);
  Xdotool("keyup Right");
  return box;
}

// The game's window at scale 1 as the desktop sees it: 325 x 358 and held
// at that size, in a frame that moves and closes only (border, title and menu).
inline void ExpectAFixedFrame(X& x, Window w) {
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
}

// A key released while another window has the focus must not stay pressed
// for the game: in play, Left is held, the focus goes to another window,
// Left is released there, and the craft must stop instead of drifting on.
inline void KeyReleasedElsewhereDoesNotStickIn(X& x, Window w, std::chrono::milliseconds settle) {
  const std::string id = std::to_string(w);
  Xdotool("windowfocus --sync " + id + " key space");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the descent, then play
  constexpr std::uint32_t kBand = 0x848400;  // the craft's olive band
  const int start = LeftmostOf(x.Snapshot(w), kBand);
  ASSERT_GT(start, 100);

  Xdotool("keydown Left");
  std::this_thread::sleep_for(settle);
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
  std::this_thread::sleep_for(settle);
  const int stopped = LeftmostOf(x.Snapshot(w), kBand);
  EXPECT_LT(stopped, start);  // it did steer left
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(LeftmostOf(x.Snapshot(w), kBand), stopped);  // and stopped when the key went up
  XDestroyWindow(x.d(), other);
}

inline void KeyReleasedElsewhereDoesNotStick(const GameUnderTest& game, std::chrono::milliseconds settle) {
  InItsWindow(game, {}, {}, [&](X& x, Window w) { KeyReleasedElsewhereDoesNotStickIn(x, w, settle); });
}

}  // namespace harness
