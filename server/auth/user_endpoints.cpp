// The signed-in user's record and sign-out.
#include <nlohmann/json.hpp>

#include "auth/context.hpp"
#include "auth/errors.hpp"
#include "auth/secrets.hpp"
#include "auth/sessions.hpp"

namespace norvane::server::auth {

using nlohmann::json;

// Gives the refusal to send, or nullopt to go on. A token can outlive its session row, for example
// after a sign-out elsewhere, which is why a signed-in caller may still get 403.
static std::optional<http::Response> require_session(PGconn* c, const Caller& caller) {
  if (!caller.authenticated())
    return auth_error(401, "no_authorization", "This endpoint requires a valid Bearer token");
  if (!session_exists(c, caller.session_id()))
    return auth_error(403, "session_not_found",
                      "Session from session_id claim in JWT does not exist");
  return std::nullopt;
}

http::Response get_user(AuthContext& context, const Caller& caller) {
  http::Response response;
  // The answer leaves through the captured response, because the lambda's own result goes to the
  // transaction. It is false on each path here, as nothing is written.
  context.pool.with_owner_transaction([&](PGconn* c) {
    if (auto refused = require_session(c, caller)) {
      response = *refused;
      return false;
    }
    auto user = user_json(c, caller.user_id);
    response = user.is_null() ? auth_error(404, "user_not_found", "User not found")
                              : http::json_response(200, user.dump());
    return false;
  });
  return response;
}

// Validates and hashes first, then does every check that needs the database, and only then writes.
// Password and data are independent: a request may carry either, both or neither, and with neither
// it just returns the current record.
http::Response update_user(AuthContext& context, const http::Request& request,
                           const Caller& caller) {
  // Holds either the parsed body or a finished error response, so the error must be ruled out
  // before the JSON is taken out.
  auto parsed = json_body(request);
  if (auto* error = std::get_if<http::Response>(&parsed)) return *error;
  auto& body = std::get<json>(parsed);
  // Checked before get<std::string>() below, which throws on any other type.
  if (body.contains("password") && !body["password"].is_string())
    return auth_error(400, "validation_failed", "password must be text");
  // Comes before the hashing, so a refused password costs no Argon2id run.
  if (body.contains("password"))
    if (auto weak = weak_password(body["password"].get<std::string>())) return *weak;
  // A null data passes and then changes nothing, since both later steps ask for an object.
  if (body.contains("data") && !body["data"].is_object() && !body["data"].is_null())
    return auth_error(400, "validation_failed", "data must be a JSON object");
  // Hashed before the transaction: no connection waits on it.
  std::optional<std::string> password_hash;
  if (body.contains("password")) password_hash = hash_password(body["password"].get<std::string>());
  http::Response response;
  context.pool.with_owner_transaction([&](PGconn* c) {
    if (auto refused = require_session(c, caller)) {
      response = *refused;
      return false;
    }
    auto current = user_json(c, caller.user_id);
    if (current.is_null()) {
      response = auth_error(404, "user_not_found", "User not found");
      return false;
    }
    // Sending the unchanged address back is accepted, so a client may return the whole record.
    if (body.contains("email") && body["email"].is_string() && body["email"] != current["email"]) {
      response = auth_error(422, "email_change_not_supported",
                            "Changing the e-mail address is not supported");
      return false;
    }
    // A trial merge in memory, used only to judge the resulting metadata as a whole; the statement
    // further down does the stored merge and must follow the same rules. {"a":1,"b":2} with
    // {"b":null,"c":3} gives {"a":1,"c":3}.
    if (body.contains("data") && body["data"].is_object()) {
      json merged =
          current["user_metadata"].is_object() ? current["user_metadata"] : json::object();
      for (const auto& [key, value] : body["data"].items()) {
        if (value.is_null())
          merged.erase(key);
        else
          merged[key] = value;
      }
      // Must stay ahead of the first update, so that a refusal leaves the password untouched as
      // well.
      if (auto refused = metadata_refusal(merged, context.settings.auth_limits)) {
        response = *refused;
        return false;
      }
    }
    if (password_hash) {
      db::exec(c, "update auth.users set encrypted_password = $2, updated_at = now() where id = $1",
               {caller.user_id, *password_hash});
      // A new password ends every other session: a stolen refresh token dies with the old one.
      db::exec(c, "delete from auth.sessions where user_id = $1 and id::text <> $2",
               {caller.user_id, caller.session_id()});
    }
    // In the jsonb "||" the new value wins for a repeated key. When no key is left,
    // jsonb_object_agg returns null, and coalesce stores an empty object instead.
    if (body.contains("data") && body["data"].is_object()) {
      // Top-level keys merge into the metadata; a key set to null is removed.
      db::exec(
          c,
          "update auth.users set updated_at = now(), raw_user_meta_data = coalesce(("
          "  select jsonb_object_agg(key, value) from jsonb_each(raw_user_meta_data || $2::jsonb)"
          "  where value <> 'null'::jsonb), '{}'::jsonb) where id = $1",
          {caller.user_id, body["data"].dump()});
    }
    // Read again inside the same transaction, so the answer includes the changes just made.
    response = http::json_response(200, user_json(c, caller.user_id).dump());
    return true;
  });
  return response;
}

// Unlike the endpoints above it does not ask for a live session: signing out again deletes no rows
// and still answers 204.
http::Response logout(AuthContext& context, const http::Request& request, const Caller& caller) {
  // Without a scope, every session of the user ends.
  auto scope = request.query_param("scope").value_or("global");
  if (scope != "global" && scope != "local" && scope != "others")
    return auth_error(400, "validation_failed", "scope must be global, local or others");
  if (!caller.authenticated())
    return auth_error(401, "no_authorization", "This endpoint requires a valid Bearer token");
  context.pool.with_owner_transaction([&](PGconn* c) {
    auto session = caller.session_id();
    // "local" ends the caller's session and "others" all but that one. Each statement also names
    // the user, so a session id alone never reaches another account's rows.
    if (scope == "global")
      db::exec(c, "delete from auth.sessions where user_id = $1", {caller.user_id});
    else if (scope == "local")
      db::exec(c, "delete from auth.sessions where id::text = $1 and user_id = $2",
               {session, caller.user_id});
    else
      db::exec(c, "delete from auth.sessions where user_id = $1 and id::text <> $2",
               {caller.user_id, session});
    return true;
  });
  return {204, {}, {}, std::nullopt};
}

}  // namespace norvane::server::auth
