// The simulator's contract: golden traces, the bad-input table, the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/script.h"

namespace ms {
namespace {

// An unopened path gives an empty string, so a missing golden file shows up as a mismatch rather
// than a crash.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);  // a text-mode read on Windows ends at the byte 0x1A
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What one simulator run left behind: its exit status, the trace it wrote, and its error text.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs a script held in memory. Nothing touches the disk unless the script itself asks to, as shot
// does.
Outcome Simulate(const std::string& script) {
  std::ostringstream out, err;
  std::istringstream in(script);
  Simulator sim(out);
  const int status = sim.Run(in, err);
  return {status, out.str(), err.str()};
}

// Each name pairs GOLDEN_DIR/name.sim with GOLDEN_DIR/name.expected, and the trace must match the
// expected file byte for byte.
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
    const char* script;
    const char* err;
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
      {"state\nshot /nonexistent-dir/x.png\nstate", "line 2: shot: cannot write /nonexistent-dir/x.png: No such file or directory", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome r = Simulate(c.script);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string(c.err) + "\n");
    // Each state line ends in a newline, so counting newlines counts the lines printed.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.lines_out);
  }
}

// The bad line stops the run before it reaches state, so even the down 32 before it leaves no
// trace.
TEST(Simulator, NothingAfterABadLineRuns) {
  const Outcome r = Simulate("down 32\nbogus\ntick 33\nstate\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
}

TEST(Simulator, RunsRepeatAndQueuedDrawsComeBeforeTheGenerators) {
  // By play tick 373 all three enemies have wrapped once, each taking one draw.
  const std::string play = "down 32\ntick 33\ntick 373\nstate\n";
  // The same seed and script, run twice, give the same trace.
  EXPECT_EQ(Simulate("seed 7\n" + play).out, Simulate("seed 7\n" + play).out);
  // The three queued values are taken before the seeded generator, one by each enemy's wrap.
  const Outcome lower = Simulate("seed 7\nrand 0.99 0.99 0.99\n" + play);
  EXPECT_NE(lower.out.find("\"ty\":[210,250,290]"), std::string::npos) << lower.out;
  // No seed line here, so the positions come from the queued draws alone.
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
  // A PNG begins with a byte other than text followed by the letters PNG.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // IHDR: width 325, height 358.
  EXPECT_EQ(static_cast<unsigned char>(png[18]) << 8 | static_cast<unsigned char>(png[19]), 325);
  // IHDR's width and height are big-endian four-byte fields at bytes 16 and 20. The test reads
  // only their low two bytes: 325 is 0x01 0x45 and 358 is 0x01 0x66.
  EXPECT_EQ(static_cast<unsigned char>(png[22]) << 8 | static_cast<unsigned char>(png[23]), 358);
  std::remove(path.c_str());
}

TEST(Simulator, NumbersPrintWholeOrShortest) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{0, "0"}, {-0.0, "0"}, {330, "330"}, {-32, "-32"}, {58.599999999999994, "58.599999999999994"},
               {232.5, "232.5"}, {1e21, "1000000000000000000000"}, {0.1, "0.1"}};
  // Whole values print with no decimal point, and -0 prints as 0. Others print in the shortest
  // form that reads back as the same double. 1e21 is written out digit by digit.
  for (const auto& c : cases) EXPECT_EQ(JsonNumber(c.v), c.text);
}

// Runs cmd through the shell, returns what it wrote to standard output, and puts its exit code in
// status.
std::string Command(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
#ifdef _WIN32
  status = pclose(p);  // the exit code itself
#else
  // On POSIX, pclose returns a wait status, and WEXITSTATUS takes the exit code out of it.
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
  // 2>&1 sends the error text into the captured output so that it can be compared.
  EXPECT_EQ(Command(sim + " /nonexistent.sim 2>&1", status),
            "mothership-sim: cannot open the script /nonexistent.sim (No such file or directory).\n");
  EXPECT_EQ(status, 2);
  const std::string script = testing::TempDir() + "mothership-stdin.sim";
  // Written in binary so the line ends stay plain newlines. The simulator reads the script from
  // standard input when no file is named.
  std::ofstream(script, std::ios::binary) << "tick 3\nbad\n";
  EXPECT_EQ(Command(sim + " < " + script + " 2>&1", status), "line 2: unknown command 'bad'\n");
  std::remove(script.c_str());
  EXPECT_EQ(status, 2);
  // Run from the command line, the golden script gives the same trace as in GoldenTracesMatch.
  EXPECT_EQ(Command(sim + " " + GOLDEN_DIR + "/descent.sim", status), Slurp(std::string(GOLDEN_DIR) + "/descent.expected"));
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace ms
