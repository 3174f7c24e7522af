/*
 * Finds, downloads and installs updates for the page in separate steps. A check stores the release
 * it found among the host's resources and gives the page its number; a download takes that number
 * and stores the bytes under a second one; an install needs both. The combined command fetches and
 * installs in one job without storing the bytes. Network and install work runs in the background,
 * but resources are added on the main thread, so those answers are sent from there.
 */
#include "app/test_switches.hpp"
#include "host/shell_host.hpp"
#include "plugins/plugins.hpp"
#include "updater/release.hpp"

namespace norvane::shell {
namespace {

// Upper limits handed to https_get: 1 MiB (1,048,576 bytes) for a manifest and 1 GiB for an
// update.
constexpr size_t kMaxManifestBytes = 1 << 20;
constexpr size_t kMaxUpdateBytes = size_t{1} << 30;

// Gives downloaded bytes a type of their own, since resources are looked up by type as well as by
// number.
struct DownloadedUpdate {
  std::string bytes;
};

// A missing, negative or non-integer number becomes 0; callers then go by whether the lookup finds
// anything.
uint32_t rid_argument(const nlohmann::json& args, const char* name) {
  const auto found = args.find(name);
  return found != args.end() && found->is_number_unsigned() ? found->get<uint32_t>() : 0;
}

class UpdaterPlugin : public Plugin {
 public:
  std::string name() const override { return "updater"; }

  // Must run before the first command: check reads the endpoints from this copy and install_bytes
  // the key.
  void setup(Host& host) override { settings_ = host.context().config.updater; }

  bool invoke(Host& host, const std::string& command, const Invocation& invocation,
              const Respond& respond) override {
    const auto& args = invocation.args;
    if (command == "check") {
      check(host, respond);
    } else if (command == "download" || command == "download_and_install") {
      const auto release = host.resources().get<Release>(rid_argument(args, "rid"));
      if (!release) {
        respond(Reply::failure("unknown update: check for updates first"));
        return true;
      }
      const auto send = host.channel(args.contains("onEvent") ? args["onEvent"] : nlohmann::json());
      if (command == "download") {
        download(host, release, send, respond);
      } else {
        // The job holds the release by shared pointer, but the plugin and the host only by
        // address, so both must outlive it.
        respond_in_background(respond, [this, &host, release, send] {
          install_bytes(host, *release, fetch(*release, send));
          return Reply::of(nullptr);
        });
      }
    } else if (command == "install") {
      // The two numbers come from different steps, check and download; if either finds nothing,
      // the install is refused before any work starts.
      const auto release = host.resources().get<Release>(rid_argument(args, "updateRid"));
      const auto bytes = host.resources().get<DownloadedUpdate>(rid_argument(args, "bytesRid"));
      if (!release || !bytes) {
        respond(Reply::failure("Update.install called before Update.download"));
        return true;
      }
      respond_in_background(respond, [this, &host, release, bytes] {
        install_bytes(host, *release, bytes->bytes);
        return Reply::of(nullptr);
      });
    } else {
      return false;
    }
    return true;
  }

 private:
  void check(Host& host, const Respond& respond) {
    // Copied so that the job does not reach into the plugin from another thread.
    const auto endpoints = settings_.endpoints;
    const std::string current = host.context().config.version;
    respond_in_background(respond, [&host, endpoints, current, respond] {
      std::string failures;
      // Endpoints are tried in order, and the first with a usable manifest decides, even if it
      // offers nothing newer: the answer is then null and later endpoints are not asked.
      for (const auto& endpoint : endpoints) {
        try {
          const auto manifest = nlohmann::json::parse(
              https_get(endpoint, kMaxManifestBytes, {}, test_update_authority()));
          auto release = newer_release(manifest, current, release_target());
          if (!release) return std::optional<Reply>(Reply::of(nullptr));
          auto shared = std::make_shared<const Release>(std::move(*release));
          // Handles are handed out on the main thread; answer from there.
          Host::on_main_thread([&host, shared, current, respond] {
            const uint32_t rid = host.resources().add(shared);
            respond(Reply::of({{"rid", rid},
                               {"currentVersion", current},
                               {"version", shared->version},
                               {"date", shared->date},
                               {"body", shared->notes},
                               {"rawJson", shared->raw}}));
          });
          // An empty optional means the job itself has no answer, because the closure above sends
          // it.
          return std::optional<Reply>();
        } catch (const std::exception& error) {
          // A failed request, bad JSON or an unusable manifest moves on to the next endpoint. The
          // reasons reach the page only if all fail, joined as "first: reason; second: reason".
          failures += (failures.empty() ? "" : "; ") + endpoint + ": " + error.what();
        }
      }
      return std::optional<Reply>(
          Reply::failure(endpoints.empty() ? "no update endpoint is configured" : failures));
    });
  }

  // Runs on a background thread and reports to the page as it goes. "Finished" is sent only after
  // https_get has returned, so a download that throws ends without it.
  static std::string fetch(const Release& release,
                           const std::function<void(nlohmann::json)>& send) {
    DownloadProgress progress;
    progress.started = [&](std::optional<uint64_t> length) {
      // contentLength is null when the size is not known beforehand, so the page cannot count on a
      // percentage.
      send({{"event", "Started"},
            {"data",
             {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}}}});
    };
    progress.chunk = [&](size_t length) {
      send({{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
    };
    auto bytes = https_get(release.url, kMaxUpdateBytes, progress, test_update_authority());
    send({{"event", "Finished"}});
    return bytes;
  }

  static void download(Host& host, std::shared_ptr<const Release> release,
                       std::function<void(nlohmann::json)> send, const Respond& respond) {
    respond_in_background(respond, [&host, release, send, respond] {
      auto bytes =
          std::make_shared<const DownloadedUpdate>(DownloadedUpdate{fetch(*release, send)});
      // The number answered here is the one the page later passes to install as bytesRid.
      Host::on_main_thread(
          [&host, bytes, respond] { respond(Reply::of(host.resources().add(bytes))); });
      return std::optional<Reply>();
    });
  }

  // Both install commands end here, so they use the same configured key and replace the same
  // executable path.
  void install_bytes(Host& host, const Release& release, const std::string& bytes) const {
    install_update(release, bytes, settings_.pubkey, host.executable_path());
  }

  UpdaterSettings settings_;
};

}  // namespace

std::unique_ptr<Plugin> updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace norvane::shell
