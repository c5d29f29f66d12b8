// The board's schema, as numbered steps applied once each, in order, by
// whichever board process opens the database first.
#pragma once

namespace soci {
class session;
}

namespace ms::board {

enum class Dialect { sqlite, postgresql };

// Applies the steps this database lacks, all in one transaction that other
// board processes wait for.
void Migrate(soci::session& sql, Dialect dialect);

}  // namespace ms::board
