#pragma once
// Writes a file so that readers and crashes only ever see nothing or the whole file: bytes go
// to a private temporary file in the target folder, which is fsynced, renamed into place and
// the folder fsynced. Dropping the writer before commit removes the temporary file.
#include <filesystem>
#include <string_view>

namespace norvane::server::storage {

class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path target);  // throws std::system_error
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void write(std::string_view bytes);
  void commit();
  std::uintmax_t size() const { return size_; }

 private:
  void discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  std::uintmax_t size_ = 0;
};

// Removes the temporary files writers left under root (and its subfolders) when the process
// died before commit; only safe while no writer is open. Returns how many were removed.
std::size_t remove_abandoned_temporaries(const std::filesystem::path& root);

// fsync of a folder, so that a rename or unlink in it survives a crash.
void sync_directory(const std::filesystem::path& folder);

}  // namespace norvane::server::storage
