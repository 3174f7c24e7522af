#pragma once
#include <filesystem>
#include <string>

namespace norvane::server {

// Creates the data folder: secrets, private cluster, migrations, client settings.
int run_init(const std::filesystem::path& data_dir);
// Serves until SIGINT or SIGTERM, then stops the private cluster.
int run_serve(const std::filesystem::path& data_dir);
// Makes the account with this e-mail an operator; the serving server's database is used
// when one runs on the data folder.
int run_operator_grant(const std::filesystem::path& data_dir, const std::string& email);

}  // namespace norvane::server
