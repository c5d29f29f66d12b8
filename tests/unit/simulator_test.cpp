// The simulator's contract: golden traces, the bad-input table, the command line.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "game/Form1.h"
#include "draw/art.h"
#include "draw/compositor.h"
#include "runtime/headless.h"
#include "draw/text.h"
#include "script/state.h"
#include "sim/simulator.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace ms {
namespace {

using namespace std::string_literals;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);  // a text-mode read on Windows ends at the byte 0x1A
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome Simulate(const std::string& script) {
  std::ostringstream out, err;
  std::istringstream in(script);
  Simulator sim(out);
  const int status = sim.Run(in, err);
  return {status, out.str(), err.str()};
}

TEST(Simulator, GoldenTracesMatch) {
  for (const char* name : {"descent", "delivery", "gameover"}) {
    SCOPED_TRACE(name);
    const std::string dir = GOLDEN_DIR;
    const Outcome r = Simulate(Slurp(dir + "/" + name + ".sim"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Slurp(dir + "/" + name + ".expected"));
  }
}

TEST(Simulator, BadInputStopsAtTheLineWithStatus2) {
  const struct {
    std::string script;
    std::string err;
    int lines_out;  // state lines printed before the bad one
  } cases[] = {
      {"bogus", "line 1: unknown command 'bogus'", 0},
      {"state\nstate now", "line 2: state: unexpected argument 'now'", 1},
      {"down", "line 1: down: missing argument", 0},
      {"# fine\n\nup 256", "line 3: up: key code must be a whole number from 0 to 255, not '256'", 0},
      {"down -1", "line 1: down: key code must be a whole number from 0 to 255, not '-1'", 0},
      {"down 3.5", "line 1: down: key code must be a whole number from 0 to 255, not '3.5'", 0},
      {"down 32 39", "line 1: down: unexpected argument '39'", 0},
      {"rand", "line 1: rand: missing argument", 0},
      {"rand 0.5 1", "line 1: rand: each value must be a number with 0 <= R < 1, not '1'", 0},
      {"rand -0.1", "line 1: rand: each value must be a number with 0 <= R < 1, not '-0.1'", 0},
      {"rand nan", "line 1: rand: each value must be a number with 0 <= R < 1, not 'nan'", 0},
      {"rand 0.5x", "line 1: rand: each value must be a number with 0 <= R < 1, not '0.5x'", 0},
      {"tick x", "line 1: tick: count must be a whole number from 0 to 1000000000, not 'x'", 0},
      {"tick 1 2", "line 1: tick: unexpected argument '2'", 0},
      {"seed", "line 1: seed: missing argument", 0},
      {"seed -3", "line 1: seed: must be a whole number from 0 to 18446744073709551615, not '-3'", 0},
      {"shot", "line 1: shot: missing argument", 0},
      // What the script says comes back quoted, never as raw bytes.
      {"state\nseed 1\x1b]0;title\x07\0x"s, "line 2: seed: must be a whole number from 0 to 18446744073709551615, not '1\\x1B]0;title\\x07\\x00x'", 1},
      {"bogus" + std::string(1000, 'x'), "line 1: unknown command 'bogus" + std::string(75, 'x') + "…'", 0},
      // A line no script has: refused before it fills the memory.
      {"state\nbogus" + std::string(10'000'000, 'x'), "line 2: the line is longer than 65536 bytes, so this is no script", 1},
      // What a damaged or hand-edited recording may hold.
      {"timer", "line 1: timer: missing argument", 0},
      {"down 32\ntimer 4", "line 2: timer: must be 1, 2 or 3, not '4'", 0},
      {"down 32\ntimer 0", "line 2: timer: must be 1, 2 or 3, not '0'", 0},
      {"down 32\ntimer 2 3", "line 2: timer: unexpected argument '3'", 0},
      {"state\ndown 32\ntimer 1", "line 3: timer: Timer1 is not running", 1},
      {"down 32\ntick 64\nti", "line 3: unknown command 'ti'", 0},  // cut short by a crash
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Quoted(c.script));
    const Outcome r = Simulate(c.script);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err + "\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.lines_out);
  }
}

