// A real board for the tests and the load: the built mothership-board
// serving on a free loopback port, on a real database made for it (a
// fresh SQLite file, or a fresh database in the PostgreSQL that the board
// stage started and names in MOTHERSHIP_BOARD_PG).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace harness {

// A database of its own for each board under test: `sqlite` or `postgresql`.
inline std::string FreshDatabase(const std::string& kind) {
  static std::atomic<int> made{0};
  const std::string name = "board_" + std::to_string(getpid()) + "_" + std::to_string(made++);
  if (kind == "sqlite") {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + ".db";
    std::remove(path.c_str());
    return "sqlite:" + path;
  }
  const char* server = std::getenv("MOTHERSHIP_BOARD_PG");
  if (!server || !*server) {
    throw std::runtime_error("MOTHERSHIP_BOARD_PG names no PostgreSQL server; tests/board/board-stage starts one");
  }
  const std::string command = "psql -q -X '" + std::string(server) + "/postgres' -c 'CREATE DATABASE " + name + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot create a database: " + command);
  return std::string(server) + "/" + name;
}

// One statement run on the board's database behind its back, as an
// operator's mistake or a restore might: through sqlite3 or psql.
inline bool BehindTheBoard(const std::string& db, const std::string& statement) {
  const std::string command = db.rfind("sqlite:", 0) == 0
                                  ? "sqlite3 '" + db.substr(7) + "' \"" + statement + "\""
                                  : "psql -q -X '" + db + "' -c \"" + statement + "\"";
  return std::system(command.c_str()) == 0;
}

// mothership-board with these arguments, its standard output read.
inline int RunBoard(const std::vector<std::string>& args, std::string& out) {
  std::string command = BOARD_PATH;
  for (const std::string& a : args) command += " '" + a + "'";
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class BoardProcess {
 public:
  BoardProcess(const std::string& db, const std::vector<std::string>& extra = {}) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<std::string> args = {BOARD_PATH, "serve", "--db", db, "--port", "0"};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    // Its first line names the port it took.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const std::string marker = "http://127.0.0.1:";
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) {
      Stop();
      throw std::runtime_error("the board did not start: '" + line + "'");
    }
    port_ = std::stoi(line.substr(at + marker.size()));
  }
  ~BoardProcess() { Stop(); }
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;

  int port() const { return port_; }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace harness
