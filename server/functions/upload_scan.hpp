#pragma once
// "upload-scan": a drawing version's file enters through quarantine. authorize hands out a
// short-lived, single-use upload URL into quarantine; promote scans what arrived and, when
// clean, moves it to the version's own name.
#include <memory>
#include <string>

#include "app/services.hpp"
#include "functions/registry.hpp"
#include "scan/scanner.hpp"
#include "storage/object_store.hpp"

namespace norvane::server::functions {

struct UploadScanContext {
  explicit UploadScanContext(Services& services);
  db::Pool& pool;
  storage::ObjectStore store;
  std::string signing_key;
  std::string public_api_url;
  const scan::Scanner& scanner;
};

Function upload_scan(std::shared_ptr<UploadScanContext> context);

}  // namespace norvane::server::functions
