#pragma once
// Streaming reader of multipart/form-data bodies: parts are handed over piece by piece as the
// body arrives, so a large file part never has to sit in memory whole.
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace norvane::server::storage {

struct MultipartError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The boundary parameter of a multipart/form-data content type, if it is one.
std::optional<std::string> multipart_boundary(std::string_view content_type);

struct MultipartPart {
  std::map<std::string, std::string> headers;  // lower-case names
  std::string field_name;                      // from content-disposition
  bool is_file = false;                        // content-disposition has a filename
};

class MultipartReader {
 public:
  struct Handlers {
    std::function<void(const MultipartPart&)> begin;
    std::function<void(std::string_view)> data;
    std::function<void()> end;
  };

  MultipartReader(std::string boundary, Handlers handlers);

  // Throws MultipartError on malformed input.
  void feed(std::string_view chunk);
  // Throws MultipartError when the closing delimiter never came.
  void finish();

 private:
  enum class State { preamble, after_delimiter, headers, data, done };
  void parse_headers(std::string_view block);

  std::string delimiter_;  // "\r\n--" + boundary
  Handlers handlers_;
  State state_ = State::preamble;
  std::string buffer_;
};

}  // namespace norvane::server::storage
