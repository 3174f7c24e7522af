/*
 * Builds the function that sends a greeting mail for the caller's account. A signed-in POST tries
 * to insert a row into auth.welcome_mails, and the same statement hands back the mail address and
 * name when that row is new. When no row comes back, no mail goes out and the answer is still 200
 * with sent false, so a client need not treat a repeat as an error.
 */
#include "functions/welcome_email.hpp"

#include <nlohmann/json.hpp>

#include "auth/text_checks.hpp"
#include "db/pool.hpp"
#include "mail/mailer.hpp"

namespace norvane::server::functions {

Function welcome_email(Services& services) {
  auto& pool = services.pool;
  // Held by shared_ptr so that copies of the handler use one mailer; pool and settings are
  // captured by reference and must outlive it.
  auto mailer = std::make_shared<mail::Mailer>(services.settings);
  const auto& settings = services.settings;
  return {
      "send-welcome-email",
      [&pool, &settings, mailer](const http::Request& request,
                                 const auth::Caller& caller) -> http::Response {
        if (request.method != "POST") return function_error(405, "method_not_allowed", "Use POST");
        if (!caller.authenticated()) return function_error(401, "not_signed_in", "Sign in first");
        bool sent = false;
        pool.with_owner_transaction([&](PGconn* c) {
          // The address comes from the account, never from the request; once per account.
          auto found = db::exec(
              c,
              "insert into auth.welcome_mails (user_id) select id from auth.users where id = $1 "
              "on conflict do nothing returning (select email from auth.users where id = $1), "
              "(select coalesce(raw_user_meta_data ->> 'name', '') from auth.users where id = "
              "$1)",
              {caller.user_id});
          // Empty when the insert met a conflict or no user has this id; sent then stays false.
          if (found.rows() == 0) return false;
          // The name is the user's own text: one plain line, never a second paragraph or link.
          auto name = auth::one_line(found.text(0, 1), auth::kMaxNameLength);
          mailer->send({found.text(0, 0), "[Norvane] 환영합니다 / Welcome to Norvane",
                        (name.empty() ? std::string("안녕하세요,") : name + "님, 안녕하세요.") +
                            "\nNorvane에 가입해 주셔서 감사합니다. 첫 프로젝트를 만들어 도면을 "
                            "올려 보세요.\n\n"
                            "Thank you for joining Norvane. Create your first project and upload a "
                            "drawing.\n\n" +
                            settings.web_origin + "\n"});
          // Reached after send has returned; an exception from send skips it.
          sent = true;
          return true;
        });
        return http::json_response(200, nlohmann::json{{"sent", sent}}.dump());
      }};
}

}  // namespace norvane::server::functions
