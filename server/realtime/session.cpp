/*
 * Runs one client socket: frames are decoded, dispatched by handle, and turned into calls on the
 * shared hub and change feed. Joins, token refreshes and periodic rechecks need the database, so
 * they run on the access workers and come back to finish under the session's mutex_. That mutex
 * guards channels_ and closed_ against the socket, the ticker and the workers. Each JoinedChannel
 * has a smaller lock of its own for the caller, rules and expiry. Its methods do not take the
 * session's lock, so the order is session first, channel second.
 */
#include "realtime/session.hpp"

#include <iostream>
#include <random>

#include "auth/jwt.hpp"
#include "realtime/access.hpp"
#include "realtime/changes.hpp"
#include "realtime/runtime.hpp"
#include "realtime/send_rules.hpp"

namespace norvane::server::realtime {

using nlohmann::json;

namespace {

// Without a numeric "exp" the channel has no expiry. A fraction is cut off, so 1000.9 expires at
// 1000.
std::optional<long long> expiry_of(const auth::Caller& caller) {
  const auto exp = caller.claims.find("exp");
  if (exp == caller.claims.end() || !exp->is_number()) return std::nullopt;
  return static_cast<long long>(exp->get<double>());
}

// One generator per thread, so joins on different threads need no lock around it.
std::string random_presence_key() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 32; ++i) key.push_back(kDigits[generator() % 16]);
  return key;
}

// Returns a reference into value or to a shared empty object, so lookups can be chained through
// missing levels. The result must not outlive value.
const json& object_at(const json& value, const char* key) {
  static const json empty = json::object();
  if (!value.is_object()) return empty;
  const auto found = value.find(key);
  return found != value.end() && found->is_object() ? *found : empty;
}

// Only a JSON true counts: "true" and 1 read as false.
bool flag(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

void send_frame(http::WebSocketConnection& connection, Frame frame) {
  if (frame.binary) {
    connection.send_binary(std::move(frame.data));
  } else {
    connection.send_text(std::move(frame.data));
  }
}

// Gives expired tokens one fixed wording, whatever else the verifier's message says; other
// messages pass through unchanged.
std::string token_refusal(const std::string& message) {
  return message.find("expired") != std::string::npos ? "Token has expired" : message;
}

}  // namespace

// One channel this socket has joined: a hub member, and a change subscriber when it asked
// for table changes. Its caller follows the access_token refreshes.
class JoinedChannel : public Member, public ChangeSubscriber {
 public:
  // The connection is held weakly, so a channel still referenced elsewhere does not keep a closed
  // socket alive; deliver then does nothing.
  JoinedChannel(std::weak_ptr<http::WebSocketConnection> connection, ProtocolVersion version)
      : connection_(std::move(connection)), version_(version) {}

  // These, the flags and the bindings are filled in before the hub or feed is given the channel
  // and are only read afterwards, which is why mutex_ does not cover them. topic is the client's
  // full topic, the key in channels_; hub_channel is the key used with the hub.
  std::string topic, join_ref, hub_channel, tracker, presence_key;
  bool is_private = false, self = false, ack = false;
  std::vector<ChangeBinding> bindings;

  void deliver(const Message& message) override {
    const auto connection = connection_.lock();
    if (!connection) return;
    try {
      send_frame(*connection, encode_frame(version_, message));
    } catch (const FrameError&) {
      // Raw bytes cannot reach a 1.0.0 socket; any other form of them would be wrong data.
    }
  }
  void deliver_change(const json& payload) override {
    Message message;
    message.topic = topic;
    message.event = "postgres_changes";
    message.payload = payload;
    deliver(message);
  }
  const std::vector<ChangeBinding>& change_bindings() const override { return bindings; }
  // Empty from the moment expired_for notices the expiry until set_caller brings a new token.
  std::optional<auth::Caller> change_caller() const override {
    std::lock_guard lock(mutex_);
    if (expired_) return std::nullopt;
    return caller_;
  }

  // Caller, rules and expiry change under one lock, so change_caller cannot see a half-made
  // switch. Clearing expired_ lets a refreshed channel receive changes again.
  void set_caller(auth::Caller caller, SendRules rules) {
    std::lock_guard lock(mutex_);
    expires_at_ = expiry_of(caller);
    caller_ = std::move(caller);
    rules_ = std::move(rules);
    expired_ = false;
  }
  auth::Caller caller() const {
    std::lock_guard lock(mutex_);
    return caller_;
  }
  bool may_send(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return rules_.allows(event);
  }
  json presence_identity() const {
    std::lock_guard lock(mutex_);
    return rules_.presence_identity;
  }
  // Seconds since the token expired, once it has.
  std::optional<long long> expired_for(long long now) {
    std::lock_guard lock(mutex_);
    // The expiry second itself counts as expired: with exp 1000, a now of 999 gives nothing, 1000
    // gives 0 and 1007 gives 7.
    if (!expires_at_ || *expires_at_ > now) return std::nullopt;
    // Not just a query: this is also what makes change_caller come back empty.
    expired_ = true;
    return now - *expires_at_;
  }

