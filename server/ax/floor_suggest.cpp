// "floor-suggest": title, kind and floors of each page of a split PDF, read from its title block.
#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>

#include "ax/endpoint.hpp"
#include "ax/errors.hpp"
#include "ax/floor_codes.hpp"
#include "ax/plan_reading.hpp"
#include "ax/request_fields.hpp"
#include "ax/text_keys.hpp"
#include "db/pool.hpp"

namespace norvane::server::ax {

namespace {

constexpr std::size_t kMaxPages = 200;
constexpr std::chrono::milliseconds kPageBudget{1000};
constexpr std::chrono::milliseconds kRequestBudget{180000};
constexpr std::chrono::milliseconds kLoadAllowance{5000};

struct SuggestedPage {
  int index;
  std::optional<PageImage> image;  // none when the page was not an image
};

std::string kind_of(const std::string& title) {
  auto upper = upper_ascii(title);
  auto has = [&](std::string_view key) { return upper.find(key) != std::string::npos; };
  if (has("평면도") || has("PLAN")) return has("배치") || has("SITE") ? "site_plan" : "floor_plan";
  if (has("단면도") || has("SECTION")) return "section";
  if (has("입면도") || has("ELEVATION")) return "elevation";
  if (has("상세도") || has("DETAIL")) return "detail";
  if (has("배치도")) return "site_plan";
  return "other";
}

nlohmann::json unread(int index) {
  return {{"index", index}, {"title", ""}, {"floors", nlohmann::json::array()}, {"kind", "other"}, {"confidence", 0}};
}

// The drawing's title: after "도면명" / "TITLE" on its line, else the first line naming a kind.
std::pair<std::string, double> title_of(const PageText& text) {
  if (auto value = title_field(text, kTitleKeys)) return {rejoin_floor_words(*value), 0.85};
  for (const auto& line : text.lines)
    if (kind_of(line.text) != "other") return {rejoin_floor_words(line.text), 0.6};
  return {"", 0};
}

bool has_latin_letters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

// A title as English alone reads it ("1F PLAN", "B1 PLAN"), from its first floor code on, the
// label before it being Korean the English model cannot read; "1FPLAN" is split first.
std::optional<std::string> latin_floor_title(const PageText& text) {
  static const std::regex joined("(B[1-5]|[1-9][0-9]?F)(PLAN)");
  for (const auto& line : text.lines) {
    auto spaced = std::regex_replace(upper_ascii(line.text), joined, "$1 $2");
    if (kind_of(spaced) != "floor_plan") continue;
    std::size_t at = 0;
    for (std::size_t end; at < spaced.size(); at = end + 1) {
      end = std::min(spaced.find(' ', at), spaced.size());
      if (parse_floor_token(spaced.substr(at, end - at))) return spaced.substr(at);
    }
  }
  return std::nullopt;
}

nlohmann::json suggest(const SuggestedPage& page, OcrEngine& engine, const Deadline& deadline) {
  if (!page.image) return unread(page.index);
  auto decoded = decode_gray(page.image->bytes, page.image->header);
  if (decoded.empty()) return unread(page.index);
  auto gray = working_image(decoded);
  try {
    auto plan = read_plan(gray);
    auto text = read_page_text(engine, gray, plan, TextDepth::title_block, deadline);
    auto [title, confidence] = title_of(text);
    if (title.empty()) return unread(page.index);
    auto kind = kind_of(title);
    auto floors = kind == "floor_plan" ? parse_floor_codes(title) : std::vector<std::string>{};
    if (kind == "floor_plan" && floors.empty() && has_latin_letters(title))
      if (auto latin = latin_floor_title(read_page_text(engine, gray, plan, TextDepth::title_block, deadline, nullptr, Script::latin))) {
        title = *latin;
        floors = parse_floor_codes(title);
      }
    if (kind == "floor_plan" && floors.empty()) confidence *= 0.7;
    return {{"index", page.index}, {"title", title}, {"floors", floors}, {"kind", kind}, {"confidence", confidence}};
  } catch (const BudgetExceeded&) {
    return unread(page.index);
  }
}

bool is_uuid(const std::string& text) {
  static const std::regex pattern("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
  return std::regex_match(text, pattern);
}

void require_upload_right(db::Pool& pool, const auth::Caller& caller, const std::string& project) {
  bool allowed = false;
  pool.with_caller_transaction(caller, [&](PGconn* connection) {
    auto result = db::exec(connection, "select public.has_project_permission($1::uuid, 'uploadSheets')", {project});
    allowed = result.rows() == 1 && result.text(0, 0) == "t";
    return false;
  });
  if (!allowed) throw AxError(403, "이 프로젝트에 도면을 올릴 권한이 없습니다.");
}

}  // namespace

Prepare prepare_floor_suggest(Services& services) {
  return [&pool = services.pool](const nlohmann::json& body, const auth::Caller& caller) {
    if (!body.is_object() || !body.contains("projectId") || !body["projectId"].is_string() ||
        !is_uuid(body["projectId"].get<std::string>()))
      throw AxError(400, "projectId는 프로젝트 id(UUID)여야 합니다.");
    if (!body.contains("pages") || !body["pages"].is_array() || body["pages"].empty())
      throw AxError(400, "pages에 페이지 이미지가 하나 이상 있어야 합니다.");
    if (body["pages"].size() > kMaxPages) throw AxError(413, "한 번에 200쪽까지 보낼 수 있습니다.");
    auto pages = std::make_shared<std::vector<SuggestedPage>>();
    for (const auto& entry : body["pages"]) {
      if (!entry.is_object() || !entry.contains("index") || !entry["index"].is_number_integer())
        throw AxError(400, "pages의 각 항목에는 정수 index가 있어야 합니다.");
      SuggestedPage page{entry["index"].get<int>(), std::nullopt};
      // A page that is no image is answered with confidence 0, not a refusal of the batch.
      try {
        page.image = page_image(entry, "imageBase64");
      } catch (const AxError& error) {
        if (error.status != 400) throw;
      }
      pages->push_back(std::move(page));
    }
    require_upload_right(pool, caller, body["projectId"].get<std::string>());
    // A second a page, and a few for loading the reader's models on a fresh worker: long
    // batches get more than the proxy's budget, short ones keep it.
    auto budget = std::min(kRequestBudget, kLoadAllowance + kPageBudget * static_cast<long>(pages->size()));
    return Prepared{[pages](OcrEngine& engine, const Deadline& deadline) {
                      engine.load();  // not on the first page's second
                      auto out = nlohmann::json::array();
                      // The pages share the request's budget: a slow page borrows from quick ones,
                      // and pages past the budget are answered unread.
                      for (const auto& page : *pages)
                        out.push_back(deadline.passed() ? unread(page.index) : suggest(page, engine, deadline));
                      return nlohmann::json{{"pages", out}};
                    },
                    budget};
  };
}

}  // namespace norvane::server::ax
