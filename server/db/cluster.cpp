/*
 * Runs a private PostgreSQL server as a child process. ensure_initialized creates the cluster once
 * and has to come before start, which launches the server, waits until it answers and hands it to
 * a supervisor thread that restarts it if it dies. The mutex guards postmaster_ and stopping_,
 * through which stop, launch and the supervisor agree on whether a server should live.
 */
#include "db/cluster.hpp"

#include <libpq-fe.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "db/process.hpp"

namespace norvane::server::db {

namespace fs = std::filesystem;

static const fs::path kBinDir = "/usr/lib/postgresql/15/bin";
static const char* kOwnerRole = "norvane";

// Doubles quotes and backslashes, as postgresql.conf expects: it's becomes 'it''s'.
static std::string quoted_setting(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out.push_back(c);
    out.push_back(c);
  }
  return out + "'";
}

static void hand_over(const fs::path& path, const std::optional<RunAs>& account) {
  if (account && ::chown(path.c_str(), account->uid, account->gid) != 0)
    throw std::runtime_error("cannot give " + path.string() + " to the database account");
}

PrivateCluster::PrivateCluster(fs::path data_dir) : data_dir_(std::move(data_dir)) {}

PrivateCluster::~PrivateCluster() { stop(); }

void PrivateCluster::ensure_initialized() {
  // initdb writes PG_VERSION, so an existing cluster is left untouched.
  if (fs::exists(cluster_dir() / "PG_VERSION")) return;
  auto account = cluster_account();
  open_passage();
  fs::create_directories(cluster_dir());
  fs::create_directories(socket_dir());
  fs::permissions(cluster_dir(), fs::perms::owner_all);
  fs::permissions(socket_dir(), fs::perms::owner_all);
  hand_over(cluster_dir(), account);
  hand_over(socket_dir(), account);
  // Created here, in append mode, so that it can be handed to the account that initdb and the
  // server run as.
  auto log = data_dir_ / "postgres.log";
  { std::ofstream touch(log, std::ios::app); }
  hand_over(log, account);
  int status = run({(kBinDir / "initdb").string(), "-D", cluster_dir().string(), "-U", kOwnerRole,
                    "--auth=trust", "-E", "UTF8", "--locale=C.UTF-8", "--no-instructions"},
                   {account, log, false});
  if (status != 0) throw std::runtime_error("initdb failed; see " + log.string());
  // Socket only, inside the data folder; trust is safe because only the owner can reach it.
  std::ofstream conf(cluster_dir() / "postgresql.conf", std::ios::app);
  // Appended last because PostgreSQL takes the last entry when a setting occurs twice.
  conf << "\nlisten_addresses = ''\n"
       << "unix_socket_directories = " << quoted_setting(socket_dir().string()) << "\n"
       << "unix_socket_permissions = 0700\n";
}

