#pragma once
// Receiving an object's bytes: a raw body or the file part of a multipart/form-data body,
// streamed into the object's file without ever holding the whole upload.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "http/router.hpp"
#include "storage/object_store.hpp"

namespace norvane::server::storage {

struct UploadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ReceivedFile {
  std::string version;
  std::uint64_t size = 0;
  std::string content_type;
  std::string cache_control;
  nlohmann::json user_metadata;  // null when none was sent
};

// Writes the body to a new version file of the bucket (fsynced and in place on return).
// Throws UploadError for a malformed body and http::PayloadTooLarge past the route's limit.
ReceivedFile receive_file(const http::Request& request, http::BodyReader& body,
                          const ObjectStore& store, const std::string& bucket);

}  // namespace norvane::server::storage
