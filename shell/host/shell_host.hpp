#pragma once
// The web-view shell host: one GTK window with a WebKit view on the embedded files, the
// script bridge with its permission checks, and the plugins in registration order.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/context.hpp"
#include "fs/fs_scope.hpp"
#include "host/plugin.hpp"
#include "host/resources.hpp"

namespace norvane::shell {

// The host failed to start or run.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Host {
 public:
  Host(ApplicationContext context, std::vector<std::unique_ptr<Plugin>> plugins);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Runs until the window closes or a plugin quits; returns the exit status.
  int run();

  const ApplicationContext& context() const { return context_; }
  GtkWindow* window() const { return window_; }  // "main"; null before it exists
  WebKitWebView* web_view() const { return web_view_; }
  ResourceTable& resources() { return resources_; }
  FsScope& fs_scope() { return *fs_scope_; }
  const std::string& executable_path() const { return executable_path_; }
  const std::string& invoke_key() const { return invoke_key_; }

  // An ordered sender for the page's channel reference ("__CHANNEL__:7"); any thread.
  std::function<void(nlohmann::json)> channel(const nlohmann::json& reference);

  static void on_main_thread(std::function<void()> task);

  // `release` runs before the program re-executes itself, so the new process can take the
  // lock; `restore` runs when the re-execution failed and this process carries on.
  void add_restart_hooks(std::function<void()> release, std::function<void()> restore) {
    restart_hooks_.push_back({std::move(release), std::move(restore)});
  }
  void release_for_restart();
  void restore_after_failed_restart();

  void quit(int status);

  // Whether the view currently shows the shell's own origin.
  bool shows_local_content() const;

  void dispatch(const std::string& command_key, const Invocation& invocation,
                const Respond& respond);

 private:
  void create_window();

  ApplicationContext context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  ResourceTable resources_;
  std::unique_ptr<FsScope> fs_scope_;
  std::string executable_path_;
  std::string invoke_key_;
  struct RestartHooks {
    std::function<void()> release, restore;
  };
  std::vector<RestartHooks> restart_hooks_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  int exit_status_ = 0;
  bool quitting_ = false;
  bool main_loop_running_ = false;
};

// Serves the local origin: embedded files and the bridge endpoint "/__ipc/".
void handle_scheme_request(Host& host, WebKitURISchemeRequest* request);

// Downloads through a save dialog, new windows to the system browser, no file navigation.
void install_web_view_policies(Host& host, WebKitWebContext* context, WebKitWebView* view);

// The bridge script, ready to inject.
std::string bridge_script(const std::string& invoke_key, const std::string& self_test_report);

}  // namespace norvane::shell
