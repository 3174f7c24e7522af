// "report-summary" and "template-analyze": a report's summary or one section's redraft, and a
// template set's proposed sections. Rights are checked as the caller; the results are written
// as the server (they are columns no client may set). A configured outside model writes the
// texts; without one the database composes them from the report's own data.
#include <memory>
#include <regex>

#include "ax/endpoint.hpp"
#include "ax/errors.hpp"
#include "db/pool.hpp"

namespace norvane::server::ax {

namespace {

// Both text limits are compared with std::string::size(), so they count bytes: 300 bytes hold 100
// Hangul syllables of three bytes each.
constexpr std::size_t kMaxTitle = 300;
constexpr std::size_t kMaxFeedback = 2000;
constexpr int kMinSources = 3;

// Checks the shape before the value reaches a "$1::uuid" cast, so a malformed id is answered with
// a 400 and not with a database error.
bool is_uuid(const nlohmann::json& value) {
  static const std::regex pattern("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
  return value.is_string() && std::regex_match(value.get<std::string>(), pattern);
}

// A missing or null field reads as an empty string. For sectionTitle that matters, because an
// empty title selects the summary over the redraft.
std::string text_field(const nlohmann::json& body, const char* key, std::size_t limit) {
  if (!body.contains(key) || body[key].is_null()) return "";
  if (!body[key].is_string()) throw AxError(400, std::string(key) + "는 문자열이어야 합니다.");
  auto text = body[key].get<std::string>();
  if (text.size() > limit) throw AxError(413, std::string(key) + "가 너무 깁니다.");
  return text;
}

// Writers of an unpublished report only; answers its type.
std::string require_report_writer(db::Pool& pool, const auth::Caller& caller, const std::string& report) {
  // The type also marks whether a row was found; it stays empty when the query returns none.
  std::optional<std::string> type;
  bool writer = false;
  bool published = false;
  // Runs as the caller, so has_project_permission judges that user. The body returns false, as the
  // read-only transactions here do; those that write return true.
  pool.with_caller_transaction(caller, [&](PGconn* connection) {
    auto result = db::exec(connection,
                           "select report_type, status = 'published', public.has_project_permission(project_id, 'uploadSheets') "
                           "from public.project_reports where id = $1::uuid",
                           {report});
    if (result.rows() == 1) {
      type = result.text(0, 0);
      // PostgreSQL sends a true boolean as the text "t".
      published = result.text(0, 1) == "t";
      writer = result.text(0, 2) == "t";
    }
    return false;
  });
  // The order matters: a caller without the right gets 403 before the published state is looked
  // at, so only writers ever see the 409.
  if (!type) throw AxError(404, "보고서를 찾을 수 없습니다.");
  if (!writer) throw AxError(403, "이 보고서를 고칠 권한이 없습니다.");
  if (published) throw AxError(409, "발행된 보고서는 고칠 수 없습니다.");
  return *type;
}

// Empty both when no model is configured and when it gave no answer. Callers pass it to SQL as a
// null, where coalesce falls back to the text composed by the database.
std::optional<std::string> model_text(const std::optional<OutsideModel>& model, const nlohmann::json& context) {
  if (!model) return std::nullopt;
  auto answer = ask_outside_model(*model, context);
  return answer ? std::optional<std::string>(answer->answer) : std::nullopt;
}

// Reads as the owner without checking rights, so require_report_writer must have passed for this
// report first. A report that is gone gives an empty object.
nlohmann::json report_data(db::Pool& pool, const std::string& report) {
  nlohmann::json data = nlohmann::json::object();
  pool.with_owner_transaction([&](PGconn* connection) {
    auto result = db::exec(connection, "select data::text from public.project_reports where id = $1::uuid", {report});
    if (result.rows() == 1) data = nlohmann::json::parse(result.text(0, 0), nullptr, false);
    return false;
  });
  return data;
}

// The model is asked between two transactions, so none is held open during the outside call. The
// price is that the report can change meanwhile, which the update has to check for itself.
nlohmann::json summarise(db::Pool& pool, const std::optional<OutsideModel>& model, const std::string& report, const std::string& type) {
  auto written = model_text(model, {{"task", "report-summary"}, {"reportType", type}, {"snapshot", report_data(pool, report)}});
  std::optional<std::string> summary;
  pool.with_owner_transaction([&](PGconn* connection) {
    // The status is tested again because the report may have been published since the rights
    // check. No returned row, whether published or deleted, leaves the summary unset and ends in
    // the 409 below.
    auto result = db::exec(connection,
                           "update public.project_reports set ai_summary = coalesce($2, public.report_summary_text(data, report_type)) "
                           "where id = $1::uuid and status <> 'published' returning ai_summary",
                           {report, written});
    // A null ai_summary still means the row was updated, so it becomes an empty text and is kept
    // apart from the case of no row.
    if (result.rows() == 1) summary = result.optional_text(0, 0).value_or("");
    return true;
  });
  if (!summary) throw AxError(409, "보고서가 이미 발행되었거나 지워졌습니다.");
  return {{"summary", *summary}, {"truncated", false}};
}

nlohmann::json redraft(db::Pool& pool, const std::optional<OutsideModel>& model, const std::string& report, const std::string& title,
                       const std::string& feedback) {
  nlohmann::json section;
  // The section stays null until a title matches exactly, and null is what the 404 below tests.
  // That comes before the model is asked.
  for (const auto& entry : report_data(pool, report).value("filled", nlohmann::json::array()))
    if (entry.is_object() && entry.value("title", "") == title) section = entry;
  if (section.is_null()) throw AxError(404, "보고서에 그 섹션이 없습니다.");
  // The feedback reaches only the model; the text composed by the database is drawn from the
  // section alone.
  auto written = model_text(model, {{"task", "section-draft"}, {"section", section}, {"feedback", feedback}});
  std::optional<std::string> text;
  pool.with_owner_transaction([&](PGconn* connection) {
    // The new data is built from the row as it stands now, not from the copy read for the model,
    // so changes saved while the model was writing are the starting point. If the section has
    // gone, drawn is empty, nothing is updated and the 409 follows.
    auto result = db::exec(connection,
                           "with drawn as (select coalesce($3, public.report_section_draft_text(s)) as text "
                           "  from public.project_reports r, jsonb_array_elements(r.data -> 'filled') s "
                           "  where r.id = $1::uuid and s ->> 'title' = $2 limit 1) "
                           "update public.project_reports r set data = public.report_data_with_section_text(r.data, $2, drawn.text) "
                           "from drawn where r.id = $1::uuid and r.status <> 'published' returning drawn.text",
                           {report, title, written});
    if (result.rows() == 1) text = result.text(0, 0);
    return true;
  });
  if (!text) throw AxError(409, "보고서가 이미 발행되었거나 지워졌습니다.");
  return {{"text", *text}};
}

}  // namespace

// Rights are checked while preparing, as the caller; the job then works as the owner and repeats
// only the status test. The pool is captured by reference, so the services must outlive both the
// returned function and its jobs.
Prepare prepare_report_summary(Services& services, std::optional<OutsideModel> model) {
  return [&pool = services.pool, model](const nlohmann::json& body, const auth::Caller& caller) {
    // The contains test has to come first: reading a missing key from a const json object with []
    // is undefined.
    if (!body.contains("reportId") || !is_uuid(body["reportId"])) throw AxError(400, "reportId는 보고서 id(UUID)여야 합니다.");
    auto report = body["reportId"].get<std::string>();
    auto title = text_field(body, "sectionTitle", kMaxTitle);
    auto feedback = text_field(body, "feedback", kMaxFeedback);
    auto type = require_report_writer(pool, caller, report);
    return Prepared{[&pool, model, report, type, title, feedback](OcrEngine&, const Deadline&) {
      return title.empty() ? summarise(pool, model, report, type) : redraft(pool, model, report, title, feedback);
    }};
  };
}

Prepare prepare_template_analyze(Services& services) {
  return [&pool = services.pool](const nlohmann::json& body, const auth::Caller& caller) {
    if (!body.contains("setId") || !is_uuid(body["setId"])) throw AxError(400, "setId는 템플릿 세트 id(UUID)여야 합니다.");
    auto set = body["setId"].get<std::string>();
    std::optional<int> sources;
    pool.with_caller_transaction(caller, [&](PGconn* connection) {
      // A row comes back only when the set exists and the caller manages its organisation, so both
      // failures share the 403. A set without samples still gives a row, with count 0, and goes on
      // to the 422; three samples are the fewest that pass.
      auto result = db::exec(connection,
                             "select (select count(*) from public.report_template_sources x where x.set_id = s.id) "
                             "from public.report_template_sets s where s.id = $1::uuid and public.is_org_manager(s.org_id)",
                             {set});
      if (result.rows() == 1) sources = std::stoi(result.text(0, 0));
      return false;
    });
    if (!sources) throw AxError(403, "조직의 소유자나 관리자만 템플릿을 분석할 수 있습니다.");
    if (*sources < kMinSources) throw AxError(422, "분석하려면 샘플 보고서가 세 개 이상 필요합니다.");
    return Prepared{[&pool, set](OcrEngine&, const Deadline&) {
      nlohmann::json analysis;
      pool.with_owner_transaction([&](PGconn* connection) {
        // The analysis is computed once and used twice: the saved column drops the "truncated"
        // key, while the returned value keeps it for the reply below.
        auto result = db::exec(connection,
                               "with a as (select public.template_set_analysis($1::uuid) as v) "
                               "update public.report_template_sets s set analysis = a.v - 'truncated', status = 'review' "
                               "from a where s.id = $1::uuid returning a.v::text",
                               {set});
        if (result.rows() == 1) analysis = nlohmann::json::parse(result.text(0, 0), nullptr, false);
        return true;
      });
      // Still null when the set was deleted between the check and the job, as the update then
      // returns no row.
      if (!analysis.is_object()) throw AxError(404, "템플릿 세트를 찾을 수 없습니다.");
      return nlohmann::json{{"sections", analysis["sections"]}, {"truncated", analysis.value("truncated", false)}};
    }};
  };
}

}  // namespace norvane::server::ax
