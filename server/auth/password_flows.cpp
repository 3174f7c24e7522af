// Sign-up, the token grants, recovery and the mail links.
#include <nlohmann/json.hpp>

#include "auth/context.hpp"
#include "auth/errors.hpp"
#include "auth/secrets.hpp"
#include "auth/sessions.hpp"
#include "auth/text_checks.hpp"

namespace norvane::server::auth {

using nlohmann::json;

namespace {

std::string lowered(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string text_field(const json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

mail::Mail confirmation_mail(const Settings& settings, const std::string& to,
                             const std::string& token) {
  return {to, "[Norvane] 이메일 주소를 확인해 주세요 / Confirm your email",
          "Norvane 가입을 완료하려면 아래 링크를 여세요.\n"
          "Open the link below to finish signing up for Norvane.\n\n" +
              verify_link(settings, token, "signup") +
              "\n\n이 메일을 요청하지 않았다면 무시하세요. / If you did not sign up, ignore this "
              "mail.\n"};
}

mail::Mail recovery_mail(const Settings& settings, const std::string& to,
                         const std::string& token) {
  return {
      to, "[Norvane] 비밀번호 재설정 / Reset your password",
      "아래 링크를 열어 새 비밀번호를 설정하세요. 링크는 1시간 동안 한 번만 쓸 수 있습니다.\n"
      "Open the link below to set a new password. It works once, within one hour.\n\n" +
          verify_link(settings, token, "recovery") +
          "\n\n요청하지 않았다면 무시하세요. / If you did not ask for this, ignore this mail.\n"};
}

http::Response session_response(const json& session) {
  return http::json_response(200, session.dump());
}

}  // namespace

http::Response signup(AuthContext& context, const http::Request& request) {
  auto parsed = json_body(request);
  if (auto* error = std::get_if<http::Response>(&parsed)) return *error;
  auto& body = std::get<json>(parsed);
  auto email = lowered(text_field(body, "email"));
  auto password = text_field(body, "password");
  if (!plausible_email(email))
    return auth_error(400, "validation_failed", "Unable to validate email address: invalid format");
  if (mixes_scripts(email))
    return auth_error(400, "validation_failed",
                      "Unable to validate email address: it mixes letters of different scripts, as "
                      "look-alikes of other addresses do");
  if (auto weak = weak_password(password)) return *weak;
  json metadata = body.contains("data") ? body["data"] : json::object();
  if (!metadata.is_object())
    return auth_error(400, "validation_failed", "data must be a JSON object");
  if (auto refused = metadata_refusal(metadata, context.settings.auth_limits)) return *refused;
  auto redirect = redirect_target(request, context.settings);
  if (auto* error = std::get_if<http::Response>(&redirect)) return *error;
  auto& limiters = context.limiters;
  if (auto refused = take_limits({{&limiters.sign_ups_by_address, &request.remote_address},
                                  {&limiters.sign_ups_by_email, &email}}))
    return *refused;
  // Hashed before the transaction: no connection waits on it.
  const auto password_hash = hash_password(password);

  http::Response response;
  std::optional<mail::Mail> mail;
  context.pool.with_owner_transaction([&](PGconn* c) {
    auto existing = db::exec(c,
                             "select id, email_confirmed_at is not null from auth.users where "
                             "lower(email) = $1 for update",
                             {email});
    std::string user_id;
    if (existing.rows() > 0) {
      if (existing.text(0, 1) == "t" || context.settings.auto_confirm) {
        response = auth_error(422, "user_already_exists", "User already registered");
        return false;
      }
      // Unconfirmed: the newest sign-up wins and gets a fresh link.
      user_id = existing.text(0, 0);
      db::exec(c,
               "update auth.users set encrypted_password = $2, raw_user_meta_data = $3::jsonb, "
               "updated_at = now() where id = $1",
               {user_id, password_hash, metadata.dump()});
      db::exec(c, "delete from auth.one_time_tokens where user_id = $1 and kind = 'signup'",
               {user_id});
    } else {
      user_id = db::exec(c,
                         "insert into auth.users (email, encrypted_password, raw_user_meta_data, "
                         "email_confirmed_at) "
                         "values ($1, $2, $3::jsonb, case when $4 then now() end) returning id",
                         {email, password_hash, metadata.dump(),
                          context.settings.auto_confirm ? "true" : "false"})
                    .text(0, 0);
      db::exec(c,
               "insert into auth.identities (user_id, provider, provider_id, identity_data) "
               "values ($1::uuid, 'email', $1::text, jsonb_build_object('sub', $1::text, 'email', "
               "$2::text))",
               {user_id, email});
    }
    if (context.settings.auto_confirm) {
      response = session_response(start_session(c, context.settings, user_id, "password"));
      return true;
    }
    auto token =
        create_one_time_token(c, "signup", user_id, std::get<std::string>(redirect), "", 24 * 60);
    mail = confirmation_mail(context.settings, email, token);
    // Sent inside the transaction: an account is only kept when its link went out.
    context.mailer.send(*mail);
    auto user = user_json(c, user_id);
    user["confirmation_sent_at"] = user["updated_at"];
    response = http::json_response(200, user.dump());
    return true;
  });
  return response;
}

static http::Response password_grant(AuthContext& context, const http::Request& request,
                                     const json& body) {
  auto email = lowered(text_field(body, "email"));
  auto password = text_field(body, "password");
  if (email.empty() || password.empty())
    return auth_error(400, "validation_failed", "Email and password are required");
  auto& limiters = context.limiters;
  const std::string& address = request.remote_address;
  const std::string email_address = email + '|' + address;
  if (auto wait = limiters.sign_in_delay_by_email.wait_for(email))
    return too_many_requests("over_request_rate_limit", "Request rate limit reached", *wait);
  // Each attempt is counted as a failure before its hash is checked, so parallel guesses
  // cannot pass the limit together; a success gives its count back.
  auto wait = limiters.sign_in_failures_by_address.take(address);
  if (!wait) {
    wait = limiters.sign_in_failures_by_email_address.take(email_address);
    if (wait) limiters.sign_in_failures_by_address.forgive(address);
  }
  if (wait) return too_many_requests("over_request_rate_limit", "Request rate limit reached", *wait);
  auto refused = [&](const char* code, const char* message) {
    limiters.sign_in_delay_by_email.record_failure(email);
    return auth_error(400, code, message);
  };
  if (!plausible_email(email)) {
    spend_password_check(password);
    return refused("invalid_credentials", "Invalid login credentials");
  }
  std::optional<std::pair<std::string, std::string>> account;  // id, password hash
  bool confirmed = false;
  context.pool.with_connection([&](PGconn* c) {
    auto found = db::exec(c,
                          "select id, coalesce(encrypted_password, ''), email_confirmed_at is not "
                          "null from auth.users where lower(email) = $1",
                          {email});
    if (found.rows() == 0) return;
    account.emplace(found.text(0, 0), found.text(0, 1));
    confirmed = found.text(0, 2) == "t";
  });
  // The check runs with no connection held: a flood of guesses cannot starve the pool.
  if (!account) {
    spend_password_check(password);
    return refused("invalid_credentials", "Invalid login credentials");
  }
  if (!password_matches(password, account->second))
    return refused("invalid_credentials", "Invalid login credentials");
  limiters.sign_in_failures_by_address.forgive(address);
  limiters.sign_in_failures_by_email_address.forgive(email_address);
  limiters.sign_in_delay_by_email.clear(email);
  if (!confirmed) return auth_error(400, "email_not_confirmed", "Email not confirmed");
  http::Response response;
  context.pool.with_owner_transaction([&](PGconn* c) {
    response = session_response(start_session(c, context.settings, account->first, "password"));
    return true;
  });
  return response;
}

static http::Response refresh_grant(AuthContext& context, const json& body) {
  auto refresh_token = text_field(body, "refresh_token");
  if (refresh_token.empty())
    return auth_error(400, "validation_failed", "refresh_token is required");
  http::Response response;
  context.pool.with_owner_transaction([&](PGconn* c) {
    auto refreshed = refresh_session(c, context.settings, refresh_token);
    if (refreshed.error_code == "refresh_token_already_used")
      response = auth_error(400, refreshed.error_code, "Invalid Refresh Token: Already Used");
    else if (!refreshed.error_code.empty())
      response =
          auth_error(400, refreshed.error_code, "Invalid Refresh Token: Refresh Token Not Found");
    else
      response = session_response(refreshed.session);
    // The revocation of a reused token's session must stick.
    return true;
  });
  return response;
}

http::Response token(AuthContext& context, const http::Request& request) {
  auto parsed = json_body(request);
  if (auto* error = std::get_if<http::Response>(&parsed)) return *error;
  auto grant = request.query_param("grant_type").value_or("");
  if (grant == "password") return password_grant(context, request, std::get<json>(parsed));
  if (grant == "refresh_token") return refresh_grant(context, std::get<json>(parsed));
  return auth_error(400, "unsupported_grant_type", "Unsupported grant_type: " + grant);
}

http::Response recover(AuthContext& context, const http::Request& request) {
  auto parsed = json_body(request);
  if (auto* error = std::get_if<http::Response>(&parsed)) return *error;
  auto email = lowered(text_field(std::get<json>(parsed), "email"));
  if (!plausible_email(email))
    return auth_error(400, "validation_failed", "Unable to validate email address: invalid format");
  auto redirect = redirect_target(request, context.settings);
  if (auto* error = std::get_if<http::Response>(&redirect)) return *error;
  auto& limiters = context.limiters;
  if (auto refused = take_limits({{&limiters.recovers_by_address, &request.remote_address},
                                  {&limiters.recovers_by_email, &email}}))
    return *refused;
  context.pool.with_owner_transaction([&](PGconn* c) {
    auto found = db::exec(c, "select id from auth.users where lower(email) = $1", {email});
    // The same answer whether or not the address has an account.
    if (found.rows() == 0) return false;
    auto token = create_one_time_token(c, "recovery", found.text(0, 0),
                                       std::get<std::string>(redirect), "", 60);
    context.mailer.send(recovery_mail(context.settings, email, token));
    db::exec(c, "update auth.users set updated_at = now() where id = $1", {found.text(0, 0)});
    return true;
  });
  return http::json_response(200, "{}");
}

namespace {

struct Verified {
  json session;  // null when the link could not be used
  std::string redirect_to;
};

Verified spend_link(AuthContext& context, const std::string& token_hash, const std::string& type) {
  Verified verified{nullptr, {}};
  if (type != "signup" && type != "recovery") return verified;
  context.pool.with_owner_transaction([&](PGconn* c) {
    auto spent = spend_one_time_token(c, token_hash, type);
    if (!spent || spent->user_id.empty()) return false;
    if (type == "signup")
      db::exec(c,
               "update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()), "
               "updated_at = now() where id = $1",
               {spent->user_id});
    verified = {start_session(c, context.settings, spent->user_id, "otp"), spent->redirect_to};
    return true;
  });
  return verified;
}

}  // namespace

http::Response verify_link_visit(AuthContext& context, const http::Request& request) {
  auto type = request.query_param("type").value_or("");
  auto verified = spend_link(context, sha256_hex(request.query_param("token").value_or("")), type);
  if (verified.session.is_null()) {
    auto fallback = redirect_target(request, context.settings);
    std::string target = std::holds_alternative<std::string>(fallback)
                             ? std::get<std::string>(fallback)
                             : context.settings.web_origin;
    return http::redirect_response(
        303,
        target + "#" +
            http::build_query({{"error", "access_denied"},
                               {"error_code", "otp_expired"},
                               {"error_description", "Email link is invalid or has expired"}}));
  }
  return http::redirect_response(303,
                                 verified.redirect_to + session_fragment(verified.session, type));
}

http::Response verify_token_hash(AuthContext& context, const http::Request& request) {
  auto parsed = json_body(request);
  if (auto* error = std::get_if<http::Response>(&parsed)) return *error;
  auto& body = std::get<json>(parsed);
  auto verified = spend_link(context, text_field(body, "token_hash"), text_field(body, "type"));
  if (verified.session.is_null())
    return auth_error(403, "otp_expired", "Email link is invalid or has expired");
  return session_response(verified.session);
}

}  // namespace norvane::server::auth
