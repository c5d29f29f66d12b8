// mothership-board: the score board that replays every game it is sent.
#include <charconv>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "board/server.h"
#include "board/store.h"
#include "script/judged_game.h"

namespace {

constexpr const char* kUsage = R"(usage: mothership-board serve --db URL [--port N] [--host ADDRESS] [--site DIR]
                        [--rate N] [--workers N] [--queue N] [--behind-proxy]
       mothership-board verify --db URL
       mothership-board hide --db URL ID

A score board for mothership that trusts only replays: every game sent to it
is replayed by the game's own rules, and the board keeps the score the replay
reaches, with the recording, so that anyone can watch any game on it.

  serve     answer the board's API (and the site in DIR, with --site) on
            ADDRESS (default 127.0.0.1) and port N (default 8080)
  verify    replay every stored recording again and name each run whose
            score differs: after a restore, or under a newer game
  hide      take run ID off the board; its recording is kept

  --db URL         sqlite:PATH (one file; made when missing) or
                   postgresql://USER@HOST/NAME (several boards on one database)
  --rate N         requests of each kind one address may make a minute (30)
  --workers N      games replayed at once (the CPUs)
  --queue N        games waiting for a replay beyond those, before the board
                   answers 503 (16)
  --behind-proxy   count each address as the proxy's X-Forwarded-For says
)";

// Prints the sentence to standard error and returns exit status 2, the same status a bare
// invocation gets for usage errors.
int Fail(const std::string& sentence) {
  std::cerr << "mothership-board: " << sentence << "\n";
  return 2;
}

// True only for non-empty text that is wholly a decimal integer within [min, max]; "12x", "" and
// "+5" fail, and out may still hold a parsed value when the result is false.
bool Whole(const std::string& text, long long min, long long max, long long& out) {
  const char* end = text.data() + text.size();
  const auto read = std::from_chars(text.data(), end, out);
  return !text.empty() && read.ec == std::errc() && read.ptr == end && out >= min && out <= max;
}

// Returns 1 with the server's reason when it cannot start; otherwise it returns 0 only after
// listening ends.
int Serve(ms::board::Store& store, const ms::board::ServerSettings& settings) {
  ms::board::Server server(store, settings);
  std::string why;
  if (!server.Serve(why)) {
    std::cerr << "mothership-board: " << why << ".\n";
    return 1;
  }
  return 0;
}

// Replays each stored recording with default GameLimits; a run differs when it is now refused,
// replays to another score, or has text after its end box; exit status is 1 if any differ.
int Verify(ms::board::Store& store) {
  int differ = 0, runs = 0;
  store.EachRun([&](std::int64_t id, long long score, const std::string& recording) {
    ++runs;
    ms::JudgedGame game;
    std::string why;
    if (!ms::JudgeGame(recording, ms::GameLimits{}, game, why)) {
      std::cout << "run " << id << ": stored with " << score << ", now refused: " << why << "\n";
      ++differ;
    } else if (game.score != score || game.padded) {
      std::cout << "run " << id << ": stored with " << score << ", replays to " << game.score << "\n";
      ++differ;
    }
  });
  std::cout << runs << " runs replayed, " << differ << " differ\n";
  return differ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // A bare invocation prints usage but exits 2 as an error, while an explicit help flag exits 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  const std::string& command = args[0];
  if (command != "serve" && command != "verify" && command != "hide") {
    return Fail("unknown command '" + command + "'; mothership-board --help lists serve, verify and hide.");
  }
  ms::board::ServerSettings settings;
  // hardware_concurrency may report 0, so at least one replay worker is kept.
  settings.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string db;
  long long id = -1;
  for (std::size_t n = 1; n < args.size(); ++n) {
    const std::string& arg = args[n];
    // Value-taking options match only when an argument follows them; otherwise they fall through
    // to the unknown-option failure below.
    const bool has_value = n + 1 < args.size();
    long long number = 0;
    if (arg == "--behind-proxy" && command == "serve") {
      settings.behind_proxy = true;
    } else if (arg == "--db" && has_value) {
      db = args[++n];
    } else if (arg == "--site" && has_value && command == "serve") {
      settings.site = args[++n];
    } else if (arg == "--host" && has_value && command == "serve") {
      settings.host = args[++n];
    } else if ((arg == "--port" || arg == "--rate" || arg == "--workers" || arg == "--queue") && has_value &&
               command == "serve") {
      const std::string& value = args[++n];
      // Queue and port accept 0 (no waiting room; any free port), while rate and workers need at
      // least 1.
      const long long min = arg == "--queue" || arg == "--port" ? 0 : 1;
      if (!Whole(value, min, 65535, number)) {
        return Fail(arg + " must be a whole number from " + std::to_string(min) + " to 65535, not '" + value + "'.");
      }
      (arg == "--port" ? settings.port : arg == "--rate" ? settings.per_minute
                                     : arg == "--workers" ? settings.workers
                                                          : settings.waiting) = static_cast<int>(number);
    } else if (command == "hide" && id < 0 && Whole(arg, 1, (1LL << 62), number)) {
      // The first bare positive number becomes hide's ID; a second one is reported as an unknown
      // option.
      id = number;
    } else {
      return Fail("'" + arg + "' is not an option of " + command + "; mothership-board --help lists them.");
    }
  }
  // Checked after the loop, so --db may appear anywhere among the arguments.
  if (db.empty()) return Fail(command + " needs --db sqlite:PATH or --db postgresql://...");
  if (command == "hide" && id < 0) return Fail("hide needs the run's ID, as the board's API gives it.");

  try {
    // The size argument follows the server's thread count for serve and is 1 for the one-shot
    // verify and hide.
    ms::board::Store store(db, command == "serve" ? static_cast<std::size_t>(settings.threads) : 1);
    if (command == "serve") return Serve(store, settings);
    if (command == "verify") return Verify(store);
    // A false Hide is reported as there being no such run, with exit status 1.
    if (!store.Hide(id)) {
      std::cerr << "mothership-board: there is no run " << id << " in " << db << "; name one the board lists.\n";
      return 1;
    }
    std::cout << "run " << id << " is off the board; its recording is kept\n";
    return 0;
  } catch (const ms::board::BadDatabase& e) {
    std::cerr << "mothership-board: " << e.what() << ".\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "mothership-board: the database failed (" << e.what() << "); check it, then try again.\n";
    return 1;
  }
}
