/*
 * Starts the shell, runs its event loop and carries commands and messages between the page and the
 * plugins. Host::run prepares the display, the invoke key, the private folders and the file scope,
 * lets each plugin set itself up, then builds the window and enters the GTK loop. Commands reach
 * the plugins through Host::dispatch and are answered through the Respond function they are given,
 * while Host::channel pushes further messages into the page as scripts. GTK and WebKit are touched
 * on the main thread only, and other threads get there through Host::on_main_thread. Host::quit
 * records the exit status and ends either the start-up or the loop.
 */
#include "host/shell_host.hpp"

#include <glib-unix.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/test_switches.hpp"
#include "assets/asset_protocol.hpp"
#include "config/window_icon.hpp"

namespace norvane::shell {
namespace {

std::string random_key() {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) throw HostError("libsodium failed to initialise");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // Each byte becomes two hex digits and the text ends with a null: 32 bytes need 65 characters.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

std::string own_executable() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) throw HostError("cannot find the program's own executable");
  // readlink does not terminate its result with a null, so the string is built from the returned
  // length.
  return std::string(path, static_cast<size_t>(length));
}

// Creates the folder and its missing parents from the top down: "/a/b/c" makes "/a", "/a/b" and
// then "/a/b/c". The results of mkdir are not examined, so existing folders keep their mode and
// only new ones get 0700.
void make_private_folder(const std::string& path) {
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0700);
    if (at == std::string::npos) break;
  }
}

// Returning G_SOURCE_REMOVE makes the task run once, after which GLib calls delete_task to free
// it. A task must not throw, since the exception would have to pass through GLib's C code.
gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

void on_destroy(GtkWidget*, gpointer data) { static_cast<Host*>(data)->quit(0); }

// Closing the window asks the page first, as leaving it would: WebKit runs its beforeunload
// handlers (a page with unsaved edits asks), and the view's "close" then ends the window.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  webkit_web_view_try_close(static_cast<Host*>(data)->web_view());
  // TRUE stops GTK's default handling, which would destroy the window before the page could
  // answer.
  return TRUE;
}

void on_view_close(WebKitWebView*, gpointer data) {
  // Destroying the window fires on_destroy, which is where closing turns into quit.
  gtk_widget_destroy(GTK_WIDGET(static_cast<Host*>(data)->window()));
}

// Ctrl-C in a terminal and a session's SIGTERM end the event loop like closing the window.
gboolean on_stop_signal(gpointer data) {
  // GLib delivers the signal from the event loop and not in signal context, so calling quit is
  // allowed. It goes there directly, without the question that on_delete puts to the page.
  static_cast<Host*>(data)->quit(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

// The thread is detached and nobody waits for it, so the work has to own whatever it uses or share
// its ownership. Exceptions not derived from std::exception are not caught here and would end the
// program.
void respond_in_background(Respond respond, std::function<std::optional<Reply>()> work) {
  std::thread([respond = std::move(respond), work = std::move(work)] {
    try {
      if (auto reply = work()) respond(std::move(*reply));
    } catch (const std::exception& error) {
      respond(Reply::failure(error.what()));
    }
  }).detach();
}

Host::Host(ApplicationContext context, std::vector<std::unique_ptr<Plugin>> plugins)
    : context_(std::move(context)), plugins_(std::move(plugins)) {}

Host::~Host() = default;

// Runs the task at once when the caller is the thread running the main loop, and queues it
// otherwise. Code on the main thread must therefore expect the task to have finished before this
// call returns.
void Host::on_main_thread(std::function<void()> task) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task,
                             std::make_unique<std::function<void()>>(std::move(task)).release(),
                             delete_task);
}

void Host::quit(int status) {
  // The first call decides the status: after quit(3), the quit(0) from a window being destroyed
  // changes nothing. The flags are plain members, so call this on the main thread.
  if (quitting_) return;
  quitting_ = true;
  exit_status_ = status;
  // Before the loop runs there is nothing for GTK to stop; run checks quitting_ after each
  // start-up step instead.
  if (main_loop_running_) gtk_main_quit();
}

