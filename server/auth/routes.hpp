#pragma once
#include "app/services.hpp"

namespace norvane::server::auth {

// Registers /auth/v1.
void register_routes(Services& services);

}  // namespace norvane::server::auth
