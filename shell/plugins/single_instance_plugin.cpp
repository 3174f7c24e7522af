#include <glib-unix.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <thread>

#include "host/shell_host.hpp"
#include "instance/single_instance.hpp"
#include "plugins/plugins.hpp"

namespace norvane::shell {

// A later launch was handed over: bring the window forward. The launch's arguments and
// folder mean nothing to the program and are dropped; a refused request is ignored.
void onSecondInstance(Host& host, const std::vector<std::string>& /*arguments*/,
                      const std::string& /*cwd*/) {
  GtkWindow* window = host.window();
  if (window == nullptr) return;
  gtk_window_deiconify(window);
  gtk_window_present(window);
}

// The one way the plugin reaches onSecondInstance.
void onSecondInstanceShim(Host& host, const std::vector<std::string>& arguments,
                          const std::string& cwd) {
  onSecondInstance(host, arguments, cwd);
}

namespace {

HandOver this_launch() {
  HandOver launch;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  for (std::string argument; std::getline(cmdline, argument, '\0');)
    launch.arguments.push_back(argument);
  if (char* cwd = getcwd(nullptr, 0)) {
    launch.working_directory = cwd;
    free(cwd);
  }
  return launch;
}

class SingleInstancePlugin : public Plugin {
 public:
  std::string name() const override { return "single-instance"; }

  void setup(Host& host) override {
    try {
      instance_ = SingleInstance::acquire(host.context().config.identifier, this_launch());
    } catch (const std::exception& error) {
      throw HostError(error.what());
    }
    if (instance_.role() == SingleInstance::Role::handed_over) {
      host.quit(0);
      return;
    }
    host_ = &host;
    listen();
    host.add_restart_hooks(
        [this] {
          if (source_ != 0) g_source_remove(source_);
          source_ = 0;
          instance_.release();
        },
        [this] {
          if (instance_.reacquire()) {
            listen();
          } else {
            std::cerr << "norvane: another launch took over while the restart failed; this "
                         "window no longer answers later launches\n";
          }
        });
  }

  bool invoke(Host&, const std::string&, const Invocation&, const Respond&) override {
    return false;
  }

 private:
  void listen() {
    source_ =
        g_unix_fd_add(instance_.listen_fd(), G_IO_IN, &SingleInstancePlugin::on_connection, this);
  }

  // A stalled launch must not freeze the window: its hand-over is read on a thread of its
  // own and only the finished hand-over comes back to the event loop.
  static gboolean on_connection(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<SingleInstancePlugin*>(data);
    const int fd = self->instance_.accept_connection();
    if (fd < 0) return G_SOURCE_CONTINUE;
    Host* host = self->host_;
    std::thread([host, fd] {
      if (auto hand_over = SingleInstance::read_hand_over(fd)) {
        Host::on_main_thread([host, hand_over = std::move(*hand_over)] {
          onSecondInstanceShim(*host, hand_over.arguments, hand_over.working_directory);
        });
      }
    }).detach();
    return G_SOURCE_CONTINUE;
  }

  SingleInstance instance_;
  Host* host_ = nullptr;
  guint source_ = 0;
};

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin() {
  return std::make_unique<SingleInstancePlugin>();
}

}  // namespace norvane::shell
