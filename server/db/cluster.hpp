#pragma once
// The private PostgreSQL cluster under the data folder: socket only, no TCP.
#include <sys/types.h>

#include <filesystem>
#include <string>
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
  // Starts the postmaster and waits until it accepts connections.
  void start();
  void stop();
  ConnectionTarget target() const;

 private:
  std::filesystem::path cluster_dir() const { return data_dir_ / "postgres"; }
  std::filesystem::path socket_dir() const { return data_dir_ / "run"; }
  void stop_leftover();
  void open_passage();

  std::filesystem::path data_dir_;
  pid_t postmaster_ = -1;
};

ConnectionTarget url_target(const std::string& url);

}  // namespace norvane::server::db
