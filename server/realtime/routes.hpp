#pragma once
// /realtime/v1: the channel socket and the HTTP broadcast API.
#include "app/services.hpp"

namespace norvane::server::realtime {

void register_routes(Services& services);

}  // namespace norvane::server::realtime
