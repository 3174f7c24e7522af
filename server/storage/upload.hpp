#pragma once
// Receiving an object's bytes: a raw body or the file part of a multipart/form-data body,
// streamed into the object's file without ever holding the whole upload.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "http/router.hpp"
#include "storage/object_store.hpp"

namespace norvane::server::storage {

struct UploadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// More bytes than the upload may have.
struct UploadTooLarge : UploadError {
  using UploadError::UploadError;
};
// Another media type than the upload may have, declared or by its first bytes.
struct UploadWrongType : UploadError {
  using UploadError::UploadError;
};

// What a signed upload's claims allow it to receive.
struct UploadRules {
  std::uint64_t max_bytes = 0;  // 0: only the route's limit
  std::string content_type;     // empty: any
};

// "Image/PNG; x=1" -> "image/png"
std::string bare_media_type(std::string_view value);

// The file type ("pdf", "png", "jpg", "webp") of a media type whose first bytes an upload can be
// checked against, or nothing; parameters and case are ignored.
std::optional<std::string> checked_file_type(std::string_view media_type);

struct ReceivedFile {
  std::string version;
  std::uint64_t size = 0;
  std::string content_type;
  std::string cache_control;
  nlohmann::json user_metadata;  // null when none was sent
  std::string sha256;            // lower-case hex of the bytes as they arrived
};

// Writes the body to a new version file of the bucket (fsynced and in place on return).
// Throws UploadError for a malformed body, UploadTooLarge and UploadWrongType past the rules
// (bytes counted as they arrive) and http::PayloadTooLarge past the route's limit.
ReceivedFile receive_file(const http::Request& request, http::BodyReader& body,
                          const ObjectStore& store, const std::string& bucket,
                          const UploadRules& rules = {});

}  // namespace norvane::server::storage
