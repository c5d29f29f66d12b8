// Where the board keeps its games: one code path over SOCI for SQLite (one
// file, WAL) and PostgreSQL (several board processes on one database). The
// recordings are the record; every score in it came from replaying one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ms::board {

// A run as the board shows it.
struct Run {
  std::int64_t id = 0;
  std::string name;
  long long score = 0;
  std::string seed;  // decimal: a 64-bit seed does not fit a signed column
  bool seed_from_board = false;
  std::int64_t periods = 0;
  std::int64_t rules = 0;
  std::int64_t played_at = 0;  // seconds since 1970, UTC
  bool hidden = false;
  std::int64_t rank = 0;  // on the board; 0 for a hidden run
};

// A run to store: what the replay gave, and the recording it came from.
struct NewRun {
  std::string name;
  long long score = 0;
  std::string seed;
  bool seed_from_board = false;
  std::int64_t periods = 0;
  std::int64_t rules = 0;
  std::string sha256;
  std::optional<std::string> token;  // the board's token it was played on
  std::string recording;
  std::int64_t played_at = 0;
};

// Thrown for a URL the board cannot open, with one sentence saying why.
struct BadDatabase : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  // `sqlite:PATH` or `postgresql://...`; `sessions` connections shared by
  // the server's threads. Opens, then brings the schema up to date. Throws
  // BadDatabase.
  Store(const std::string& url, std::size_t sessions);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The secret every board process on this database signs tokens with,
  // made once by whichever came first.
  std::string Secret();

  // The stored run with this recording, if any.
  std::optional<Run> FindByHash(const std::string& sha256);
  enum class Added { stored, same_recording, token_used };
  // Stores the run once: a recording already stored (by this or another
  // process) comes back as it is, and a token already used by another
  // recording is refused.
  Added Add(const NewRun& run, Run& out);

  std::optional<Run> Get(std::int64_t id);
  std::optional<std::string> Recording(std::int64_t id);
  // The board, best first (ties: the earlier run first), and its length.
  std::vector<Run> Top(std::int64_t limit, std::int64_t offset);
  std::int64_t Total();
  // This name's best run on the board.
  std::optional<Run> Best(const std::string& name);
  // Takes a run off the board, keeping its recording; false when there is none.
  bool Hide(std::int64_t id);
  // Every run, hidden ones too, for a check by replay: the id, the stored
  // score and the recording, handed over one at a time.
  void EachRun(const std::function<void(std::int64_t id, long long score, const std::string& recording)>& each);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ms::board
