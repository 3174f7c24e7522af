/*
 * Runs the checks on one file from cheap to costly: size, first bytes, then the engine's
 * signatures; the first that fails gives the verdict. The constructor loads and compiles the
 * engine, and scan later only uses it. With no signature folder engine_ stays null and scan ends
 * after the type check. Set-up errors throw, while errors during a scan come back as verdicts.
 */
#include "scan/scanner.hpp"

#include <clamav.h>

#include <fstream>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "scan/file_signature.hpp"

namespace norvane::server::scan {

std::string_view verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::clean:
      return "clean";
    case Verdict::infected:
      return "infected";
    case Verdict::type_mismatch:
      return "type_mismatch";
    case Verdict::too_large:
      return "too_large";
    case Verdict::unreadable:
      return "unreadable";
    case Verdict::scan_failed:
      return "scan_failed";
  }
  return "scan_failed";
}

// Defined here so that the header does not need clamav.h. The destructor also frees a
// half-prepared engine when a check in the constructor throws.
struct Scanner::Engine {
  cl_engine* engine = nullptr;
  ~Engine() {
    if (engine) cl_engine_free(engine);
  }
};

namespace {

void check(cl_error_t status, const char* what) {
  if (status != CL_SUCCESS)
    throw std::runtime_error(std::string("anti-virus ") + what + ": " + cl_strerror(status));
}

}  // namespace

Scanner::Scanner(const std::filesystem::path& signature_dir, std::uint64_t max_bytes)
    : max_bytes_(max_bytes) {
  if (signature_dir.empty()) {
    std::clog << "upload scan: no signature folder is configured; uploads get the file type "
                 "and size checks only\n";
    return;
  }
  // The library is initialised once per process, however many scanners are made. If it throws, the
  // flag stays unset and the next scanner tries again.
  static std::once_flag initialised;
  std::call_once(initialised, [] { check(cl_init(CL_INIT_DEFAULT), "start-up"); });
  auto engine = std::make_unique<Engine>();
  engine->engine = cl_engine_new();
  if (!engine->engine) throw std::runtime_error("anti-virus engine could not be created");
  // Files past the engine's limits are reported, never passed unread.
  const long long limit = static_cast<long long>(std::min<std::uint64_t>(max_bytes, 4000ull << 20));
  check(cl_engine_set_num(engine->engine, CL_ENGINE_MAX_FILESIZE, limit), "file size limit");
  check(cl_engine_set_num(engine->engine, CL_ENGINE_MAX_SCANSIZE, limit), "scan size limit");
  unsigned int signatures = 0;
  check(cl_load(signature_dir.c_str(), engine->engine, &signatures, CL_DB_STDOPT), "signatures");
  // Must follow cl_load: a compiled engine takes no more signatures, and an uncompiled one cannot
  // scan.
  check(cl_engine_compile(engine->engine), "signature compile");
  std::clog << "upload scan: " << signatures << " anti-virus signatures loaded\n";
  // Set last, so has_signatures() is true only for a compiled engine.
  engine_ = std::move(engine);
}

// Defaulted here because unique_ptr needs the complete Engine to delete it.
Scanner::~Scanner() = default;

ScanResult Scanner::scan(const std::filesystem::path& file, std::string_view file_type) const {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error) return {Verdict::unreadable, {}};
  if (size > max_bytes_) return {Verdict::too_large, {}};
  std::string head(kSignatureBytes, '\0');
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {Verdict::unreadable, {}};
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cut to what was read, so that a 13-byte file is matched on 13 bytes without zero padding.
    head.resize(static_cast<std::size_t>(in.gcount()));
  }
  if (!matches_file_type(head, file_type)) return {Verdict::type_mismatch, {}};
  if (!engine_) return {Verdict::clean, {}};

  cl_scan_options options{};
  options.parse = ~0u;
  options.heuristic = CL_SCAN_HEURISTIC_EXCEEDS_MAX;
  const char* name = nullptr;
  unsigned long scanned = 0;
  const cl_error_t status = cl_scanfile(file.c_str(), &name, &scanned, engine_->engine, &options);
  if (status == CL_CLEAN) return {Verdict::clean, {}};
  if (status == CL_VIRUS) return {Verdict::infected, name ? name : ""};
  std::clog << "upload scan: the anti-virus scan failed: " << cl_strerror(status) << '\n';
  // Not a clean verdict, so refuse_stored_write refuses the file when the engine fails.
  return {Verdict::scan_failed, {}};
}

}  // namespace norvane::server::scan
