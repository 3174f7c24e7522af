#pragma once
#include "app/services.hpp"

namespace norvane::server::web {

inline constexpr std::uint64_t kAxMaxBody = 32ull << 20;

// /api/ax/*: signed-in callers only, JSON bodies of at most 32 MB.
void register_ax_proxy(Services& services);

}  // namespace norvane::server::web
