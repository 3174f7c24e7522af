/*
 * Lets a guest holding a link token open one drawing sheet through a short-lived signed download
 * URL. share_sheet and rfq_sheet differ only in the SQL view and the body fields they pass to
 * guest_sheet_function, which wraps open_sheet in the per-address guest limits. open_sheet has the
 * database resolve the link, and guest_sheet_answer turns the resulting JSON into the reply.
 * Answers of status 400 and up are reported to the guest limits.
 */
#include "functions/guest_sheet.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/json_body.hpp"
#include "rest/guest_limits.hpp"
#include "storage/signed_token.hpp"

namespace norvane::server::functions {
namespace {

using nlohmann::json;

constexpr const char* kBucket = "drawings";

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Each of the functions built here gets its own Context, made once and kept by its handler. pool
// and guests are references, so what they refer to must outlive the handler.
struct Context {
  explicit Context(Services& services)
      : pool(services.pool),
        signer{storage::signed_url_key(services.settings.keys.jwt_secret),
               services.settings.public_api_url, services.settings.guest_limits.shared_url_seconds},
        guests(rest::shared_guest_limits(services.settings.guest_limits)) {}
  db::Pool& pool;
  GuestSheetSigner signer;
  rest::GuestLimits& guests;
};

// Unknown, revoked, expired, a sheet without a file: one answer, so a guess learns nothing.
http::Response not_found() {
  return function_error(404, "invalid_link", "유효하지 않거나 만료된 링크입니다");
}

// The text fields a function reads from its body, in the order its view procedure takes them.
using BodyFields = std::vector<std::string>;

// Answers one guest sheet read: the named fields of the body go, as text, to a server-only view
// procedure that resolves the link; its refusals (and a malformed id) read as an unknown link.
http::Response open_sheet(Context& context, const std::string& view_sql, const BodyFields& fields,
                          const http::Request& request) {
  if (request.method != "POST") return function_error(405, "method_not_allowed", "Use POST");
  const json body = http::parse_client_json(request.body);
  std::vector<std::optional<std::string>> params;
  for (const std::string& field : fields) {
    // A body that is no object yields end() for each field and so takes the same path as a missing
    // field.
    const auto value = body.is_object() ? body.find(field) : body.end();
    if (value == body.end() || !value->is_string() || value->get<std::string>().empty())
      return not_found();
    // Parameters are bound by position: the first field becomes $1, the second $2.
    params.emplace_back(value->get<std::string>());
  }
  json view;
  try {
    context.pool.with_owner_transaction([&](PGconn* c) {
      const db::Result found = db::exec(c, view_sql, params);
      // The SQL casts the view to text, and it is parsed here into a value that outlives the query
      // result.
      view = json::parse(found.text(0, 0));
      return true;
    });
  } catch (const db::Unavailable&) {
    // Caught before db::Error so that an unavailable database is not inspected as a refusal.
    throw;
  } catch (const db::Error& error) {
    // P0002 is the procedure finding nothing; 22P02 is text that does not convert, such as a
    // sheetId that is no uuid. Other errors go on as server failures and are not passed off as a
    // bad link.
    if (error.sqlstate == "P0002" || error.sqlstate == "22P02") return not_found();
    throw;
  }
  return http::json_response(200, guest_sheet_answer(context.signer, view, unix_now()).dump());
}

Function guest_sheet_function(Services& services, std::string name, std::string view_sql,
                              BodyFields fields) {
  auto context = std::make_shared<Context>(services);
  return {std::move(name),
          [context, view_sql = std::move(view_sql), fields = std::move(fields)](
              const http::Request& request, const auth::Caller&) -> http::Response {
            const std::string& address = request.remote_address;
            // An address that must wait is answered before the body is parsed or the database
            // asked.
            if (auto wait = context->guests.admit(address)) {
              auto busy = function_error(429, "too_many_requests",
                                         "Too many guest link requests; try again later");
              busy.headers.set("Retry-After", std::to_string(*wait));
              return busy;
            }
            http::Response answer = open_sheet(*context, view_sql, fields, request);
            // Failed guesses come back as 404 and are counted here; an exception from open_sheet
            // is not.
            if (answer.status >= 400) context->guests.record_failure(address);
            return answer;
          },
          4096};
}

}  // namespace

json guest_sheet_answer(const GuestSheetSigner& signer, const json& view, std::int64_t now) {
  // at() throws if the view lacks storagePath, so the procedure must always send the key. A null
  // there is allowed and leaves signedUrl empty.
  const json& stored = view.at("storagePath");
  std::string signed_url;
  if (stored.is_string()) {
    const std::string path = stored.get<std::string>();
    storage::TokenClaims claims;
    claims.purpose = storage::TokenPurpose::download;
    claims.bucket = kBucket;
    claims.name = path;
    // The caller passes the time in, so the result depends only on its arguments: now 1000 with
    // url_seconds 600 expires at 1600.
    claims.expires_at = now + signer.url_seconds;
    signed_url = signer.public_api_url + "/storage/v1/object/sign/" + kBucket + "/" + path +
                 "?token=" + storage::sign_token(signer.signing_key, claims);
  }
  // The defaults stand in for absent keys only; a key that is present with null does not fall back
  // to them.
  return json{{"signedUrl", signed_url},
              {"fileType", view.value("fileType", "pdf")},
              {"sheetName", view.value("sheetName", "")},
              {"projectName", view.value("projectName", "")},
              {"pageCount", view.value("pageCount", 1)},
              {"markups", view.value("markups", json::array())}};
}

Function share_sheet(Services& services) {
  return guest_sheet_function(services, "share-sheet", "select public.shared_sheet_view($1)::text",
                              {"token"});
}

Function rfq_sheet(Services& services) {
  // The fields are listed in the order of $1 and $2; swapping them would send the token to the
  // uuid cast.
  return guest_sheet_function(services, "rfq-sheet",
                              "select public.rfq_sheet_view($1, $2::uuid)::text",
                              {"token", "sheetId"});
}

}  // namespace norvane::server::functions