TEST(Simulator, QuotingShowsEveryByteHarmlesslyAndCutsLongInput) {
  const std::string e = "é";  // two bytes, one character
  const struct {
    std::string input, quoted;
  } cases[] = {
      {"", "''"},
      {"ぽむＫ 'x'", "'ぽむＫ 'x''"},
      {"a\0b"s, "'a\\x00b'"},
      {"\x1b[2J\r\t\x7f", "'\\x1B[2J\\x0D\\x09\\x7F'"},
      {"back\\slash", "'back\\\\slash'"},
      // Controls beyond ASCII, raw or encoded, and bytes that are not UTF-8.
      {"\x9b" "31m", "'\\x9B31m'"},
      {"\xc2\x9b" "31m", "'\\xC2\\x9B31m'"},
      {"\xc0\xaf \xed\xa0\x80 \xe3\x81 \xf4\x90\x80\x80 \xff",
       "'\\xC0\\xAF \\xED\\xA0\\x80 \\xE3\\x81 \\xF4\\x90\\x80\\x80 \\xFF'"},
      {"\xc2\xa0\xf0\x9f\x9a\x80", "'\xc2\xa0\xf0\x9f\x9a\x80'"},
      // 80 characters whole; beyond that, 80 and an ellipsis.
      {std::string(80, 'x'), "'" + std::string(80, 'x') + "'"},
      {std::string(81, 'x'), "'" + std::string(80, 'x') + "…'"},
      {[&] { std::string s; for (int n = 0; n < 100; ++n) s += e; return s; }(),
       [&] { std::string s = "'"; for (int n = 0; n < 80; ++n) s += e; return s + "…'"; }()},
      {std::string(90, '\x01'), [] { std::string s = "'"; for (int n = 0; n < 80; ++n) s += "\\x01"; return s + "…'"; }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(Quoted(c.input), c.quoted);
  }
}

TEST(Simulator, NothingAfterABadLineRuns) {
  const Outcome r = Simulate("down 32\nbogus\ntick 33\nstate\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
}

TEST(Simulator, RunsRepeatAndQueuedDrawsComeBeforeTheGenerators) {
  // By play tick 373 all three enemies have wrapped once, each taking one draw.
  const std::string play = "down 32\ntick 33\ntick 373\nstate\n";
  EXPECT_EQ(Simulate("seed 7\n" + play).out, Simulate("seed 7\n" + play).out);
  const Outcome lower = Simulate("seed 7\nrand 0.99 0.99 0.99\n" + play);
  EXPECT_NE(lower.out.find("\"ty\":[210,250,290]"), std::string::npos) << lower.out;
  const Outcome upper = Simulate("rand 0 0.25 0.4999\n" + play);
  EXPECT_NE(upper.out.find("\"ty\":[90,130,170]"), std::string::npos) << upper.out;
}

TEST(Simulator, ShotWritesTheComposedFrameAsPng) {
  const std::string path = testing::TempDir() + "/mothership-shot.png";
  std::remove(path.c_str());
  const Outcome r = Simulate("shot " + path + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = Slurp(path);
  ASSERT_GT(png.size(), 100u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // IHDR: width 325, height 358.
  EXPECT_EQ(static_cast<unsigned char>(png[18]) << 8 | static_cast<unsigned char>(png[19]), 325);
  EXPECT_EQ(static_cast<unsigned char>(png[22]) << 8 | static_cast<unsigned char>(png[23]), 358);
  std::remove(path.c_str());
}

std::vector<std::uint32_t> ReadPng(const std::string& path) {
  int width = 0, height = 0, channels = 0;
  unsigned char* rgb = stbi_load(path.c_str(), &width, &height, &channels, 3);
  std::vector<std::uint32_t> out;
  if (rgb && width == kClientWidth && height == kClientHeight) {
    for (int n = 0; n < width * height; ++n) {
      out.push_back(static_cast<std::uint32_t>(rgb[n * 3] << 16 | rgb[n * 3 + 1] << 8 | rgb[n * 3 + 2]));
    }
  }
  stbi_image_free(rgb);
  return out;
}

bool ShowsWhole(const std::vector<std::uint32_t>& frame, const Picture& pic) {
  for (int top = 0; top + pic.height <= kClientHeight; ++top) {
    for (int left = 0; left + pic.width <= kClientWidth; ++left) {
      bool all = true;
      for (int y = 0; y < pic.height && all; ++y) {
        for (int x = 0; x < pic.width && all; ++x) {
          all = frame[static_cast<size_t>((top + y) * kClientWidth + left + x)] == pic.at(x, y);
        }
      }
      if (all) return true;
    }
  }
  return false;
}

// A shot reads back as the frame the compositor draws; a boxshot holds the
// moment under the box (the explosion), not the title card the reset draws
// before the tick ends.
TEST(Simulator, ShotsReadBackAsTheComposedFramesAndABoxshotHoldsTheExplosion) {
  const std::string title = testing::TempDir() + "/mothership-title.png";
  const std::string box = testing::TempDir() + "/mothership-box.png";
  const std::string after = testing::TempDir() + "/mothership-after.png";
  const std::string recording = Slurp(std::string(GOLDEN_DIR) + "/../recordings/gameover.sim");
  const Outcome r = Simulate("shot " + title + "\nboxshot " + box + "\n" + recording + "\nshot " + after + "\n");
  ASSERT_EQ(r.status, 0) << r.err;

  HeadlessRuntime rt;
  Form1 form(rt);
  form.Form_Load();
  Frame composed;
  Compositor(*MakeTextRasterizer()).Compose(rt.scene(), composed);
  EXPECT_EQ(ReadPng(title), composed.px);
  EXPECT_EQ(ReadPng(after), composed.px);  // the reset's title card

  const std::vector<std::uint32_t> under = ReadPng(box);
  ASSERT_EQ(under.size(), composed.px.size());
  EXPECT_TRUE(ShowsWhole(under, PictureOf(Control::bomb)));
  EXPECT_FALSE(ShowsWhole(composed.px, PictureOf(Control::bomb)));
  for (const std::string& f : {title, box, after}) std::remove(f.c_str());
}

// The shot's and the command line's I/O errors rest on POSIX: a file-size
// limit, /dev/full and a POSIX shell.
#if !defined(_WIN32)
std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) names.insert(entry->d_name);
    closedir(d);
  }
  return names;
}

[[noreturn]] void ShotWithFilesCutAt4K(const std::string& png) {
  const rlimit limit{4096, 4096};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_IGN);  // a plain error instead of the signal
  const Outcome r = Simulate("shot " + png + "\n");
  std::cerr << r.err;
  std::_Exit(r.status);  // quietly: no leak report after the message
}

