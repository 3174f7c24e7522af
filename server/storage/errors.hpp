#pragma once
// Answers in the storage client's error shape {statusCode, error, message}.
#include <string>

#include "db/pool.hpp"
#include "http/message.hpp"

namespace norvane::server::storage {

http::Response storage_error(int status, const std::string& error, const std::string& message);
// A refused statement: row-level security, an existing name, or an unexpected failure.
http::Response database_error(const db::Error& error);

}  // namespace norvane::server::storage
