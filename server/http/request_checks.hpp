#pragma once
// Request heads the parser accepts but this server refuses: framing it would have to guess
// (a request-smuggling risk) and bytes no header value may hold.
#include <optional>
#include <string>
#include <string_view>

#include "http/message.hpp"

namespace norvane::server::http {

struct HeadProblem {
  int status;
  std::string code;
  std::string message;
};

// The first line of a request, its line ending included: "METHOD target HTTP/x.y" ending in
// CR LF. A line without a version is HTTP/0.9, which this server does not speak.
std::optional<HeadProblem> request_line_problem(std::string_view line);

// version as the parser gives it: 10 for HTTP/1.0, 11 for HTTP/1.1 (it refuses others).
std::optional<HeadProblem> request_head_problem(const Request& request, unsigned version);

}  // namespace norvane::server::http
