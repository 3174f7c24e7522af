/*
 * Trades a guest's link token and media type for a signed upload URL. Each request first passes
 * the per-address guest limits; grant then has the database procedure accept the token and name
 * the object, checks the file type against the kind of target, and signs claims for just that
 * object. Clean-up of abandoned uploads runs between the grant and the signing. Answers of status
 * 400 and up are reported back to the guest limits, which decide on admission by address.
 */
#include "functions/external_upload.hpp"

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#include "http/json_body.hpp"
#include "rest/guest_limits.hpp"
#include "storage/object_store.hpp"
#include "storage/signed_token.hpp"
#include "storage/upload.hpp"

namespace norvane::server::functions {
namespace {

using nlohmann::json;

constexpr const char* kBucket = "drawings";
constexpr std::int64_t kUploadUrlSeconds = 2 * 3600;
// 10 shifted left by 20 is 10 * 1024 * 1024 = 10485760 bytes.
constexpr std::uint64_t kIssuePhotoBytes = 10ull << 20;

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Built once per Function and shared by its requests, so the signing key is derived once. pool and
// guests are references and need their owners to outlive the handler.
struct Context {
  explicit Context(Services& services)
      : pool(services.pool),
        store(services.settings.data_dir / "storage", services.pool),
        signing_key(storage::signed_url_key(services.settings.keys.jwt_secret)),
        public_api_url(services.settings.public_api_url),
        submittal_max_bytes(services.settings.guest_limits.submittal_file_bytes),
        guests(rest::shared_guest_limits(services.settings.guest_limits)) {}
  db::Pool& pool;
  storage::ObjectStore store;
  std::string signing_key;
  std::string public_api_url;
  std::uint64_t submittal_max_bytes;
  rest::GuestLimits& guests;
};

const std::string kTypeRefusal =
    "Guests may attach PDF, PNG, JPEG or WebP files; issues take images only";

// The link procedures' refusals as answers; anything else is the server's own failure.
http::Response procedure_refusal(const db::Error& error) {
  // The procedures report refusals through SQLSTATE codes, and the message they raise goes to the
  // guest as the answer's text. A new code raised there needs a line here, or it surfaces as a
  // server failure.
  if (error.sqlstate == "P0002") return function_error(404, "invalid_link", error.what());
  if (error.sqlstate == "42501") return function_error(403, "denied", error.what());
  if (error.sqlstate == "23505") return function_error(409, "already", error.what());
  if (error.sqlstate == "54000") return function_error(409, "too_many_files", error.what());
  if (error.sqlstate == "22023") return function_error(400, "invalid_body", error.what());
  // Rethrows the exception being handled, so this function may be called only from inside a catch
  // block.
  throw;
}

http::Response grant(Context& context, const http::Request& request) {
  if (request.method != "POST") return function_error(405, "method_not_allowed", "Use POST");
  const json body = http::parse_client_json(request.body);
  const auto token = body.is_object() ? body.find("token") : body.end();
  const auto media_type = body.is_object() ? body.find("contentType") : body.end();
  // is_object is tested first, so the iterators are compared with end() only when they come from
  // an object.
  if (!body.is_object() || token == body.end() || !token->is_string() || media_type == body.end() ||
      !media_type->is_string())
    return function_error(400, "invalid_body", "token and contentType are required");
  // An unknown type is turned away before the database is asked, so it uses up no grant.
  const auto file_type = storage::checked_file_type(media_type->get<std::string>());
  if (!file_type) return function_error(415, "type", kTypeRefusal);

  std::optional<http::Response> refused;
  std::string path;
  GuestFileRule rule;
  try {
    context.pool.with_owner_transaction([&](PGconn* c) {
      const db::Result granted = db::exec(
          c, "select g ->> 'kind', g ->> 'path' from public.grant_external_upload($1, $2) g",
          {token->get<std::string>(), *file_type});
      // The target's kind is known only from the procedure's answer, so this check has to run
      // after the grant, inside its transaction. A PDF for an issue gets this far and is refused
      // here.
      const auto allowed = guest_file_rule(granted.text(0, 0), media_type->get<std::string>(),
                                           context.submittal_max_bytes);
      // Refused here, the grant goes with the transaction.
      if (!allowed) {
        refused = function_error(415, "type", kTypeRefusal);
        return false;
      }
      path = granted.text(0, 1);
      rule = *allowed;
      return true;
    });
  } catch (const db::Unavailable&) {
    // Stands before the db::Error handler so that an unavailable database leaves as it came and is
    // not read as a refusal of the link.
    throw;
  } catch (const db::Error& error) {
    return procedure_refusal(error);
  }
  if (refused) return *refused;

  // Objects of grants never registered go on the next grant.
  context.pool.with_owner_transaction([](PGconn* c) {
    // Runs in a transaction of its own and outside the try above, so an error in the sweep does
    // not undo the grant or get mapped to a guest refusal.
    db::exec(c, "select public.sweep_external_uploads()");
    return true;
  });
  context.store.sweep_retired_files();

  storage::TokenClaims claims;
  claims.purpose = storage::TokenPurpose::upload;
  claims.bucket = kBucket;
  claims.name = path;
  claims.expires_at = unix_now() + kUploadUrlSeconds;
  // The size limit and type travel inside the signed token, so a client cannot raise them by
  // editing the answer it received.
  claims.max_bytes = rule.max_bytes;
  // The same value is signed and returned as contentType, so the client learns exactly which type
  // the token carries.
  claims.content_type = storage::bare_media_type(media_type->get<std::string>());
  const std::string signed_token = storage::sign_token(context.signing_key, claims);
  return http::json_response(
      200, json{{"bucket", kBucket},
                {"path", path},
                {"token", signed_token},
                {"signedUrl", context.public_api_url + "/storage/v1/object/upload/sign/" + kBucket +
                                  "/" + path + "?token=" + signed_token},
                {"maxBytes", rule.max_bytes},
                {"contentType", claims.content_type}}
               .dump());
}

}  // namespace

std::optional<GuestFileRule> guest_file_rule(std::string_view target_kind,
                                             std::string_view media_type,
                                             std::uint64_t submittal_max_bytes) {
  const auto type = storage::checked_file_type(media_type);
  if (!type) return std::nullopt;
  // An issue with a PDF fails this test, is no submittal either, and so falls through to nullopt.
  if (target_kind == "issue" && *type != "pdf") return GuestFileRule{*type, kIssuePhotoBytes};
  if (target_kind == "submittal") return GuestFileRule{*type, submittal_max_bytes};
  return std::nullopt;
}

Function external_upload(Services& services) {
  auto context = std::make_shared<Context>(services);
  return {"external-upload",
          [context](const http::Request& request, const auth::Caller&) -> http::Response {
            const std::string& address = request.remote_address;
            // A value here means the address must wait; it becomes the Retry-After header. Such a
            // request reaches neither grant nor record_failure.
            if (auto wait = context->guests.admit(address)) {
              auto busy = function_error(429, "too_many_requests",
                                         "Too many guest link requests; try again later");
              busy.headers.set("Retry-After", std::to_string(*wait));
              return busy;
            }
            http::Response answer = grant(*context, request);
            // Counts every answer of 400 and up, a wrong method included. An exception from grant
            // passes this line by and is not recorded.
            if (answer.status >= 400) context->guests.record_failure(address);
            return answer;
          },
          4096};
}

}  // namespace norvane::server::functions
