// The board's HTTP side: a small JSON API over the store, and the site when
// asked. Every score it stores is the one its own replay of the recording
// reached; a number the client claims is never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "board/limits.h"
#include "board/store.h"
#include "board/tokens.h"
#include "script/judged_game.h"

namespace ms::board {

struct ServerSettings {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string site;  // served at /, when given
  // The body of a submission: far above the longest game's recording.
  std::size_t max_body = 1 << 20;
  GameLimits game;
  int per_minute = 30;  // requests of one kind from one address
  int threads = 8;      // requests at once, each with a database session
  int workers = 2;      // replays at once
  int waiting = 16;     // replays in line beyond those
  bool behind_proxy = false;  // the address is the proxy's last X-Forwarded-For hop
};

class Server {
 public:
  Server(Store& store, ServerSettings settings);
  ~Server();
  // Serves until the process is stopped; false, with why, when the port
  // cannot be had.
  bool Serve(std::string& why);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ms::board
