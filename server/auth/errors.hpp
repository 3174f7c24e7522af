#pragma once
// Error bodies in the shape the official client parses: newer clients read "code" (with the
// API-version header), older ones "error_code"; the message is "msg".
#include <string>

#include "db/pool.hpp"
#include "http/message.hpp"

namespace norvane::server::auth {

http::Response auth_error(int status, const std::string& code, const std::string& message);
// 503 with Retry-After while the database is away or busy.
http::Response unavailable(const db::Unavailable& error);

}  // namespace norvane::server::auth
