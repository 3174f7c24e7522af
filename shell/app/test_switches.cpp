/*
 * With NORVANE_SHELL_TEST_BUILD defined, environment variables redirect parts of start-up;
 * otherwise the same functions pass their argument through, return a fixed default or do nothing.
 * Most switches take a value and give back either it or a changed one, so callers can wrap them
 * around the normal inputs. The script switch works later, through two callbacks sharing one
 * static TestHook: a finished page load starts the script, and its completion writes the result
 * file.
 */
#include "app/test_switches.hpp"

#ifdef NORVANE_SHELL_TEST_BUILD
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/replace_all.hpp"
#include "assets/web_bundle.hpp"
#include "host/shell_host.hpp"
#endif

#include "app/self_test_report.hpp"

namespace norvane::shell {

#ifdef NORVANE_SHELL_TEST_BUILD

// The replacement is JSON cut off after a key, so parsing throws in buildContext and run() ends
// with its context failure status.
ContextSources with_test_fault(ContextSources sources) {
  const char* fault = std::getenv("NORVANE_SHELL_FAULT");
  if (fault != nullptr && std::string_view(fault) == "context")
    sources.config = "{\"productName\":";
  return sources;
}

namespace {

// Unset and empty give the same result, so an empty variable leaves the default in force.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

BuildSettings with_test_settings(BuildSettings settings) {
  if (auto origin = variable("NORVANE_SHELL_TEST_WEB_ORIGIN"); !origin.empty())
    settings.web_origin = origin;
  if (auto key = variable("NORVANE_SHELL_TEST_UPDATE_KEY"); !key.empty())
    settings.update_public_key = key;
  if (auto backend = variable("NORVANE_SHELL_TEST_BACKEND_URL"); !backend.empty())
    settings.backend_url = backend;
  return settings;
}

// The folder is read once, on the first call that names one; the static table then keeps the
// returned reference valid for the rest of the program.
const EmbeddedTable& with_test_web_dist(const EmbeddedTable& compiled) {
  const auto dist = variable("NORVANE_SHELL_TEST_WEB_DIST");
  if (dist.empty()) return compiled;
  // Fast compression: the bundle is read at every start of a test window.
  static const LoadedWebTable loaded(read_web_bundle(dist, 1));
  return loaded.table();
}

std::string test_update_authority() { return variable("NORVANE_SHELL_TEST_UPDATE_AUTHORITY"); }

std::string self_test_report_path() {
  auto path = variable("NORVANE_SHELL_TEST_SELF_TEST_REPORT");
  return path.empty() ? std::string(kSelfTestReportPath) : path;
}

// Both paths are compared in their JSON form, quotes and escapes included. Only a complete string
// value matches, and a new path holding a quote or backslash still leaves the capability valid
// JSON.
ContextSources with_test_self_test_report(ContextSources sources) {
  const auto path = self_test_report_path();
  if (path == kSelfTestReportPath) return sources;
  // Lives as long as the program, as the compiled sources do.
  static const std::string capability = replace_all(
      std::string(sources.capability), nlohmann::json(std::string(kSelfTestReportPath)).dump(),
      nlohmann::json(path).dump());
  sources.capability = capability;
  return sources;
}

// The result has no leading slash: "/cases/7" gives "cases/7", while "cases/7" and "//host/x" are
// refused and give the configured path.
std::string test_start_path(std::string configured) {
  auto path = variable("NORVANE_SHELL_TEST_START_PATH");
  // Only a path of the embedded origin: the switch never points the window elsewhere.
  if (path.empty() || path.front() != '/' || path.find("//") != std::string::npos)
    return configured;
  return path.substr(1);
}

namespace {

struct TestHook {
  Host* host;
  std::string script;
  std::string result_path;
  bool done = false;
};

// Exactly one outcome is written, the script's value as JSON or an object with hookError, so
// whoever waits for the file also learns of a failed script.
void on_test_script_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* hook = static_cast<TestHook*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  std::string text;
  if (value != nullptr) {
    char* json = jsc_value_to_json(value, 0);
    text = json != nullptr ? json : "null";
    g_free(json);
    g_object_unref(value);
  } else {
    text = nlohmann::json{{"hookError", error != nullptr ? error->message : "unknown"}}.dump();
    g_clear_error(&error);
  }
  // Written under another name and then renamed, so a reader waiting for the result path does not
  // see half a file. The unnamed stream is destroyed at the end of its statement, which flushes
  // and closes it before the rename.
  const std::string temporary = hook->result_path + ".partial";
  std::ofstream(temporary) << text;
  std::rename(temporary.c_str(), hook->result_path.c_str());
}

void on_test_page_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* hook = static_cast<TestHook*>(data);
  // The signal fires for several stages of each load. A page that is not local returns before done
  // is set, so it does not use up the single run.
  if (event != WEBKIT_LOAD_FINISHED || hook->done || !hook->host->shows_local_content()) return;
  // Set before the call because the script runs asynchronously, and another load may finish while
  // it is still running.
  hook->done = true;
  webkit_web_view_call_async_javascript_function(view, hook->script.c_str(), -1, nullptr, nullptr,
                                                 nullptr, nullptr, on_test_script_done, hook);
}

}  // namespace

void install_test_script(Host& host) {
  const char* script_path = std::getenv("NORVANE_SHELL_TEST_SCRIPT");
  const char* result_path = std::getenv("NORVANE_SHELL_TEST_RESULT");
  // Both variables are needed: without a result path there would be nowhere to report to.
  if (script_path == nullptr || result_path == nullptr) return;
  std::ifstream in(script_path);
  // Lives as long as the program: the script may still be running when the view goes.
  static TestHook hook{&host, std::string(std::istreambuf_iterator<char>(in), {}), result_path};
  g_signal_connect(host.web_view(), "load-changed", G_CALLBACK(on_test_page_load), &hook);
}

#else

ContextSources with_test_fault(ContextSources sources) { return sources; }
BuildSettings with_test_settings(BuildSettings settings) { return settings; }
const EmbeddedTable& with_test_web_dist(const EmbeddedTable& compiled) { return compiled; }
void install_test_script(Host&) {}
std::string test_update_authority() { return ""; }
std::string test_start_path(std::string configured) { return configured; }
ContextSources with_test_self_test_report(ContextSources sources) { return sources; }
std::string self_test_report_path() { return std::string(kSelfTestReportPath); }

#endif

}  // namespace norvane::shell
