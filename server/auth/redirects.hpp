#pragma once
// Where auth flows may send a browser back to.
#include <string>
#include <vector>

namespace norvane::server::auth {

// An entry is a URL prefix ("https://app.example.com" admits that origin and every path
// under it) or a pattern with "*" (any characters but "/" and ".") and "**" (anything).
bool redirect_allowed(const std::string& target, const std::vector<std::string>& allow_list);

}  // namespace norvane::server::auth
