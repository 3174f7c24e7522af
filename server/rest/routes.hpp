#pragma once
// Mounts the table and procedure interface at /rest/v1 of the backend.
#include "app/services.hpp"

namespace norvane::server::rest {

void register_routes(Services& services);

}  // namespace norvane::server::rest
