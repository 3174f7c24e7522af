#pragma once
// Reading and writing whole files for the file commands. Writing replaces a file so that a failure
// at any point (disk full, I/O error, the process killed) leaves the previous file whole: the new
// bytes go to a temporary file beside it, which is flushed to disk and renamed over the target.

#include <string>

namespace norvane::shell {

struct WriteOptions {
  bool append = false;      // the new bytes follow the existing ones
  bool create = true;       // a missing file is created
  bool create_new = false;  // an existing file is refused
};

// The bytes of a regular file (a link is refused). Throws std::runtime_error naming the cause.
std::string read_whole_file(const std::string& path);

// Throws std::runtime_error naming the path and the cause; the target is then untouched.
// A replaced file keeps its permission bits; a new one gets 0644 less the umask.
void write_file_atomically(const std::string& path, const std::string& data,
                           const WriteOptions& options);

}  // namespace norvane::shell
