#pragma once
#include "functions/registry.hpp"

namespace norvane::server::functions {

// "send-welcome-email": one welcome mail to the signed-in caller's own address.
Function welcome_email(Services& services);

}  // namespace norvane::server::functions
