/*
 * Replaces a file by writing a hidden neighbour and renaming it over the target. A writer is
 * constructed, written to and committed once; fd_ and temporary_ hold what is still to clean up
 * and are reset as each step is done, so that discard in the destructor repeats nothing. Leftovers
 * of dead processes are found by their name.
 */
#include "storage/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace norvane::server::storage {
namespace {

// Temporary files are named ".<target>" + this + a random suffix.
constexpr const char* kTemporaryMarker = ".tmp-";

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string random_suffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 12; ++i) suffix.push_back(kDigits[generator() % 36]);
  return suffix;
}

}  // namespace

void sync_directory(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("open folder");
  const int result = ::fsync(fd);
  ::close(fd);
  if (result != 0) fail("fsync folder");
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = target_.parent_path() /
                 ("." + target_.filename().string() + kTemporaryMarker + random_suffix());
    // O_EXCL never opens an existing file; a name already taken leads to a new suffix, for ten
    // tries at most. Any other error throws at once.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno != EEXIST || attempt > 8)) fail("create temporary file");
  }
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // May take fewer bytes than offered: if 4 of 10 are written, the next round offers the other
    // 6.
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("write temporary file");
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    size_ += static_cast<std::uintmax_t>(written);
  }
}

void AtomicFileWriter::commit() {
  // Must come before the rename, or a crash could leave the target's name on incomplete data.
  if (::fsync(fd_) != 0) fail("fsync temporary file");
  if (::close(fd_) != 0) {
    // The descriptor must not be closed a second time, even after a failed close.
    fd_ = -1;
    fail("close temporary file");
  }
  fd_ = -1;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("rename into place");
  temporary_.clear();
  // If this throws, the new file is already in place under the target's name.
  sync_directory(target_.parent_path());
}

void AtomicFileWriter::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::size_t remove_abandoned_temporaries(const std::filesystem::path& root) {
  std::size_t removed = 0;
  std::error_code ec;
  // A missing root sets ec and gives 0. A file that cannot be removed is not counted.
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file(ec) && name.starts_with('.') &&
        name.find(kTemporaryMarker) != std::string::npos && std::filesystem::remove(it->path(), ec))
      ++removed;
  }
  return removed;
}

}  // namespace norvane::server::storage
