#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "db/pool.hpp"

namespace norvane::server::db {

// "NNN_name.sql" files of the folder, in name order.
std::vector<std::filesystem::path> migration_files(const std::filesystem::path& folder);

// Applies every file not yet recorded, each in its own transaction; returns the names applied.
std::vector<std::string> apply_migrations(Pool& pool, const std::filesystem::path& folder);

}  // namespace norvane::server::db
