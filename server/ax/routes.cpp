#include "ax/routes.hpp"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <opencv2/core.hpp>
#include <iostream>
#include <limits>
#include <malloc.h>
#include <thread>

#include "ax/body_stream.hpp"
#include "ax/endpoint.hpp"
#include "ax/report_schedules.hpp"
#include "ax/errors.hpp"
#include "ax/worker_pool.hpp"
#include "http/json_body.hpp"
#include "storage/uploads_in_flight.hpp"

namespace norvane::server::ax {

namespace {

constexpr std::uint64_t kMaxBody = 32ull << 20;
constexpr std::uint64_t kMaxFloorSuggestBody = 96ull << 20;
constexpr int kRequestsPerUser = 2;
constexpr std::uint64_t kDefaultBodyBudget = 256ull << 20;
constexpr std::chrono::milliseconds kDefaultTimeBudget{25000};
constexpr int kBusyRetryAfterSeconds = 2;
constexpr auto kAnswerGrace = std::chrono::seconds(5);
const char* const kDefaultTessdata = "/usr/share/tesseract-ocr/5/tessdata";

// The estimate, question and review callers show a failed answer's body as it stands: those
// endpoints answer a plain sentence. The others answer {"error": sentence}.
enum class ErrorStyle { text, json };
const char* const kRefusalDetailsHeader = "Norvane-Refusal-Details";

struct Endpoint {
  std::string name;
  ErrorStyle style;
  std::uint64_t max_body;
  Prepare prepare;  // empty: no model on this server does it
  bool reads_images = true;  // needs the OCR data
};

http::Response refusal(ErrorStyle style, const AxError& error) {
  auto body = error.details;
  body["error"] = error.what();
  auto response = style == ErrorStyle::text ? http::text_response(error.status, error.what())
                                            : http::json_response(error.status, body.dump());
  // A text refusal keeps its sentence as the body; what more it says goes in a header.
  if (style == ErrorStyle::text && !error.details.empty()) response.headers.set(kRefusalDetailsHeader, error.details.dump());
  if (error.retry_after > 0) response.headers.set("Retry-After", std::to_string(error.retry_after));
  return response;
}

struct Proxy {
  Proxy(const Settings& settings_, std::filesystem::path tessdata_, std::uint64_t body_budget,
        std::chrono::milliseconds time_budget_)
      : settings(settings_),
        tessdata(std::move(tessdata_)),
        provisioned(tessdata_ready(tessdata)),
        bodies_in_flight(body_budget),
        time_budget(time_budget_) {}
  const Settings& settings;
  std::filesystem::path tessdata;
  bool provisioned;
  UserSlots slots{kRequestsPerUser};
  // Bodies being read or worked on, of all users together: their bytes are held in memory.
  storage::UploadsInFlight bodies_in_flight;
  std::chrono::milliseconds time_budget;
  std::unique_ptr<WorkerPool> pool;  // after slots: queued work releases its slot on the way out
};

std::size_t count_setting(const Environment& env, const std::string& name, std::size_t fallback) {
  auto value = env(name);
  if (!value) return fallback;
  try {
    auto parsed = std::stol(*value);
    if (parsed >= 0) return static_cast<std::size_t>(parsed);
  } catch (const std::exception&) {
  }
  return fallback;
}

AxError too_large(std::uint64_t limit) {
  return AxError(413, "요청이 너무 큽니다 — 최대 " + std::to_string(limit >> 20) + " MB까지 보낼 수 있습니다.");
}

nlohmann::json read_body(http::BodyReader& reader, std::uint64_t limit) {
  Base64FieldStream stream;
  std::uint64_t read = 0;
  char buffer[1 << 16];
  while (std::size_t n = reader.read(buffer, sizeof buffer)) {
    read += n;
    if (read > limit) throw too_large(limit);
    stream.feed({buffer, n});
  }
  auto body = http::parse_client_json(stream.json_text());
  if (!body.is_discarded()) attach_images(body, stream.images());
  return body;
}

nlohmann::json run(Proxy& proxy, const Endpoint& endpoint, Prepared prepared, std::shared_ptr<void> slot) {
  auto promise = std::make_shared<std::promise<nlohmann::json>>();
  auto answer = promise->get_future();
  const auto budget = std::max(prepared.budget.value_or(proxy.time_budget), proxy.time_budget);
  Deadline deadline{std::chrono::steady_clock::now() + budget, proxy.pool->stopping()};
  bool queued = proxy.pool->try_submit([promise, work = std::move(prepared.work), deadline, slot](OcrEngine& engine) {
    try {
      promise->set_value(work(engine, deadline));
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  if (!queued) throw AxError(429, "AI 분석 서버가 바쁩니다. 잠시 후 다시 시도하세요.", kBusyRetryAfterSeconds);
  const AxError late(504, "분석이 제한 시간 안에 끝나지 않았습니다. 더 작은 영역이나 이미지로 다시 시도하세요.");
  if (answer.wait_for(budget + kAnswerGrace) != std::future_status::ready) throw late;
  try {
    return answer.get();
  } catch (const BudgetExceeded&) {
    throw late;
  } catch (const AxError&) {
    throw;
  } catch (const std::exception& error) {
    std::clog << "ax " << endpoint.name << " failed: " << error.what() << '\n';
    throw AxError(500, "AI 분석 중 오류가 났습니다. 잠시 후 다시 시도하세요.");
  }
}

http::Response handle(Proxy& proxy, const Endpoint& endpoint, const http::Request& request, http::BodyReader& reader) {
  try {
    if (request.method != "POST") throw AxError(405, "POST 요청만 받습니다.");
    auto resolved = auth::resolve_bearer_caller(request, proxy.settings.keys);
    if (!resolved.caller || !resolved.caller->authenticated()) throw AxError(401, "로그인이 필요합니다 — 다시 로그인한 뒤 시도하세요.");
    // Refused before a byte is read: a body's memory is reserved before it is held.
    const auto length = reader.content_length();
    if (length && *length > endpoint.max_body) throw too_large(endpoint.max_body);
    auto slot = proxy.slots.acquire(resolved.caller->user_id);
    if (!slot)
      throw AxError(429, "진행 중인 AI 요청이 이미 " + std::to_string(kRequestsPerUser) + "개 있습니다. 끝난 뒤 다시 시도하세요.",
                    kBusyRetryAfterSeconds);
    auto bytes = std::make_shared<storage::UploadReservation>(proxy.bodies_in_flight, "all",
                                                              length.value_or(endpoint.max_body));
    if (!*bytes) throw AxError(429, "AI 분석 서버가 바쁩니다. 잠시 후 다시 시도하세요.", kBusyRetryAfterSeconds);
    auto body = read_body(reader, endpoint.max_body);
    if (body.is_discarded()) throw AxError(400, "요청 본문이 올바른 JSON이 아닙니다.");
    if (!endpoint.prepare)
      throw AxError(501, "이 서버에는 이 AI 기능(" + endpoint.name + ")을 처리할 모델이 없습니다.");
    if (endpoint.reads_images && !proxy.provisioned)
      throw AxError(503,
                    "OCR 데이터가 설치되지 않았습니다 — 서버에 tesseract-ocr-kor와 tesseract-ocr-eng를 설치하거나 "
                    "NORVANE_TESSDATA를 설정한 뒤 서버를 다시 시작하세요.");
    if (!body.is_object()) throw AxError(400, "요청 본문은 JSON 객체여야 합니다.");
    auto prepared = endpoint.prepare(body, *resolved.caller);
    // Queued work keeps its slot and its bytes (its decoded images) until it ends.
    auto answer = run(proxy, endpoint, std::move(prepared),
                      std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(
                          std::move(slot), std::move(bytes)));
    return http::json_response(200, answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } catch (const AxError& error) {
    return refusal(endpoint.style, error);
  } catch (const db::Unavailable& error) {
    return refusal(endpoint.style, AxError(503, "데이터베이스가 바쁩니다. 잠시 후 다시 시도하세요.", db::kRetryAfterSeconds));
  }
}

// Every measure decodes and labels images of several MB on whichever worker takes it. glibc
// hands blocks that large back to the kernel when they are freed and faults them in page by
// page on the next request, which on a busy machine cost several times the reading itself:
// blocks up to 32 MB stay in the allocator for the next request.
void keep_image_buffers() {
#ifdef __GLIBC__
  constexpr int kKeptBytes = 32 << 20;
  mallopt(M_MMAP_THRESHOLD, kKeptBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
#endif
}

}  // namespace

void register_routes(Services& services) {
  auto env = process_environment();
  keep_image_buffers();
  // One worker per core already: OpenCV's own threads would only oversubscribe (tesseract's
  // are limited as the server starts: restart_with_one_ocr_thread).
  cv::setNumThreads(0);
  auto proxy = std::make_shared<Proxy>(
      services.settings, env("NORVANE_TESSDATA").value_or(kDefaultTessdata),
      count_setting(env, "NORVANE_AX_BODY_BUDGET_BYTES", kDefaultBodyBudget),
      std::chrono::milliseconds(count_setting(env, "NORVANE_AX_TIME_BUDGET_MS", kDefaultTimeBudget.count())));
  auto cores = std::max(1u, std::thread::hardware_concurrency());
  auto workers = std::max<std::size_t>(1, count_setting(env, "NORVANE_AX_WORKERS", cores));
  proxy->pool = std::make_unique<WorkerPool>(workers, count_setting(env, "NORVANE_AX_QUEUE", workers), proxy->tessdata);
  if (!proxy->provisioned) std::clog << "ax: no Korean and English OCR data in " << proxy->tessdata << '\n';

  const std::vector<Endpoint> endpoints = {
      {"measure", ErrorStyle::text, kMaxBody, prepare_measure()},
      {"analyze", ErrorStyle::text, kMaxBody, prepare_analyze()},
      {"qa", ErrorStyle::text, kMaxBody, prepare_question(outside_model_from(env))},
      {"review", ErrorStyle::text, kMaxBody, prepare_review()},
      {"floor-suggest", ErrorStyle::json, kMaxFloorSuggestBody, prepare_floor_suggest(services)},
      {"meeting-extract", ErrorStyle::json, kMaxBody, prepare_meeting_extract(services), false},
      {"template-analyze", ErrorStyle::json, kMaxBody, prepare_template_analyze(services), false},
      {"report-summary", ErrorStyle::json, kMaxBody, prepare_report_summary(services, outside_model_from(env)), false},
  };
  // Every endpoint reads its own body against its own limit and answers in its own style,
  // so the listener's generic limit and sign-in check stay out of the way.
  const http::RouteOptions own_checks{.public_route = true, .max_body = std::numeric_limits<std::uint64_t>::max()};
  // The scheduler lives as long as the endpoints' handlers, which the router holds.
  auto scheduler = std::make_shared<ReportScheduler>(services.pool);
  for (const auto& endpoint : endpoints)
    services.web.add_streaming(
        "/api/ax/" + endpoint.name,
        [proxy, endpoint, scheduler](const http::Request& request, const auth::Caller&, http::BodyReader& reader) {
          return handle(*proxy, endpoint, request, reader);
        },
        own_checks);
  services.web.add_streaming(
      "/api/ax",
      [](const http::Request&, const auth::Caller&, http::BodyReader&) {
        return http::text_response(404, "없는 AI 기능입니다.");
      },
      own_checks);
}

}  // namespace norvane::server::ax
