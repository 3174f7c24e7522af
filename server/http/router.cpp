/*
 * Keeps routes in registration order and finds the one for a path by scanning them. Each add
 * method fills one of three handler slots, and match tells WebSocket routes from the others by
 * that slot alone. The pointer it returns leads into the vector, so a later registration can
 * invalidate it.
 */
#include "http/router.hpp"

namespace norvane::server::http {

void Router::add(std::string prefix, Handler handler, RouteOptions options) {
  routes_.push_back({std::move(prefix), options, std::move(handler), {}, {}});
}

void Router::add_streaming(std::string prefix, StreamingHandler handler, RouteOptions options) {
  routes_.push_back({std::move(prefix), options, {}, std::move(handler), {}});
}

void Router::add_websocket(std::string path, WebSocketHandler handler, RouteOptions options) {
  routes_.push_back({std::move(path), options, {}, {}, std::move(handler)});
}

static bool under(std::string_view path, std::string_view prefix) {
  if (prefix == "/") return true;
  if (!path.starts_with(prefix)) return false;
  // /auth/v1 covers /auth/v1/token but not /auth/v10, where the next character is 0.
  return path.size() == prefix.size() || path[prefix.size()] == '/' || prefix.back() == '/';
}

const Route* Router::match(std::string_view path, bool websocket) const {
  const Route* best = nullptr;
  for (const auto& route : routes_) {
    if (static_cast<bool>(route.websocket) != websocket || !under(path, route.prefix)) continue;
    // Strictly longer, so of two equal prefixes the one registered first wins.
    if (!best || route.prefix.size() > best->prefix.size()) best = &route;
  }
  return best;
}

std::string_view path_under(std::string_view path, std::string_view prefix) {
  // The root prefix is not cut off, or the path would lose its leading slash.
  if (prefix == "/" || !path.starts_with(prefix)) return path;
  auto rest = path.substr(prefix.size());
  return rest.empty() ? std::string_view("/") : rest;
}

}  // namespace norvane::server::http
