/*
 * Reads whole files and replaces them through a temporary file in the same folder. A write checks
 * the target, fills and flushes the temporary, renames it over the target and then flushes the
 * folder; that order is what keeps a half-written file from appearing under the target's name.
 * Failing system calls end in fail, which throws with the path and the system's error text.
 */
#include "fs/file_io.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <utility>

namespace norvane::shell {
namespace {

// The default argument reads errno at the call, so fail has to come right after the failing call,
// before anything else can change errno.
[[noreturn]] void fail(const std::string& what, const std::string& path, int error = errno) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

// Owns one descriptor and closes it on each way out, exceptions included. release hands it over
// and leaves -1, which the destructor skips.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

void write_all(int fd, const char* data, size_t size, const std::string& path) {
  for (size_t written = 0; written < size;) {
    // write may accept fewer bytes than asked, so the loop goes on from the count reached.
    const ssize_t n = write(fd, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path);
    }
    written += static_cast<size_t>(n);
  }
}

std::string random_suffix() {
  std::random_device device;
  const char* digits = "0123456789abcdef";
  std::string suffix;
  for (int i = 0; i < 12; ++i) suffix += digits[device() % 16];
  return suffix;
}

// A fresh hidden file in the target's folder, so the rename never crosses a file system.
std::pair<int, std::string> open_temporary(const std::string& folder, const std::string& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temporary = folder + "/." + name + "." + random_suffix() + ".partial";
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return {fd, std::move(temporary)};
    // O_EXCL reports a name already taken as EEXIST, which is worth another random suffix; other
    // errors would just repeat.
    if (errno != EEXIST) fail("cannot create a temporary file in", folder);
  }
  fail("cannot create a temporary file in", folder, EEXIST);
}

// A link is never written through: a save onto one would land wherever it points.
std::string not_a_file_reason(mode_t mode) {
  if (S_ISLNK(mode)) return "it is a symbolic link, and links are not written through";
  if (S_ISDIR(mode)) return "it is a folder";
  return "it is not a regular file";
}

// A rename changes the folder's entries, which need their own fsync to survive a power loss.
void sync_folder(const std::string& folder) {
  Fd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || fsync(fd.get()) != 0) fail("cannot flush the folder", folder);
}

}  // namespace

std::string read_whole_file(const std::string& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) fail("cannot open", path);
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw std::runtime_error(path + " is not a file");
  std::string data;
  // The size is just a hint for the allocation; reading goes on until read returns 0, so a file
  // that grows meanwhile still fits.
  data.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path);
    }
    if (n == 0) return data;
    data.append(buffer, static_cast<size_t>(n));
  }
}

void write_file_atomically(const std::string& path, const std::string& data,
                           const WriteOptions& options) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == path.size())
    throw std::runtime_error("cannot write " + path + ": not a file path");
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);

  struct stat existing {};
  // lstat describes a link itself and not its target, so the regular-file check below can refuse
  // it.
  const bool exists = lstat(path.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) fail("cannot open", path);
  if (exists && options.create_new) fail("cannot create", path, EEXIST);
  if (!exists && !options.create && !options.create_new) fail("cannot open", path, ENOENT);
  if (exists && !S_ISREG(existing.st_mode))
    throw std::runtime_error("cannot write " + path + ": " + not_a_file_reason(existing.st_mode));

  auto [fd_value, temporary] = open_temporary(folder, name);
  Fd fd(fd_value);
  try {
    // The temporary starts with the mode of a new file, so the old file's bits are copied onto it
    // before the rename.
    if (exists && fchmod(fd.get(), existing.st_mode & 07777) != 0)
      fail("cannot keep the permissions of", path);
    // Appending rewrites the file too: "abc" plus "de" puts "abcde" in the temporary.
    if (exists && options.append) {
      const std::string before = read_whole_file(path);
      write_all(fd.get(), before.data(), before.size(), path);
    }
    write_all(fd.get(), data.data(), data.size(), path);
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (fsync(fd.get()) != 0) fail("cannot flush", path);
    // Releasing first keeps the destructor from closing the same number twice, even when close
    // fails.
    if (close(fd.release()) != 0) fail("cannot write", path);
    // A file created since the lstat above makes RENAME_NOREPLACE fail instead of being
    // overwritten.
    const int renamed = options.create_new ? renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD,
                                                       path.c_str(), RENAME_NOREPLACE)
                                           : rename(temporary.c_str(), path.c_str());
    if (renamed != 0) fail("cannot replace", path);
  } catch (...) {
    unlink(temporary.c_str());
    throw;
  }
  sync_folder(folder);
}

}  // namespace norvane::shell
