/*
 * Builds the HTTP answer from a plan and the outcome of its statement. respond first checks for
 * results that must become errors, then takes one of three roads: table writes, procedures that
 * return nothing, and reads or calls with a result. Row counts drive both the status and
 * Content-Range. Errors, including those found by respond itself, go through respond_error, so
 * they share one JSON form.
 */
#include "response.hpp"

namespace norvane::server::rest {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kObject = "application/vnd.pgrst.object+json; charset=utf-8";

std::string content_range(long long offset, long long page_total, std::optional<long long> total) {
  std::string of = total ? std::to_string(*total) : "*";
  if (page_total == 0) return "*/" + of;
  return std::to_string(offset) + "-" + std::to_string(offset + page_total - 1) + "/" + of;
}

// "[a, b]" holding exactly one element: the element.
std::string only_element(const std::string& array) {
  // Strips the outer brackets and surrounding blanks by position, without parsing, so the caller
  // must know that the array holds one element.
  if (array.size() < 2) return array;
  size_t first = array.find_first_not_of(" \n\t", 1);
  size_t last = array.find_last_not_of(" \n\t", array.size() - 2);
  return array.substr(first, last - first + 1);
}

}  // namespace

Response respond_error(const ApiError& error) {
  Response r;
  r.status = error.status;
  r.headers.emplace_back("Content-Type", kJson);
  r.body = error.to_json();
  return r;
}

Response respond(const Plan& plan, Outcome outcome) {
  bool single = plan.media == MediaType::single_object;
  bool scalar = plan.call && plan.call->shape == CallSpec::Shape::scalar;
  bool one_row = plan.call && plan.call->shape == CallSpec::Shape::single_row;
  // For an update this check comes after the statement ran; the 406 is what makes the caller roll
  // it back.
  if (single && !scalar && outcome.page_total != 1) {
    return respond_error({406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                          "The result contains " + std::to_string(outcome.page_total) + " rows", std::nullopt});
  }
  // Needs a known total: offset 50 of 50 rows is refused, offset 49 is not. Offset 0 passes even
  // on an empty table.
  if (plan.action == Action::read && outcome.total && plan.root.offset > 0 && plan.root.offset >= *outcome.total) {
    return respond_error({416, "PGRST103", "Requested range not satisfiable",
                          "An offset of " + std::to_string(plan.root.offset) + " was requested, but there are only " +
                              std::to_string(*outcome.total) + " rows.",
                          std::nullopt});
  }
  Response r;
  r.headers.emplace_back("Content-Type", single ? kObject : kJson);
  bool writes = plan.action == Action::insert || plan.action == Action::update || plan.action == Action::remove;
  if (writes) {
    long long total = outcome.page_total;
    r.headers.emplace_back("Content-Range", content_range(0, outcome.page_total, plan.count_exact ? std::optional(total) : std::nullopt));
    bool representation = plan.return_mode == ReturnMode::representation;
    if (plan.action == Action::insert) r.status = 201;
    else r.status = representation ? 200 : 204;
    if (representation) r.body = single ? only_element(outcome.body) : std::move(outcome.body);
    // Removes Content-Type, which must therefore stay the first header added; an answer without a
    // body does not declare one.
    if (!representation) r.headers.erase(r.headers.begin());
    return r;
  }
  if (plan.call && plan.call->shape == CallSpec::Shape::nothing) {
    r.status = 204;
    r.headers.clear();
    return r;
  }
  r.status = 200;
  r.headers.emplace_back("Content-Range", content_range(plan.root.offset, outcome.page_total, outcome.total));
  // Partial content is reported only when a count was made: 10 rows of 57 give 206, all 57 give
  // 200.
  if (outcome.total && outcome.page_total < *outcome.total && (plan.action == Action::read || plan.call)) r.status = 206;
  if (plan.head) {
    r.body.clear();
  } else if (scalar || one_row || single) {
    // Zero rows reach this point for scalar and single-row procedures, whose answer is then JSON
    // null.
    r.body = outcome.page_total == 0 ? "null" : only_element(outcome.body);
  } else {
    r.body = std::move(outcome.body);
  }
  return r;
}

}  // namespace norvane::server::rest
