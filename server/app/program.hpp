#pragma once
#include <filesystem>

namespace norvane::server {

// Creates the data folder: secrets, private cluster, migrations, client settings.
int run_init(const std::filesystem::path& data_dir);
// Serves until SIGINT or SIGTERM, then stops the private cluster.
int run_serve(const std::filesystem::path& data_dir);

}  // namespace norvane::server
