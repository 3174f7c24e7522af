#include "auth/redirects.hpp"

#include <algorithm>
#include <cctype>

namespace norvane::server::auth {

namespace {

bool glob_match(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.starts_with("**")) {
    for (std::size_t i = 0; i <= text.size(); ++i)
      if (glob_match(pattern.substr(2), text.substr(i))) return true;
    return false;
  }
  if (pattern.front() == '*') {
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (glob_match(pattern.substr(1), text.substr(i))) return true;
      if (i < text.size() && (text[i] == '/' || text[i] == '.')) break;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() &&
         glob_match(pattern.substr(1), text.substr(1));
}

// Scheme and host are case-insensitive; the rest is compared as written.
std::string normalise(std::string url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  auto host_end = url.find_first_of("/?#", scheme_end + 3);
  if (host_end == std::string::npos) host_end = url.size();
  std::transform(url.begin(), url.begin() + static_cast<long>(host_end), url.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return url;
}

bool prefix_match(const std::string& entry, const std::string& target) {
  if (!target.starts_with(entry)) return false;
  if (target.size() == entry.size() || entry.back() == '/') return true;
  // "https://a.example" must not admit "https://a.example.evil.com" or "https://a.example:81".
  char next = target[entry.size()];
  return next == '/' || next == '?' || next == '#';
}

}  // namespace

bool redirect_allowed(const std::string& target, const std::vector<std::string>& allow_list) {
  if (target.empty() || target.find_first_of("\r\n\t ") != std::string::npos) return false;
  auto url = normalise(target);
  if (url.find("://") == std::string::npos) return false;
  // Credentials in the authority ("https://allowed@evil") would change where it goes.
  auto authority_start = url.find("://") + 3;
  auto authority_end = url.find_first_of("/?#", authority_start);
  if (url.substr(authority_start, authority_end - authority_start).find_first_of("@\\") !=
      std::string::npos)
    return false;
  for (const auto& raw : allow_list) {
    auto entry = normalise(raw);
    bool matched =
        entry.find('*') != std::string::npos ? glob_match(entry, url) : prefix_match(entry, url);
    if (matched) return true;
  }
  return false;
}

}  // namespace norvane::server::auth
