/*
 * Builds the scanner on the first call; the settings of later calls are ignored.
 */
#include "scan/shared_scanner.hpp"

namespace norvane::server::scan {

const Scanner& shared_scanner(const Settings& settings) {
  static const Scanner scanner(settings.scan_signatures_dir, settings.storage_max_object_bytes);
  return scanner;
}

}  // namespace norvane::server::scan
