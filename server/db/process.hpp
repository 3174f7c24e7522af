#pragma once
// Child processes started without a shell (paths never pass through one).
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace norvane::server::db {

struct RunAs {
  uid_t uid;
  gid_t gid;
  std::string name;
};

// The account the cluster runs under: PostgreSQL refuses root, so root hands it to "postgres".
std::optional<RunAs> cluster_account();

struct ProcessOptions {
  std::optional<RunAs> run_as;
  std::filesystem::path output;  // stdout and stderr are appended here
  bool die_with_parent = false;
};

pid_t spawn(const std::vector<std::string>& argv, const ProcessOptions& options);
// Waits for the process and returns its exit status (-1 when it died by a signal).
int wait_for(pid_t pid);
int run(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace norvane::server::db
