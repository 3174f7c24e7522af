#pragma once
// What every AI endpoint is made of: the checks run at once in the request's thread, and the
// work run later on a worker with its engine and time budget.
#include <chrono>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "ax/format.hpp"
#include "ax/ocr.hpp"
#include "ax/outside_model.hpp"
#include "ax/page_text.hpp"
#include "app/services.hpp"
#include "auth/caller.hpp"

namespace norvane::server::ax {

using Work = std::function<nlohmann::json(OcrEngine&, const Deadline&)>;

struct Prepared {
  Work work;
  // More time than the proxy's configured budget for large work; never less.
  std::optional<std::chrono::milliseconds> budget;
};

// Checks the body (throwing AxError) and returns the work to queue.
using Prepare = std::function<Prepared(const nlohmann::json& body, const auth::Caller& caller)>;

Prepare prepare_measure();
Prepare prepare_analyze();
Prepare prepare_question(std::optional<OutsideModel> model);
Prepare prepare_review();
Prepare prepare_floor_suggest(Services& services);
Prepare prepare_meeting_extract(Services& services);
Prepare prepare_report_summary(Services& services, std::optional<OutsideModel> model);
Prepare prepare_template_analyze(Services& services);

// Shared answer pieces.
nlohmann::json points_json(const std::vector<cv::Point2d>& points);
nlohmann::json box_polygon_json(const cv::Rect& box, cv::Size size);
std::string new_id(const std::string& prefix);
// "titleBlockRequest" {region, dpi} on the answer when the title block was too small to read:
// the client renders that part of its page and asks again with it.
void ask_for_title_crop(nlohmann::json& answer, const PageText& text, cv::Size size);
std::string now_iso();

}  // namespace norvane::server::ax
