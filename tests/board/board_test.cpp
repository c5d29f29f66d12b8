// The board as a player and its operator meet it: the real server on
// loopback, over SQLite and over PostgreSQL, sent real games.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <future>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/board/board_process.h"
#include "tests/harness/bot_game.h"

namespace {

using nlohmann::json;

// One HTTP answer; status stays 0 when no response came, such as after the 60-second read timeout,
// and body is parsed only for an exact `application/json` content type.
struct Answer {
  int status = 0;
  json body;
  std::string text;
  std::string retry_after;
};

class Board {
 public:
  explicit Board(int port) : client_("127.0.0.1", port) { client_.set_read_timeout(60, 0); }

  Answer Post(const std::string& path, const std::string& body = "") { return Take(client_.Post(path.c_str(), body, "text/plain")); }
  Answer Get(const std::string& path) { return Take(client_.Get(path.c_str())); }

  // A game on the board's seed: the seed and token asked for, then played.
  Answer Submit(const std::string& name, const std::string& recording, const std::string& token = "") {
    // The token is added only when given, so an empty one submits with no token at all.
    httplib::Params params{{"name", name}};
    if (!token.empty()) params.emplace("token", token);
    return Post(httplib::append_query_params("/api/runs", params), recording);
  }

 private:
  static Answer Take(const httplib::Result& r) {
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.text = r->body;
    a.retry_after = r->get_header_value("Retry-After");
    if (r->get_header_value("Content-Type") == "application/json") a.body = json::parse(r->body);
    return a;
  }
  httplib::Client client_;
};

// Percent-encodes a name for a query, used for markup, quotes and non-ASCII bytes.
std::string Encoded(const std::string& text) { return httplib::detail::encode_query_param(text); }

class BoardTest : public testing::TestWithParam<const char*> {
 protected:
  // Each test instance gets a new database of its parameter's kind, made when the fixture is
  // built; postgresql needs MOTHERSHIP_BOARD_PG set or FreshDatabase throws.
  std::string db = harness::FreshDatabase(GetParam());
};

TEST_P(BoardTest, ReplayIsTheJudgeAndEveryGameIsKeptOnce) {
  harness::BoardProcess process(db);
  Board board(process.port());

  const Answer start = board.Post("/api/games");
  ASSERT_EQ(start.status, 201) << start.text;
  // The seed comes as a JSON string and is parsed with stoull.
  const std::uint64_t seed = std::stoull(start.body["seed"].get<std::string>());
  const std::string token = start.body["token"];
  const harness::BotGame game = harness::PlayBotGame(seed);

  // Accepted at the replay's score; sent again, the same run comes back.
  const Answer first = board.Submit("Ann", game.recording, token);
  ASSERT_EQ(first.status, 201) << first.text;
  EXPECT_EQ(first.body["score"], game.score);
  EXPECT_EQ(first.body["rank"], 1);
  EXPECT_EQ(first.body["seed_from_board"], true);
  // The same recording and token again answers 200 with the first run's id instead of storing a
  // second run.
  const Answer again = board.Submit("Ann", game.recording, token);
  EXPECT_EQ(again.status, 200) << again.text;
  EXPECT_EQ(again.body["id"], first.body["id"]);

  // A game of her own seed, claiming more in its comment and its query:
  // stored at what its replay gives.
  const harness::BotGame own = harness::PlayBotGame(4242, 90);
  std::string claimed = own.recording;
  // Everything from the last `SCORE ` on is replaced by `SCORE 99`, and the query claims 99 too;
  // neither changes the stored score.
  claimed.replace(claimed.rfind("SCORE "), std::string::npos, "SCORE 99\n");
  const Answer mine = board.Post("/api/runs?name=Bob&score=99", claimed);
  ASSERT_EQ(mine.status, 201) << mine.text;
  EXPECT_EQ(mine.body["score"], own.score);
  EXPECT_EQ(mine.body["seed_from_board"], false);

  // What the rules refuse, each with its reason.
  const std::string cut = game.recording.substr(0, game.recording.rfind("tick "));
  std::string padded = game.recording + "seed 5\ntick 300\n";
  std::string drawn = game.recording;
  // Finds the end of the `seed` line and inserts `rand 0.5` right after it; this case is sent with
  // no token.
  drawn.insert(drawn.find('\n', drawn.find("\nseed ") + 1) + 1, "rand 0.5\n");
  // A game on seed 12345, sent with the token given for `seed`.
  const std::string other_seed = harness::PlayBotGame(12345).recording;
  const struct {
    const char* name;
    std::string recording, token;
    int status;
    std::string error;
  } refused[] = {
      {"cut mid-game", cut, token, 422, "stops before its GAME OVER box"},
      {"padded past its box", padded, token, 422, "this comes after the GAME OVER box"},
      {"its own draws", drawn, "", 422, "rand: a game takes its draws from its seed"},
      {"a game on another seed", other_seed, token, 403, "not one the board gave for its seed"},
      {"a forged token", own.recording + "# again\n", "1." + std::string(64, 'a'), 403, "not one the board gave"},
      {"a token used twice", harness::PlayBotGame(seed, 70).recording, token, 403, "used for another game"},
  };
  // The forged-token case appends a comment so its recording differs from Bob's; the used-twice
  // case plays `seed` with patience 70, so its game differs from Ann's, whose submission already
  // spent the token.
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    const Answer a = board.Submit("Eve", r.recording, r.token);
    EXPECT_EQ(a.status, r.status) << a.text;
    EXPECT_NE(a.body.value("error", "").find(r.error), std::string::npos) << a.text;
  }

