/*
 * Keeps the board's runs in SQLite or PostgreSQL through one SOCI session pool. The constructor
 * picks the backend from the URL, opens every pooled session with its dialect's settings and runs
 * the migrations; each public method then borrows one session. Single-run reads go through
 * Impl::One, which adds the rank from RankOf, while Top derives ranks from its offset. Add leans
 * on ON CONFLICT so that racing processes store a recording once.
 */
#include "board/store.h"

#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>


#include "board/migrations.h"
#include "board/tokens.h"

namespace ms::board {

namespace {

// SOCI reads its connect string as keyword=value pairs, not as a URL: the
// URL is read by libpq itself and handed on in that form.
std::string PostgresKeywords(const std::string& url) {
  // On failure PQconninfoParse may leave a message in error that must be released with PQfreemem;
  // a null result with no message is reported as out of memory.
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
  if (!options) {
    const std::string why = error ? error : "out of memory";
    PQfreemem(error);
    throw BadDatabase("cannot read the database URL " + url + " (" + why + "); write it as postgresql://USER@HOST:PORT/NAME");
  }
  std::string keywords;
  for (const PQconninfoOption* o = options; o->keyword; ++o) {
    // Unset and empty options are left out. Each value is single-quoted with backslashes and
    // quotes escaped, so a password it's becomes password='it\'s'.
    if (!o->val || !*o->val) continue;
    std::string value;
    for (const char* c = o->val; *c; ++c) {
      if (*c == '\\' || *c == '\'') value += '\\';
      value += *c;
    }
    keywords += std::string(keywords.empty() ? "" : " ") + o->keyword + "='" + value + "'";
  }
  PQconninfoFree(options);
  return keywords;
}

// This column order must match the order of the into() bindings in One and Top.
constexpr const char* kRunColumns = "id, name, score, seed, seed_from_board, periods, rules, played_at, hidden";

// Holds one fetched row with the flags as ints, which ToRun turns into bools (any nonzero is
// true); rank is left to the caller.
struct RunRow {
  long long id = 0, score = 0, periods = 0, rules = 0, played_at = 0;
  int from_board = 0, hidden = 0;
  std::string name, seed;
  Run ToRun() const {
    Run r;
    r.id = id;
    r.name = name;
    r.score = score;
    r.seed = seed;
    r.seed_from_board = from_board != 0;
    r.periods = periods;
    r.rules = rules;
    r.played_at = played_at;
    r.hidden = hidden != 0;
    return r;
  }
};

}  // namespace

struct Store::Impl {
  Dialect dialect = Dialect::sqlite;
  soci::connection_pool pool;
  explicit Impl(std::size_t n) : pool(n) {}

  // Its place on the board: the runs above it, by score, then by age.
  std::int64_t RankOf(soci::session& sql, const Run& run) {
    // A hidden run ranks 0. Otherwise the rank is one more than the visible runs with a higher
    // score, or an equal score and smaller id: with visible runs 600 (id 9), 500 (id 3) and 500
    // (id 7), run 7 has two above and ranks 3, the order Top uses.
    if (run.hidden) return 0;
    long long above = 0;
    sql << "SELECT COUNT(*) FROM runs WHERE hidden = 0 AND (score > :s OR (score = :s2 AND id < :id))",
        soci::use(run.score, "s"), soci::use(run.score, "s2"), soci::use(static_cast<long long>(run.id), "id"),
        soci::into(above);
    return above + 1;
  }

