/*
 * Answers the object-storage HTTP API. A request gets its own Handler, which reads the operation,
 * bucket and object name from the path, runs the database work in a transaction and returns a
 * Response; object rows live in the database while the bytes lie in files named by version. Rights
 * come from the caller's own transaction, from a sealed URL token, or from the bucket being
 * public. An upload asks the database twice, once before the body is read and once to save the
 * row, with the scan in between. All handlers share one Context, built when the routes are
 * registered.
 */
#include "storage/routes.hpp"

#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>

#include "auth/caller.hpp"
#include "functions/external_upload.hpp"
#include "functions/guest_sheet.hpp"
#include "storage/atomic_file.hpp"
#include "storage/errors.hpp"
#include "storage/stored_headers.hpp"
#include "storage/uploads_in_flight.hpp"
#include "storage/object_name.hpp"
#include "storage/object_store.hpp"
#include "storage/signed_token.hpp"
#include "storage/upload.hpp"
#include "scan/shared_scanner.hpp"
#include "scan/stored_write.hpp"
#include "http/json_body.hpp"

namespace norvane::server::storage {
namespace {

using http::Response;
using nlohmann::json;

constexpr std::string_view kPrefix = "/storage/v1";
// 1,048,576 bytes. A body of exactly this size still passes, since read_json refuses only what
// exceeds it.
constexpr std::size_t kMaxJsonBody = 1 << 20;
// 31,536,000 seconds. A longer wish is cut down to this, not refused.
constexpr std::int64_t kMaxSignedLifetime = 365ll * 24 * 3600;
// 7,200 seconds, fixed: sign_upload reads no lifetime from the request.
constexpr std::int64_t kSignedUploadLifetime = 2 * 3600;
const std::string kNotFound = "Object not found";
// One wording for both cases, so a batch answer does not tell a caller which of the two applies.
const std::string kNoAccess = "Either the object does not exist or you do not have access to it";

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Made once and shared by the handlers of all requests. The pool and the scanner are held by
// reference and must outlive it.
struct Context {
  Context(const Services& services)
      : store(services.settings.data_dir / "storage", services.pool),
        pool(services.pool),
        keys(services.settings.keys),
        signing_key(signed_url_key(services.settings.keys.jwt_secret)),
        uploads_in_flight(kUploadsInFlightPerCaller * services.settings.storage_max_object_bytes),
        scanner(scan::shared_scanner(services.settings)) {}
  ObjectStore store;
  db::Pool& pool;
  auth::ApiKeys keys;
  std::string signing_key;
  // A budget in bytes, not a count: if the per-caller constant were 4 and the largest object 50
  // MB, the limit would be 200 MB.
  UploadsInFlight uploads_in_flight;
  const scan::Scanner& scanner;
};

// "bucket/some/name" → {"bucket", "some/name"}
std::pair<std::string, std::string> split_bucket(std::string_view path) {
  // Only the first slash splits, so names keep their own. "drawings" and "drawings/" both give an
  // empty name, which run() uses to tell requests on a whole bucket from requests on one object.
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return {std::string(path), {}};
  return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

// Yields nullopt for a body that is too large or does not parse; an empty body counts as {}. The
// result may still be an array or a plain value, so callers must check for an object before using
// value().
std::optional<json> read_json(http::BodyReader& body) {
  std::string text;
  char buffer[16 * 1024];
  for (std::size_t read; (read = body.read(buffer, sizeof buffer)) > 0;) {
    text.append(buffer, read);
    // Tested after each chunk, so at most one 16 KiB buffer is held beyond the limit.
    if (text.size() > kMaxJsonBody) return std::nullopt;
  }
  json parsed = http::parse_client_json(text.empty() ? "{}" : text);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

Response invalid(const std::string& message) {
  return storage_error(400, "InvalidRequest", message);
}

// Reads "expiresIn" in whole seconds: 0.5 is refused, 90.7 becomes 90 and 1e12 becomes 31,536,000.
// A body that is not an object finds no such key and gives nullopt too.
std::optional<std::int64_t> lifetime_of(const json& body) {
  const auto found = body.find("expiresIn");
  if (found == body.end() || !found->is_number()) return std::nullopt;
  const double seconds = found->get<double>();
  if (!(seconds >= 1)) return std::nullopt;
  // The cap is applied while the value is still a double, because casting one beyond the int64
  // range is undefined.
  return static_cast<std::int64_t>(std::min<double>(seconds, kMaxSignedLifetime));
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. Replacing quotes,
// backslashes and control characters keeps the name inside its quoted header value.
std::string ascii_file_name(const std::string& name) {
  std::string out;
  for (const unsigned char c : name)
    out.push_back(c < 0x20 || c > 0x7E || c == '"' || c == '\\' ? '_' : static_cast<char>(c));
  return out;
}

// Shared end of the three kinds of download. It checks no rights: the caller must already have
// decided that this object may be read.
Response file_response(const Context& context, const std::string& bucket, const std::string& name,
                       const StoredObject& object, const http::Request& request) {
  Response response;
  // Values stored before they were checked are not repeated.
  std::string type = object.metadata.value("mimetype", "application/octet-stream");
  if (!acceptable_content_type(type)) type = "application/octet-stream";
  const std::string cache = object.metadata.value("cacheControl", "no-cache");
  response.headers.set("content-type", type);
  response.headers.set("cache-control", acceptable_cache_control(cache) ? cache : "no-cache");
  response.headers.set("etag", object.metadata.value("eTag", ""));
  const auto download = request.query_param("download");
  // Types flagged by active_content_type are sent as attachments even when the client did not ask
  // for a download.
  if (download || active_content_type(type)) {
    // "?download=plan.pdf" names the file itself; a bare "?download=" falls back to the last part
    // of the object name, so "p1/a.pdf" is saved as "a.pdf".
    const std::string file_name =
        download.value_or("").empty()
            ? name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1)
            : *download;
    // The name goes out twice: plain ASCII for old clients, and percent-encoded UTF-8 in
    // filename*, which keeps letters the first form had to replace.
    response.headers.set("content-disposition",
                         "attachment; filename=\"" + ascii_file_name(file_name) +
                             "\"; filename*=UTF-8''" + http::percent_encode(file_name));
  }
  // HEAD attaches no file, so the length has to come from the stored metadata.
  if (request.method == "HEAD") {
    response.headers.set("content-length", std::to_string(object.metadata.value("size", 0ull)));
  } else {
    // The path is built from the version, not the name, so it must come from the same row as the
    // headers above.
    response.file = http::FileBody{context.store.file_of(bucket, object.version), 0, std::nullopt};
  }
  return response;
}

// Lives for one request and holds references to that request, its body and the caller, so it must
// not outlast them. It may also point into itself through caller_ref_, so a copy would refer to
// the original's caller.
class Handler {
 public:
  Handler(Context& context, const http::Request& request, const auth::Caller& caller,
          http::BodyReader& body, bool public_route)
      : context_(context),
        request_(request),
        caller_(caller),
        body_(body),
        public_route_(public_route) {}

  // Strips the path word by word. "/storage/v1/object/upload/sign/drawings/p1/a.pdf" loses
  // "upload/sign/" and leaves bucket "drawings" and name "p1/a.pdf". The fixed words are tried
  // before any bucket name, so "public/x" means the public route and not a bucket called "public".
  Response run() {
    std::string_view rest = http::path_under(request_.path, kPrefix);
    constexpr std::string_view kObject = "/object/";
    if (rest.substr(0, kObject.size()) != kObject) return not_found();
    rest.remove_prefix(kObject.size());
    // Consumes the word only on a match; a failed try leaves rest untouched for the next one.
    const auto take = [&](std::string_view word) {
      if (rest.substr(0, word.size()) != word) return false;
      rest.remove_prefix(word.size());
      return true;
    };
    const std::string& method = request_.method;
    if (take("upload/sign/")) {
      auto [bucket, name] = split_bucket(rest);
      if (method == "POST") return with_caller([&] { return sign_upload(bucket, name); });
      // No with_caller here or for signed downloads: the token in the URL stands in for an API
      // key.
      if (method == "PUT") return signed_upload(bucket, name);
    } else if (take("sign/")) {
      auto [bucket, name] = split_bucket(rest);
      if (method == "GET" || method == "HEAD") return signed_download(bucket, name);
      // Without a name the request signs a batch, whose names come in the body.
      if (method == "POST" && name.empty()) return with_caller([&] { return sign_many(bucket); });
      if (method == "POST") return with_caller([&] { return sign_one(bucket, name); });
    } else if (take("public/")) {
      auto [bucket, name] = split_bucket(rest);
      if (method == "GET" || method == "HEAD") return public_download(bucket, name);
    } else if (!public_route_) {
      if (take("list/") && method == "POST") return list(std::string(rest));
      if (take("info/")) {
        take("authenticated/");
        auto [bucket, name] = split_bucket(rest);
        if (method == "GET") return info(bucket, name);
      }
      // An optional word: the path means the same with or without it.
      take("authenticated/");
      auto [bucket, name] = split_bucket(rest);
      // Deletion takes its names from the body; a DELETE with a name in the path ends as 404.
      if (method == "DELETE" && name.empty()) return remove(bucket);
      // POST replaces an existing object only when x-upsert is exactly "true", while PUT may
      // always replace.
      if (method == "POST")
        return upload(bucket, name, request_.headers.value_or("x-upsert") == "true");
      if (method == "PUT") return upload(bucket, name, true);
      if (method == "GET" || method == "HEAD") return download(bucket, name);
    }
    return not_found();
  }

 private:
  static Response not_found() {
    return storage_error(404, "not_found", "No such storage operation");
  }

  // Public routes (signed URLs) are reached without an API key; creating a signed URL still
  // needs the caller's.
  template <typename Fn>
  Response with_caller(Fn&& fn) {
    // On the keyed routes the caller given to the constructor already holds.
    if (!public_route_) return fn();
    const auto resolved = auth::resolve_api_caller(request_, context_.keys);
    if (!resolved.caller)
      return storage_error(resolved.status, resolved.error_code, resolved.message);
    // Copied into the handler because resolved ends with this method, while fn still reads the
    // caller through caller_ref_.
    resolved_caller_ = *resolved.caller;
    caller_ref_ = &*resolved_caller_;
    return fn();
  }
  // Methods must ask this and not caller_, which on a public route is not the caller that
  // with_caller resolved from the key.
  const auth::Caller& caller() const { return caller_ref_ ? *caller_ref_ : caller_; }

  std::optional<Response> check_name(const std::string& name) {
    // An empty result means the name is fine and the request goes on.
    if (const auto problem = object_name_problem(name)) {
      return storage_error(400, "InvalidKey", "Invalid key: " + *problem);
    }
    return std::nullopt;
  }

  // Runs fn in the caller's transaction, turning refused statements into answers.
  template <typename Fn>
  Response as_caller(Fn&& fn, bool commit = true) {
    Response response;
    try {
      context_.pool.with_caller_transaction(caller(), [&](PGconn* connection) {
        response = fn(connection);
        // An error answer rolls back whatever fn did, even though no statement failed. With commit
        // false a success is rolled back too, which suits the signing calls, as they only read.
        return commit && response.status < 400;
      });
    } catch (const db::Error& error) {
      return database_error(error);
    }
    return response;
  }

  Response upload(const std::string& bucket, const std::string& name, bool upsert) {
    // Checked before anything else, so a bad name costs neither a transaction nor disk space.
    if (auto refused = check_name(name)) return *refused;
    return store_upload(bucket, name, upsert, caller(),
                        caller().user_id.empty() ? std::nullopt : std::optional(caller().user_id));
  }

  // The writer must be allowed to write the object now: the insert is tried and rolled back.
  std::optional<Response> refuse_write(const auth::Caller& writer, const std::string& bucket,
                                       const std::string& name,
                                       const std::optional<std::string>& owner, bool upsert) {
    Response refused;
    try {
      context_.pool.with_caller_transaction(writer, [&](PGconn* connection) {
        // Looked up first so that a missing bucket gets its own 404 and not the error of a failed
        // insert.
        if (!ObjectStore::bucket_exists(connection, bucket)) {
          refused = storage_error(404, "Bucket not found", "Bucket not found");
          return false;
        }
        // Bucket, name and owner are real; version, size and types are fillers, as this row is
        // never committed and no file belongs to it.
        const NewObject probe{
            bucket, name, owner, "00000000-0000-4000-8000-000000000000", 0, "", "", nullptr};
        // Same call and upsert flag as the final save, so a refusal by the database shows up here
        // as a db::Error.
        ObjectStore::save(connection, probe, upsert);
        return false;
      });
    } catch (const db::Error& error) {
      return database_error(error);
    }
    if (refused.status >= 400) return refused;
    return std::nullopt;
  }

  // Uploads are keyed by who sends them: the user, or the address of an anonymous sender.
  std::string uploader_key(const std::optional<std::string>& owner) const {
    // The leading word keeps the two kinds of key apart, so a user id can never share a budget
    // with an address of the same text.
    return owner ? "user " + *owner : "address " + request_.remote_address;
  }

  // Common path of direct and signed uploads: try the write, reserve bytes, receive the file, scan
  // it, save the row. Once receive_file has returned, a step that refuses the upload must discard
  // the file, because no row refers to it yet.
  Response store_upload(const std::string& bucket, const std::string& name, bool upsert,
                        const auth::Caller& writer, std::optional<std::string> owner,
                        const UploadRules& rules = {}) {
    // Decided before a byte of the body is read, so refused uploads never reach the disk.
    if (auto refused = refuse_write(writer, bucket, name, owner, upsert)) return *refused;
    // Without a declared length the body counts as the largest allowed object, since the limit
    // divided by the per-caller count gives that size back. The reservation is a local, so it
    // spans the scan and the save as well as the transfer.
    const UploadReservation reservation(
        context_.uploads_in_flight, uploader_key(owner),
        body_.content_length().value_or(context_.uploads_in_flight.limit() / kUploadsInFlightPerCaller));
    if (!reservation) {
      auto busy = storage_error(429, "TooManyRequests",
                                "Too many uploads in progress; try again when one has finished");
      busy.headers.set("Retry-After", "5");
      return busy;
    }
    ReceivedFile file;
    // When receive_file throws, file has no version yet, so these branches have nothing to
    // discard.
    try {
      file = receive_file(request_, body_, context_.store, bucket, rules);
    } catch (const UploadTooLarge& error) {
      return storage_error(413, "Payload too large", error.what());
    } catch (const UploadWrongType& error) {
      return storage_error(415, "invalid_mime_type", error.what());
    } catch (const UploadError& error) {
      return invalid(error.what());
    }
    // The scan reads the file from disk before a row names it, so a refused file could not be
    // downloaded in the meantime.
    if (const auto refused = scan::refuse_stored_write(context_.scanner, bucket, name,
                                                       context_.store.file_of(bucket, file.version))) {
      context_.store.discard(bucket, file.version);
      return storage_error(422, "InvalidFile", *refused);
    }
    // Filled by position, so the order must follow NewObject. The owner is moved away here and
    // must not be read below.
    NewObject object{bucket,
                     name,
                     std::move(owner),
                     file.version,
                     file.size,
                     file.content_type,
                     file.cache_control,
                     file.user_metadata,
                     file.sha256};
    std::string id;
    try {
      // The probe's answer may be out of date by now, because the body can take long to arrive and
      // policies or rows may change meanwhile. This second transaction is the one that counts.
      context_.pool.with_caller_transaction(writer, [&](PGconn* connection) {
        id = ObjectStore::save(connection, object, upsert);
        return true;
      });
    } catch (const db::Error& error) {
      // The row was not saved, so the file would stay behind with nothing pointing to it.
      context_.store.discard(bucket, file.version);
      return database_error(error);
    }
    // Only an upsert can replace an earlier version. It runs after the commit, since until then
    // the old row could still be the valid one.
    if (upsert) context_.store.sweep_retired_files();
    return http::json_response(200, json{{"Id", id}, {"Key", bucket + "/" + name}}.dump());
  }

  Response download(const std::string& bucket, const std::string& name) {
    // The lookup runs with the caller's rights, so an object hidden from the caller gets the same
    // 404 as a missing one.
    return as_caller([&](PGconn* connection) {
      const auto object = ObjectStore::find(connection, bucket, name);
      if (!object) return storage_error(404, "not_found", kNotFound);
      return file_response(context_, bucket, name, *object, request_);
    });
  }

  Response public_download(const std::string& bucket, const std::string& name) {
    std::optional<StoredObject> object;
    bool is_public = false;
    // The owner's transaction does not apply the caller's rights, which makes the public flag the
    // only gate. It is read in the same transaction as the object, and the object is not looked up
    // unless the flag is set.
    context_.pool.with_owner_transaction([&](PGconn* connection) {
      is_public = ObjectStore::bucket_is_public(connection, bucket);
      if (is_public) object = ObjectStore::find(connection, bucket, name);
      return true;
    });
    if (!is_public) return storage_error(400, "InvalidRequest", "Bucket is not public");
    if (!object) return storage_error(404, "not_found", kNotFound);
    return file_response(context_, bucket, name, *object, request_);
  }

  Response info(const std::string& bucket, const std::string& name) {
    return as_caller([&](PGconn* connection) {
      // PostgreSQL builds the JSON, and its text is passed on unparsed. Bucket and name travel as
      // bound parameters, so no quoting is needed.
      const db::Result result = db::exec(
          connection,
          "select jsonb_build_object('id', id, 'name', name, 'bucket_id', bucket_id, 'version', "
          "version, 'size', metadata->'size', 'content_type', metadata->'mimetype', "
          "'cache_control', metadata->'cacheControl', 'etag', metadata->'eTag', 'metadata', "
          "user_metadata, 'last_modified', updated_at, 'created_at', created_at) "
          "from storage.objects where bucket_id = $1 and name = $2",
          {bucket, name});
      if (result.rows() == 0) return storage_error(404, "not_found", kNotFound);
      return http::json_response(200, result.text(0, 0));
    });
  }

  Response remove(const std::string& bucket) {
    const auto body = read_json(body_);
    // contains() has to come first: reading a missing key of a const json object with [] is
    // undefined.
    if (!body || !body->contains("prefixes") || !(*body)["prefixes"].is_array()) {
      return invalid("prefixes must be a list of object names");
    }
    std::vector<std::string> names;
    // The whole list is checked before the transaction starts, so one entry that is not a string
    // refuses the request with nothing deleted.
    for (const json& prefix : (*body)["prefixes"]) {
      if (!prefix.is_string()) return invalid("prefixes must be a list of object names");
      names.push_back(prefix.get<std::string>());
    }
    Response response = as_caller([&](PGconn* connection) {
      return http::json_response(200, ObjectStore::remove(connection, bucket, names).dump());
    });
    // By now as_caller has ended the transaction. Sweeping inside it could drop files whose rows a
    // rollback brings back.
    if (response.status == 200) context_.store.sweep_retired_files();
    return response;
  }

  Response list(const std::string& bucket) {
    const auto body = read_json(body_);
    if (!body || !body->is_object()) return invalid("the list request must be a JSON object");
    ListOptions options;
    // value() throws when a key is present with an unsuitable type, so "limit": "ten" ends as a
    // 400, while a missing key takes its default.
    try {
      // Trailing slashes go, so "p1", "p1/" and "p1//" all list the same folder.
      options.prefix = body->value("prefix", "");
      while (!options.prefix.empty() && options.prefix.back() == '/') options.prefix.pop_back();
      options.search = body->value("search", "");
      // 5000 becomes 1000 and 0 becomes 1; without a limit the page holds 100 entries.
      options.limit = std::clamp(body->value("limit", 100), 1, 1000);
      options.offset = std::max(body->value("offset", 0), 0);
      const json sort = body->value("sortBy", json::object());
      options.sort_column = sort.value("column", "name");
      // Anything but exactly "desc" sorts ascending.
      options.descending = sort.value("order", "asc") == "desc";
    } catch (const json::exception&) {
      return invalid("malformed list options");
    }
    return as_caller([&](PGconn* connection) {
      return http::json_response(200, ObjectStore::list(connection, bucket, options).dump());
    });
  }

  // Returns a path without kPrefix, which the client has to put in front. Signed at 1000 for 60
  // seconds, the token expires at 1060: it works at 1059 and no longer at 1060.
  std::string signed_path(const std::string& bucket, const std::string& name,
                          std::int64_t lifetime) {
    TokenClaims claims{TokenPurpose::download, bucket, name, unix_now() + lifetime, {}, false, 0, {}};
    return "/object/sign/" + bucket + "/" + name +
           "?token=" + sign_token(context_.signing_key, claims);
  }

  Response sign_one(const std::string& bucket, const std::string& name) {
    const auto body = read_json(body_);
    const auto lifetime = body ? lifetime_of(*body) : std::nullopt;
    if (!lifetime) return invalid("expiresIn must be a number of seconds of at least 1");
    return as_caller(
        [&](PGconn* connection) {
          // Finding the object as the caller proves the right to read it. This is the moment that
          // right is tested, as signed_download later looks the object up as the owner.
          if (!ObjectStore::find(connection, bucket, name))
            return storage_error(404, "not_found", kNotFound);
          return http::json_response(
              200, json{{"signedURL", signed_path(bucket, name, *lifetime)}}.dump());
        },
        false);
  }

  Response sign_many(const std::string& bucket) {
    const auto body = read_json(body_);
    const auto lifetime = body ? lifetime_of(*body) : std::nullopt;
    if (!lifetime) return invalid("expiresIn must be a number of seconds of at least 1");
    // Calling value() is fine here, because a lifetime can only have come from an object. Missing
    // paths give null, which the array check refuses.
    const json paths = body->value("paths", json());
    std::vector<std::string> names;
    if (!paths.is_array()) return invalid("paths must be a list of object names");
    for (const json& path : paths) {
      if (!path.is_string()) return invalid("paths must be a list of object names");
      names.push_back(path.get<std::string>());
    }
    return as_caller(
        [&](PGconn* connection) {
          // One lookup serves all names; the loop then follows the request's order, so answers
          // line up with the paths sent and a name given twice is answered twice. Names not found
          // get an error entry while the whole answer stays 200.
          const auto found = ObjectStore::readable(connection, bucket, names);
          json answers = json::array();
          for (const std::string& name : names) {
            if (std::find(found.begin(), found.end(), name) == found.end()) {
              answers.push_back({{"error", kNoAccess}, {"path", name}, {"signedURL", nullptr}});
            } else {
              answers.push_back({{"error", nullptr},
                                 {"path", name},
                                 {"signedURL", signed_path(bucket, name, *lifetime)}});
            }
          }
          return http::json_response(200, answers.dump());
        },
        false);
  }

  Response signed_download(const std::string& bucket, const std::string& name) {
    // Bucket and name come from the path and must equal those sealed in the token, so a token
    // cannot be moved to another object. A missing token is checked as an empty string and fails
    // as malformed.
    const auto check =
        verify_token(context_.signing_key, request_.query_param("token").value_or(""),
                     TokenPurpose::download, bucket, name, unix_now());
    if (!check.claims) return storage_error(400, "InvalidJWT", check.error);
    std::optional<StoredObject> object;
    context_.pool.with_owner_transaction([&](PGconn* connection) {
      object = ObjectStore::find(connection, bucket, name);
      return true;
    });
    if (!object) return storage_error(404, "not_found", kNotFound);
    return file_response(context_, bucket, name, *object, request_);
  }

  // The signer must be allowed to write the object now: the insert is tried and rolled back.
  Response sign_upload(const std::string& bucket, const std::string& name) {
    if (auto refused = check_name(name)) return *refused;
    // A service caller may sign without a user; its token then carries an empty owner, which
    // upload_writer turns into a service write.
    if (caller().user_id.empty() && !caller().service()) {
      return storage_error(403, "Unauthorized", "Signed upload URLs need a signed-in user");
    }
    const bool upsert = request_.headers.value_or("x-upsert") == "true";
    // A drawing is replaced only through its writer's own, checked request.
    if (upsert && is_sheet_file(name))
      return storage_error(400, "InvalidRequest", "Signed upload URLs cannot replace a drawing");
    if (auto refused = refuse_write(
            caller(), bucket, name,
            caller().user_id.empty() ? std::nullopt : std::optional(caller().user_id), upsert))
      return *refused;
    // The owner and the upsert flag are sealed in, so whoever uses the URL cannot change them. No
    // size or type is set, which leaves only the route's own limit.
    TokenClaims claims{TokenPurpose::upload, bucket, name, unix_now() + kSignedUploadLifetime,
                       caller().user_id,     upsert, 0, {}};
    const std::string token = sign_token(context_.signing_key, claims);
    return http::json_response(
        200, json{{"url", "/object/upload/sign/" + bucket + "/" + name + "?token=" + token},
                  {"token", token}}
                 .dump());
  }

  Response signed_upload(const std::string& bucket, const std::string& name) {
    const auto check =
        verify_token(context_.signing_key, request_.query_param("token").value_or(""),
                     TokenPurpose::upload, bucket, name, unix_now());
    if (!check.claims) return storage_error(400, "InvalidJWT", check.error);
    const TokenClaims& claims = *check.claims;
    // The URL carries the rights its signer has now, not those it was signed under.
    const auth::Caller writer = upload_writer(name, claims.owner);
    // A user's write is tested against the policies in store_upload. A write as the service has no
    // such test, so the database is asked whether its grant still stands.
    if (writer.service() && !grant_still_open(bucket, name, claims.owner))
      return storage_error(403, "Unauthorized", "This upload URL has been withdrawn");
    // The owner comes from the claims and not from the writer, so an object written as the service
    // can still belong to a user.
    return store_upload(bucket, name, claims.upsert, writer,
                        claims.owner.empty() ? std::nullopt : std::optional(claims.owner),
                        UploadRules{claims.max_bytes, claims.content_type});
  }

  // A user's URL writes as that user, under the policies; the server's own grants (upload
  // slots and guest links) write as the service once their grant is checked.
  static auth::Caller upload_writer(const std::string& name, const std::string& owner) {
    // With owner "user-1", the name "quarantine/a.pdf" is written as the service, while "p1/a.pdf"
    // is written as user-1.
    if (owner.empty() || name.starts_with("quarantine/"))
      return {"service_role", {}, json{{"role", "service_role"}}};
    return {"authenticated", owner, json{{"role", "authenticated"}, {"sub", owner}}};
  }

  bool is_sheet_file(const std::string& name) {
    bool sheet_file = false;
    // Asked as the owner, so the answer does not depend on what the caller may see. PostgreSQL
    // writes true as "t".
    context_.pool.with_owner_transaction([&](PGconn* connection) {
      sheet_file = db::exec(connection, "select public.drawing_sheet_of($1, 'file') is not null", {name})
                       .text(0, 0) == "t";
      return true;
    });
    return sheet_file;
  }

  bool grant_still_open(const std::string& bucket, const std::string& name,
                        const std::string& owner) {
    bool open = false;
    context_.pool.with_owner_transaction([&](PGconn* connection) {
      // An empty owner becomes NULL before the cast, because '' is not a valid uuid and would
      // raise an error.
      open = db::exec(connection, "select storage.signed_upload_open($1, $2, nullif($3, '')::uuid)",
                      {bucket, name, owner})
                 .text(0, 0) == "t";
      return true;
    });
    return open;
  }

  Context& context_;
  const http::Request& request_;
  const auth::Caller& caller_;
  http::BodyReader& body_;
  bool public_route_;
  // Set only by with_caller, and only on public routes.
  std::optional<auth::Caller> resolved_caller_;
  // Null means that caller_ applies.
  const auth::Caller* caller_ref_ = nullptr;
};

}  // namespace

void register_routes(Services& services) {
  // Uploads cut off by a crash leave their temporary files behind; none is open yet.
  if (const auto swept = remove_abandoned_temporaries(services.settings.data_dir / "storage"))
    std::clog << "storage: removed " << swept << " unfinished upload files\n";
  auto context = std::make_shared<Context>(services);
  // Picks up retired files that an earlier run did not get to sweep.
  context->store.sweep_retired_files();
  // Each route holds a share of the context, so it lives as long as any route does.
  const auto route = [context](bool public_route) {
    return [context, public_route](const http::Request& request, const auth::Caller& caller,
                                   http::BodyReader& body) {
      Response response = Handler(*context, request, caller, body, public_route).run();
      // Set here and not in the handler's methods, so that error answers carry it as well.
      response.headers.set("X-Content-Type-Options", "nosniff");
      return response;
    };
  };
  http::RouteOptions options;
  options.max_body = services.settings.storage_max_object_bytes;
  services.api.add_streaming(std::string(kPrefix), route(false), options);
  // Must go together with route(true): the flag tells the handler to resolve the API key itself
  // where signing needs one.
  options.public_route = true;
  for (const char* open : {"/object/sign", "/object/upload/sign", "/object/public"}) {
    services.api.add_streaming(std::string(kPrefix) + open, route(true), options);
  }
  // Its grants are the signed uploads above, bounded by their claims.
  functions::add_function(services, functions::external_upload(services));
  functions::add_function(services, functions::share_sheet(services));
  functions::add_function(services, functions::rfq_sheet(services));
}

}  // namespace norvane::server::storage
