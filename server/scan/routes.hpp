#pragma once
// The upload scan subsystem: the "upload-scan" and "send-invite-email" functions and the
// stored-file sweeper.
#include "app/services.hpp"

namespace norvane::server::scan {

void register_routes(Services& services);

}  // namespace norvane::server::scan
