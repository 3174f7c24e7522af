/*
 * Takes a drawing file through quarantine in two calls. "authorize" records a random quarantine
 * name and returns a signed upload URL for it; after the client has uploaded, "promote" scans the
 * file and either renames the object to the version's own name or deletes it and marks the sheet
 * rejected. Both calls first go through find_version, which reads the sheet under the caller's
 * identity, while the later changes run as the owner. That check is therefore what protects the
 * owner transactions and must come before them.
 */
#include "functions/upload_scan.hpp"

#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "scan/shared_scanner.hpp"
#include "storage/signed_token.hpp"

namespace norvane::server::functions {
namespace {

using nlohmann::json;

// The SQL below spells the bucket out as 'drawings', so a change here has to be made there as
// well.
constexpr const char* kBucket = "drawings";
constexpr std::int64_t kUploadUrlSeconds = 10 * 60;

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The version as the caller sees it, and the one name its file may have.
struct Version {
  std::string file_path;
  std::string file_type;
  bool may_upload = false;
  // True while the sheet has no stored path and its scan is still pending. A rejected version is
  // no longer pending, so it cannot be authorized or promoted again.
  bool awaiting_file = false;
};

struct Refusal {
  int status;
  std::string code, message;
};

// Returns the version or the first reason to refuse it: 404, 403, 400, then 409. The path mismatch
// message reveals the real path, so it has to come after the permission check.
std::variant<Version, Refusal> find_version(db::Pool& pool, const auth::Caller& caller,
                                            const std::string& sheet_id,
                                            const std::string& real_path) {
  std::optional<Version> version;
  pool.with_caller_transaction(caller, [&](PGconn* c) {
    // The id is compared as text, so a malformed one finds no row. The ::uuid casts in authorize
    // and promote rely on this, as they see only ids that matched here.
    const db::Result found =
        db::exec(c,
                 "select public.sheet_file_path(s.project_id, s.id, s.version_no), s.file_type, "
                 "public.has_project_permission(s.project_id, 'uploadSheets'), "
                 "s.storage_path is null and s.scan_status = 'pending' "
                 "from public.sheets s where s.id::text = $1",
                 {sheet_id});
    if (found.rows() == 1)
      version = Version{found.text(0, 0), found.text(0, 1), found.text(0, 2) == "t",
                        found.text(0, 3) == "t"};
    // The transaction only read, so there is nothing to commit.
    return false;
  });
  if (!version) return Refusal{404, "not_found", "No such drawing version"};
  if (!version->may_upload)
    return Refusal{403, "forbidden", "Uploading drawings needs the uploadSheets permission"};
  // The client names the path only to be checked: the row decides it.
  if (real_path != version->file_path)
    return Refusal{400, "invalid_path", "real_path must be " + version->file_path};
  if (!version->awaiting_file)
    return Refusal{409, "already_stored", "This version already has its file"};
  return *version;
}

http::Response refusal(const Refusal& r) { return function_error(r.status, r.code, r.message); }

http::Response authorize(UploadScanContext& context, const auth::Caller& caller,
                         const std::string& sheet_id) {
  std::string quarantine_path;
  context.pool.with_owner_transaction([&](PGconn* c) {
    // The caller's own earlier, unfinished attempt gives way to this one; another member's
    // waiting upload stays.
    db::exec(c,
             "delete from storage.objects where bucket_id = 'drawings' and name in "
             "(select path from public.upload_quarantine where sheet_id = $1::uuid and user_id = $2::uuid)",
             {sheet_id, caller.user_id});
    // Has to follow the delete from storage.objects above, whose subquery takes the object names
    // from these rows. In the other order the old objects would no longer be found.
    db::exec(c, "delete from public.upload_quarantine where sheet_id = $1::uuid and user_id = $2::uuid",
             {sheet_id, caller.user_id});
    // The path is quarantine/, the sheet id and a fresh uuid, so each attempt gets a name of its
    // own and an earlier URL does not point at the new upload.
    quarantine_path = db::exec(c,
                               "insert into public.upload_quarantine (sheet_id, user_id, path) "
                               "values ($1::uuid, $2::uuid, 'quarantine/' || $1 || '/' || "
                               "gen_random_uuid()) returning path",
                               {sheet_id, caller.user_id})
                          .text(0, 0);
    return true;
  });
  // Called after the transaction, when the object rows of the earlier attempt are already gone;
  // promote keeps the same order.
  context.store.sweep_retired_files();
  // Binds the token to uploading, to this one object name and to the caller, and lets it expire
  // 600 seconds from now.
  const storage::TokenClaims claims{storage::TokenPurpose::upload,  kBucket,        quarantine_path,
                                    unix_now() + kUploadUrlSeconds, caller.user_id, false, 0, {}};
  const std::string token = storage::sign_token(context.signing_key, claims);
  return http::json_response(
      200, json{{"signedUrl", context.public_api_url + "/storage/v1/object/upload/sign/" + kBucket +
                                  "/" + quarantine_path + "?token=" + token},
                {"quarantine_path", quarantine_path},
                {"token", token}}
               .dump());
}

// Works in three steps: look up the uploaded object, scan its file, then record the outcome in a
// second transaction. The scan lies between the two transactions, so a long one keeps no database
// transaction open.
http::Response promote(UploadScanContext& context, const auth::Caller& caller,
                       const std::string& sheet_id, const Version& version) {
  std::optional<std::pair<std::string, std::string>> arrived;  // quarantine name, file version
  context.pool.with_owner_transaction([&](PGconn* c) {
    // The join drops quarantine rows whose object does not exist yet, so an authorized but
    // unfinished upload gives the 409 below. If several remain, the newest is taken.
    const db::Result found =
        db::exec(c,
                 "select q.path, o.version::text from public.upload_quarantine q "
                 "join storage.objects o on o.bucket_id = 'drawings' and o.name = q.path "
                 "where q.sheet_id = $1::uuid and q.user_id = $2::uuid "
                 "order by q.created_at desc limit 1",
                 {sheet_id, caller.user_id});
    if (found.rows() == 1) arrived = {found.text(0, 0), found.text(0, 1)};
    return false;
  });
  if (!arrived) return function_error(409, "nothing_uploaded", "No uploaded file awaits its scan");

  // The file is located by the object's version, not by its name, and is checked against the file
  // type recorded on the sheet.
  const scan::ScanResult result =
      context.scanner.scan(context.store.file_of(kBucket, arrived->second), version.file_type);
  // Every verdict other than clean takes the rejecting branch.
  const bool clean = result.verdict == scan::Verdict::clean;
  bool moved = false;
  try {
    context.pool.with_owner_transaction([&](PGconn* c) {
      if (clean) {
        // Promotion is a rename of the object row. The returned id shows whether the quarantine
        // object was still there; the new name must be free, or the statement fails with 23505.
        moved = db::exec(c,
                         "update storage.objects set name = $2, updated_at = now() "
                         "where bucket_id = 'drawings' and name = $1 returning id",
                         {arrived->first, version.file_path})
                    .rows() == 1;
        // Touches only a pending sheet, so a status that has been decided in the meantime is left
        // alone.
        db::exec(c,
                 "update public.sheets set scan_status = 'clean' "
                 "where id = $1::uuid and scan_status = 'pending'",
                 {sheet_id});
      } else {
        db::exec(c, "delete from storage.objects where bucket_id = 'drawings' and name = $1",
                 {arrived->first});
        db::exec(c, "update public.sheets set scan_status = 'rejected' where id = $1::uuid",
                 {sheet_id});
      }
      db::exec(c, "delete from public.upload_quarantine where sheet_id = $1::uuid", {sheet_id});
      return true;
    });
  } catch (const db::Error& error) {
    // 23505: an object already holds the version's name; it is never overwritten.
    if (error.sqlstate == "23505")
      return function_error(409, "already_stored", "This version already has its file");
    throw;
  }
  context.store.sweep_retired_files();
  if (!clean) {
    // The signature goes to the log only; the client is told just the verdict.
    std::clog << "upload scan: refused sheet " << sheet_id << ": "
              << scan::verdict_name(result.verdict)
              << (result.signature.empty() ? "" : " (" + result.signature + ")") << '\n';
    // A refused file is still a 200, because the scan itself worked. Clients have to read status
    // to learn the outcome.
    return http::json_response(200, json{{"status", scan::verdict_name(result.verdict)}}.dump());
  }
  if (!moved) return function_error(409, "nothing_uploaded", "No uploaded file awaits its scan");
  return http::json_response(200, json{{"status", "clean"}, {"path", version.file_path}}.dump());
}

}  // namespace

// Keeps references into services, which must outlive the context. The URL signing key is derived
// once here from the JWT secret.
UploadScanContext::UploadScanContext(Services& services)
    : pool(services.pool),
      store(services.settings.data_dir / "storage", services.pool),
      signing_key(storage::signed_url_key(services.settings.keys.jwt_secret)),
      public_api_url(services.settings.public_api_url),
      scanner(scan::shared_scanner(services.settings)) {}

// The handler shares ownership of the context, which therefore lives as long as the registered
// function.
Function upload_scan(std::shared_ptr<UploadScanContext> context) {
  return {"upload-scan",
          [context](const http::Request& request, const auth::Caller& caller) -> http::Response {
            if (request.method != "POST")
              return function_error(405, "method_not_allowed", "Use POST");
            if (caller.user_id.empty())
              return function_error(401, "not_signed_in", "Sign in first");
            // Parses without exceptions; broken JSON yields a discarded value that fails the
            // object test.
            const json body = json::parse(request.body, nullptr, false);
            if (!body.is_object())
              return function_error(400, "invalid_body", "The body must be a JSON object");
            const std::string action = body.value("action", "");
            const auto sheet_id = body.find("sheet_id");
            const auto real_path = body.find("real_path");
            if (sheet_id == body.end() || !sheet_id->is_string() || real_path == body.end() ||
                !real_path->is_string())
              return function_error(400, "invalid_body", "sheet_id and real_path are required");
            if (action != "authorize" && action != "promote")
              return function_error(400, "invalid_action", "action is authorize or promote");
            // Repeated for both actions, since permission or sheet state may have changed between
            // authorize and promote.
            const auto found = find_version(context->pool, caller, sheet_id->get<std::string>(),
                                            real_path->get<std::string>());
            if (const auto* refused = std::get_if<Refusal>(&found)) return refusal(*refused);
            const auto& version = std::get<Version>(found);
            return action == "authorize"
                       ? authorize(*context, caller, sheet_id->get<std::string>())
                       : promote(*context, caller, sheet_id->get<std::string>(), version);
          },
          4096};
}

}  // namespace norvane::server::functions
