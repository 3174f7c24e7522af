// "meeting-extract": proposals read from a meeting's minutes by the rules of meeting_rules,
// written with the caller's own rights (never the service role's).
#include <memory>
#include <regex>

#include "ax/endpoint.hpp"
#include "ax/errors.hpp"
#include "ax/meeting_rules.hpp"
#include "db/pool.hpp"

namespace norvane::server::ax {

namespace {

// What the reading transaction hands to the rule pass: the meeting's text and date, and the
// project's records to compare new proposals with.
struct MeetingMinutes {
  std::string id, body, held_at;
  std::vector<ExistingRecord> existing;
};

// Tested before the id reaches a ::uuid cast, so a malformed one is answered with 400 instead of
// failing as a database error.
bool is_uuid(const std::string& text) {
  static const std::regex pattern("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
  return std::regex_match(text, pattern);
}

// The meeting as its reader sees it: row security hides a restricted one from others.
MeetingMinutes load_minutes(db::Pool& pool, const auth::Caller& caller, const std::string& meeting_id) {
  MeetingMinutes minutes{meeting_id, {}, {}, {}};
  // Two flags carry the outcome out of the callback, so that a meeting not visible (404) and one
  // the caller may not edit (403) are told apart once the transaction is over.
  bool found = false, writer = false;
  pool.with_caller_transaction(caller, [&](PGconn* connection) {
    auto meeting = db::exec(connection,
                            "select m.project_id::text, m.body, m.held_at::text, "
                            "public.has_project_permission(m.project_id, 'uploadSheets') "
                            "from public.meetings m where m.id = $1::uuid",
                            {meeting_id});
    if (meeting.rows() != 1) return false;
    found = true;
    // PostgreSQL writes a true boolean as "t" in text form.
    writer = meeting.text(0, 3) == "t";
    if (!writer) return false;
    minutes.body = meeting.text(0, 1);
    minutes.held_at = meeting.text(0, 2);
    // The project id comes from the meeting's own row, not from the request. The limit counts the
    // rows of all four selects together, not of each.
    auto records = db::exec(connection,
                            "select 'issue', id::text, title from public.issues where project_id = $1::uuid "
                            "union all select 'rfi', id::text, subject from public.rfis where project_id = $1::uuid "
                            "union all select 'decision', id::text, title from public.project_decisions where project_id = $1::uuid "
                            "union all select 'task', id::text, title from public.meeting_tasks where project_id = $1::uuid "
                            "limit 5000",
                            {meeting.text(0, 0)});
    for (int row = 0; row < records.rows(); ++row)
      minutes.existing.push_back({records.text(row, 0), records.text(row, 1), records.text(row, 2)});
    return false;
  });
  if (!found) throw AxError(404, "회의를 찾을 수 없습니다.");
  if (!writer) throw AxError(403, "이 프로젝트의 회의록을 분석할 권한이 없습니다.");
  return minutes;
}

}  // namespace

// Works in two steps. Checking the request and loading the minutes happen at once, so the 400, 403
// and 404 errors come before any job exists; the returned job then runs the rules and stores the
// result. The pool is held by reference and must outlive both.
Prepare prepare_meeting_extract(Services& services) {
  return [&pool = services.pool](const nlohmann::json& body, const auth::Caller& caller) {
    if (!body.contains("meetingId") || !body["meetingId"].is_string() || !is_uuid(body["meetingId"].get<std::string>()))
      throw AxError(400, "meetingId는 회의 id(UUID)여야 합니다.");
    auto minutes = std::make_shared<MeetingMinutes>(load_minutes(pool, caller, body["meetingId"].get<std::string>()));
    // The caller is copied and the minutes are shared, because the job can outlive the request
    // arguments it was made from. Neither the OCR engine nor the deadline is used.
    return Prepared{[&pool, caller, minutes](OcrEngine&, const Deadline&) {
                      auto found = extract_minutes(minutes->body, minutes->held_at, minutes->existing);
                      pool.with_caller_transaction(caller, [&](PGconn* connection) {
                        // A second transaction, separate from the one that read the minutes. It
                        // also runs when no sentence matched, and then passes an empty array.
                        db::exec(connection, "select public.replace_meeting_proposals($1::uuid, $2::jsonb)",
                                 {minutes->id, found.proposals.dump()});
                        return true;
                      });
                      return nlohmann::json{{"count", found.proposals.size()}, {"truncated", found.truncated}};
                    },
                    std::nullopt};
  };
}

}  // namespace norvane::server::ax