 private:
  std::weak_ptr<http::WebSocketConnection> connection_;
  ProtocolVersion version_;
  mutable std::mutex mutex_;
  auth::Caller caller_;
  SendRules rules_;
  std::optional<long long> expires_at_;
  bool expired_ = false;
};

Session::Session(std::shared_ptr<Runtime> runtime,
                 std::shared_ptr<http::WebSocketConnection> connection, ProtocolVersion version,
                 auth::Caller socket_caller, std::string socket_id)
    : runtime_(std::move(runtime)),
      connection_(std::move(connection)),
      version_(version),
      socket_caller_(std::move(socket_caller)),
      socket_id_(std::move(socket_id)),
      last_seen_(std::chrono::steady_clock::now()),
      rechecked_at_(last_seen_) {}

// No shared_ptr is left by now, so a worker's weak pointer can no longer lock and no mutex is
// needed. After on_close there is nothing left to remove.
Session::~Session() { close_all(); }

void Session::on_message(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  // Set before decoding, so even a malformed or oversized frame shows that the client is alive.
  last_seen_ = std::chrono::steady_clock::now();
  // The 2.0.0 client's binary pushes start with their kind byte; text frames are JSON.
  const bool binary = version_ == ProtocolVersion::v2 && !text.empty() && text.front() == '\x03';
  // Checked before decoding, so an oversized frame is not parsed. Exactly 1,048,576 bytes still
  // passes.
  if (text.size() > kMaxFrameBytes) {
    refuse_frame(text, binary, "Message exceeds the maximum size of 1 MB");
    return;
  }
  Message message;
  try {
    message = decode_frame(version_, {binary, std::string(text)});
  } catch (const FrameError& error) {
    refuse_frame(text, binary, std::string("Malformed message: ") + error.what());
    return;
  }
  // JSON accessors throw on a field of the wrong type, such as a numeric presence key. Catching
  // here turns that into an error reply and keeps the socket open.
  try {
    handle(message);
  } catch (const std::exception& error) {
    std::clog << "realtime: message failed: " << error.what() << '\n';
    reply_error(message, "Internal error");
  }
}

void Session::on_close() {
  std::lock_guard lock(mutex_);
  // A join or recheck still waiting on a worker looks at this flag and drops its result.
  closed_ = true;
  close_all();
}

void Session::tick(std::chrono::steady_clock::time_point now, long long epoch_now) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  if (now - last_seen_ > runtime_->idle_timeout) {
    // Missed heartbeats: the client is gone, and so is its presence.
    closed_ = true;
    close_all();
    connection_->close();
    return;
  }
  // Collected first, because close_channel erases from channels_ and would break the loop over it.
  // The topics are copies for the same reason.
  std::vector<std::pair<std::string, long long>> expired;
  for (const auto& [topic, channel] : channels_) {
    if (const auto seconds = channel->expired_for(epoch_now)) expired.emplace_back(topic, *seconds);
  }
  for (const auto& [topic, seconds] : expired) {
    close_channel(topic, "Token has expired " + std::to_string(seconds) + " seconds ago");
  }
  if (now - rechecked_at_ >= runtime_->recheck_every) {
    // Moved on when the checks are queued, not when they are answered, so slow answers do not make
    // the next tick queue them again.
    rechecked_at_ = now;
    recheck_private_channels(nullptr);
  }
}

void Session::recheck_user(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  if (!closed_) recheck_private_channels(&user_id);
}

void Session::recheck_private_channels(const std::string* only_user) {
  for (const auto& [topic, channel] : channels_) {
    const auto caller = channel->caller();
    // A channel still joining has no caller yet; its join checks it.
    if (!channel->is_private || caller.role.empty()) continue;
    if (only_user && caller.user_id != *only_user) continue;
    recheck(channel, topic, caller);
  }
}

