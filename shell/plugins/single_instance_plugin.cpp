#include <glib-unix.h>
#include <unistd.h>

#include <fstream>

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
    source_ =
        g_unix_fd_add(instance_.listen_fd(), G_IO_IN, &SingleInstancePlugin::on_connection, this);
    host.add_release_hook([this] {
      g_source_remove(source_);
      instance_.release();
    });
  }

  bool invoke(Host&, const std::string&, const Invocation&, const Respond&) override {
    return false;
  }

 private:
  static gboolean on_connection(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<SingleInstancePlugin*>(data);
    if (auto hand_over = self->instance_.accept_hand_over()) {
      onSecondInstance(*self->host_, hand_over->arguments, hand_over->working_directory);
    }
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
