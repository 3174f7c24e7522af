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

  // Becomes the primary instance, or hands `hand_over` to the running one as far as it
  // answers (within about 5 s). Throws only when the lock itself cannot be taken or tested
  // (an unsafe runtime folder).
  static SingleInstance acquire(const std::string& identifier, const HandOver& hand_over);

  Role role() const { return role_; }
  int listen_fd() const { return listen_fd_; }

  // A pending launch's connection, or -1; never blocks.
  int accept_connection() const;

  // Reads a launch's hand-over from its connection (at most 2 s in all), answers and closes
  // it. Nothing when the peer is another user or sends garbage. May block: keep it off the
  // event loop.
  static std::optional<HandOver> read_hand_over(int fd);

  // Frees the identifier (before re-executing the program).
  void release();

  // Takes the identifier back after release(), when the restart did not happen. False when
  // another launch took it meanwhile (or it cannot be taken): this process then runs without.
  bool reacquire();

 private:
  // Locks `base`.lock and listens on `base`.sock; false when another process holds the lock.
  bool lock_as_primary(const std::string& base);

  std::string identifier_;
  Role role_ = Role::handed_over;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::string socket_path_;
};

// The per-user folder that holds the lock and the socket.
std::string instance_folder(const std::string& identifier);

}  // namespace norvane::shell
