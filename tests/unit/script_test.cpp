// The step language's one reader and one interpreter: lines of any length
// are refused before they fill the memory, a recording is checked as the
// simulator checks it, and a replay applies the steps as the simulator does.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "game/Form1.h"
#include "runtime/headless.h"
#include "script/line_reader.h"
#include "script/recording.h"
#include "script/replay.h"
#include "script/state.h"
#include "sim/simulator.h"

namespace ms {
namespace {

// An input with no end and no end of line, as /dev/zero is; counts what was taken.
class Zeros : public std::streambuf {
 public:
  std::size_t taken = 0;

 protected:
  int_type underflow() override {
    taken += sizeof block_;
    setg(block_, block_, block_ + sizeof block_);
    return 0;
  }

 private:
  char block_[4096] = {};
};

TEST(LineReader, ReadsLinesAndRefusesOneLongerThanTheLimitWithItsNumber) {
  const std::string longest(LineReader::kMaxLine, 'x');
  std::istringstream in("tick 3\r\n\n" + longest + "\n" + longest + "y\nstate\n");
  LineReader lines(in);
  std::string line;
  ASSERT_TRUE(lines.Next(line));
  EXPECT_EQ(line, "tick 3\r");
  ASSERT_TRUE(lines.Next(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(lines.Next(line));
  EXPECT_EQ(line.size(), LineReader::kMaxLine);
  EXPECT_THROW(lines.Next(line), BadLine);
  EXPECT_EQ(lines.number(), 4);

  std::istringstream last("no end of line");
  LineReader tail(last);
  ASSERT_TRUE(tail.Next(line));
  EXPECT_EQ(line, "no end of line");
  EXPECT_FALSE(tail.Next(line));
}

TEST(LineReader, AnEndlessStreamIsRefusedAfterOneLineNotRead) {
  Zeros zeros;
  std::istream in(&zeros);
  std::ostringstream out, err;
  Simulator sim(out);
  EXPECT_EQ(sim.Run(in, err), Simulator::kBadLine);
  EXPECT_EQ(err.str(), "line 1: the line is longer than 65536 bytes, so this is no script\n");
  EXPECT_LE(zeros.taken, LineReader::kMaxLine + 8192);
}

std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(ReadRecording, ChecksEveryLineAsTheSimulatorDoes) {
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"unknown", "tick 3\nfly 2\n", "line 2: unknown command 'fly'"},
      {"not-running", "down 32\ntick 2\ntimer 1\n", "line 3: timer: Timer1 is not running"},
      {"key", "# a comment\ndown 300\n", "line 2: down: key code must be a whole number from 0 to 255, not '300'"},
      {"long", "tick\n" + std::string(LineReader::kMaxLine + 1, '#'),
       "line 2: the line is longer than 65536 bytes, so this is no script"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Step> steps;
    std::string error;
    EXPECT_FALSE(ReadRecording(WriteFile(std::string("bad-") + c.name + ".sim", c.text), steps, error));
    EXPECT_EQ(error, c.error);
  }
  std::vector<Step> steps;
  std::string error;
  EXPECT_FALSE(ReadRecording(testing::TempDir(), steps, error));
  EXPECT_EQ(error, "Is a directory");
  EXPECT_FALSE(ReadRecording(testing::TempDir() + "/no-such-recording.sim", steps, error));
  EXPECT_EQ(error, "No such file or directory");
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A replay drives the game on its run time's virtual time, period by period;
// played on the headless run time it must end where the simulator ends.
TEST(Replay, PlaysEveryGoldenTraceToTheSimulatorsFinalState) {
  for (const char* name : {"descent", "delivery", "gameover"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(GOLDEN_DIR) + "/" + name + ".sim";
    std::vector<Step> steps;
    std::string error;
    ASSERT_TRUE(ReadRecording(path, steps, error)) << error;

    HeadlessRuntime rt;
    Form1 form(rt);
    rt.Seed(0);
    int boxes = 0;
    rt.OnMessageBox([&](const std::string&, const std::string&) { ++boxes; });
    form.Form_Load();
    Replay replay(std::move(steps));
    for (;;) {
      replay.RunInstant(form, rt);
      if (!replay.NextPeriod(rt)) break;
      replay.RunPeriod(form, rt);
    }

    std::ostringstream out, err;
    std::istringstream script(Slurp(path) + "\nstate\n");
    Simulator sim(out);
    ASSERT_EQ(sim.Run(script, err), 0) << err.str();
    const std::string trace = out.str();
    const std::string last = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
    EXPECT_EQ(StateJson(form, rt) + "\n", last);
    EXPECT_EQ(boxes, trace.find("msgbox") == std::string::npos ? 0 : 1);
  }
}

}  // namespace
}  // namespace ms
