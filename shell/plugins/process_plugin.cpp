#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/shell_host.hpp"
#include "plugins/plugins.hpp"

namespace norvane::shell {
namespace {

class ProcessPlugin : public Plugin {
 public:
  std::string name() const override { return "process"; }

  bool invoke(Host& host, const std::string& command, const Invocation& invocation,
              const Respond& respond) override {
    if (command == "exit") {
      const auto& code =
          invocation.args.contains("code") ? invocation.args["code"] : nlohmann::json(0);
      respond(Reply::of(nullptr));
      host.quit(code.is_number_integer() ? code.get<int>() : 0);
      return true;
    }
    if (command == "restart") {
      // The new process must find the identifier free, or it would hand over to us and end.
      host.release_for_restart();
      const std::string& exe = host.executable_path();
      char* const argv[] = {const_cast<char*>(exe.c_str()), nullptr};
      execv(exe.c_str(), argv);
      respond(Reply::failure(std::string("restart failed: ") + std::strerror(errno)));
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace norvane::shell
