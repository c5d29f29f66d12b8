// The board under load on loopback: many submitters sending real games
// (each a bot's, on its own seed) for a while, against a board on SQLite or
// on PostgreSQL. Prints replays a second (and per replay worker) and the
// p50 and p99 of a submission. Exits 1 if any answer was an error other
// than 429 or 503, or if the board did not store each accepted game once.
//   board_load sqlite|postgresql [--seconds N] [--clients N] [--workers N]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board_process.h"
#include "tests/harness/bot_game.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: board_load sqlite|postgresql [--seconds N] [--clients N] [--workers N]\n");
    return 2;
  }
  const std::string kind = argv[1];
  int seconds = 30, clients = 16, workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int k = 2; k + 1 < argc; k += 2) {
    const std::string option = argv[k];
    const int value = std::atoi(argv[k + 1]);
    (option == "--seconds" ? seconds : option == "--clients" ? clients : workers) = value;
  }
  const std::string db = harness::FreshDatabase(kind);
  harness::BoardProcess board(db, {"--workers", std::to_string(workers), "--rate", "65535"});
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::vector<double> latencies_ms;
  std::map<int, int> statuses;
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      httplib::Client client("127.0.0.1", board.port());
      client.set_read_timeout(30, 0);
      std::vector<double> mine;
      std::map<int, int> seen;
      while (std::chrono::steady_clock::now() < end) {
        // Each game new: a bot's on a seed of its own, made between sends as
        // a player's page makes one.
        const std::size_t k = next++;
        const std::string game = harness::PlayBotGame(1'000'000 + k, 40 + static_cast<int>(k % 50)).recording;
        const auto sent = std::chrono::steady_clock::now();
        const auto r = client.Post("/api/runs?name=load", game, "text/plain");
        const auto took = std::chrono::steady_clock::now() - sent;
        mine.push_back(std::chrono::duration<double, std::milli>(took).count());
        ++seen[r ? r->status : 0];
      }
      const std::lock_guard<std::mutex> lock(mutex);
      latencies_ms.insert(latencies_ms.end(), mine.begin(), mine.end());
      for (const auto& [status, n] : seen) statuses[status] += n;
    });
  }
  for (std::thread& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::sort(latencies_ms.begin(), latencies_ms.end());
  const auto percentile = [&](double p) {
    return latencies_ms.empty() ? 0.0 : latencies_ms[static_cast<std::size_t>(p * (latencies_ms.size() - 1))];
  };
  httplib::Client client("127.0.0.1", board.port());
  const auto total = client.Get("/api/scores?limit=0");
  const long long stored = total ? nlohmann::json::parse(total->body)["total"].get<long long>() : -1;
  const int accepted = statuses[201];
  std::printf("board_load %s: %d clients, %d replay workers, %.1f s\n", kind.c_str(), clients, workers, elapsed);
  std::printf("  replays: %.1f a second, %.1f a second per worker\n", accepted / elapsed, accepted / elapsed / workers);
  std::printf("  a submission: p50 %.2f ms, p99 %.2f ms\n", percentile(0.5), percentile(0.99));
  std::printf("  answers:");
  for (const auto& [status, n] : statuses) std::printf(" %d x %d", n, status);
  std::printf("; stored %lld of %d accepted\n", stored, accepted);
  bool good = stored == accepted;
  for (const auto& [status, n] : statuses) good = good && (status == 201 || status == 429 || status == 503);
  if (!good) std::printf("board_load: FAILED: an error other than 429 and 503, or a game not stored exactly once\n");
  return good ? 0 : 1;
}
