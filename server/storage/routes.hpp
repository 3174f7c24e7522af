#pragma once
// /storage/v1: the object API of the hosted-backend client.
#include "app/services.hpp"

namespace norvane::server::storage {

void register_routes(Services& services);

}  // namespace norvane::server::storage