// The order of the tests matters. Socket-level "phoenix" messages and joins come before the
// lookup, since they have no channel yet. Leaves and token refreshes come before the expiry test,
// so a client whose token has just run out can still leave or renew.
void Session::handle(const Message& message) {
  if (message.topic == "phoenix") {
    if (message.event == "heartbeat") reply(message, "ok", json::object());
    return;
  }
  if (message.event == "phx_join") return join(message);
  const auto found = channels_.find(message.topic);
  if (found == channels_.end()) return reply_error(message, "unmatched topic");
  // A copy, not a reference to the map entry: the branches below may erase that entry while the
  // channel is still in use.
  const std::shared_ptr<JoinedChannel> channel = found->second;
  if (message.event == "phx_leave") {
    remove_channel(message.topic);
    return reply(message, "ok", json::object());
  }
  if (message.event == "access_token") return refresh_token(channel, message);
  if (const auto seconds = channel->expired_for(auth::epoch_seconds())) {
    return close_channel(message.topic,
                         "Token has expired " + std::to_string(*seconds) + " seconds ago");
  }
  if (message.event == "broadcast") return push_broadcast(*channel, message);
  if (message.event == "presence") return push_presence(*channel, message);
  reply_error(message, "unknown event " + message.event);
}

// The first half of a join, run under the session's lock: it parses the request, settles the
// caller and queues the access check. Nothing is registered with the hub or feed yet, so an error
// return here has nothing to undo.
void Session::join(const Message& message) {
  const json& config = object_at(message.payload, "config");
  const std::string topic = client_topic(message.topic);
  auto channel = std::make_shared<JoinedChannel>(connection_, version_);
  channel->topic = message.topic;
  // Falls back to the message's own ref, then to an empty string. close_channel later echoes it so
  // that the client can tell which join was closed.
  channel->join_ref = message.join_ref.value_or(message.ref.value_or(""));
  channel->is_private = flag(config, "private");
  channel->self = flag(object_at(config, "broadcast"), "self");
  channel->ack = flag(object_at(config, "broadcast"), "ack");
  const json& presence = object_at(config, "presence");
  channel->presence_key = presence.value("key", "");
  // For a signed-in user the key is then prefixed below: user "u1" with key "tab" gets "u1:tab",
  // while "u1" and "u1:tab" stay as they are.
  if (channel->presence_key.empty()) channel->presence_key = random_presence_key();

  // A token in the join payload replaces the socket's caller for this channel alone;
  // socket_caller_ stays as it was for later joins.
  auth::Caller caller = socket_caller_;
  const auto token = message.payload.find("access_token");
  if (token != message.payload.end() && token->is_string()) {
    const auto resolved = auth::caller_from_token(token->get<std::string>(), runtime_->keys);
    if (!resolved.caller) return reply_error(message, token_refusal(resolved.message));
    caller = *resolved.caller;
  }
  // A signed-in user's presence is filed under their own id, whatever key the client chose.
  if (caller.authenticated() && channel->presence_key != caller.user_id &&
      !channel->presence_key.starts_with(caller.user_id + ":"))
    channel->presence_key = caller.user_id + ":" + channel->presence_key;
  json replies = json::array();
  const auto changes = config.find("postgres_changes");
  if (changes != config.end() && changes->is_array()) {
    try {
      for (const json& entry : *changes) {
        // Replies are built in step with the bindings, so the client gets them in the order it
        // asked. One bad entry refuses the whole join.
        channel->bindings.push_back(parse_change_binding(entry, runtime_->next_binding_id()));
        replies.push_back(binding_reply(channel->bindings.back()));
      }
    } catch (const BindingError& error) {
      return reply_error(message, error.what());
    }
  }
  // The checks ask the database; the rest of the join happens once they have answered.
  Runtime* runtime = runtime_.get();
  // The task outlives this call, so it takes copies, and a weak pointer that does not keep a
  // closed session alive while it queues. It must run on another thread: it locks mutex_, which
  // the caller of join already holds.
  runtime->access_workers.submit([weak = weak_from_this(), runtime, message, topic, channel,
                                  caller = std::move(caller),
                                  replies = std::move(replies)]() mutable {
    const ChannelAccess access = channel_access(runtime->pool, caller, topic, channel->is_private);
    SendRules rules = access.join
                          ? send_rules(runtime->pool, caller, topic, access, channel->is_private)
                          : SendRules{};
    // The database has answered by now, so the session's lock was not held during the wait. self
    // is declared before lock, so the mutex is released before what may be the last reference
    // goes.
    const auto self = weak.lock();
    if (!self) return;
    std::lock_guard lock(self->mutex_);
    if (self->closed_) return;
    // A refused rejoin leaves the earlier channel of that topic in place, since only complete_join
    // replaces it.
    if (!access.join) {
      return self->reply_error(
          message, channel->is_private ? refused_read_reason(topic)
                                       : "Unauthorized: public channels need a signed-in user");
    }
    self->complete_join(message, channel, std::move(caller), std::move(rules), replies);
  });
}

