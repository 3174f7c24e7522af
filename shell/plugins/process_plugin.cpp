#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "host/shell_host.hpp"
#include "plugins/plugins.hpp"
#include "updater/release.hpp"

namespace norvane::shell {
namespace {

// How long the old page may take to unload before the restart goes ahead anyway.
constexpr guint kUnloadTimeoutMs = 5000;

// Answers the failure when the program cannot be started now.
bool refused(Host& host, const Respond& respond) {
  const auto reason = why_not_startable(host.executable_path());
  if (reason) respond(Reply::failure("restart failed: " + *reason));
  return reason.has_value();
}

// Returns only when the restart failed; this process then keeps running as it was.
void reexecute(Host& host, const Respond& respond) {
  // Asked again: the file may have gone while the page unloaded.
  if (refused(host, respond)) return;
  const std::string& exe = host.executable_path();
  // The new process must find the identifier free, or it would hand over to us and end.
  host.release_for_restart();
  char* const argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  execv(exe.c_str(), argv);
  const int error = errno;
  host.restore_after_failed_restart();
  respond(Reply::failure(std::string("restart failed: ") + std::strerror(error)));
}

// exec ends the page without its pagehide and unload handlers, which is where unsaved
// work is written away; so the view first leaves the page, and the restart follows once
// the blank page has loaded (or the page took too long).
class UnloadThenRestart {
 public:
  static void start(Host& host, Respond respond) {
    auto* self = new UnloadThenRestart(host, std::move(respond));
    self->load_handler_ =
        g_signal_connect(host.web_view(), "load-changed", G_CALLBACK(on_load_changed), self);
    self->timeout_ = g_timeout_add(kUnloadTimeoutMs, on_timeout, self);
    webkit_web_view_load_uri(host.web_view(), "about:blank");
  }

 private:
  UnloadThenRestart(Host& host, Respond respond) : host_(host), respond_(std::move(respond)) {}

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    const char* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_FINISHED && uri != nullptr && std::string_view(uri) == "about:blank") {
      static_cast<UnloadThenRestart*>(data)->finish();
    }
  }

  static gboolean on_timeout(gpointer data) {
    auto* self = static_cast<UnloadThenRestart*>(data);
    self->timeout_ = 0;
    self->finish();
    return G_SOURCE_REMOVE;
  }

  void finish() {
    g_signal_handler_disconnect(host_.web_view(), load_handler_);
    if (timeout_ != 0) g_source_remove(timeout_);
    const std::unique_ptr<UnloadThenRestart> owned(this);
    reexecute(host_, respond_);
    // Still here: the restart failed, so bring the application back.
    webkit_web_view_go_back(host_.web_view());
  }

  Host& host_;
  Respond respond_;
  gulong load_handler_ = 0;
  guint timeout_ = 0;
};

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
      // Before the page is left: a program that cannot start costs nothing.
      if (refused(host, respond)) return true;
      if (host.web_view() == nullptr) {
        reexecute(host, respond);
      } else {
        UnloadThenRestart::start(host, respond);
      }
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace norvane::shell
