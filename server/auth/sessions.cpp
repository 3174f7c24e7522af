/*
 * Issues, rotates and looks up sign-in sessions, and handles single-use tokens, all in PostgreSQL.
 * start_session writes a session with its first refresh token; refresh_session later revokes the
 * live token and chains a new one to it through parent_id. Both build their reply in
 * session_answer from a freshly read user record. The tables hold only SHA-256 hashes of tokens,
 * so a raw token exists just in the returned value and is found again by hashing it.
 */
#include "auth/sessions.hpp"

#include "auth/jwt.hpp"
#include "auth/secrets.hpp"
#include "db/pool.hpp"
#include "http/message.hpp"

namespace norvane::server::auth {

using nlohmann::json;

json user_json(PGconn* connection, const std::string& user_id) {
  // The database builds the whole record, so timestamps come out in its own JSON format. json_agg
  // over no identities yields null, which coalesce turns into an empty list. A user_id that is not
  // a UUID makes the statement fail instead of giving null.
  auto result = db::exec(connection, R"(
    select json_build_object(
      'id', u.id, 'aud', u.aud, 'role', u.role, 'email', u.email, 'phone', '',
      'email_confirmed_at', u.email_confirmed_at, 'confirmed_at', u.email_confirmed_at,
      'last_sign_in_at', u.last_sign_in_at,
      'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,
      'identities', coalesce((
        select json_agg(json_build_object(
          'identity_id', i.id, 'id', i.provider_id, 'user_id', i.user_id, 'identity_data', i.identity_data,
          'provider', i.provider, 'created_at', i.created_at, 'updated_at', i.updated_at,
          'last_sign_in_at', i.updated_at) order by i.created_at)
        from auth.identities i where i.user_id = u.id), '[]'),
      'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', false)::text
    from auth.users u where u.id = $1::uuid)",
                         {user_id});
  if (result.rows() == 0) return nullptr;
  return json::parse(result.text(0, 0));
}

// Builds the reply and its signed access token. user must be a real record, not the null that
// user_json gives for an unknown id, because its fields are copied into the claims.
static json session_answer(const Settings& settings, const json& user,
                           const std::string& session_id, const std::string& refresh_token,
                           const std::string& method) {
  // Read once, so that iat, exp and the amr timestamp agree: with a lifetime of 3600 and now at
  // 1000, exp and expires_at are both 4600.
  long long now = epoch_seconds();
  long long exp = now + settings.access_token_ttl;
  json claims{{"iss", settings.public_api_url + "/auth/v1"},
              {"sub", user["id"]},
              {"aud", "authenticated"},
              {"exp", exp},
              {"iat", now},
              {"email", user["email"]},
              {"phone", ""},
              {"app_metadata", user["app_metadata"]},
              {"user_metadata", user["user_metadata"]},
              {"role", "authenticated"},
              {"aal", "aal1"},
              {"amr", json::array({{{"method", method}, {"timestamp", now}}})},
              {"session_id", session_id},
              {"is_anonymous", false}};
  return {{"access_token", sign_jwt(claims, settings.keys.jwt_secret)},
          {"token_type", "bearer"},
          {"expires_in", settings.access_token_ttl},
          {"expires_at", exp},
          {"refresh_token", refresh_token},
          {"user", user}};
}

// Stores the hash and returns the raw token, which cannot be recovered later. parent_id is absent
// for the first token of a session and names the replaced token after a rotation.
static std::string add_refresh_token(PGconn* connection, const std::string& session_id,
                                     const std::string& user_id,
                                     const std::optional<std::string>& parent_id = std::nullopt) {
  auto token = random_token();
  db::exec(connection,
           "insert into auth.refresh_tokens (token_hash, session_id, user_id, parent_id) values "
           "($1, $2, $3, $4::bigint)",
           {sha256_hex(token), session_id, user_id, parent_id});
  return token;
}

json start_session(PGconn* connection, const Settings& settings, const std::string& user_id,
                   const std::string& method) {
  // Comes before user_json below, so the returned record already shows this sign-in.
  db::exec(connection, "update auth.users set last_sign_in_at = now() where id = $1", {user_id});
  auto session_id =
      db::exec(connection, "insert into auth.sessions (user_id) values ($1) returning id",
               {user_id})
          .text(0, 0);
  auto refresh_token = add_refresh_token(connection, session_id, user_id);
  return session_answer(settings, user_json(connection, user_id), session_id, refresh_token,
                        method);
}

// How long a rotated token may come back as a retry of the same refresh.
static constexpr const char* kRetryGrace = "10 seconds";

