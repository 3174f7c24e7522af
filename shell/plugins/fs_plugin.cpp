/*
 * Lets the page read, write and test files, limited to the paths the host's file scope permits.
 * All three commands first obtain a path, then pass the same scope check, and only then touch the
 * disk. A write carries its bytes as the request body, so its path and options travel in headers;
 * the other two take the path from the arguments. Reading and writing run in the background, while
 * the existence test answers directly.
 */
#include <sys/stat.h>

#include "assets/asset_protocol.hpp"
#include "fs/file_io.hpp"
#include "host/shell_host.hpp"
#include "plugins/plugins.hpp"

namespace norvane::shell {
namespace {

// Missing keys fall back one by one, so an empty object means create true, append false and
// createNew false.
WriteOptions write_options(const nlohmann::json& options) {
  WriteOptions result;
  result.append = options.value("append", false);
  result.create = options.value("create", true);
  result.create_new = options.value("createNew", false);
  return result;
}

// The options header is the JSON of the page's options, which may be absent ("undefined").
nlohmann::json header_options(const Invocation& invocation) {
  const auto found = invocation.headers.find("options");
  if (found == invocation.headers.end()) return nlohmann::json::object();
  // With exceptions turned off, unparsable text such as "undefined" gives a discarded value, which
  // is not an object and so ends as empty options.
  const auto options = nlohmann::json::parse(found->second, nullptr, false);
  return options.is_object() ? options : nlohmann::json::object();
}

class FsPlugin : public Plugin {
 public:
  std::string name() const override { return "fs"; }

  bool invoke(Host& host, const std::string& command, const Invocation& invocation,
              const Respond& respond) override {
    if (command != "read_file" && command != "write_file" && command != "exists") return false;
    std::string requested;
    if (command == "write_file") {
      const auto found = invocation.headers.find("path");
      if (found == invocation.headers.end() || !invocation.body) {
        respond(Reply::failure("write_file needs the bytes as the body and the path header"));
        return true;
      }
      // The header form is percent-encoded: "/a%20b.pdf" means "/a b.pdf". Decoding comes before
      // the scope check so that the check judges the real name. Paths from the arguments are used
      // as they are.
      requested = percent_decode(found->second);
    } else {
      const auto& path =
          invocation.args.contains("path") ? invocation.args["path"] : nlohmann::json();
      if (!path.is_string()) {
        respond(Reply::failure(command + " needs a path"));
        return true;
      }
      requested = path.get<std::string>();
    }
    const auto permitted = host.fs_scope().permit(requested);
    if (!permitted) {
      respond(Reply::failure("forbidden path: " + requested + " is outside the file scope"));
      return true;
    }
    // From here on, use the path that permit returned and not the requested text.
    const std::string path = *permitted;
    if (command == "exists") {
      struct stat info {};
      // lstat does not follow links, so a symbolic link counts as existing even when its target is
      // gone.
      respond(Reply::of(lstat(path.c_str(), &info) == 0));
    } else if (command == "read_file") {
      respond_in_background(respond, [path] { return Reply::of_bytes(read_whole_file(path)); });
    } else {
      // Body, path and options are copied into the job, which may outlive this call's invocation.
      respond_in_background(respond,
                            [path, body = *invocation.body, options = header_options(invocation)] {
                              write_file_atomically(path, body, write_options(options));
                              return Reply::of(nullptr);
                            });
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace norvane::shell
