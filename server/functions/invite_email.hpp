#pragma once
// "send-invite-email": a project manager's invitation mail, to the invitation's own address,
// with a fresh link on the product web origin.
#include "app/services.hpp"
#include "functions/registry.hpp"

namespace norvane::server::functions {

Function invite_email(Services& services);

}  // namespace norvane::server::functions
