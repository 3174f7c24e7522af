#pragma once
// The AI proxy on the product web origin, /api/ax/*: one registry entry per endpoint.
#include "app/services.hpp"

namespace norvane::server::ax {

void register_routes(Services& services);

}  // namespace norvane::server::ax