// A shot that cannot be written is an I/O error that names its cause, and it
// never leaves a half-written picture in place of the old one.
TEST(Simulator, ShotThatCannotBeWrittenNamesTheCauseAndKeepsTheOldFile) {
  const std::string dir = testing::TempDir() + "/mothership-shots";
  mkdir(dir.c_str(), 0755);
  const std::string png = dir + "/shot.png";
  std::ofstream(png) << "the old picture";
  mkdir((dir + "/taken.png").c_str(), 0755);
  const std::set<std::string> before = FilesIn(dir);

  const struct {
    std::string file, cause;
  } cases[] = {
      {dir + "/no-such-dir/shot.png", "no such file or directory"},
      {dir + "/taken.png", "is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome r = Simulate("state\nshot " + c.file + "\nstate\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "line 2: shot: cannot write '" + c.file + "': " + c.cause + "\n");
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);  // the state before it, and nothing after
  }

  // The file system refuses the data half-way, as on a full disk: a size
  // limit, in a child process so that the test itself keeps writing.
  EXPECT_EXIT(ShotWithFilesCutAt4K(png), testing::ExitedWithCode(1),
              "^line 1: shot: cannot write '.*/shot.png': file too large\n");
  EXPECT_TRUE(Slurp(png) == "the old picture") << "the old file was overwritten";
  EXPECT_EQ(FilesIn(dir), before);  // no part-written file beside it either
}
#endif  // !_WIN32

TEST(Simulator, NumbersPrintWholeOrShortest) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{0, "0"}, {-0.0, "0"}, {330, "330"}, {-32, "-32"}, {58.599999999999994, "58.599999999999994"},
               {232.5, "232.5"}, {1e21, "1000000000000000000000"}, {0.1, "0.1"}};
  for (const auto& c : cases) EXPECT_EQ(JsonNumber(c.v), c.text);
}

std::string Command(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
#ifdef _WIN32
  status = pclose(p);  // the exit code itself
#else
  status = WEXITSTATUS(pclose(p));
#endif
  return out;
}

// The simulator's path as the shell takes it: popen runs cmd.exe on Windows.
std::string SimPath() {
  std::string sim = SIM_PATH;
#ifdef _WIN32
  std::replace(sim.begin(), sim.end(), '/', '\\');
#endif
  return sim;
}

TEST(Simulator, CommandLine) {
  int status = -1;
  const std::string sim = SimPath();
  EXPECT_NE(Command(sim + " --help", status).find("usage: mothership-sim [SCRIPT]"), std::string::npos);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Command(sim + " /nonexistent.sim 2>&1", status),
            "mothership-sim: cannot open the script '/nonexistent.sim' (no such file or directory).\n");
  EXPECT_EQ(status, 1);
  const std::string script = testing::TempDir() + "mothership-stdin.sim";
  std::ofstream(script, std::ios::binary) << "tick 3\nbad\n";
  EXPECT_EQ(Command(sim + " < " + script + " 2>&1", status), "line 2: unknown command 'bad'\n");
  std::remove(script.c_str());
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Command(sim + " " + GOLDEN_DIR + "/descent.sim", status), Slurp(std::string(GOLDEN_DIR) + "/descent.expected"));
  EXPECT_EQ(status, 0);
}

#if !defined(_WIN32)  // /dev/full and a POSIX shell
// Reading the script or writing the output fails: one sentence, status 1.
TEST(Simulator, CommandLineInputAndOutputErrors) {
  const std::string sim = SIM_PATH;
  const std::string golden = std::string(GOLDEN_DIR) + "/descent.sim";
  const std::string full = "stopped because standard output cannot be written (no space left on device)";
  const struct {
    std::string command, err;
  } cases[] = {
      {sim + " " + golden + " >/dev/full", full},
      {sim + " --help >/dev/full", full},
      {"printf 'state\\nbogus\\n' | " + sim + " >/dev/full", full},  // the output is lost before the bad line
      {sim + " " + golden + " >&-", "standard output is closed; give the run somewhere to write"},
      {sim + " /", "cannot read the script '/' (is a directory); name a script file instead"},
      {sim + " </", "cannot read the script from standard input (is a directory); name a script file instead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    int status = -1;
    EXPECT_EQ(Command("(" + c.command + ") 2>&1", status), "mothership-sim: " + c.err + ".\n");
    EXPECT_EQ(status, 1);
  }
}
#endif  // !_WIN32

}  // namespace
}  // namespace ms
