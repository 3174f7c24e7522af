#pragma once
// Server functions under /functions/v1/NAME: C++ handlers that know the caller.
#include <string>

#include "app/services.hpp"
#include "http/router.hpp"

namespace norvane::server::functions {

struct Function {
  std::string name;
  http::Handler handler;
  std::uint64_t max_body = 1u << 20;
};

void add_function(Services& services, Function function);

// The catch-all that answers unknown names, and every function of this folder.
void register_routes(Services& services);

// {"error": …, "message": …}: what callers log from a failed invocation.
http::Response function_error(int status, const std::string& code, const std::string& message);

}  // namespace norvane::server::functions
