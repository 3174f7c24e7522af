#pragma once
// The product web origin: the built web application, the version and update manifests.
#include <filesystem>
#include <optional>
#include <string>

#include "app/services.hpp"

namespace norvane::server::web {

// "text/javascript; charset=utf-8" for "app.js"; nullopt for an unknown extension.
std::optional<std::string> media_type_for(const std::filesystem::path& file);

// The file a URL path names inside root, or nullopt when it would leave root.
std::optional<std::filesystem::path> file_under(const std::filesystem::path& root,
                                                const std::string& url_path);

// The file to answer url_path with: the file it names, else that name with ".html", else its
// folder's index.html; nullopt when none is a regular file under root.
std::optional<std::filesystem::path> page_under(const std::filesystem::path& root,
                                                const std::string& url_path);

// The policy every page of the web origin runs under: the app's own files, PDFium's
// WebAssembly, workers, and the API at api_url (REST, storage, realtime).
std::string content_security_policy(const std::string& api_url, const std::string& web_origin);

void register_routes(Services& services);

}  // namespace norvane::server::web
