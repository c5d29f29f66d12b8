/*
 * Serves the board's JSON API over cpp-httplib. A new game gets a fresh seed and a token; a
 * submitted recording is rate limited, named, deduplicated by hash, replayed behind a ReplayGate,
 * checked against its token and stored. Scores and single runs are read back from the Store.
 * Server wraps an Impl that owns the tokens, two per-address rate limits and the gate; the
 * constructor configures httplib and registers the routes, and Serve then binds and blocks while
 * it listens. Each route runs through a wrapper that turns exceptions into a 500.
 */
#include "board/server.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "board/names.h"
#include "script/step.h"

namespace ms::board {

namespace {

using nlohmann::json;

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Uses steady_clock for the rate limits, so wall-clock jumps neither refill nor drain buckets;
// NowSeconds uses wall time for stored and checked times.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Formats in UTC, e.g. 0 becomes 1970-01-01T00:00:00Z; the 20-character result fits in 32 bytes.
std::string IsoTime(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The stored periods field is exposed to clients under the name ticks.
json RunJson(const Run& run) {
  return json{{"id", run.id},
              {"name", run.name},
              {"score", run.score},
              {"rank", run.rank},
              {"seed", run.seed},
              {"seed_from_board", run.seed_from_board},
              {"ticks", run.periods},
              {"rules", run.rules},
              {"played_at", IsoTime(run.played_at)}};
}

void Send(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// One plain sentence for the player, and the status that goes with it.
void Refuse(httplib::Response& res, int status, const std::string& sentence) {
  Send(res, status, json{{"error", sentence}});
}

// A whole number from a query, within bounds; the fallback when absent.
bool QueryNumber(const httplib::Request& req, const char* key, std::int64_t fallback, std::int64_t max,
                 std::int64_t& out) {
  // An absent key gives the fallback, but a key present with an empty value fails, as do values
  // like limit=101 or limit=-1.
  if (!req.has_param(key)) {
    out = fallback;
    return true;
  }
  const std::string text = req.get_param_value(key);
  const char* end = text.data() + text.size();
  const auto read = std::from_chars(text.data(), end, out);
  return !text.empty() && read.ec == std::errc() && read.ptr == end && out >= 0 && out <= max;
}

}  // namespace

struct Server::Impl {
  Store& store;
  ServerSettings settings;
  Tokens tokens;
  // Kept separate so that asking for new games does not spend an address's submission allowance;
  // both use the same per-minute setting.
  RateLimit games_rate, runs_rate;
  ReplayGate gate;
  httplib::Server http;

  Impl(Store& s, ServerSettings set)
      : store(s),
        settings(std::move(set)),
        tokens(store.Secret()),
        games_rate(settings.per_minute),
        runs_rate(settings.per_minute),
        gate(settings.workers, settings.waiting) {}

  // The address a limit counts by, kept only as a keyed hash.
  std::string AddressKey(const httplib::Request& req) const {
    std::string address = req.remote_addr;
    if (settings.behind_proxy && req.has_header("X-Forwarded-For")) {
      const std::string hops = req.get_header_value("X-Forwarded-For");
      const std::size_t comma = hops.rfind(',');
      address = hops.substr(comma == std::string::npos ? 0 : comma + 1);
      address.erase(0, address.find_first_not_of(' '));
    }
    // Only this keyed value reaches RateLimit, so its map never holds a raw address.
    return tokens.Keyed("address " + address);
  }

  bool Limited(RateLimit& rate, const httplib::Request& req, httplib::Response& res) {
    // The rate check comes first, so a limited caller costs no parsing, hashing or replay.
    if (rate.Take(AddressKey(req), NowMs())) return false;
    res.set_header("Retry-After", "60");
    Refuse(res, 429, "Too many requests from your address in the last minute; wait a minute and try again.");
    return true;
  }

  void NewGame(const httplib::Request& req, httplib::Response& res) {
    if (Limited(games_rate, req, res)) return;
    const std::uint64_t seed = Tokens::FreshSeed();
    Send(res, 201, json{{"seed", std::to_string(seed)}, {"token", tokens.Issue(seed, NowSeconds())}});
  }

  void Submit(const httplib::Request& req, httplib::Response& res) {
    if (Limited(runs_rate, req, res)) return;
    // httplib's payload limit is set to the same cap in the constructor, and its error handler
    // answers with this same sentence.
    if (req.body.size() > settings.max_body) {
      Refuse(res, 413, "This recording is larger than any game the board takes; send one game, up to its box.");
      return;
    }
    NewRun run;
    std::string why;
    if (!NormaliseName(req.get_param_value("name"), run.name, why)) {
      Refuse(res, 400, why);
      return;
    }
    // A recording already stored, matched byte for byte by its hash, returns its run with 200
    // before any replay, whatever name this request gives.
    run.sha256 = Sha256Hex(req.body);
    if (const std::optional<Run> stored = store.FindByHash(run.sha256)) {
      Send(res, 200, RunJson(*stored));
      return;
    }

    JudgedGame game;
    {
      // The pass is scoped to the replay alone, so its slot is released before the token check and
      // the database write.
      const ReplayGate::Pass pass(gate);
      if (!pass.admitted()) {
        res.set_header("Retry-After", "5");
        Refuse(res, 503, "The board is replaying too many games just now; try again in a few seconds.");
        return;
      }
      if (!JudgeGame(req.body, settings.game, game, why)) {
        Refuse(res, 422, "The board cannot take this game: " + why + ".");
        return;
      }
    }
    // A replay that succeeded is still refused when text follows its end box, naming the first
    // such line.
    if (game.padded) {
      Refuse(res, 422, "The board cannot take this game: line " + std::to_string(game.padding_line) +
                           ": this comes after the GAME OVER box; send the game only up to its box.");
      return;
    }

    const std::string token = req.get_param_value("token");
    // With no token, seed_from_board stays false and the run is kept on whatever seed its
    // recording holds.
    if (!token.empty()) {
      // The token is checked against the seed the replay reached, not any seed the client states.
      switch (tokens.Check(token, game.seed, NowSeconds())) {
        case Tokens::Verdict::forged:
          Refuse(res, 403, "This game's token is not one the board gave for its seed; start a new game to play "
                           "on the board's seed.");
          return;
        case Tokens::Verdict::expired:
          Refuse(res, 403, "This game's token has expired, as a token lasts a day; start a new game to play on "
                           "the board's seed.");
          return;
        case Tokens::Verdict::good:
          run.token = token;
          break;
      }
    }
    run.score = game.score;
    run.seed = std::to_string(game.seed);
    run.seed_from_board = run.token.has_value();
    run.periods = static_cast<std::int64_t>(game.periods);
    run.rules = static_cast<std::int64_t>(kRulesVersion);
    run.recording = req.body;
    run.played_at = NowSeconds();
    Run stored;
    // same_recording answers 200 like the earlier hash lookup, and token_used refuses a token
    // already tied to another run; stored is filled for both successful outcomes.
    switch (store.Add(run, stored)) {
      case Store::Added::stored:
        Send(res, 201, RunJson(stored));
        return;
      case Store::Added::same_recording:
        Send(res, 200, RunJson(stored));
        return;
      case Store::Added::token_used:
        Refuse(res, 403, "This game's token was used for another game already: each game on the board's seed "
                         "is posted once; start a new game.");
        return;
    }
  }

  void Scores(const httplib::Request& req, httplib::Response& res) {
    std::int64_t limit = 0, offset = 0;
    // limit=0 is accepted and yields an empty scores list while still reporting total and player.
    if (!QueryNumber(req, "limit", 10, 100, limit) || !QueryNumber(req, "offset", 0, 1'000'000'000, offset)) {
      Refuse(res, 400, "limit must be a whole number from 0 to 100, and offset one from 0 up.");
      return;
    }
    json scores = json::array();
    for (const Run& run : store.Top(limit, offset)) scores.push_back(RunJson(run));
    json player = nullptr;
    // An invalid name is ignored, leaving player null instead of failing the whole request.
    if (req.has_param("name")) {
      std::string name, why;
      if (NormaliseName(req.get_param_value("name"), name, why)) {
        if (const auto best = store.Best(name)) player = RunJson(*best);
      }
    }
    Send(res, 200, json{{"scores", scores}, {"total", store.Total()}, {"player", player}});
  }

  // Hidden runs answer 404 just like missing ones; the route's 18-digit cap keeps every id within
  // int64 (999999999999999999 < 2^63).
  std::optional<std::int64_t> RunId(const httplib::Request& req, httplib::Response& res) {
    std::int64_t id = 0;
    const std::string text = req.matches[1];
    const auto read = std::from_chars(text.data(), text.data() + text.size(), id);
    std::optional<Run> run;
    if (read.ec == std::errc()) run = store.Get(id);
    if (!run || run->hidden) {
      Refuse(res, 404, "There is no run " + text + " on the board.");
      return std::nullopt;
    }
    return id;
  }

  void Routes() {
    // Wraps a member handler so that every API answer carries no-store and any escaping exception
    // is logged and answered with a 500.
    const auto guarded = [this](void (Impl::*handler)(const httplib::Request&, httplib::Response&)) {
      return [this, handler](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        try {
          (this->*handler)(req, res);
        } catch (const std::exception& e) {
          std::cerr << "mothership-board: " << req.method << " " << req.path << ": " << e.what() << "\n";
          Refuse(res, 500, "The board's database failed to answer; try again in a moment.");
        }
      };
    };
    http.Post("/api/games", guarded(&Impl::NewGame));
    http.Post("/api/runs", guarded(&Impl::Submit));
    http.Get("/api/scores", guarded(&Impl::Scores));
    // Route patterns match the whole path, so a /recording path does not reach the single-run
    // handler.
    http.Get(R"(/api/runs/(\d{1,18}))", guarded(&Impl::GetRun));
    http.Get(R"(/api/runs/(\d{1,18})/recording)", guarded(&Impl::GetRecording));
  }

  void GetRun(const httplib::Request& req, httplib::Response& res) {
    // Reads the run again after RunId has confirmed it exists and is visible.
    if (const auto id = RunId(req, res)) Send(res, 200, RunJson(*store.Get(*id)));
  }

  void GetRecording(const httplib::Request& req, httplib::Response& res) {
    if (const auto id = RunId(req, res)) res.set_content(*store.Recording(*id), "text/plain; charset=utf-8");
  }
};

Server::Server(Store& store, ServerSettings settings) : impl_(std::make_unique<Impl>(store, std::move(settings))) {
  httplib::Server& http = impl_->http;
  const int threads = impl_->settings.threads;
  // HTTP worker threads come from settings.threads, separately from the replay workers the gate
  // admits.
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http.set_payload_max_length(impl_->settings.max_body);
  // Nothing the board sends is to be read as anything but what it says.
  http.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Leaves alone any body a handler already set, such as Refuse's JSON; only bare httplib errors
    // get a sentence here.
    if (!res.body.empty()) return;
    if (res.status == 413) {
      Refuse(res, 413, "This recording is larger than any game the board takes; send one game, up to its box.");
    } else if (res.status == 404) {
      Refuse(res, 404, "There is nothing here; the board's API is under /api/.");
    } else {
      Refuse(res, res.status, "The board could not read this request.");
    }
  });
  impl_->Routes();
}

Server::~Server() = default;

bool Server::Serve(std::string& why) {
  httplib::Server& http = impl_->http;
  // With no --site only the API is served; a site folder that cannot be mounted stops the start.
  if (!impl_->settings.site.empty() && !http.set_mount_point("/", impl_->settings.site)) {
    why = "the site's folder " + impl_->settings.site + " cannot be read; build it with tools/build-web";
    return false;
  }
  // The site's files as a browser must be told of them: the module streams
  // only as application/wasm, and a script runs only as JavaScript.
  for (const auto& [ext, type] : {std::pair{"wasm", "application/wasm"}, {"js", "text/javascript"},
                                  {"mjs", "text/javascript"}, {"webmanifest", "application/manifest+json"},
                                  {"html", "text/html; charset=utf-8"}, {"css", "text/css"}, {"sim", "text/plain"}}) {
    http.set_file_extension_and_mimetype_mapping(ext, type);
  }
  // Port 0: any free one, as the tests ask.
  int port = impl_->settings.port;
  // Port 0 binds any free port and keeps the chosen one for the printed address, while the failure
  // message shows the requested port.
  const bool bound = port == 0 ? (port = http.bind_to_any_port(impl_->settings.host)) > 0
                               : http.bind_to_port(impl_->settings.host, port);
  if (!bound) {
    why = "cannot listen on " + impl_->settings.host + " port " + std::to_string(impl_->settings.port) +
          "; choose a free port with --port";
    return false;
  }
  std::cout << "mothership-board: serving on http://" << impl_->settings.host << ":" << port << "/" << std::endl;
  // Blocks until the server stops, so Serve returns true only afterwards.
  http.listen_after_bind();
  return true;
}

}  // namespace ms::board