// The second half of a join, run on a worker with mutex_ held and closed_ already checked.
void Session::complete_join(const Message& message, const std::shared_ptr<JoinedChannel>& channel,
                            auth::Caller caller, SendRules rules, const json& replies) {
  // Must come before the hub and feed are given the channel, so that neither meets it without a
  // caller and rules.
  channel->set_caller(std::move(caller), std::move(rules));
  // A second join of a joined topic replaces the first, as a rejoin after a lost reply does.
  if (channels_.count(message.topic)) remove_channel(message.topic);
  channel->hub_channel = channel_key(message.topic, channel->is_private);
  // Must be set before the channel enters channels_, because remove_channel hands it to hub.leave.
  channel->tracker = runtime_->hub.new_tracker_id(socket_id_, channel->join_ref);
  channels_[message.topic] = channel;
  // The presence state is taken at the moment of joining but sent after the ok reply below.
  const json state = runtime_->hub.join(channel->hub_channel, channel);
  if (!channel->bindings.empty()) runtime_->feed.subscribe(channel);
  reply(message, "ok", {{"postgres_changes", replies}});
  // Sent even when the client did not ask for presence: it may track later, and its view of
  // the others must start from the whole state.
  Message snapshot;
  snapshot.topic = message.topic;
  snapshot.event = "presence_state";
  snapshot.payload = state;
  send(snapshot);
}

// A message without a string token is ignored, and a token that does not resolve closes the
// channel. A good one takes effect only once recheck has its answer; until then the old caller and
// rules stay.
void Session::refresh_token(const std::shared_ptr<JoinedChannel>& channel, const Message& message) {
  const auto token = message.payload.find("access_token");
  if (token == message.payload.end() || !token->is_string()) return;
  const auto resolved = auth::caller_from_token(token->get<std::string>(), runtime_->keys);
  if (!resolved.caller) return close_channel(message.topic, token_refusal(resolved.message));
  recheck(channel, message.topic, *resolved.caller);
}

// Shared by token refreshes, the periodic check and recheck_user. The new caller and rules are
// installed together, and only if the channel may still be joined.
void Session::recheck(const std::shared_ptr<JoinedChannel>& channel, const std::string& topic_key,
                      const auth::Caller& caller) {
  Runtime* runtime = runtime_.get();
  runtime->access_workers.submit([weak = weak_from_this(), runtime, channel, topic_key, caller]() {
    const std::string topic = client_topic(topic_key);
    const ChannelAccess access = channel_access(runtime->pool, caller, topic, channel->is_private);
    SendRules rules = access.join
                          ? send_rules(runtime->pool, caller, topic, access, channel->is_private)
                          : SendRules{};
    const auto self = weak.lock();
    if (!self) return;
    std::lock_guard lock(self->mutex_);
    // The channel may have been left or replaced meanwhile.
    const auto found = self->channels_.find(topic_key);
    // Compares the channel itself and not just its topic: a rejoin puts a new object under the
    // same key, and an answer about the old one must not close it or change its caller.
    if (self->closed_ || found == self->channels_.end() || found->second != channel) return;
    if (!access.join) return self->close_channel(topic_key, refused_read_reason(topic));
    channel->set_caller(caller, std::move(rules));
  });
}

void Session::push_broadcast(JoinedChannel& channel, const Message& message) {
  const std::string topic = client_topic(message.topic);
  const auth::Caller caller = channel.caller();
  const auto event = message.payload.find("event");
  const bool named = event != message.payload.end() && event->is_string();
  // An event without a string name is looked up as "", which gets the general answer unless the
  // rules name "" itself. Refusals are reported only when the client sent a ref to answer to.
  if (!channel.may_send(named ? event->get<std::string>() : std::string())) {
    if (message.ref) reply_error(message, refused_write_reason(topic));
    return;
  }
  if (!sender_matches(message.payload.value("payload", json()), caller)) {
    if (message.ref) reply_error(message, "Unauthorized: the sender is not the signed-in user");
    return;
  }
  json payload = message.payload;
  // Overwrites whatever type the client put there; the rest of its payload is forwarded as sent.
  payload["type"] = "broadcast";
  runtime_->hub.broadcast(channel.hub_channel, channel.topic, payload, &channel, channel.self);
  if (message.ref) reply(message, "ok", json::object());
}

