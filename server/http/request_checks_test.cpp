/*
 * Runs tables of request lines and request heads through the two checks and compares each verdict
 * with the expected one.
 */
#include "http/request_checks.hpp"

#include <gtest/gtest.h>

namespace norvane::server::http {
namespace {

Request request_with(std::vector<std::pair<std::string, std::string>> headers,
                     std::string target = "/rest/v1/items") {
  Request request;
  request.method = "POST";
  request.target = std::move(target);
  // add rather than set, so a name may repeat, as the cases with two Host lines and a split
  // Transfer-Encoding need.
  for (auto& [name, value] : headers) request.headers.add(name, value);
  return request;
}

TEST(RequestChecks, RequestLineNeedsMethodTargetAndVersion) {
  // HTTP/11 fails on its length, 7 characters instead of 8, while FTP/1.1x has 8 but the wrong
  // prefix. In the line with two spaces in a row the first and last space differ, so it passes
  // here.
  struct Case {
    const char* line;
    bool refused;
  } cases[] = {
      {"GET / HTTP/1.1\r\n", false},
      {"GET /a?b=c%20d HTTP/1.0\r\n", false},
      {"GET /\r\n", true},          // HTTP/0.9
      {"GET / HTTP/1.1\n", true},   // bare LF
      {"GET  HTTP/1.1\r\n", false}, // left for the parser, which refuses an empty target
      {"GET / HTTP/11\r\n", true},
      {"GET / FTP/1.1x\r\n", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(request_line_problem(c.line).has_value(), c.refused) << c.line;
}

TEST(RequestChecks, RefusesHeadsThatFrameAmbiguouslyOrHoldControlBytes) {
  const std::pair<std::string, std::string> host{"Host", "x"};
  // The two lines of the split case read as "chunked, identity", so the last coding is wrong and
  // the answer is 400, while "gzip, chunked" ends properly and gets as far as 501. The NUL case
  // passes its length of 3 because a string built from the bare literal would stop after the a.
  struct Case {
    const char* name;
    Request request;
    unsigned version;
    int status;  // 0: served
  } cases[] = {
      {"plain", request_with({host, {"Content-Length", "3"}}), 11, 0},
      {"chunked", request_with({host, {"Transfer-Encoding", "chunked"}}), 11, 0},
      {"chunked, any case", request_with({host, {"Transfer-Encoding", " Chunked "}}), 11, 0},
      {"HTTP/1.0 without host", request_with({}), 10, 0},
      {"tab in a value", request_with({host, {"X-A", "a\tb"}}), 11, 0},
      {"chunked not last", request_with({host, {"Transfer-Encoding", "chunked, gzip"}}), 11, 400},
      {"gzip only", request_with({host, {"Transfer-Encoding", "gzip"}}), 11, 400},
      {"split over lines",
       request_with({host, {"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "identity"}}),
       11, 400},
      {"coding before chunked", request_with({host, {"Transfer-Encoding", "gzip, chunked"}}), 11,
       501},
      {"chunked and a length",
       request_with({host, {"Transfer-Encoding", "chunked"}, {"Content-Length", "5"}}), 11, 400},
      {"chunked on HTTP/1.0", request_with({host, {"Transfer-Encoding", "chunked"}}), 10, 400},
      {"NUL in a value", request_with({host, {"X-A", std::string("a\0b", 3)}}), 11, 400},
      {"CR in a value", request_with({host, {"X-A", "a\rb"}}), 11, 400},
      {"DEL in a value", request_with({host, {"X-A", "a\x7F"}}), 11, 400},
      {"no host", request_with({}), 11, 400},
      {"two hosts", request_with({host, host}), 11, 400},
      {"control byte in the target", request_with({host}, "/a\x01"), 11, 400},
  };
  for (const auto& c : cases) {
    const auto problem = request_head_problem(c.request, c.version);
    // No problem counts as 0, so one comparison covers served and refused heads; the case name
    // tells which row failed.
    EXPECT_EQ(problem ? problem->status : 0, c.status) << c.name;
  }
}

}  // namespace
}  // namespace norvane::server::http
