// Sign-in through Google and Kakao: the authorization-code flow, the session handed to the
// page in the URL fragment.
#include <nlohmann/json.hpp>

#include "app/http_client.hpp"
#include "auth/context.hpp"
#include "auth/errors.hpp"
#include "auth/secrets.hpp"
#include "auth/sessions.hpp"

namespace norvane::server::auth {

using nlohmann::json;

// The returned pointer refers into settings and needs no freeing. An unknown or empty name gives
// nullptr, which both handlers check before use.
static const OAuthProvider* provider_named(const Settings& settings, const std::string& name) {
  if (name == "google") return &settings.google;
  if (name == "kakao") return &settings.kakao;
  return nullptr;
}

// OAuth requires the redirect_uri of the code exchange to equal the one sent at authorization, so
// both requests take it from here.
static std::string callback_url(const Settings& settings) {
  return settings.public_api_url + "/auth/v1/callback";
}

http::Response oauth_authorize(AuthContext& context, const http::Request& request) {
  auto name = request.query_param("provider").value_or("");
  const auto* provider = provider_named(context.settings, name);
  if (!provider || !provider->enabled())
    return auth_error(400, "validation_failed", "Unsupported provider: provider is not enabled");
  if (request.query_param("code_challenge"))
    return auth_error(400, "validation_failed",
                      "The PKCE flow is not offered; use the implicit flow");
  // The address must be checked before it is stored: oauth_callback later redirects to the stored
  // value without consulting the allow-list again.
  auto redirect = redirect_target(request, context.settings);
  if (auto* error = std::get_if<http::Response>(&redirect)) return *error;
  std::string state;
  context.pool.with_owner_transaction([&](PGconn* c) {
    // The state carries the page address and provider name to the callback, which learns both from
    // the stored token rather than from its own query.
    state = create_one_time_token(c, "oauth_state", std::nullopt, std::get<std::string>(redirect),
                                  name, 10);
    return true;
  });
  auto scope = request.query_param("scopes");
  // An authorize_url that already has a query is extended with "&", so its own parameters survive.
  auto separator = provider->authorize_url.find('?') == std::string::npos ? "?" : "&";
  return http::redirect_response(
      302,
      provider->authorize_url + separator +
          http::build_query({{"client_id", provider->client_id},
                             {"redirect_uri", callback_url(context.settings)},
                             {"response_type", "code"},
                             {"scope", scope && !scope->empty() ? provider->scope + " " + *scope
                                                                : provider->scope},
                             {"state", state}}));
}

namespace {

struct ProviderUser {
  std::string id, email, name, avatar;
  bool email_verified = false;
};

// Reads a string or an integer as text, so a numeric id 42 becomes "42" and can be compared with
// the stored provider_id. A missing path or another type gives an empty string. The contains test
// must come first, since looking up a path in const json requires it to exist.
std::string text_at(const json& value, const json::json_pointer& pointer) {
  if (!value.contains(pointer)) return {};
  const auto& found = value[pointer];
  if (found.is_string()) return found.get<std::string>();
  if (found.is_number_integer()) return std::to_string(found.get<long long>());
  return {};
}

// Google answers OpenID claims; Kakao nests them under kakao_account.
ProviderUser read_provider_user(const json& info) {
  ProviderUser user;
  user.id = text_at(info, "/sub"_json_pointer);
  if (user.id.empty()) user.id = text_at(info, "/id"_json_pointer);
  user.email = text_at(info, "/email"_json_pointer);
  if (user.email.empty()) user.email = text_at(info, "/kakao_account/email"_json_pointer);
  user.name = text_at(info, "/name"_json_pointer);
  if (user.name.empty()) user.name = text_at(info, "/kakao_account/profile/nickname"_json_pointer);
  if (user.name.empty()) user.name = text_at(info, "/properties/nickname"_json_pointer);
  user.avatar = text_at(info, "/picture"_json_pointer);
  if (user.avatar.empty())
    user.avatar = text_at(info, "/kakao_account/profile/profile_image_url"_json_pointer);
  // Only a JSON boolean true counts; a missing field or the string "true" leaves the address
  // unverified.
  auto verified = [&](const char* pointer) {
    auto p = json::json_pointer(pointer);
    return info.contains(p) && info[p].is_boolean() && info[p].get<bool>();
  };
  user.email_verified = verified("/email_verified") || verified("/kakao_account/is_email_verified");
  // account_for lowers only the column side of its e-mail comparison, so the value must already be
  // lower case here. The unsigned char cast matters because tolower is undefined for negative
  // values other than EOF.
  for (auto& c : user.email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return user;
}

// The error travels after "#", which browsers keep to the page and do not send to the server in
// the request.
http::Response back_to_page(const std::string& target, const std::string& code,
                            const std::string& description) {
  return http::redirect_response(302, target + "#" +
                                          http::build_query({{"error", "server_error"},
                                                             {"error_code", code},
                                                             {"error_description", description}}));
}

// Finds or creates the account of a provider identity; empty when it may not be used.
std::string account_for(PGconn* c, const std::string& provider, const ProviderUser& user) {
  json identity{{"sub", user.id},
                {"email", user.email},
                {"name", user.name},
                {"full_name", user.name},
                {"avatar_url", user.avatar},
                {"email_verified", user.email_verified},
                {"provider_id", user.id}};
  auto known =
      db::exec(c, "select user_id from auth.identities where provider = $1 and provider_id = $2",
               {provider, user.id});
  // A known identity decides the account by provider id alone, even if the provider now reports a
  // different e-mail. Only the identity's data is refreshed; the auth.users row stays as it is.
  if (known.rows() > 0) {
    db::exec(c,
             "update auth.identities set identity_data = $3::jsonb, updated_at = now() where "
             "provider = $1 and provider_id = $2",
             {provider, user.id, identity.dump()});
    return known.text(0, 0);
  }
  // "for update" locks a matching row until the transaction ends, so two sign-ins joining the same
  // account cannot overwrite each other's provider list.
  auto by_email =
      db::exec(c, "select id from auth.users where lower(email) = $1 for update", {user.email});
  std::string user_id;
  if (by_email.rows() > 0) {
    // Joining an existing account needs the provider's word that the address is theirs.
    if (!user.email_verified) return {};
    user_id = by_email.text(0, 0);
    // An earlier confirmation time is kept. The provider is merged into the list without
    // duplicates: ["email"] joined by google becomes ["email", "google"], and a second google
    // changes nothing.
    db::exec(
        c,
        "update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()), "
        "updated_at = now(), "
        "raw_app_meta_data = jsonb_set(raw_app_meta_data, '{providers}', "
        "  (select coalesce(jsonb_agg(distinct p), '[]'::jsonb) from jsonb_array_elements_text("
        "    coalesce(raw_app_meta_data -> 'providers', '[]'::jsonb) || to_jsonb($2::text)) p)) "
        "where id = $1",
        {user_id, provider});
  } else {
    // A new account starts with this provider both as its main one and as a one-element list,
    // which the update above extends when another provider joins.
    json metadata{{"name", user.name},   {"full_name", user.name}, {"avatar_url", user.avatar},
                  {"email", user.email}, {"provider_id", user.id}, {"sub", user.id}};
    user_id = db::exec(c,
                       "insert into auth.users (email, email_confirmed_at, raw_app_meta_data, "
                       "raw_user_meta_data) "
                       "values ($1, now(), jsonb_build_object('provider', $2::text, 'providers', "
                       "jsonb_build_array($2::text)), "
                       "$3::jsonb) returning id",
                       {user.email, provider, metadata.dump()})
                  .text(0, 0);
  }
  // Reached by joined and new accounts alike. With this row in place, the next sign-in takes the
  // short path at the top.
  db::exec(c,
           "insert into auth.identities (user_id, provider, provider_id, identity_data) values "
           "($1, $2, $3, $4::jsonb)",
           {user_id, provider, user.id, identity.dump()});
  return user_id;
}

}  // namespace

// Works in two separate transactions, one to look up the state and one to write the account and
// session, with both provider calls between them. No transaction of this handler is thus held open
// while it waits on the network.
http::Response oauth_callback(AuthContext& context, const http::Request& request) {
  std::optional<OneTimeToken> state;
  context.pool.with_owner_transaction([&](PGconn* c) {
    // The token is looked up by the SHA-256 of the state parameter; a missing parameter is hashed
    // as an empty string.
    state = spend_one_time_token(c, sha256_hex(request.query_param("state").value_or("")),
                                 "oauth_state");
    return true;
  });
  // Without a stored state there is no page address to return to, so this failure is a plain 400
  // while the later ones redirect.
  if (!state) return auth_error(400, "bad_oauth_state", "OAuth state is invalid or has expired");
  if (auto error = request.query_param("error"))
    return back_to_page(state->redirect_to, "provider_error",
                        request.query_param("error_description").value_or(*error));
  const auto* provider = provider_named(context.settings, state->provider);
  auto code = request.query_param("code").value_or("");
  if (!provider || code.empty())
    return back_to_page(state->redirect_to, "bad_oauth_callback", "No authorization code");

  auto exchanged = post_form(provider->token_url, {{"grant_type", "authorization_code"},
                                                   {"code", code},
                                                   {"redirect_uri", callback_url(context.settings)},
                                                   {"client_id", provider->client_id},
                                                   {"client_secret", provider->client_secret}});
  // Parsing without exceptions turns a non-JSON reply into a discarded value, which fails the
  // is_object test and ends as an ordinary redirect with an error.
  auto tokens = json::parse(exchanged.body, nullptr, false);
  if (exchanged.status != 200 || !tokens.is_object() || !tokens.contains("access_token") ||
      !tokens["access_token"].is_string())
    return back_to_page(state->redirect_to, "bad_code_verifier",
                        "The provider refused the authorization code");
  auto answered =
      get_with_bearer(provider->userinfo_url, tokens["access_token"].get<std::string>());
  auto info = json::parse(answered.body, nullptr, false);
  if (answered.status != 200 || !info.is_object())
    return back_to_page(state->redirect_to, "provider_error",
                        "Error getting user profile from external provider");
  auto user = read_provider_user(info);
  // Both are needed: the id keys the identity row and the address finds or creates the account.
  if (user.id.empty() || !plausible_email(user.email))
    return back_to_page(state->redirect_to, "provider_email_needs_verification",
                        "Error getting user email from external provider");

  // Stays null unless start_session runs. When account_for returns an empty id the lambda leaves
  // early, and the null is what selects the email_exists answer below.
  json session;
  context.pool.with_owner_transaction([&](PGconn* c) {
    // Account and session are written in the same transaction, so a new account is not committed
    // ahead of its first session.
    auto user_id = account_for(c, provider->name, user);
    if (user_id.empty()) return false;
    session = start_session(c, context.settings, user_id, "oauth");
    return true;
  });
  if (session.is_null())
    return back_to_page(
        state->redirect_to, "email_exists",
        "An account with this email exists; the provider has not verified the address");
  return http::redirect_response(302, state->redirect_to + session_fragment(session, ""));
}

}  // namespace norvane::server::auth