void Host::release_for_restart() {
  // Hooks run in the order they were added. Both functions of a pair must be callable, because
  // calling an empty std::function throws.
  for (auto& hooks : restart_hooks_) hooks.release();
}

void Host::restore_after_failed_restart() {
  for (auto& hooks : restart_hooks_) hooks.restore();
}

// Asks the view for its present address on each call, so the answer changes as soon as the view
// navigates elsewhere.
bool Host::shows_local_content() const {
  if (web_view_ == nullptr) return false;
  const char* uri = webkit_web_view_get_uri(web_view_);
  const std::string prefix = std::string(kLocalOrigin) + "/";
  return uri != nullptr && std::string_view(uri).substr(0, prefix.size()) == prefix;
}

std::function<void(nlohmann::json)> Host::channel(const nlohmann::json& reference) {
  const std::string prefix = "__CHANNEL__:";
  const std::string text = reference.is_string() ? reference.get<std::string>() : "";
  // The id is pasted into a script without quotes, so nothing but digits is accepted:
  // "__CHANNEL__:7" gives 7, while an empty id or "7)" throws.
  if (text.rfind(prefix, 0) != 0 || text.size() == prefix.size() ||
      text.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
    throw std::runtime_error("expected a channel argument");
  }
  const std::string id = text.substr(prefix.size());
  // Copies of the sender share this counter. Messages sent from several threads may be queued in
  // another order, and the number still tells the page which came first.
  auto next_index = std::make_shared<std::atomic<uint64_t>>(0);
  return [this, id, next_index](nlohmann::json message) {
    const uint64_t index = (*next_index)++;
    // For channel 7 the first message {"a":1} ends in deliver(7,0,{"a":1}). The test in front
    // makes the script do nothing on a page without the bridge.
    const std::string script =
        "window.__NORVANE_INTERNALS__&&window.__NORVANE_INTERNALS__.deliver(" + id + "," +
        std::to_string(index) + "," + message.dump() + ")";
    on_main_thread([this, script] {
      // Checked at delivery and not at sending, because the view may have moved to a remote page
      // while the task was queued.
      if (!shows_local_content()) return;
      webkit_web_view_evaluate_javascript(web_view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    });
  };
}

void Host::dispatch(const std::string& key, const Invocation& invocation, const Respond& respond) {
  const auto bar = key.find('|');
  // Relies on the key's shape having been checked: in "plugin:fs|read" the bar is at 9, so the
  // module is the two characters from 7, "fs", and the command is "read".
  const std::string module = key.substr(7, bar - 7);
  const std::string command = key.substr(bar + 1);
  const auto& config = context_.config;
  // Built-in commands are answered before the plugins are asked, so a plugin named "app" would not
  // receive these three.
  if (module == "app" && (command == "name" || command == "version" || command == "identifier")) {
    respond(Reply::of(command == "name"      ? config.product_name
                      : command == "version" ? config.version
                                             : config.identifier));
    return;
  }
  if (module == "resources" && command == "close") {
    // Looking up a missing name in a constant JSON object is undefined, so contains has to come
    // first.
    const auto& rid = invocation.args.contains("rid") ? invocation.args["rid"] : nlohmann::json();
    if (!rid.is_number_unsigned()) {
      respond(Reply::failure("resources.close needs a numeric rid"));
    } else {
      // The result is ignored, so closing a handle that is already gone is also answered as
      // success.
      resources_.close(rid.get<uint32_t>());
      respond(Reply::of(nullptr));
    }
    return;
  }
  for (auto& plugin : plugins_) {
    // A plugin that returns false passes the command on, so several plugins can share one module
    // name. One that returns true has taken on the duty to respond.
    if (plugin->name() == module && plugin->invoke(*this, command, invocation, respond)) return;
  }
  respond(Reply::failure("unsupported command: " + key +
                         " is granted but this desktop shell does not offer it"));
}

void Host::create_window() {
  // The configuration must list at least one window, as front() on an empty vector is undefined.
  const WindowConfig& config = context_.config.windows.front();
  const auto folders = base_directories(context_.config.identifier);

  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (folders.at("$APPDATA") + "/webview").c_str(), "base-cache-directory",
      (folders.at("$APPCACHE") + "/webview").c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(
      web_context_, "norvane",
      [](WebKitURISchemeRequest* request, gpointer self) {
        handle_scheme_request(*static_cast<Host*>(self), request);
      },
      this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "norvane");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "norvane");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const char* local_pages[] = {"norvane://localhost/*", nullptr};
  // The script carries the invoke key, so it is limited to the top frame of local pages. Injecting
  // it at document start puts the bridge in place before the page's own scripts run.
  WebKitUserScript* bridge =
      webkit_user_script_new(bridge_script(invoke_key_, self_test_report_path()).c_str(),
                             WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, local_pages, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);

  const bool development = context_.config.development_policy.has_value();
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", development, "javascript-can-open-windows-automatically", FALSE,
      nullptr);
  // The web context and content manager can be set only while the view is being constructed, so
  // they are passed to g_object_new.
  web_view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                   "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  if (development) {
    g_object_set(web_view_, "default-content-security-policy",
                 render_policy(*context_.config.development_policy).c_str(), nullptr);
  }
  install_web_view_policies(*this, web_context_, web_view_);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config.title.c_str());
  // The pixbuf reads raw memory without knowing its length, so the size must match exactly, with
  // four bytes per pixel. It does not copy the pixels either: context_ has to keep them unchanged
  // while the icon is in use.
  if (context_.window_icon.size() == size_t{kWindowIconSize} * kWindowIconSize * 4) {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.window_icon.data(), GDK_COLORSPACE_RGB,
                                               TRUE, 8, kWindowIconSize, kWindowIconSize,
                                               kWindowIconSize * 4, nullptr, nullptr);
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }
  gtk_window_set_default_size(window_, config.width, config.height);
  GdkGeometry geometry{};
  geometry.min_width = config.min_width;
  geometry.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(web_view_, "close", G_CALLBACK(on_view_close), this);
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);

  const std::string start =
      development ? context_.config.dev_url
                  : std::string(kLocalOrigin) + "/" + test_start_path(config.url);
  // Loading comes last, so the policies and signal handlers already apply to the first page.
  webkit_web_view_load_uri(web_view_, start.c_str());
}

