/*
 * Answers a POST naming an invitation by mailing a join link to the address stored on that
 * invitation. The handler checks method, sign-in and the inviter's limit, then reads the
 * invitation and issues its code in one transaction under the caller's identity. The mail is built
 * inside that transaction but sent after it has ended, so a slow mail server does not hold the
 * transaction open. Mailer and limiter are made once and shared by the requests the handler
 * serves.
 */
#include "functions/invite_email.hpp"

#include <nlohmann/json.hpp>

#include "auth/rate_limiter.hpp"
#include "auth/text_checks.hpp"
#include "db/pool.hpp"
#include "mail/mailer.hpp"

namespace norvane::server::functions {

Function invite_email(Services& services) {
  auto& pool = services.pool;
  auto mailer = std::make_shared<mail::Mailer>(services.settings);
  // Captured by reference in the handler, as is the pool, so the Services object must outlive the
  // returned Function.
  const auto& settings = services.settings;
  // One inviter cannot make our sender mail many strangers.
  auto inviters = std::make_shared<auth::RateLimiter>(
      auth::Limit{settings.auth_limits.invite_mails_per_inviter,
                  std::chrono::seconds(settings.auth_limits.window_seconds)});
  return {
      "send-invite-email",
      [&pool, &settings, mailer, inviters](const http::Request& request,
                                           const auth::Caller& caller) -> http::Response {
        if (request.method != "POST") return function_error(405, "method_not_allowed", "Use POST");
        if (caller.user_id.empty()) return function_error(401, "not_signed_in", "Sign in first");
        // Only tests the limit; the count is added by record() after a successful send.
        // add_function turns the exception into a 429 with Retry-After.
        if (const auto wait = inviters->wait_for(caller.user_id)) throw mail::TooManyMails(*wait);
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        // A body that fails to parse is a discarded value, not an exception. It is no object, so
        // the next test stops before it touches id.
        const auto id = body.is_object() ? body.find("invitationId") : body.end();
        if (!body.is_object() || id == body.end() || !id->is_string())
          return function_error(400, "invalid_body", "invitationId is required");
        std::optional<mail::Mail> message;
        std::string refused;
        try {
          // As the caller: only a manager of the project gets a code, for the row's address.
          pool.with_caller_transaction(caller, [&](PGconn* c) {
            // Comparing the id as text lets a malformed id match no row and end as a 404, where a
            // cast of the parameter to uuid would raise an error.
            const db::Result found = db::exec(
                c,
                "select i.email, i.project_id::text, p.name, public.issue_invitation_link(i.id) "
                "from public.invitations i join public.projects p on p.id = i.project_id "
                "where i.id::text = $1",
                {id->get<std::string>()});
            if (found.rows() == 0) {
              refused = "No such invitation";
              return false;
            }
            const std::string project = auth::one_line(found.text(0, 2), auth::kMaxNameLength);
            const std::string link =
                settings.web_origin + "/invite/" + found.text(0, 1) + "?token=" + found.text(0, 3);
            message =
                mail::Mail{found.text(0, 0), "[Norvane] 프로젝트 초대 / Project invitation",
                           "'" + project +
                               "' 프로젝트에 초대되었습니다. 아래 링크로 참여하세요 (7일간 유효).\n"
                               "You are invited to the project '" +
                               project + "'. Join with this link (valid for 7 days).\n\n" +
                               link + "\n"};
            return true;
          });
        } catch (const db::Error& error) {
          return function_error(error.sqlstate == "42501" ? 403 : 400, "refused", error.what());
        }
        if (!message) return function_error(404, "not_found", refused);
        try {
          mailer->send(*message);
        } catch (const mail::TooManyMails&) {
          // Passed on so that it keeps its waiting time for the 429 answer and does not become the
          // 503 below.
          throw;
        } catch (const std::exception&) {
          return function_error(503, "mail_failed", "The invitation mail could not be sent now");
        }
        // Reached only after the mail went out, so refused and failed attempts are not counted
        // against the inviter.
        inviters->record(caller.user_id);
        return http::json_response(200, nlohmann::json{{"sent", true}}.dump());
      }};
}

}  // namespace norvane::server::functions
