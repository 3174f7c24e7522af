#pragma once

#include <string_view>

namespace norvane::shell {

// Where the page's offline self-test writes its report; the capability grants exactly this
// file, and the bridge tells the page (a test shell may name another, see test_switches.hpp).
inline constexpr std::string_view kSelfTestReportPath = "/tmp/norvane-m0-spike.json";

}  // namespace norvane::shell
