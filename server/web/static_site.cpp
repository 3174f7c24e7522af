/*
 * Serves the built web application and two manifests from the data folder. register_routes builds
 * the content security policy once and puts it into a Page, which each handler copies and uses to
 * send files with the same set of headers. file_under turns a request path into a file path, and
 * page_under tries the files that path may stand for. Paths without a match get 404 or the
 * application's index.html.
 */
#include "web/static_site.hpp"

#include <algorithm>
#include <map>

namespace norvane::server::web {

namespace fs = std::filesystem;

std::optional<std::string> media_type_for(const fs::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".xml", "application/xml; charset=utf-8"},
      {".svg", "image/svg+xml; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".pdf", "application/pdf"},
      {".sig", "application/octet-stream"},
  };
  // extension() keeps the dot and the keys are lower case, so "index.HTML" is looked up as
  // ".html". A name without a dot gives an empty string, which has no entry.
  auto extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto it = types.find(extension);
  if (it == types.end()) return std::nullopt;
  return it->second;
}

std::optional<fs::path> file_under(const fs::path& root, const std::string& url_path) {
  if (url_path.empty() || url_path.front() != '/' || url_path.find('\0') != std::string::npos ||
      url_path.find('\\') != std::string::npos)
    return std::nullopt;
  // Normalising first resolves inner steps: "a/./b/../c.css" becomes "a/c.css", while
  // "../settings.json" keeps its ".." and is refused below.
  fs::path relative = fs::path(url_path.substr(1)).lexically_normal();
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  return root / relative;
}

namespace {

bool is_regular(const fs::path& path) {
  // The error_code form returns false for a path that cannot be examined, where the other form
  // would throw.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

// A folder is not a regular file, so when guide is a folder, "/guide" passes over it and a missing
// guide.html before reaching guide/index.html.
std::optional<fs::path> page_under(const fs::path& root, const std::string& url_path) {
  std::string path = url_path;
  // "/help/" is looked up as "/help"; the root "/" keeps its slash, as file_under requires one in
  // front.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  auto file = file_under(root, path);
  if (!file) return std::nullopt;
  // Pages of the site are linked without their ending ("/help" for help.html or help/index.html).
  for (auto candidate : {*file, fs::path(file->string() + ".html"), *file / "index.html"})
    if (is_regular(candidate)) return candidate;
  return std::nullopt;
}

std::string content_security_policy(const std::string& api_url, const std::string& web_origin) {
  // The policy lists the socket address beside the HTTP one: "https" is replaced by "wss" and
  // "http" by "ws", leaving host and port alone. An address with neither scheme stays as it is.
  std::string realtime_url = api_url;
  if (realtime_url.starts_with("https://"))
    realtime_url.replace(0, 5, "wss");
  else if (realtime_url.starts_with("http://"))
    realtime_url.replace(0, 4, "ws");
  // Cover images are signed storage URLs shown straight from the API.
  return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
         "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: " +
         api_url + "; font-src 'self'; connect-src 'self' " + api_url + " " + realtime_url + " " +
         web_origin +
         "; worker-src 'self' blob:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
}

namespace {

struct Page {
  std::string policy;

  http::Response file(const fs::path& file, const std::string& cache_control) const {
    http::Response response{200, {}, {}, http::FileBody{file, 0, std::nullopt}};
    response.headers.set("Content-Type",
                         media_type_for(file).value_or("application/octet-stream"));
    response.headers.set("Cache-Control", cache_control);
    // Tells the browser to keep to the given type instead of guessing one, which matters for the
    // application/octet-stream fallback too.
    response.headers.set("X-Content-Type-Options", "nosniff");
    // Module workers take their policy from their own answer, so every file carries it.
    response.headers.set("Content-Security-Policy", policy);
    response.headers.set("X-Frame-Options", "DENY");
    return response;
  }
};

http::Response not_found() { return http::text_response(404, "Not found\n"); }

// A manifest kept in the data folder, read fresh on every request (operators edit it).
http::Handler data_file(const Page& page, const fs::path& file) {
  // Page and path are captured by value because the handler outlives register_routes, where both
  // are created.
  return [page, file](const http::Request& request, const auth::Caller&) {
    if (request.method != "GET" && request.method != "HEAD")
      return http::text_response(405, "Use GET\n");
    if (!is_regular(file)) return not_found();
    return page.file(file, "no-store");
  };
}

}  // namespace

void register_routes(Services& services) {
  const http::RouteOptions open{.public_route = true, .max_body = 0};
  const auto& settings = services.settings;
  const Page page{content_security_policy(settings.public_api_url, settings.web_origin)};
  services.web.add("/app-version.json", data_file(page, settings.data_dir / "app-version.json"),
                   open);
  services.web.add("/releases/beta/latest.json",
                   data_file(page, settings.data_dir / "releases/beta/latest.json"), open);
  services.web.add(
      "/",
      [page, root = settings.web_dist](const http::Request& request, const auth::Caller&) {
        if (request.method != "GET" && request.method != "HEAD")
          return http::text_response(405, "Use GET\n");
        auto file = file_under(root, request.path);
        // Must come before *file is read further down, and keeps a refused path from being
        // answered with index.html.
        if (!file) return not_found();
        // When no page is found, "/logo.png" gives 404 because its extension is known, while
        // "/projects/42" goes on to index.html.
        if (auto found = page_under(root, request.path)) {
          // 31536000 seconds is 365 days, and immutable tells browsers not to revalidate, so a
          // file under /assets/ must get a new name when its content changes. Other files are
          // revalidated before reuse.
          bool hashed = request.path.starts_with("/assets/");
          return page.file(*found, hashed ? "public, max-age=31536000, immutable" : "no-cache");
        }
        // A missing asset stays missing; every other path is a route of the application.
        if (request.path.starts_with("/assets/") || media_type_for(*file)) return not_found();
        if (!is_regular(root / "index.html"))
          return http::text_response(503, "The web application is not built\n");
        return page.file(root / "index.html", "no-cache");
      },
      open);
}

}  // namespace norvane::server::web
