#pragma once
// Objects of the buckets: rows in storage.objects (read and written in the caller's
// transaction, so row-level security decides) and files named by version id in the data
// folder. A file is written whole before its row points at it; files of replaced or removed
// rows are recorded by a trigger and unlinked once their transaction has committed.
#include <libpq-fe.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "db/pool.hpp"

namespace norvane::server::storage {

struct StoredObject {
  std::string id;
  std::string version;
  nlohmann::json metadata;  // size, mimetype, cacheControl, eTag, lastModified
  std::string updated_at;
};

struct NewObject {
  std::string bucket;
  std::string name;
  std::optional<std::string> owner;
  std::string version;
  std::uint64_t size = 0;
  std::string content_type;
  std::string cache_control;
  nlohmann::json user_metadata;
  std::string sha256;  // lower-case hex; kept in the metadata so procedures can check evidence
};

struct ListOptions {
  std::string prefix;  // a folder, without trailing slash; empty for the top
  std::string search;
  int limit = 100;
  int offset = 0;
  std::string sort_column = "name";
  bool descending = false;
};

class ObjectStore {
 public:
  ObjectStore(std::filesystem::path root, db::Pool& pool);

  std::filesystem::path file_of(const std::string& bucket, const std::string& version) const;
  // A fresh version id and the folder its file goes in (created when missing).
  std::string new_version(const std::string& bucket) const;

  static bool bucket_exists(PGconn* connection, const std::string& bucket);
  static bool bucket_is_public(PGconn* connection, const std::string& bucket);
  static std::optional<StoredObject> find(PGconn* connection, const std::string& bucket,
                                          const std::string& name);
  // Names among `names` the transaction's role may read.
  static std::vector<std::string> readable(PGconn* connection, const std::string& bucket,
                                           const std::vector<std::string>& names);
  // Inserts, or replaces when upsert; returns the row id. Throws db::Error (23505 when the
  // name exists and upsert is off, 42501 when a policy refuses).
  static std::string save(PGconn* connection, const NewObject& object, bool upsert);
  // The removed rows as the client's file objects.
  static nlohmann::json remove(PGconn* connection, const std::string& bucket,
                               const std::vector<std::string>& names);
  static nlohmann::json list(PGconn* connection, const std::string& bucket,
                             const ListOptions& options);

  // Unlinks the files of committed replacements and removals.
  void sweep_retired_files();
  // Records the SHA-256 of objects stored before uploads recorded it, until stopped; returns
  // how many.
  std::size_t record_missing_hashes(std::stop_token stop = {});
  // Unlinks a file that never got a row.
  void discard(const std::string& bucket, const std::string& version) const;

 private:
  std::filesystem::path root_;
  db::Pool& pool_;
};

}  // namespace norvane::server::storage
