#include "app/runtime_files.hpp"

#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace norvane::server {

void write_file_atomic(const std::filesystem::path& path, const std::string& content,
                       unsigned mode) {
  auto temporary = path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    ::chmod(temporary.c_str(), static_cast<mode_t>(mode));
    out << content;
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

void write_client_settings(const Settings& s) {
  nlohmann::json body{
      {"backendUrl", s.public_api_url},
      {"publishableKey", s.keys.publishable_key},
      {"webOrigin", s.web_origin},
      {"homepageOrigin", s.homepage_origin.empty() ? s.web_origin : s.homepage_origin},
      {"blogPreviewOrigin", !s.blog_preview_origin.empty() ? s.blog_preview_origin
                            : !s.homepage_origin.empty() ? s.homepage_origin
                                                         : s.web_origin},
      {"updatePublicKey", s.update_public_key}};
  write_file_atomic(s.data_dir / "client-settings.json", body.dump(2) + "\n", 0644);
}

void write_runtime(const Settings& s) {
  nlohmann::json body{{"apiUrl", s.public_api_url}, {"webOrigin", s.web_origin}};
  write_file_atomic(s.data_dir / "runtime.json", body.dump(2) + "\n", 0644);
}

}  // namespace norvane::server
