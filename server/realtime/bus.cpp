/*
 * Links this process to the other servers through database notifications. publish queues a note in
 * the outbox and the publisher thread sends it in batches; the listener thread keeps its own
 * connection and hands what arrives to the hub, the change feed or the rights callback, by
 * channel. mutex_ guards the outbox and its counters, while stopping_ and the eventfd reach both
 * threads. The eventfd is written once, at shutdown, and never read, so it stays readable and cuts
 * short every later wait on it.
 */
#include "realtime/bus.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <iostream>

#include "auth/jwt.hpp"

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

constexpr const char* kNotesChannel = "norvane_realtime";
constexpr const char* kChangesChannel = "norvane_realtime_changes";
constexpr const char* kRightsChannel = "norvane_realtime_rights";
constexpr std::size_t kBatch = 64;

// Notifications are text: a broadcast's raw-byte payload crosses as base64url, marked "pb".
json bytes_to_wire(json note) {
  // Only p.payload is looked at; a note without bytes there stays unmarked, and bytes_from_wire
  // passes it through.
  const auto payload = note.find("p");
  if (payload == note.end() || !payload->is_object()) return note;
  const auto bytes = payload->find("payload");
  if (bytes == payload->end() || !bytes->is_binary()) return note;
  const auto& data = bytes->get_binary();
  *bytes = auth::base64url_encode(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  note["pb"] = true;
  return note;
}

// Undoes bytes_to_wire. A marked note whose payload is missing, no text or not valid base64url
// becomes null as a whole.
json bytes_from_wire(json note) {
  if (!note.value("pb", false)) return note;
  json& payload = note["p"];
  const auto text = payload.is_object() ? payload.find("payload") : payload.end();
  if (text == payload.end() || !text->is_string()) return json();
  const auto data = auth::base64url_decode(text->get_ref<const std::string&>());
  if (!data) return json();
  *text = json::binary(json::binary_t::container_type(data->begin(), data->end()));
  return note;
}

}  // namespace

Bus::Bus(db::Pool& pool, db::Pool& listen_pool, Hub& hub, ChangeFeed& feed,
         std::function<void(const std::string&)> rights_changed)
    : pool_(pool),
      listen_pool_(listen_pool),
      hub_(hub),
      feed_(feed),
      rights_changed_(std::move(rights_changed)),
      wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // The threads start in the body, once the eventfd they poll exists.
  listener_ = std::thread([this] { listen_loop(); });
  publisher_ = std::thread([this] { publish_loop(); });
}

Bus::~Bus() {
  // The flag is set before the write, so a thread woken by the eventfd finds it. Both joins come
  // before the close, as the threads poll the descriptor until they end. A listener waiting in
  // feed_.push on a full queue holds up its join until the feed makes room or is stopped.
  stopping_ = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
  wake_publisher_.notify_all();
  listener_.join();
  publisher_.join();
  ::close(wake_fd_);
}

void Bus::publish(json note) {
  {
    std::lock_guard lock(mutex_);
    // Equal payloads within one transaction would be folded into one notification.
    note["s"] = ++sequence_;
    json wire = bytes_to_wire(std::move(note));
    // Measured after encoding, since base64 turns three bytes into four characters.
    const std::size_t bytes = wire.dump().size();
    if (outbox_bytes_ + bytes > kMaxQueuedBusBytes) {
      // Logged once per run of drops; the next note that fits clears dropping_.
      if (!dropping_) std::clog << "realtime: other servers fall behind; notes to them are dropped\n";
      dropping_ = true;
      return;
    }
    dropping_ = false;
    outbox_bytes_ += bytes;
    outbox_.push_back({std::move(wire), bytes});
  }
  wake_publisher_.notify_one();
}

