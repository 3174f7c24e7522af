/*
 * Decides whether a request head may be served, in two stages. request_line_problem looks at the
 * raw first line, and request_head_problem at the target and headers once they are parsed. Each
 * returns the first problem it meets or nothing, so the order of the tests decides which status
 * and message the client gets.
 */
#include "http/request_checks.hpp"

#include <algorithm>
#include <vector>

namespace norvane::server::http {
namespace {

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Every coding of every Transfer-Encoding line, in order.
std::vector<std::string> transfer_codings(const Headers& headers) {
  std::vector<std::string> codings;
  for (const auto& [name, value] : headers) {
    if (!iequals(name, "transfer-encoding")) continue;
    std::string_view rest = value;
    for (;;) {
      const auto comma = rest.find(',');
      // An empty element is kept as an empty string, so "chunked," ends in one and fails the later
      // test for chunked in last place.
      codings.push_back(trimmed(rest.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return codings;
}

std::size_t count_of(const Headers& headers, std::string_view name) {
  return static_cast<std::size_t>(std::count_if(
      headers.begin(), headers.end(), [&](const auto& entry) { return iequals(entry.first, name); }));
}

HeadProblem bad_request(std::string message) { return {400, "bad_request", std::move(message)}; }

}  // namespace

std::optional<HeadProblem> request_line_problem(std::string_view line) {
  if (!line.ends_with("\r\n")) return bad_request("Request lines must end with CR LF");
  line.remove_suffix(2);
  const auto first_space = line.find(' ');
  const auto last_space = line.rfind(' ');
  // Two separate spaces are needed, which a line without a version, such as "GET /", lacks.
  if (first_space == std::string_view::npos || first_space == last_space)
    return bad_request("The request line must be: method, target, HTTP version");
  const auto version = line.substr(last_space + 1);
  // HTTP/1.1 has 8 characters with the dot at index 6; testing the size first keeps that index in
  // range.
  if (version.size() != 8 || !version.starts_with("HTTP/") || version[6] != '.')
    return bad_request("The request line must end with its HTTP version");
  return std::nullopt;
}

std::optional<HeadProblem> request_head_problem(const Request& request, unsigned version) {
  // Stricter than for header values: space and tab are refused here too.
  for (const unsigned char c : request.target)
    if (c <= 0x20 || c == 0x7F) return bad_request("The request target holds a control character");
  for (const auto& [name, value] : request.headers)
    if (!safe_header_value(value))
      return bad_request("The header " + name + " holds a control character");
  const std::size_t hosts = count_of(request.headers, "host");
  if (hosts > 1 || (version == 11 && hosts == 0))
    return bad_request("An HTTP/1.1 request needs exactly one Host header");
  const auto codings = transfer_codings(request.headers);
  if (codings.empty()) return std::nullopt;
  if (version == 10) return bad_request("HTTP/1.0 requests cannot use Transfer-Encoding");
  if (request.headers.has("content-length"))
    return bad_request("Transfer-Encoding and Content-Length cannot both frame a request");
  // Unless chunked comes last, the body's end cannot be told from the coding. This test precedes
  // the count, so "chunked, gzip" answers 400 and "gzip, chunked" 501.
  if (!iequals(codings.back(), "chunked"))
    return bad_request("The last Transfer-Encoding must be chunked");
  if (codings.size() > 1)
    return HeadProblem{501, "not_implemented", "Only the chunked transfer coding is accepted"};
  return std::nullopt;
}

}  // namespace norvane::server::http
