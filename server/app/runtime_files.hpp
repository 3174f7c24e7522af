#pragma once
#include <filesystem>
#include <string>

#include "app/settings.hpp"

namespace norvane::server {

// DIR/client-settings.json: what the web build needs to reach this server.
void write_client_settings(const Settings& settings);
// DIR/runtime.json: where the running server listens.
void write_runtime(const Settings& settings);
// Writes a file atomically with the given mode.
void write_file_atomic(const std::filesystem::path& path, const std::string& content,
                       unsigned mode);

}  // namespace norvane::server