  // where must use :v as its only placeholder, and value is always bound as a string; only the
  // first matching row is read, and none gives nullopt.
  std::optional<Run> One(soci::session& sql, const std::string& where, const std::string& value) {
    RunRow row;
    sql << "SELECT " << kRunColumns << " FROM runs WHERE " << where, soci::use(value, "v"), soci::into(row.id),
        soci::into(row.name), soci::into(row.score), soci::into(row.seed), soci::into(row.from_board),
        soci::into(row.periods), soci::into(row.rules), soci::into(row.played_at), soci::into(row.hidden);
    if (!sql.got_data()) return std::nullopt;
    Run run = row.ToRun();
    run.rank = RankOf(sql, run);
    return run;
  }
};

Store::Store(const std::string& url, std::size_t sessions) : impl_(std::make_unique<Impl>(sessions)) {
  std::string connect;
  const soci::backend_factory* backend = nullptr;
  // The path must be non-empty: sqlite:board.db gives db=board.db timeout=10.
  if (url.rfind("sqlite:", 0) == 0 && url.size() > 7) {
    impl_->dialect = Dialect::sqlite;
    backend = &soci::sqlite3;
    // Writers wait for each other instead of failing at once.
    connect = "db=" + url.substr(7) + " timeout=10";
  } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    impl_->dialect = Dialect::postgresql;
    backend = &soci::postgresql;
    connect = PostgresKeywords(url);
  } else {
    throw BadDatabase("--db must be sqlite:PATH or postgresql://..., not '" + url + "'");
  }
  // Every pooled session is configured here, as each connection needs its own settings; SOCI
  // errors from opening or migrating become BadDatabase, while a bad PostgreSQL URL has already
  // thrown from PostgresKeywords.
  try {
    for (std::size_t n = 0; n < sessions; ++n) {
      soci::session& sql = impl_->pool.at(n);
      sql.open(*backend, connect);
      if (impl_->dialect == Dialect::postgresql) {
        sql << "SET client_min_messages = WARNING";  // not the notices of IF NOT EXISTS
      } else {
        sql << "PRAGMA journal_mode = WAL";
        sql << "PRAGMA synchronous = FULL";  // a game answered 201 survives a power cut
        sql << "PRAGMA foreign_keys = ON";
      }
    }
    soci::session sql(impl_->pool);
    Migrate(sql, impl_->dialect);
  } catch (const soci::soci_error& e) {
    throw BadDatabase("cannot open the database " + url + " (" + std::string(e.get_error_message()) +
                      "); check that it exists and that the board may write to it");
  }
}

Store::~Store() = default;

std::string Store::Secret() {
  soci::session sql(impl_->pool);
  // The 32 random bytes become 64 hex digits. The insert does nothing when a secret exists, so the
  // first process to insert wins and every process returns the stored value, not its own fresh
  // one.
  const std::string fresh = RandomHex(32);
  sql << "INSERT INTO board_meta (key, value) VALUES ('secret', :v) ON CONFLICT (key) DO NOTHING",
      soci::use(fresh, "v");
  std::string secret;
  sql << "SELECT value FROM board_meta WHERE key = 'secret'", soci::into(secret);
  return secret;
}

std::optional<Run> Store::FindByHash(const std::string& sha256) {
  soci::session sql(impl_->pool);
  return impl_->One(sql, "sha256 = :v", sha256);
}

Store::Added Store::Add(const NewRun& run, Run& out) {
  soci::session sql(impl_->pool);
  long long id = 0;
  const int from_board = run.seed_from_board ? 1 : 0;
  const long long score = run.score, periods = run.periods, rules = run.rules, played_at = run.played_at;
  std::string token = run.token.value_or("");
  // An absent token is bound as SQL NULL, not as an empty string.
  soci::indicator token_is = run.token ? soci::i_ok : soci::i_null;
  // Once, whoever races it: the recording's hash and the token are unique.
  sql << "INSERT INTO runs (name, score, seed, seed_from_board, periods, rules, sha256, token, recording, played_at)"
         " VALUES (:name, :score, :seed, :from_board, :periods, :rules, :sha, :token, :recording, :played_at)"
         " ON CONFLICT DO NOTHING RETURNING id",
      soci::use(run.name, "name"), soci::use(score, "score"), soci::use(run.seed, "seed"),
      soci::use(from_board, "from_board"), soci::use(periods, "periods"), soci::use(rules, "rules"),
      soci::use(run.sha256, "sha"), soci::use(token, token_is, "token"), soci::use(run.recording, "recording"),
      soci::use(played_at, "played_at"), soci::into(id);
  // got_data is true only when a row was inserted and RETURNING gave its id; the row is read back
  // so out carries its rank.
  if (sql.got_data()) {
    out = *impl_->One(sql, "id = :v", std::to_string(id));
    return Added::stored;
  }
  // Nothing was inserted: a stored row with this hash is the same recording; otherwise the
  // conflict is taken to be the token.
  if (auto same = impl_->One(sql, "sha256 = :v", run.sha256)) {
    out = *same;
    return Added::same_recording;
  }
  return Added::token_used;
}

