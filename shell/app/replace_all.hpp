/*
 * Replaces each occurrence from left to right, resuming after the inserted value, so a value that
 * contains the name is not expanded again.
 */
#pragma once

#include <string>
#include <string_view>

namespace norvane::shell {

inline std::string replace_all(std::string text, std::string_view name, std::string_view value) {
  for (auto at = text.find(name); at != std::string::npos;
       at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

}  // namespace norvane::shell
