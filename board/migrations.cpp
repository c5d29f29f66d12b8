#include "board/migrations.h"

#include <soci/soci.h>

#include <string>

namespace ms::board {

namespace {

// Never change a step that has shipped: add the next one. `{id}` is the
// dialect's own growing key. Flags are 0 or 1, in integers both know.
constexpr const char* kSteps[] = {
    // 1: the runs, each a recording and what replaying it gave.
    "CREATE TABLE board_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE runs ("
    " id {id},"
    " name TEXT NOT NULL,"
    " score BIGINT NOT NULL,"
    " seed TEXT NOT NULL,"
    " seed_from_board INTEGER NOT NULL,"
    " periods BIGINT NOT NULL,"
    " rules BIGINT NOT NULL,"
    " sha256 TEXT NOT NULL UNIQUE,"
    " token TEXT UNIQUE,"
    " recording TEXT NOT NULL,"
    " played_at BIGINT NOT NULL,"
    " hidden INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX runs_board ON runs (hidden, score DESC, id);"
    "CREATE INDEX runs_name ON runs (name, score DESC, id);",
};

std::string ForDialect(std::string step, Dialect dialect) {
  const std::string id = dialect == Dialect::sqlite ? "INTEGER PRIMARY KEY"
                                                    : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
  for (std::size_t at; (at = step.find("{id}")) != std::string::npos;) step.replace(at, 4, id);
  return step;
}

// One statement at a time: SQLite's driver runs only the first of several.
void RunEach(soci::session& sql, const std::string& statements) {
  std::size_t from = 0;
  for (std::size_t end; (end = statements.find(';', from)) != std::string::npos; from = end + 1) {
    sql << statements.substr(from, end - from);
  }
}

}  // namespace

void Migrate(soci::session& sql, Dialect dialect) {
  // Other processes wait here until the first has finished.
  if (dialect == Dialect::sqlite) {
    sql << "BEGIN IMMEDIATE";
  } else {
    sql << "BEGIN";
    sql << "SELECT pg_advisory_xact_lock(7162009)";
  }
  try {
    sql << "CREATE TABLE IF NOT EXISTS board_migrations (version INTEGER PRIMARY KEY)";
    int done = 0;
    sql << "SELECT COALESCE(MAX(version), 0) FROM board_migrations", soci::into(done);
    const int steps = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);
    if (done > steps) {
      throw soci::soci_error("its schema is version " + std::to_string(done) + ", newer than this board's " +
                             std::to_string(steps) + "; run the newer board");
    }
    for (int step = done + 1; step <= steps; ++step) {
      RunEach(sql, ForDialect(kSteps[step - 1], dialect));
      sql << "INSERT INTO board_migrations (version) VALUES (:v)", soci::use(step, "v");
    }
    sql << "COMMIT";
  } catch (...) {
    sql << "ROLLBACK";
    throw;
  }
}

}  // namespace ms::board
