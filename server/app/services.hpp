#pragma once
// What every subsystem of the server gets to register its routes with.
// Subsystem folders (rest/, storage/, realtime/) that have a CMakeLists.txt join the
// build and expose `void <name>::register_routes(Services&)`.
#include "app/settings.hpp"
#include "db/pool.hpp"
#include "http/router.hpp"

namespace norvane::server {

struct Services {
  const Settings& settings;  // final: URLs and ports are resolved before registration
  db::Pool& pool;
  http::Router& api;  // the backend: /auth/v1, /rest/v1, /storage/v1, /realtime/v1, /functions/v1
  http::Router& web;  // the product web origin
};

}  // namespace norvane::server