std::optional<Run> Store::Get(std::int64_t id) {
  soci::session sql(impl_->pool);
  return impl_->One(sql, "id = :v", std::to_string(id));
}

std::optional<std::string> Store::Recording(std::int64_t id) {
  soci::session sql(impl_->pool);
  std::string text;
  const long long key = id;
  sql << "SELECT recording FROM runs WHERE id = :id", soci::use(key, "id"), soci::into(text);
  if (!sql.got_data()) return std::nullopt;
  return text;
}

std::vector<Run> Store::Top(std::int64_t limit, std::int64_t offset) {
  std::vector<Run> runs;
  if (limit <= 0) return runs;
  soci::session sql(impl_->pool);
  // The vectors are sized to limit so at most that many rows arrive; SOCI shrinks them to the rows
  // fetched, so the loop runs over ids.size().
  const auto n = static_cast<std::size_t>(limit);
  std::vector<long long> ids(n), scores(n), periods(n), rules(n), played(n);
  std::vector<int> from_board(n), hidden(n);
  std::vector<std::string> names(n), seeds(n);
  const long long lim = limit, off = offset;
  sql << "SELECT " << kRunColumns << " FROM runs WHERE hidden = 0 ORDER BY score DESC, id ASC LIMIT :lim OFFSET :off",
      soci::use(lim, "lim"), soci::use(off, "off"), soci::into(ids), soci::into(names), soci::into(scores),
      soci::into(seeds), soci::into(from_board), soci::into(periods), soci::into(rules), soci::into(played),
      soci::into(hidden);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    RunRow row{ids[k], scores[k], periods[k], rules[k], played[k], from_board[k], hidden[k], names[k], seeds[k]};
    Run run = row.ToRun();
    // The rank follows from the position in the ordered page: with offset 20 the first row ranks
    // 21.
    run.rank = offset + static_cast<std::int64_t>(k) + 1;
    runs.push_back(run);
  }
  return runs;
}

std::int64_t Store::Total() {
  soci::session sql(impl_->pool);
  long long total = 0;
  sql << "SELECT COUNT(*) FROM runs WHERE hidden = 0", soci::into(total);
  return total;
}

std::optional<Run> Store::Best(const std::string& name) {
  soci::session sql(impl_->pool);
  // The fragment appends ORDER BY and LIMIT 1, so One's single row is the name's highest visible
  // score, the smaller id on ties.
  return impl_->One(sql, "hidden = 0 AND name = :v ORDER BY score DESC, id ASC LIMIT 1", name);
}

bool Store::Hide(std::int64_t id) {
  soci::session sql(impl_->pool);
  const long long key = id;
  long long found = 0;
  // RETURNING gives a row whenever the id exists, so a run already hidden also returns true.
  sql << "UPDATE runs SET hidden = 1 WHERE id = :id RETURNING id", soci::use(key, "id"), soci::into(found);
  return sql.got_data();
}

void Store::EachRun(const std::function<void(std::int64_t, long long, const std::string&)>& each) {
  soci::session sql(impl_->pool);
  long long after = 0;
  for (;;) {
    long long id = 0, score = 0;
    std::string recording;
    // Walks the table by id, one row per query, each asking for the next id after the last seen;
    // only one recording is held at a time, and the callback runs between queries.
    sql << "SELECT id, score, recording FROM runs WHERE id > :after ORDER BY id LIMIT 1", soci::use(after, "after"),
        soci::into(id), soci::into(score), soci::into(recording);
    if (!sql.got_data()) return;
    each(id, score, recording);
    after = id;
  }
}

}  // namespace ms::board