  // The board and each run, and its recording byte for byte.
  const Answer scores = board.Get("/api/scores?limit=10&name=Ann");
  ASSERT_EQ(scores.status, 200) << scores.text;
  // Two stored runs, Ann's and Bob's; none of the refused games was kept.
  ASSERT_EQ(scores.body["total"], 2);
  // With name=Ann the answer also carries her own entry, here her run's id.
  EXPECT_EQ(scores.body["player"]["id"], first.body["id"]);
  const json& rows = scores.body["scores"];
  // Rows come highest score first, ranked from 1.
  EXPECT_GE(rows[0]["score"], rows[1]["score"]);
  EXPECT_EQ(rows[0]["rank"], 1);
  EXPECT_EQ(rows[1]["rank"], 2);
  const std::string id = std::to_string(first.body["id"].get<long long>());
  const Answer run = board.Get("/api/runs/" + id);
  EXPECT_EQ(run.body["seed"], std::to_string(seed));
  EXPECT_EQ(run.body["name"], "Ann");
  EXPECT_EQ(board.Get("/api/runs/" + id + "/recording").text, game.recording);

  // The operator: a run taken off the board keeps its recording for verify,
  // which replays every one and names any whose score differs.
  std::string out;
  // hide works on the database directly while the server runs; afterwards the run answers 404 and
  // the board's total drops to 1.
  EXPECT_EQ(harness::RunBoard({"hide", "--db", db, id}, out), 0) << out;
  EXPECT_EQ(board.Get("/api/runs/" + id).status, 404);
  EXPECT_EQ(board.Get("/api/scores").body["total"], 1);
  out.clear();
  EXPECT_EQ(harness::RunBoard({"verify", "--db", db}, out), 0) << out;
  // verify still replays the hidden run, hence 2 runs.
  EXPECT_NE(out.find("2 runs replayed, 0 differ"), std::string::npos) << out;
  const std::string mine_id = std::to_string(mine.body["id"].get<long long>());
  // Bob's stored score is changed through sqlite3 or psql, so verify must exit 1 and name his run
  // with the stored and the replayed score.
  ASSERT_TRUE(harness::BehindTheBoard(db, "UPDATE runs SET score = 1000 WHERE id = " + mine_id));
  out.clear();
  EXPECT_EQ(harness::RunBoard({"verify", "--db", db}, out), 1) << out;
  EXPECT_NE(out.find("run " + mine_id + ": stored with 1000, replays to " + std::to_string(own.score)),
            std::string::npos)
      << out;
  out.clear();
  // hide of an id with no run exits 1.
  EXPECT_EQ(harness::RunBoard({"hide", "--db", db, "999"}, out), 1) << out;
  EXPECT_NE(out.find("there is no run 999"), std::string::npos) << out;
}

