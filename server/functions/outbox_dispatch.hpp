#pragma once
// "outbox-dispatch": signed-in users create webhook subscriptions for their organisation
// agents (operation "create-subscription" in the x-norvane-operation header). The address is
// checked here, the signing secret sealed under the server key and answered once.
#include "app/services.hpp"
#include "functions/registry.hpp"

namespace norvane::server::functions {

Function outbox_dispatch(Services& services);

}  // namespace norvane::server::functions