void Bus::publish_loop() {
  auto last_cleanup = std::chrono::steady_clock::now();
  while (!stopping_) {
    json batch = json::array();
    {
      std::unique_lock lock(mutex_);
      // Wakes after a second even without notes, so the cleanup below gets its chance.
      wake_publisher_.wait_for(lock, std::chrono::seconds(1),
                               [&] { return stopping_ || !outbox_.empty(); });
      // With 100 notes waiting, this round takes 64 and the next takes 36 without a pause, as the
      // outbox is not empty.
      while (!outbox_.empty() && batch.size() < kBatch) {
        outbox_bytes_ -= outbox_.front().bytes;
        batch.push_back(std::move(outbox_.front().note));
        outbox_.pop_front();
      }
    }
    const auto now = std::chrono::steady_clock::now();
    const bool cleanup = now - last_cleanup > std::chrono::seconds(30);
    if (batch.empty() && !cleanup) continue;
    try {
      pool_.with_connection([&](PGconn* connection) {
        if (!batch.empty()) {
          // One statement sends the whole batch, and the ordinality keeps it in outbox order.
          db::exec(connection,
                   "select realtime.send_notification($1, note::text) "
                   "from jsonb_array_elements($2::jsonb) with ordinality as x (note, position) "
                   "order by position",
                   {kNotesChannel, batch.dump()});
        }
        if (cleanup) {
          db::exec(connection,
                   "delete from realtime.messages where created_at < now() - interval '2 minutes'");
          // Set only after the delete succeeded, so a failed cleanup is tried again in the next
          // round.
          last_cleanup = now;
        }
      });
    } catch (const std::exception& error) {
      // The batch has already left the outbox, so its notes are not sent again.
      std::clog << "realtime: publishing to other servers failed: " << error.what() << '\n';
      pause();
    }
  }
}

void Bus::listen_loop() {
  while (!stopping_) {
    try {
      listen_pool_.with_connection([&](PGconn* connection) { listen_once(connection); });
    } catch (const std::exception& error) {
      if (!stopping_)
        std::clog << "realtime: listener lost its connection: " << error.what() << '\n';
      pause();
    }
  }
}

void Bus::listen_once(PGconn* connection) {
  db::exec(connection, std::string("listen ") + kNotesChannel);
  db::exec(connection, std::string("listen ") + kChangesChannel);
  db::exec(connection, std::string("listen ") + kRightsChannel);
  // Sent after the LISTENs, so the answers to it find this connection listening.
  publish({{"k", "hello"}, {"n", hub_.node_id()}});
  while (!stopping_) {
    pollfd fds[2] = {{PQsocket(connection), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (::poll(fds, 2, 2000) < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    if (stopping_) break;
    if (!PQconsumeInput(connection)) throw std::runtime_error(PQerrorMessage(connection));
    while (PGnotify* notify = PQnotifies(connection)) {
      // Copied first, because both strings live in the memory that PQfreemem releases.
      const std::string channel = notify->relname, payload = notify->extra;
      PQfreemem(notify);
      receive(connection, channel, payload);
    }
    if (PQstatus(connection) != CONNECTION_OK) throw std::runtime_error("connection closed");
  }
  // The connection goes back to the pool and must not gather notifications there.
  db::exec(connection, "unlisten *");
}

// Malformed text parses to a discarded value and is dropped below. A note such as {"overflow": 17}
// only points to row 17 of realtime.messages; if the cleanup has removed that row, the note is
// dropped too.
void Bus::receive(PGconn* connection, const std::string& channel, const std::string& payload) {
  json note = json::parse(payload, nullptr, false);
  std::size_t bytes = payload.size();
  if (note.is_object() && note.contains("overflow") && note["overflow"].is_number_integer()) {
    const db::Result parked =
        db::exec(connection, "select payload from realtime.messages where id = $1",
                 {std::to_string(note["overflow"].get<long long>())});
    // The feed's bound must count the parked payload, not the short pointer to it.
    bytes = parked.rows() ? parked.text(0, 0).size() : 0;
    note = parked.rows() ? json::parse(parked.text(0, 0), nullptr, false) : json();
  }
  if (!note.is_object()) return;
  if (channel == kChangesChannel) {
    feed_.push(std::move(note), bytes);
  } else if (channel == kRightsChannel) {
    if (const auto user = note.find("user"); user != note.end() && user->is_string())
      rights_changed_(user->get<std::string>());
  } else {
    hub_.apply_remote(bytes_from_wire(std::move(note)), std::chrono::steady_clock::now());
  }
}

// Waits a second between attempts, or returns at once when the server is stopping.
void Bus::pause() {
  pollfd fd{wake_fd_, POLLIN, 0};
  ::poll(&fd, 1, 1000);
}

}  // namespace norvane::server::realtime
