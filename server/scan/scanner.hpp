#pragma once
// The upload scan: the file's type from its first bytes, a size limit, then the anti-virus
// engine's signatures when a signature folder is configured.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace norvane::server::scan {

enum class Verdict { clean, infected, type_mismatch, too_large, unreadable, scan_failed };

// "clean", "infected", "type_mismatch", "too_large", "unreadable", "scan_failed".
std::string_view verdict_name(Verdict verdict);

struct ScanResult {
  Verdict verdict = Verdict::clean;
  std::string signature;  // the matched signature, for infected files
};

class Scanner {
 public:
  // An empty signature folder: type and size checks only.
  Scanner(const std::filesystem::path& signature_dir, std::uint64_t max_bytes);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  ScanResult scan(const std::filesystem::path& file, std::string_view file_type) const;
  bool has_signatures() const { return engine_ != nullptr; }
  std::uint64_t max_bytes() const { return max_bytes_; }

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  std::uint64_t max_bytes_;
};

}  // namespace norvane::server::scan
