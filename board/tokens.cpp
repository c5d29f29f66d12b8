/*
 * Signs and checks game tokens with HMAC-SHA256 under the stored secret, and supplies random
 * seeds, random hex and SHA-256 digests; Issue, Check and Keyed share one HMAC path rendered
 * through Hex.
 */
#include "board/tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>

namespace ms::board {

namespace {

// Two lowercase digits per byte, high nibble first: byte 0xa7 becomes a7.
std::string Hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned k = 0; k < length; ++k) {
    out += kDigits[bytes[k] >> 4];
    out += kDigits[bytes[k] & 15];
  }
  return out;
}

}  // namespace

std::uint64_t Tokens::FreshSeed() {
  std::uint64_t seed = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed) != 1) {
    throw std::runtime_error("the system's random source failed");
  }
  return seed;
}

// The message is seed and issue time in decimal, joined by a dot: seed 42 issued at 1000 signs
// 42.1000.
std::string Tokens::Sign(std::uint64_t seed, std::int64_t issued) const {
  return Keyed(std::to_string(seed) + "." + std::to_string(issued));
}

std::string Tokens::Keyed(const std::string& message) const {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length);
  return Hex(mac, length);
}

std::string Tokens::Issue(std::uint64_t seed, std::int64_t now) const {
  return std::to_string(now) + "." + Sign(seed, now);
}

Tokens::Verdict Tokens::Check(const std::string& token, std::uint64_t seed, std::int64_t now) const {
  const std::size_t dot = token.find('.');
  if (dot == std::string::npos) return Verdict::forged;
  std::int64_t issued = 0;
  const char* end = token.data() + dot;
  // The prefix before the first dot must be a number filling it exactly; an empty or partly
  // numeric prefix is forged.
  const auto read = std::from_chars(token.data(), end, issued);
  if (read.ec != std::errc() || read.ptr != end) return Verdict::forged;
  const std::string mac = Sign(seed, issued);
  const std::string given = token.substr(dot + 1);
  // Lengths are compared first, then all bytes in constant time with CRYPTO_memcmp.
  if (given.size() != mac.size() || CRYPTO_memcmp(given.data(), mac.data(), mac.size()) != 0) return Verdict::forged;
  // Only a token with a valid MAC reaches the clock: up to 60 seconds ahead of now is tolerated,
  // and one older than kTokenLifetime is expired.
  if (issued > now + 60 || now - issued > kTokenLifetime) return Verdict::expired;
  return Verdict::good;
}

std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("the system's random source failed");
  }
  return Hex(reinterpret_cast<const unsigned char*>(raw.data()), static_cast<unsigned>(bytes));
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return Hex(digest, length);
}

}  // namespace ms::board