int Host::run() {
  if (!gtk_init_check(nullptr, nullptr)) throw HostError("cannot open the display");
  executable_path_ = own_executable();
  // The key must exist before create_window, which writes it into the bridge script.
  invoke_key_ = random_key();
  // Before the scope canonicalises its folders: a first run must find them to resolve links.
  const auto folders = base_directories(context_.config.identifier);
  make_private_folder(folders.at("$APPDATA"));
  make_private_folder(folders.at("$APPCACHE"));
  // Without a configured "fs" scope both lists are empty. The scope is built before the plugins'
  // setup, because fs_scope() dereferences the pointer.
  fs_scope_ = std::make_unique<FsScope>(
      context_.acl.global_scopes.count("fs") ? context_.acl.global_scopes.at("fs").allow
                                             : std::vector<std::string>{},
      context_.acl.global_scopes.count("fs") ? context_.acl.global_scopes.at("fs").deny
                                             : std::vector<std::string>{},
      folders);
  for (auto& plugin : plugins_) {
    plugin->setup(*this);
    // A plugin that quits ends start-up here: later plugins are not set up and no window appears.
    if (quitting_) return exit_status_;
  }
  create_window();
  install_test_script(*this);
  if (quitting_) return exit_status_;
  g_unix_signal_add(SIGINT, on_stop_signal, this);
  g_unix_signal_add(SIGTERM, on_stop_signal, this);
  main_loop_running_ = true;
  gtk_main();
  main_loop_running_ = false;
  return exit_status_;
}

}  // namespace norvane::shell
