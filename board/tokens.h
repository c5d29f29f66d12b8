// The board's seeds and tokens: a fresh seed for each game, with a token
// that proves the board gave it and when, so that a game on it is posted
// once and a seed cannot be chosen by whoever writes the recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ms::board {

// How long after it was given a game's token is still taken.
constexpr std::int64_t kTokenLifetime = 24 * 3600;

class Tokens {
 public:
  explicit Tokens(std::string secret) : secret_(std::move(secret)) {}

  // A seed no one can foresee.
  static std::uint64_t FreshSeed();
  // `ISSUED.HMAC`: an HMAC-SHA256 over the seed and the time it was given.
  std::string Issue(std::uint64_t seed, std::int64_t now) const;
  enum class Verdict { good, forged, expired };
  // An HMAC of any text under the secret, in hex: how an address is kept.
  std::string Keyed(const std::string& text) const;
  // Whether this token was given for this seed, and is still in time.
  Verdict Check(const std::string& token, std::uint64_t seed, std::int64_t now) const;

 private:
  std::string Sign(std::uint64_t seed, std::int64_t issued) const;
  std::string secret_;
};

// Bytes from the system's random source, as lowercase hex digits: the
// board's secret.
std::string RandomHex(std::size_t bytes);

// SHA-256 of bytes, as 64 lowercase hex digits.
std::string Sha256Hex(const std::string& bytes);

}  // namespace ms::board