void PrivateCluster::open_passage() {
  // The database account must pass through the data folder, not read it.
  if (cluster_account())
    fs::permissions(data_dir_,
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

// The pid file outlives a crash and its number may since belong to another process, so the process
// name is checked too; -1 means no server.
pid_t PrivateCluster::live_postmaster() const {
  std::ifstream pid_file(cluster_dir() / "postmaster.pid");
  pid_t pid = 0;
  if (!(pid_file >> pid) || pid <= 0) return -1;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!(comm >> name) || (name != "postgres" && name != "postmaster")) return -1;
  return pid;
}

bool PrivateCluster::running() const { return live_postmaster() > 0; }

void PrivateCluster::stop_leftover() {
  const pid_t pid = live_postmaster();
  if (pid <= 0) return;
  ::kill(pid, SIGINT);
  // Signal 0 only asks whether the process exists, which works for one that is not our child. The
  // wait ends after 300 × 100 ms, 30 seconds.
  for (int i = 0; i < 300 && ::kill(pid, 0) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void PrivateCluster::launch() {
  open_passage();
  stop_leftover();
  const pid_t pid = spawn({(kBinDir / "postgres").string(), "-D", cluster_dir().string()},
                          {cluster_account(), data_dir_ / "postgres.log", true});
  {
    std::lock_guard lock(mutex_);
    postmaster_ = pid;
    // stop may have run during the spawn, when there was no pid to signal; the new server is then
    // told to end here.
    if (stopping_) ::kill(pid, SIGINT);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Kept in a local because the arrays below point into its strings; libpq needs a null at the end
  // of both.
  auto target_params = target().params;
  std::vector<const char*> keys, values;
  for (auto& [k, v] : target_params) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  while (std::chrono::steady_clock::now() < deadline) {
    if (PQpingParams(keys.data(), values.data(), 0) == PQPING_OK) return;
    int status = 0;
    // The child has ended and is reaped here, so its pid may be reused; clearing postmaster_ keeps
    // stop from signalling a stranger.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::lock_guard lock(mutex_);
      postmaster_ = -1;
      throw std::runtime_error("the database did not start; see " +
                               (data_dir_ / "postgres.log").string());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGINT);
  wait_for(pid);
  std::lock_guard lock(mutex_);
  postmaster_ = -1;
  throw std::runtime_error("the database did not start within 60 s");
}

void PrivateCluster::start() {
  // A second start does nothing. A failure of the first launch goes to the caller; retries begin
  // only once the supervisor runs.
  if (supervisor_.joinable()) return;
  launch();
  supervisor_ = std::thread([this] { supervise(); });
}

// Restart attempts after the postmaster dies, and the waits before them.
static constexpr int kRestartAttempts = 8;
static constexpr std::chrono::milliseconds kFirstRestartDelay{250};
static constexpr std::chrono::milliseconds kLongestRestartDelay{30'000};

void PrivateCluster::supervise() {
  for (;;) {
    pid_t pid;
    {
      std::lock_guard lock(mutex_);
      pid = postmaster_;
    }
    // Waits without the mutex, or stop could not get in to send its signal.
    const int status = wait_for(pid);
    {
      std::lock_guard lock(mutex_);
      postmaster_ = -1;
      if (stopping_) return;
    }
    std::clog << "database: the server stopped unexpectedly (status " << status
              << "); restarting it\n";
    auto delay = kFirstRestartDelay;
    for (int attempt = 1;; ++attempt) {
      {
        std::unique_lock lock(mutex_);
        // Sleeps through the delay unless stop wakes it, so shutdown need not wait up to 30
        // seconds.
        if (stopping_changed_.wait_for(lock, delay, [&] { return stopping_; })) return;
      }
      try {
        launch();
        std::clog << "database: back after " << attempt << " attempt(s)\n";
        break;
      } catch (const std::exception& error) {
        std::clog << "database: restart attempt " << attempt << " failed: " << error.what() << '\n';
        if (attempt == kRestartAttempts) {
          std::clog << "database: giving up; exiting so that a supervisor can restart the server\n";
          // Ends the process at once, without destructors or exit handlers.
          std::_Exit(3);
        }
      }
      // The waits before the eight attempts are 0.25, 0.5, 1, 2, 4, 8, 16 and 30 seconds, the last
      // cut from 32.
      delay = std::min(delay * 2, kLongestRestartDelay);
    }
  }
}

void PrivateCluster::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Fast shutdown: open transactions roll back, nothing committed is lost.
    if (postmaster_ > 0) ::kill(postmaster_, SIGINT);
  }
  stopping_changed_.notify_all();
  // The supervisor returns only after reaping the server, so the join also waits for the shutdown
  // to finish. A repeated call finds nothing to join.
  if (supervisor_.joinable()) supervisor_.join();
}

ConnectionTarget PrivateCluster::target() const {
  return {{{"host", socket_dir().string()}, {"dbname", "postgres"}, {"user", kOwnerRole}}};
}

// libpq reads a URL in dbname only when the call asks for dbname to be expanded.
ConnectionTarget url_target(const std::string& url) { return {{{"dbname", url}}}; }

}  // namespace norvane::server::db
