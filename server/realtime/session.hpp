#pragma once
// One client socket on /realtime/v1/websocket: heartbeats, joins and leaves, broadcasts,
// presence, token refreshes and the table-change subscriptions of its channels.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "auth/caller.hpp"
#include "http/router.hpp"
#include "realtime/frame.hpp"
#include "realtime/send_rules.hpp"

namespace norvane::server::realtime {

class Runtime;
class JoinedChannel;

class Session : public http::WebSocketSession, public std::enable_shared_from_this<Session> {
 public:
  Session(std::shared_ptr<Runtime> runtime, std::shared_ptr<http::WebSocketConnection> connection,
          ProtocolVersion version, auth::Caller socket_caller, std::string socket_id);
  ~Session() override;

  void on_message(std::string_view text) override;
  void on_close() override;
  // Closes an idle socket and the channels whose token has expired.
  void tick(std::chrono::steady_clock::time_point now, long long epoch_now);
  // Checks again the joined private channels whose caller is this user.
  void recheck_user(const std::string& user_id);

 private:
  void handle(const Message& message);
  // Checks the join on the access workers, then completes it under the session's lock.
  void join(const Message& message);
  void complete_join(const Message& message, const std::shared_ptr<JoinedChannel>& channel,
                     auth::Caller caller, SendRules rules, const nlohmann::json& replies);
  // Under the lock: every private channel, or only those whose caller is only_user.
  void recheck_private_channels(const std::string* only_user);
  void refresh_token(const std::shared_ptr<JoinedChannel>& channel, const Message& message);
  // Checks the channel's rights for caller again off the socket's thread; closes it without.
  void recheck(const std::shared_ptr<JoinedChannel>& channel, const std::string& topic,
               const auth::Caller& caller);
  void push_broadcast(JoinedChannel& channel, const Message& message);
  void push_presence(JoinedChannel& channel, const Message& message);
  void refuse_frame(std::string_view text, bool binary, const std::string& reason);

  void send(const Message& message);
  void reply(const Message& request, const std::string& status, const nlohmann::json& response);
  void reply_error(const Message& request, const std::string& reason);
  void remove_channel(const std::string& topic);
  void close_channel(const std::string& topic, const std::string& reason);
  void close_all();

  std::shared_ptr<Runtime> runtime_;
  std::shared_ptr<http::WebSocketConnection> connection_;
  ProtocolVersion version_;
  auth::Caller socket_caller_;
  std::string socket_id_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<JoinedChannel>> channels_;  // by topic
  std::chrono::steady_clock::time_point last_seen_;
  std::chrono::steady_clock::time_point rechecked_at_;
  bool closed_ = false;
};

}  // namespace norvane::server::realtime
