/*
 * Lets one process per user be the primary instance and passes the arguments of later launches to
 * it. SingleInstance::acquire tries to lock a file in a private folder: the winner listens on a
 * Unix socket beside it, and a loser sends its arguments and working directory there as JSON. The
 * lock alone decides who is primary, so only its holder may create or remove the socket. The
 * primary takes connections with accept_connection and passes each to read_hand_over. After
 * release, reacquire can try to win the role back.
 */
#include "instance/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace norvane::shell {
namespace {

constexpr size_t kMaxHandOverBytes = 256 * 1024;
constexpr std::chrono::milliseconds kHandOverReadTime{2000};

// Reads errno, so it has to be called directly after the call that failed.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("single instance: " + what + ": " + std::strerror(errno));
}

// Uses lstat so that a symbolic link does not pass for a folder. The mask refuses any access for
// group or others: 0700 passes, 0755 leaves 055 and fails.
bool is_private_folder(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 077) == 0;
}

sockaddr_un address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit with its closing null: Linux has 108 bytes here, so 107 characters are the
  // most.
  if (path.size() >= sizeof(address.sun_path))
    throw std::runtime_error("single instance: socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// The kernel supplies these credentials, so the other side cannot choose them. On failure the
// result is -1, which is no real user's id and so fails the comparison with getuid.
uid_t peer_uid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
    return static_cast<uid_t>(-1);
  return credentials.uid;
}

// False covers both a timeout and an error. A closed connection counts as readable, and the
// following read then returns 0.
bool wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) == 1;
}

bool send_all(int fd, const std::string& data) {
  for (size_t sent = 0; sent < data.size();) {
    // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished reader
    // into an error instead of a SIGPIPE that would end the process.
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Best effort: the running instance may hold the lock but not listen yet, may belong to
// another user or may never answer; this launch ends either way.
void hand_over_to_running(const std::string& socket_path, const HandOver& hand_over) {
  const auto address = address_of(socket_path);
  // Fifty attempts with pauses of 100 ms give the primary about five seconds to start listening.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // Checked before sending, so the arguments do not go to a process of another user.
      if (peer_uid(fd) == getuid()) {
        const nlohmann::json message = {{"arguments", hand_over.arguments},
                                        {"cwd", hand_over.working_directory}};
        if (send_all(fd, message.dump())) {
          // Closing the sending side marks the end of the message; without it the reader would
          // wait until its deadline.
          shutdown(fd, SHUT_WR);
          char ack = 0;
          if (wait_readable(fd, 5000)) (void)!read(fd, &ack, 1);
        }
      }
      close(fd);
      return;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

std::string instance_folder(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/' && is_private_folder(runtime)) return runtime;
  const std::string folder = "/tmp/" + identifier + "-" + std::to_string(getuid());
  // The folder may exist from an earlier run, but anyone can create names in /tmp, so it is
  // accepted only after the check below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail("creating " + folder);
  if (!is_private_folder(folder))
    throw std::runtime_error("single instance: " + folder + " is not private");
  return folder;
}

SingleInstance SingleInstance::acquire(const std::string& identifier, const HandOver& hand_over) {
  const std::string base = instance_folder(identifier) + "/" + identifier;
  SingleInstance instance;
  instance.identifier_ = identifier;
  if (!instance.lock_as_primary(base)) {
    hand_over_to_running(base + ".sock", hand_over);
    instance.role_ = Role::handed_over;
  }
  return instance;
}

// Returns false only when another process holds the lock; other failures throw. Descriptors are
// stored as they are opened, so the destructor or reacquire can close them after an exception.
bool SingleInstance::lock_as_primary(const std::string& base) {
  // O_CLOEXEC keeps the lock from being inherited by a program that this process executes.
  lock_fd_ = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) fail("opening the lock file");
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) fail("locking");
    return false;
  }
  role_ = Role::primary;
  socket_path_ = base + ".sock";
  unlink(socket_path_.c_str());  // left by a run that crashed; we hold the lock
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) fail("socket");
  const auto address = address_of(socket_path_);
  if (bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    fail("bind");
  if (listen(listen_fd_, 16) != 0) fail("listen");
  return true;
}

bool SingleInstance::reacquire() {
  // A descriptor that is still open means nothing was released, so the present role is the answer.
  if (lock_fd_ >= 0) return role_ == Role::primary;
  if (identifier_.empty()) return false;
  try {
    if (lock_as_primary(instance_folder(identifier_) + "/" + identifier_)) return true;
  } catch (const std::exception&) {
  }
  // Only the lock holder may remove the socket: it is no longer ours.
  if (lock_fd_ >= 0) close(lock_fd_);
  if (listen_fd_ >= 0) close(listen_fd_);
  lock_fd_ = listen_fd_ = -1;
  role_ = Role::handed_over;
  return false;
}

// The listening socket does not block, so this returns -1 when no connection is waiting. The
// caller owns the descriptor until it passes it to read_hand_over.
int SingleInstance::accept_connection() const {
  return accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

// Takes over the descriptor and closes it. The result is empty when the peer is another user or
// the data is not a JSON object.
std::optional<HandOver> SingleInstance::read_hand_over(int fd) {
  std::optional<HandOver> result;
  if (peer_uid(fd) == getuid()) {
    // One deadline covers the whole message, so a sender that trickles single bytes cannot extend
    // it.
    const auto deadline = std::chrono::steady_clock::now() + kHandOverReadTime;
    std::string data;
    char buffer[4096];
    // The limit is tested before each read, so data can exceed it by at most one buffer of 4096
    // bytes.
    while (data.size() <= kMaxHandOverBytes) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !wait_readable(fd, static_cast<int>(left.count()))) break;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      data.append(buffer, static_cast<size_t>(n));
    }
    // A message cut short by the deadline or the size limit normally fails to parse and is dropped
    // here.
    const auto message = nlohmann::json::parse(data, nullptr, false);
    if (!message.is_discarded() && message.is_object()) {
      HandOver hand_over;
      for (const auto& argument : message.value("arguments", nlohmann::json::array())) {
        if (argument.is_string()) hand_over.arguments.push_back(argument.get<std::string>());
      }
      if (message.contains("cwd") && message["cwd"].is_string())
        hand_over.working_directory = message["cwd"];
      result = std::move(hand_over);
    }
    (void)!write(fd, "1", 1);
  }
  close(fd);
  return result;
}

// Removes the socket while the lock is still held; in the other order it could delete the socket
// of a new primary. The identifier stays for reacquire, and a second call does nothing.
void SingleInstance::release() {
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
  listen_fd_ = lock_fd_ = -1;
}

// The assignment calls release on this new object first, so the descriptors must start out
// negative.
SingleInstance::SingleInstance(SingleInstance&& other) noexcept { *this = std::move(other); }

SingleInstance& SingleInstance::operator=(SingleInstance&& other) noexcept {
  if (this != &other) {
    release();
    identifier_ = std::move(other.identifier_);
    role_ = other.role_;
    // Leaves -1 behind, so that the destructor of the moved-from object neither closes the
    // descriptors nor removes the socket.
    lock_fd_ = std::exchange(other.lock_fd_, -1);
    listen_fd_ = std::exchange(other.listen_fd_, -1);
    socket_path_ = std::move(other.socket_path_);
  }
  return *this;
}

SingleInstance::~SingleInstance() { release(); }

}  // namespace norvane::shell