TEST_P(BoardTest, BadInputIsTurnedAwayInOneSentenceAndNamesAreOnlyText) {
  harness::BoardProcess process(db);
  Board board(process.port());
  const harness::BotGame game = harness::PlayBotGame(77);
  const struct {
    const char* name;
    std::string path, body;
    int status;
    std::string error;
  } cases[] = {
      {"a body too large", "/api/runs?name=Al", std::string((1 << 20) + 1, 'x'), 413, "larger than any game"},
      {"endless ticks", "/api/runs?name=Al", "rules 1\nseed 1\ndown 32\ntick 1000000000\n", 422,
       "line 4: the game runs past"},
      {"a malformed line", "/api/runs?name=Al", "rules 1\nseed 1\ndown 32 x\n", 422, "line 3: down: unexpected argument"},
      {"no name", "/api/runs", game.recording, 400, "A name is needed"},
      {"a blank name", "/api/runs?name=%20%20", game.recording, 400, "A name is needed"},
      {"a name too long", "/api/runs?name=" + std::string(25, 'n'), game.recording, 400, "at most 24 characters"},
      {"a line break in a name", "/api/runs?name=a%0Ab", game.recording, 400, "control characters"},
      {"not UTF-8", "/api/runs?name=%FF", game.recording, 400, "UTF-8"},
      {"a bad limit", "/api/scores?limit=abc", "", 400, "limit must be a whole number"},
  };
  // A body of 2^20+1 bytes (1048577) is refused with 413; `%20%20` is two spaces and counts as no
  // name; 25 characters is one over the 24 allowed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases with an empty body are sent as GET, so the bad limit is a GET of /api/scores; all
    // others are POSTs.
    const Answer a = c.body.empty() ? board.Get(c.path) : board.Post(c.path, c.body);
    EXPECT_EQ(a.status, c.status) << a.text;
    EXPECT_NE(a.body.value("error", "").find(c.error), std::string::npos) << a.text;
  }

  // Markup and SQL quotes are a name like any other, kept and given back as
  // text; a decomposed accent is kept composed (NFC).
  const std::string names[] = {"<script>x()</script>", "x'); DROP TABLE runs;--", "e\xCC\x81lan"};
  std::vector<std::string> recordings;
  for (int k = 0; k < 3; ++k) {
    recordings.push_back(harness::PlayBotGame(500 + k).recording);
    const Answer a = board.Post("/api/runs?name=" + Encoded(names[k]), recordings.back());
    ASSERT_EQ(a.status, 201) << a.text;
    EXPECT_EQ(a.body["name"], k == 2 ? "\xC3\xA9lan" : names[k]);
  }
  const Answer scores = board.Get("/api/scores");
  EXPECT_EQ(scores.body["total"], 3) << scores.text;
  // A lookup by the decomposed spelling finds the composed name, so queries are normalized as
  // well.
  EXPECT_EQ(board.Get("/api/scores?name=" + Encoded("e\xCC\x81lan")).body["player"]["name"], "\xC3\xA9lan");
}

