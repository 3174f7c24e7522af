#pragma once
// One running instance per user and application identifier: a lock file decides who runs,
// a Unix socket beside it carries a second launch's hand-over to the running instance.

#include <optional>
#include <string>
#include <vector>

namespace norvane::shell {

struct HandOver {
  std::vector<std::string> arguments;
  std::string working_directory;
};

class SingleInstance {
 public:
  enum class Role { primary, handed_over };

  SingleInstance() = default;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&& other) noexcept;
  ~SingleInstance();

  // Becomes the primary instance, or hands `hand_over` to the running one. Throws when
  // neither is possible (an unsafe runtime folder, a running instance that never answers).
  static SingleInstance acquire(const std::string& identifier, const HandOver& hand_over);

  Role role() const { return role_; }
  int listen_fd() const { return listen_fd_; }

  // Reads one pending hand-over. Nothing when the peer is another user or sends garbage.
  std::optional<HandOver> accept_hand_over() const;

  // Frees the identifier (before re-executing the program).
  void release();

 private:
  Role role_ = Role::handed_over;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::string socket_path_;
};

// The per-user folder that holds the lock and the socket.
std::string instance_folder(const std::string& identifier);

}  // namespace norvane::shell
