/*
 * Implements the request and response values that handlers work with, plus the text helpers around
 * them. Headers keeps its entries in a plain list and compares names through iequals on lookup.
 * Query text goes through parse_query, which splits first and decodes afterwards, and build_query
 * does the reverse with percent_encode; loggable_path shortens paths for the request log.
 */
#include "http/message.hpp"

#include <algorithm>
#include <cctype>

namespace norvane::server::http {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for most negative values, and a byte above
           // 0x7F can be a negative char.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool safe_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 text in a value is accepted.
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

std::optional<std::string> Headers::get(std::string_view name) const {
  for (const auto& [key, value] : entries_)
    if (iequals(key, name)) return value;
  return std::nullopt;
}

std::string Headers::value_or(std::string_view name, std::string fallback) const {
  auto value = get(name);
  return value ? *value : std::move(fallback);
}

void Headers::add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

void Headers::set(std::string name, std::string value) {
  // Drops all repeats of the name, so a single entry is left, at the end of the list. It must run
  // before name is moved from.
  remove(name);
  add(std::move(name), std::move(value));
}

void Headers::remove(std::string_view name) {
  std::erase_if(entries_, [&](const Entry& entry) { return iequals(entry.first, name); });
}

std::optional<std::string> Request::query_param(std::string_view name) const {
  for (auto& [key, value] : parse_query(query))
    if (key == name) return value;
  return std::nullopt;
}

std::optional<std::string> Request::bearer_token() const {
  auto value = headers.get("authorization");
  // The scheme matches in any case, and its 7 characters include the space that ends it.
  if (!value || value->size() < 7 || !iequals(std::string_view(*value).substr(0, 7), "bearer "))
    return std::nullopt;
  auto token = value->substr(7);
  while (!token.empty() && token.front() == ' ') token.erase(token.begin());
  if (token.empty()) return std::nullopt;
  return token;
}

Response json_response(int status, std::string body) {
  Response response{status, {}, std::move(body), std::nullopt};
  response.headers.set("Content-Type", "application/json; charset=utf-8");
  return response;
}

Response text_response(int status, std::string body, std::string content_type) {
  Response response{status, {}, std::move(body), std::nullopt};
  response.headers.set("Content-Type", std::move(content_type));
  return response;
}

Response redirect_response(int status, std::string location) {
  Response response{status, {}, {}, std::nullopt};
  response.headers.set("Location", std::move(location));
  return response;
}

static bool looks_like_token(std::string_view segment) {
  if (segment.size() < 32) return false;
  // A UUID has 36 characters with hyphens at 8, 13, 18 and 23. It would pass both the length and
  // the character test, so it is let out here to stay readable in the log.
  bool uuid = segment.size() == 36 && segment[8] == '-' && segment[13] == '-' &&
              segment[18] == '-' && segment[23] == '-';
  if (uuid) return false;
  return std::all_of(segment.begin(), segment.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
           c == '=';
  });
}

std::string loggable_path(std::string_view path) {
  std::string out;
  while (!path.empty()) {
    // Searching from 1 skips the segment's own leading slash: /share/x yields /share, then /x, and
    // each round shortens path.
    auto slash = path.find('/', 1);
    auto segment = path.substr(0, slash);
    auto body = segment.starts_with('/') ? segment.substr(1) : segment;
    if (looks_like_token(body))
      out += segment.starts_with('/') ? "/[token]" : "[token]";
    else
      out += segment;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
  }
  return out;
}

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must lie inside the text. For "%4", i + 2 is 2 and so is the size, so the
    // percent sign is copied as it stands, as it is before characters that are not hex digits.
    if (c == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_is_space && c == '+' ? ' ' : c);
  }
  return out;
}

std::string percent_encode(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // unsigned char keeps the shift and the table index in range: byte 0xEA takes digits[14] and
  // digits[10] and becomes %EA.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> params;
  while (!query.empty()) {
    auto amp = query.find('&');
    auto part = query.substr(0, amp);
    // Advances before the empty check, so the continue on a doubled & still makes progress.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (part.empty()) continue;
    // The first = separates, so a=b=c gives the value b=c. Decoding comes after the split, which
    // keeps an encoded %26 or %3D inside its key or value.
    auto eq = part.find('=');
    if (eq == std::string_view::npos)
      params.emplace_back(percent_decode(part), "");
    else
      params.emplace_back(percent_decode(part.substr(0, eq)), percent_decode(part.substr(eq + 1)));
  }
  return params;
}

std::string build_query(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out;
  for (const auto& [key, value] : params) {
    // Each pair adds at least its =, so out is non-empty from the second pair on even if the keys
    // are empty.
    if (!out.empty()) out.push_back('&');
    out += percent_encode(key);
    out.push_back('=');
    out += percent_encode(value);
  }
  return out;
}

}  // namespace norvane::server::http
