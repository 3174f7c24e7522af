/*
 * Parses a multipart/form-data body with a state machine over a buffer. feed() appends a chunk and
 * steps through the states until the buffered bytes no longer settle the next step, then returns
 * and waits for more. A complete part reaches the handlers as begin, data zero or more times, then
 * end. finish() belongs after the last chunk, since only it notices a body that stopped early.
 */
#include "storage/multipart.hpp"

#include <algorithm>
#include <cctype>

namespace norvane::server::storage {
namespace {

constexpr std::size_t kMaxHeaderBlock = 16 * 1024;

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because tolower() is undefined for negative values, which a
  // plain char above 0x7F can have.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Value of `name=` among the ';'-separated parameters of a header, unquoted.
std::optional<std::string> header_parameter(std::string_view header, std::string_view name) {
  std::size_t position = 0;
  while (position < header.size()) {
    std::size_t end = position;
    bool quoted = false;
    // A semicolon inside quotes does not end the item, so name="a;b" yields a;b.
    while (end < header.size() && (quoted || header[end] != ';')) {
      if (header[end] == '"') quoted = !quoted;
      ++end;
    }
    const std::string_view item = trim(header.substr(position, end - position));
    const auto equals = item.find('=');
    // Only the header's side is lowered, so callers must pass `name` in lower case.
    if (equals != std::string_view::npos && lower(trim(item.substr(0, equals))) == name) {
      std::string_view value = trim(item.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value);
    }
    position = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> multipart_boundary(std::string_view content_type) {
  const auto semicolon = content_type.find(';');
  // Without a semicolon, substr(0, npos) is the whole text, so the type is compared either way and
  // the next line refuses one that has no parameters.
  if (lower(trim(content_type.substr(0, semicolon))) != "multipart/form-data") return std::nullopt;
  if (semicolon == std::string_view::npos) return std::nullopt;
  auto boundary = header_parameter(content_type.substr(semicolon + 1), "boundary");
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  return boundary;
}

// The line break ahead of a delimiter belongs to the delimiter and not to the part: "3600\r\n--b"
// with boundary "b" gives the data "3600".
MultipartReader::MultipartReader(std::string boundary, Handlers handlers)
    : delimiter_("\r\n--" + boundary), handlers_(std::move(handlers)) {
  // The first delimiter has no line break before it; pretend it had one.
  buffer_ = "\r\n";
}

void MultipartReader::feed(std::string_view chunk) {
  buffer_.append(chunk);
  for (;;) {
    switch (state_) {
      case State::preamble: {
        const auto found = buffer_.find(delimiter_);
        if (found == std::string::npos) {
          // Keep only what could still be the start of a delimiter.
          if (buffer_.size() > delimiter_.size())
            buffer_.erase(0, buffer_.size() - delimiter_.size());
          return;
        }
        buffer_.erase(0, found + delimiter_.size());
        state_ = State::after_delimiter;
        break;
      }
      case State::after_delimiter: {
        // It takes two bytes to tell the closing "--" from the "\r\n" that leads into another
        // part, and a chunk may end between them.
        if (buffer_.size() < 2) return;
        if (buffer_.compare(0, 2, "--") == 0) {
          state_ = State::done;
          buffer_.clear();
          return;
        }
        if (buffer_.compare(0, 2, "\r\n") != 0) throw MultipartError("malformed part delimiter");
        buffer_.erase(0, 2);
        state_ = State::headers;
        break;
      }
      case State::headers: {
        const auto found = buffer_.find("\r\n\r\n");
        if (found == std::string::npos) {
          // Tested while the blank line is still missing, so a part whose headers never end cannot
          // make the buffer grow without limit.
          if (buffer_.size() > kMaxHeaderBlock) throw MultipartError("part headers too large");
          return;
        }
        // The block is a view into buffer_, so it must be parsed before the erase below;
        // parse_headers() copies what it keeps.
        parse_headers(std::string_view(buffer_).substr(0, found));
        buffer_.erase(0, found + 4);
        state_ = State::data;
        break;
      }
      case State::data: {
        const auto found = buffer_.find(delimiter_);
        if (found == std::string::npos) {
          // Everything except a possible partial delimiter at the end is part data.
          const std::size_t keep = std::min(buffer_.size(), delimiter_.size() - 1);
          // With boundary "b" the delimiter has 5 bytes: of 10 buffered bytes without a match, 6
          // are handed over and 4 stay, as a delimiter complete in the buffer would have been
          // found.
          const std::size_t ready = buffer_.size() - keep;
          if (ready > 0) {
            // The view is valid only during the call, because the erase that follows shifts the
            // buffer; a handler must copy what it wants to keep.
            handlers_.data(std::string_view(buffer_).substr(0, ready));
            buffer_.erase(0, ready);
          }
          return;
        }
        if (found > 0) handlers_.data(std::string_view(buffer_).substr(0, found));
        handlers_.end();
        buffer_.erase(0, found + delimiter_.size());
        state_ = State::after_delimiter;
        break;
      }
      case State::done:
        buffer_.clear();  // the epilogue is ignored
        return;
    }
  }
}

void MultipartReader::finish() {
  if (state_ != State::done) throw MultipartError("multipart body ended early");
}

void MultipartReader::parse_headers(std::string_view block) {
  MultipartPart part;
  std::size_t position = 0;
  while (position <= block.size()) {
    // The last line of the block has no line break, so find() gives npos and min() turns that into
    // the block's end. The position then lands two past the end, which stops the loop.
    const auto end = std::min(block.find("\r\n", position), block.size());
    const std::string_view line = block.substr(position, end - position);
    if (!line.empty()) {
      const auto colon = line.find(':');
      if (colon == std::string_view::npos) throw MultipartError("malformed part header");
      // A header given twice keeps its last value.
      part.headers[lower(trim(line.substr(0, colon)))] = std::string(trim(line.substr(colon + 1)));
    }
    position = end + 2;
  }
  const auto disposition = part.headers.find("content-disposition");
  if (disposition == part.headers.end()) throw MultipartError("part without content-disposition");
  // A missing name and an empty one both end up as "", whereas an empty filename still marks the
  // part as a file.
  part.field_name = header_parameter(disposition->second, "name").value_or("");
  part.is_file = header_parameter(disposition->second, "filename").has_value();
  handlers_.begin(part);
}

}  // namespace norvane::server::storage