// Swaps a live refresh token for a new one. On refresh_token_already_used the session has been
// deleted, so the caller must commit although the result is an error, or the deletion is lost.
Refreshed refresh_session(PGconn* connection, const Settings& settings,
                          const std::string& refresh_token) {
  // The row lock makes two refreshes with the same token take turns. The fifth column is null for
  // a token never revoked and is read only once revoked is known to be true.
  auto found =
      db::exec(connection,
               "select id, session_id, user_id, revoked, revoked_at > now() - $2::interval "
               "from auth.refresh_tokens where token_hash = $1 for update",
               {sha256_hex(refresh_token), kRetryGrace});
  if (found.rows() == 0) return {nullptr, "refresh_token_not_found"};
  auto token_id = found.text(0, 0), session_id = found.text(0, 1), user_id = found.text(0, 2);
  // The token to revoke: the presented one, or its successor when this is a retry.
  std::string rotated_id = token_id;
  // Say A was rotated to B. A again after 5 seconds revokes B and issues C, whose parent is B. A
  // once more finds no live child, since B is now revoked, and ends the session; so does A after
  // 10 seconds.
  if (found.text(0, 3) == "t") {
    // A retry within the grace rotates the successor, if that is still the live token.
    std::optional<std::string> successor;
    if (found.text(0, 4) == "t") {
      // Looks one step down the chain only, and locks the successor because it is about to be
      // revoked.
      auto live = db::exec(
          connection,
          "select id from auth.refresh_tokens where parent_id = $1 and not revoked for update",
          {token_id});
      if (live.rows() > 0) successor = live.text(0, 0);
    }
    if (!successor) {
      // Otherwise someone holds a copy of a used token: end the whole session family.
      db::exec(connection, "delete from auth.sessions where id = $1", {session_id});
      return {nullptr, "refresh_token_already_used"};
    }
    rotated_id = *successor;
  }
  db::exec(connection,
           "update auth.refresh_tokens set revoked = true, revoked_at = now() where id = $1",
           {rotated_id});
  db::exec(connection, "update auth.sessions set updated_at = now() where id = $1", {session_id});
  // The parent is the token just revoked, not always the presented one, so that a later retry with
  // that token can find this child.
  auto next = add_refresh_token(connection, session_id, user_id, rotated_id);
  return {
      session_answer(settings, user_json(connection, user_id), session_id, next, "token_refresh"),
      {}};
}

bool session_exists(PGconn* connection, const std::string& session_id) {
  if (session_id.empty()) return false;
  // Comparing as text lets a malformed id match no row instead of failing a cast to the column's
  // type.
  return db::exec(connection, "select 1 from auth.sessions where id::text = $1", {session_id})
             .rows() > 0;
}

// Expects a session as session_answer builds it: the four fields are read without checking that
// they exist. An empty type is left out.
std::string session_fragment(const json& session, const std::string& type) {
  std::vector<std::pair<std::string, std::string>> params = {
      {"access_token", session["access_token"].get<std::string>()},
      {"expires_at", std::to_string(session["expires_at"].get<long long>())},
      {"expires_in", std::to_string(session["expires_in"].get<long long>())},
      {"refresh_token", session["refresh_token"].get<std::string>()},
      {"token_type", "bearer"},
  };
  if (!type.empty()) params.emplace_back("type", type);
  return "#" + http::build_query(params);
}

// An empty provider is stored as null, and spending turns it back into empty text. With
// valid_minutes at 0 or below the token can never be spent, because expires_at must lie strictly
// after now().
std::string create_one_time_token(PGconn* connection, const std::string& kind,
                                  const std::optional<std::string>& user_id,
                                  const std::string& redirect_to, const std::string& provider,
                                  int valid_minutes) {
  auto token = random_token();
  db::exec(
      connection,
      "insert into auth.one_time_tokens (token_hash, kind, user_id, redirect_to, provider, "
      "expires_at) "
      "values ($1, $2, $3, $4, nullif($5, ''), now() + make_interval(mins => $6::int))",
      {sha256_hex(token), kind, user_id, redirect_to, provider, std::to_string(valid_minutes)});
  return token;
}

// Takes the hash, not the raw token, so the caller applies sha256_hex first. A wrong kind, an
// expired token and an unknown one all give nullopt, and the first two leave the row in place.
std::optional<OneTimeToken> spend_one_time_token(PGconn* connection, const std::string& token_hash,
                                                 const std::string& kind) {
  // Deleting is the spending: two concurrent uses cannot both succeed.
  auto spent = db::exec(
      connection,
      "delete from auth.one_time_tokens where token_hash = $1 and kind = $2 and expires_at > now() "
      "returning coalesce(user_id::text, ''), coalesce(redirect_to, ''), coalesce(provider, '')",
      {token_hash, kind});
  if (spent.rows() == 0) return std::nullopt;
  // The fields are filled by position and must keep the order of the returning list.
  return OneTimeToken{spent.text(0, 0), spent.text(0, 1), spent.text(0, 2)};
}

}  // namespace norvane::server::auth
