#pragma once
// The process's one scanner, made from the settings on first use (at start-up, when the
// storage and function routes are registered).
#include "app/settings.hpp"
#include "scan/scanner.hpp"

namespace norvane::server::scan {

const Scanner& shared_scanner(const Settings& settings);

}  // namespace norvane::server::scan