TEST_P(BoardTest, AnAddressIsHeldToItsRateAndReplaysToTheirQueue) {
  {
    harness::BoardProcess process(db, {"--rate", "3"});
    Board board(process.port());
    // With --rate 3, three new games are allowed and the fourth is refused with Retry-After 60.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(board.Post("/api/games").status, 201);
    const Answer limited = board.Post("/api/games");
    EXPECT_EQ(limited.status, 429) << limited.text;
    EXPECT_EQ(limited.retry_after, "60");
    EXPECT_NE(limited.body.value("error", "").find("wait a minute"), std::string::npos) << limited.text;
  }

  // One replay at a time and none waiting: a burst of long games meets 503,
  // and every game accepted is stored once.
  harness::BoardProcess process(db, {"--workers", "1", "--queue", "0", "--rate", "10000"});
  std::vector<std::string> games;
  // Seeds 9000 to 9023, each waiting 200000 periods on the title card, so every replay runs long.
  for (int k = 0; k < 24; ++k) games.push_back(harness::PlayBotGame(9000 + k, 200000).recording);
  int busy = 0, stored = 0;
  // Up to three bursts of 8 concurrent posts, ending after the first burst in which any post met
  // 503.
  for (int burst = 0; burst < 3 && busy == 0; ++burst) {
    std::vector<std::future<Answer>> answers;
    for (int k = 0; k < 8; ++k) {
      const std::string& g = games[static_cast<std::size_t>(burst * 8 + k)];
      answers.push_back(std::async(std::launch::async, [&process, &g] {
        return Board(process.port()).Post("/api/runs?name=Q", g);
      }));
    }
    for (auto& f : answers) {
      const Answer a = f.get();
      ASSERT_TRUE(a.status == 201 || a.status == 503) << a.status << " " << a.text;
      if (a.status == 503) {
        ++busy;
        // A full queue asks for a retry after 5 seconds.
        EXPECT_EQ(a.retry_after, "5");
      } else {
        ++stored;
      }
    }
  }
  EXPECT_GT(busy, 0) << "no burst met a full queue";
  // Turned-away games are not stored, so the total equals the count of 201 answers.
  EXPECT_EQ(Board(process.port()).Get("/api/scores").body["total"], stored);
}

// Stateless boards on one database: games sent to two at once are stored
// exactly once, and both show the same ranks.
TEST_P(BoardTest, TwoBoardsOnOneDatabaseKeepEachGameOnceAndAgreeOnRanks) {
  // Rate 10000 keeps the rate limit out of the way of each sender's 80 posts.
  harness::BoardProcess a(db, {"--rate", "10000"}), b(db, {"--rate", "10000"});
  std::vector<std::string> games;
  for (int k = 0; k < 40; ++k) games.push_back(harness::PlayBotGame(300 + k, 40 + k).recording);
  std::vector<std::future<std::vector<int>>> senders;
  for (int s = 0; s < 4; ++s) {
    senders.push_back(std::async(std::launch::async, [&, s] {
      std::vector<int> statuses;
      // Odd senders post to board a first, even ones to b first.
      Board first(s % 2 ? a.port() : b.port()), second(s % 2 ? b.port() : a.port());
      // Each game to both boards, in another order by each sender.
      for (std::size_t k = 0; k < games.size(); ++k) {
        // 7 and 40 share no factor, so k*7 mod 40 visits every game once per sender; s*13 shifts
        // the start, e.g. sender 1 begins with games 13, 20, 27.
        const std::string& g = games[(k * 7 + static_cast<std::size_t>(s) * 13) % games.size()];
        statuses.push_back(first.Post("/api/runs?name=P" + std::to_string(s), g).status);
        statuses.push_back(second.Post("/api/runs?name=P" + std::to_string(s), g).status);
      }
      return statuses;
    }));
  }
  int created = 0;
  for (auto& f : senders) {
    for (const int status : f.get()) {
      // Each game reaches both boards from each of 4 senders, 8 posts in all; the one that stores
      // it gets 201 and the rest 200, though the senders give different names.
      ASSERT_TRUE(status == 201 || status == 200) << status;
      created += status == 201;
    }
  }
  EXPECT_EQ(created, static_cast<int>(games.size()));
  const Answer from_a = Board(a.port()).Get("/api/scores?limit=100");
  const Answer from_b = Board(b.port()).Get("/api/scores?limit=100");
  EXPECT_EQ(from_a.body["total"], games.size());
  // Both boards read the same database, so their top 100 rows must match exactly.
  EXPECT_EQ(from_a.body["scores"], from_b.body["scores"]);
}

// Every test runs once per database kind, and the kind names the instance, as in
// Databases/BoardTest.X/sqlite.
INSTANTIATE_TEST_SUITE_P(Databases, BoardTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
