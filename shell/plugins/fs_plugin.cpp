#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "assets/asset_protocol.hpp"
#include "host/shell_host.hpp"
#include "plugins/plugins.hpp"

namespace norvane::shell {
namespace {

std::runtime_error io_error(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string read_whole(const std::string& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) throw io_error("cannot open", path);
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw std::runtime_error(path + " is not a file");
  std::string data;
  data.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0) throw io_error("cannot read", path);
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

void write_whole(const std::string& path, const std::string& data, const nlohmann::json& options) {
  int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
  flags |= options.value("append", false) ? O_APPEND : O_TRUNC;
  if (options.value("create", true)) flags |= O_CREAT;
  if (options.value("createNew", false)) flags |= O_CREAT | O_EXCL;
  Fd fd(open(path.c_str(), flags, 0644));
  if (fd.get() < 0) throw io_error("cannot open", path);
  for (size_t written = 0; written < data.size();) {
    const ssize_t n = write(fd.get(), data.data() + written, data.size() - written);
    if (n < 0) throw io_error("cannot write", path);
    written += static_cast<size_t>(n);
  }
  if (close(fd.release()) != 0) throw io_error("cannot write", path);
}

// The options header is the JSON of the page's options, which may be absent ("undefined").
nlohmann::json header_options(const Invocation& invocation) {
  const auto found = invocation.headers.find("options");
  if (found == invocation.headers.end()) return nlohmann::json::object();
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
    const std::string path = *permitted;
    if (command == "exists") {
      struct stat info {};
      respond(Reply::of(lstat(path.c_str(), &info) == 0));
    } else if (command == "read_file") {
      respond_in_background(respond, [path] { return Reply::of_bytes(read_whole(path)); });
    } else {
      respond_in_background(respond,
                            [path, body = *invocation.body, options = header_options(invocation)] {
                              write_whole(path, body, options);
                              return Reply::of(nullptr);
                            });
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace norvane::shell
