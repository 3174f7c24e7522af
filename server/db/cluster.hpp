#pragma once
// The private PostgreSQL cluster under the data folder: socket only, no TCP.
#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace norvane::server::db {

struct ConnectionTarget {
  std::vector<std::pair<std::string, std::string>> params;  // libpq keywords, or {"dbname", url}
};

class PrivateCluster {
 public:
  explicit PrivateCluster(std::filesystem::path data_dir);
  ~PrivateCluster();
  PrivateCluster(const PrivateCluster&) = delete;
  PrivateCluster& operator=(const PrivateCluster&) = delete;

  // Creates the cluster on first use; quick when it exists.
  void ensure_initialized();
  // Starts the postmaster, waits until it accepts connections, and from then on restarts it
  // (with back-off) whenever it dies; the program exits when it cannot be brought back.
  void start();
  void stop();
  // Whether a postmaster (a serving server's) already runs on this cluster.
  bool running() const;
  ConnectionTarget target() const;

 private:
  std::filesystem::path cluster_dir() const { return data_dir_ / "postgres"; }
  std::filesystem::path socket_dir() const { return data_dir_ / "run"; }
  pid_t live_postmaster() const;
  void stop_leftover();
  void open_passage();
  // Spawns the postmaster and waits for it; throws when it does not come up.
  void launch();
  void supervise();

  std::filesystem::path data_dir_;
  std::mutex mutex_;
  std::condition_variable stopping_changed_;
  bool stopping_ = false;
  pid_t postmaster_ = -1;
  std::thread supervisor_;
};

ConnectionTarget url_target(const std::string& url);

}  // namespace norvane::server::db
