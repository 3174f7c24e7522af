#pragma once
// Stage four: the statement's one row (total, page_total, body) turned into the answer:
// status, Content-Range, media type and body as the hosted backend gives them.
#include <optional>
#include <string>

#include "error.hpp"
#include "plan.hpp"
#include "rest.hpp"

namespace norvane::server::rest {

struct Outcome {
  std::optional<long long> total;  // exact count, when asked for
  long long page_total = 0;        // rows in this answer
  std::string body;                // JSON array (or array of scalars)
};

Response respond(const Plan& plan, Outcome outcome);
Response respond_error(const ApiError& error);

}  // namespace norvane::server::rest
