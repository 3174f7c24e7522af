#pragma once
#include <cstdio>
#include <string>

namespace norvane::server::ax {

// "12.35" for (12.345, 2): numbers in answers and findings.
inline std::string fixed(double value, int decimals) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace norvane::server::ax