void Session::push_presence(JoinedChannel& channel, const Message& message) {
  const std::string event = message.payload.value("event", "");
  // Handled before the send rules are asked, so a caller who has lost the right to track can still
  // withdraw their presence.
  if (event == "untrack") {
    runtime_->hub.untrack(channel.hub_channel, channel.topic, channel.tracker);
    return reply(message, "ok", json::object());
  }
  if (event != "track") return reply_error(message, "unknown presence event " + event);
  const json meta = message.payload.value("payload", json::object());
  if (!channel.may_send(kPresenceEvent))
    return reply_error(message, refused_write_reason(client_topic(message.topic)));
  if (!meta.is_object()) return reply_error(message, "presence payload must be an object");
  if (!sender_matches(meta, channel.caller())) {
    return reply_error(message, "Unauthorized: the sender is not the signed-in user");
  }
  json filled = meta;
  // Others read who is present from the entry: its user is the server's to say.
  if (channel.caller().authenticated()) filled["userId"] = channel.caller().user_id;
  // Applied last so that the server's fields win: a client sending {"role": "owner", "x": 1} with
  // the identity {"role": "viewer"} is tracked with role "viewer" and x 1.
  filled.update(channel.presence_identity());
  runtime_->hub.track(channel.hub_channel, channel.topic, channel.tracker, channel.presence_key,
                      filled);
  reply(message, "ok", json::object());
}

// Answers a frame that was not decoded, so the refs are searched for in its first 4096 and last
// 512 bytes. For 10,000 bytes that is 0 to 4095 and 9488 to 9999; a frame of 512 bytes or less is
// passed whole both times.
void Session::refuse_frame(std::string_view text, bool binary, const std::string& reason) {
  const FrameRefs refs = peek_frame_refs(binary, text.substr(0, 4096),
                                         text.size() > 512 ? text.substr(text.size() - 512) : text);
  Message request;
  request.join_ref = refs.join_ref;
  request.ref = refs.ref;
  request.topic = refs.topic.value_or("phoenix");
  // With a ref the client has a request waiting, so it gets an ordinary error reply. Without one
  // there is nothing to match, and a system notice is sent instead.
  if (refs.ref) return reply_error(request, reason);
  request.event = "system";
  request.payload = {{"extension", "system"},
                     {"status", "error"},
                     {"message", reason},
                     {"channel", client_topic(request.topic)}};
  send(request);
}

void Session::send(const Message& message) {
  send_frame(*connection_, encode_frame(version_, message));
}

// Echoes the request's join_ref, ref and topic, by which a Phoenix client pairs the reply with its
// push.
void Session::reply(const Message& request, const std::string& status, const json& response) {
  Message answer;
  answer.join_ref = request.join_ref;
  answer.ref = request.ref;
  answer.topic = request.topic;
  answer.event = "phx_reply";
  answer.payload = {{"status", status}, {"response", response}};
  send(answer);
}

void Session::reply_error(const Message& request, const std::string& reason) {
  reply(request, "error", {{"reason", reason}});
}

// Does nothing for an unknown topic, and tells the client nothing; close_channel adds the
// messages.
void Session::remove_channel(const std::string& topic) {
  const auto found = channels_.find(topic);
  if (found == channels_.end()) return;
  // Keeps the channel alive past the erase, since unsubscribe and leave are given raw pointers to
  // it.
  const std::shared_ptr<JoinedChannel> channel = found->second;
  // topic may dangle after this: close_all passes the key of the very entry being erased. The
  // calls below therefore read channel->topic.
  channels_.erase(found);
  runtime_->feed.unsubscribe(channel.get());
  runtime_->hub.leave(channel->hub_channel, channel->topic, channel.get(), channel->tracker);
}

// topic must not refer to a key inside channels_, because it is read again after the entry is
// gone.
void Session::close_channel(const std::string& topic, const std::string& reason) {
  const auto found = channels_.find(topic);
  if (found == channels_.end()) return;
  // Copied out before the removal, since phx_close needs it afterwards.
  const std::string join_ref = found->second->join_ref;
  remove_channel(topic);
  Message notice;
  notice.topic = topic;
  notice.event = "system";
  notice.payload = {{"extension", "system"},
                    {"status", "error"},
                    {"message", reason},
                    {"channel", client_topic(topic)}};
  send(notice);
  // The notice with the reason goes first, then phx_close, whose ref is the join's own.
  Message close;
  close.join_ref = join_ref;
  close.ref = join_ref;
  close.topic = topic;
  close.event = "phx_close";
  send(close);
}

// Starts from the beginning again on each pass, because remove_channel erases the entry. The
// client is sent nothing.
void Session::close_all() {
  while (!channels_.empty()) remove_channel(channels_.begin()->first);
}

}  // namespace norvane::server::realtime
