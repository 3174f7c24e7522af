/*
 * Starts the shell: gathers the plugins, builds the application context on a separate thread with
 * an 8 MiB stack, then moves both into the host and returns its status. The two threads share one
 * StartupJob, which carries the inputs in and either a context or an error text out. The starting
 * thread reads that outcome only after the join, so the job needs no lock.
 */
#include "app/run.hpp"

#include <pthread.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/test_switches.hpp"
#include "host/shell_host.hpp"
#include "plugins/plugins.hpp"

namespace norvane::shell {
namespace {

constexpr size_t kStartupStackBytes = 8 * 1024 * 1024;
constexpr int kContextFailureStatus = 101;

// A context still empty after the join means the build failed; failure then holds the exception's
// text.
struct StartupJob {
  const EmbeddedTable* assets;
  ContextSources sources;
  std::optional<ApplicationContext> context;
  std::string failure;
};

void* buildContextThreadBody(void* data) {
  auto& job = *static_cast<StartupJob*>(data);
  // An exception leaving a thread's body would end the process, so it becomes text here and run()
  // turns it into an exit status.
  try {
    job.context =
        buildContext(*job.assets, job.sources, with_test_settings(compiled_build_settings()),
                     is_development_build());
  } catch (const std::exception& error) {
    job.failure = error.what();
  }
  return nullptr;
}

}  // namespace

int run() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(single_instance_plugin());
  plugins.push_back(updater_plugin());
  plugins.push_back(dialog_plugin());
  plugins.push_back(fs_plugin());
  plugins.push_back(process_plugin());

  StartupJob job{&with_test_web_dist(compiled_embedded_table()),
                 with_test_fault(with_test_self_test_report(compiled_context_sources())),
                 std::nullopt, ""};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 ||
      pthread_attr_setstacksize(&attributes, kStartupStackBytes) != 0 ||
      pthread_create(&thread, &attributes, buildContextThreadBody, &job) != 0) {
    std::cerr << "unable to create thread with 8MiB stack" << std::endl;
    std::abort();
  }
  pthread_attr_destroy(&attributes);
  pthread_setname_np(thread, "norvane-startup");
  // The job lives in this stack frame, so the frame must stay until the thread has finished with
  // it.
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::cerr << "norvane: failed to build the generated application context: " << job.failure
              << std::endl;
    return kContextFailureStatus;
  }

  try {
    Host host(std::move(*job.context), std::move(plugins));
    return host.run();
  } catch (const std::exception& error) {
    std::cerr << "error while running Norvane: " << error.what() << std::endl;
    return 1;
  }
}

int appMain() { return run(); }

}  // namespace norvane::shell
