#include "http/server.hpp"

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iostream>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>
#include <variant>

#include "db/pool.hpp"
#include "http/request_checks.hpp"
#include "http/timed_socket.hpp"
#include "http/workers.hpp"

namespace norvane::server::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

static void log_request(const std::string& site, const std::string& method, const std::string& path,
                        int status, std::chrono::steady_clock::time_point start) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  // The path only: query strings can carry tokens. One write per line: the log is unbuffered,
  // and a write per piece cost more than the rest of a small request.
  std::string line;
  line.reserve(site.size() + method.size() + path.size() + 24);
  line.append(site).append(" ").append(method).append(" ").append(loggable_path(path));
  line.append(" ").append(std::to_string(status)).append(" ").append(std::to_string(ms)).append("ms\n");
  std::clog.write(line.data(), static_cast<std::streamsize>(line.size()));
}

static Response error_json(int status, const std::string& code, const std::string& message) {
  // Every client library finds its fields here: auth's, the REST one's and storage's.
  nlohmann::json body{{"code", code},       {"error_code", code},  {"msg", message},
                      {"message", message}, {"error", code},       {"error_description", message},
                      {"details", nullptr}, {"hint", nullptr},     {"statusCode", std::to_string(status)}};
  return json_response(status, body.dump());
}

// The client behind the trusted proxy: the last address the proxy appended.
static std::string client_address(const Request& request, const std::string& remote,
                                  const std::string& trusted_proxy) {
  if (trusted_proxy.empty() || remote != trusted_proxy) return remote;
  const auto forwarded = request.headers.get("x-forwarded-for");
  if (!forwarded) return remote;
  std::string_view last(*forwarded);
  if (const auto comma = last.rfind(','); comma != std::string_view::npos) last.remove_prefix(comma + 1);
  while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  beast::error_code ec;
  const auto parsed = net::ip::make_address(std::string(last), ec);
  return ec ? remote : parsed.to_string();
}

template <class Fields>
static Request make_request(const bhttp::request_header<Fields>& head, const std::string& remote) {
  Request request;
  request.method = std::string(head.method_string());
  request.target = std::string(head.target());
  auto q = request.target.find('?');
  request.path = percent_decode(std::string_view(request.target).substr(0, q), false);
  if (q != std::string::npos) request.query = request.target.substr(q + 1);
  for (const auto& field : head)
    request.headers.add(std::string(field.name_string()), std::string(field.value()));
  request.remote_address = remote;
  return request;
}

// ---------------------------------------------------------------------------- WebSocket
class WebSocketPeer : public WebSocketConnection,
                      public std::enable_shared_from_this<WebSocketPeer> {
 public:
  WebSocketPeer(tcp::socket socket, std::size_t max_queued_bytes)
      : ws_(std::move(socket)), max_queued_bytes_(max_queued_bytes), drop_timer_(ws_.get_executor()) {}

  void start(bhttp::request<bhttp::empty_body> upgrade, Request request, auth::Caller caller,
             WebSocketHandler handler) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(16u << 20);
    auto self = shared_from_this();
    net::dispatch(ws_.get_executor(),
                  [self, upgrade = std::move(upgrade), request = std::move(request),
                   caller = std::move(caller), handler = std::move(handler)]() mutable {
                    self->ws_.async_accept(
                        upgrade, [self, request = std::move(request), caller = std::move(caller),
                                  handler = std::move(handler)](beast::error_code ec) {
                          if (ec) return;
                          try {
                            self->session_ = handler(request, caller, self);
                          } catch (const std::exception& e) {
                            std::clog << "websocket handler failed: " << e.what() << '\n';
                          }
                          if (!self->session_) return self->close();
                          self->read_next();
                        });
                  });
  }

  void send_text(std::string message) override { send(std::move(message), false); }
  void send_binary(std::string message) override { send(std::move(message), true); }

  void close() override {
    auto self = shared_from_this();
    net::post(ws_.get_executor(), [self] {
      if (self->closed_) return;
      self->closed_ = true;
      self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {});
    });
  }

 private:
  struct Outgoing {
    std::string data;
    bool binary;
  };

  void send(std::string message, bool binary) {
    auto self = shared_from_this();
    net::post(ws_.get_executor(), [self, message = std::move(message), binary]() mutable {
      if (self->closed_) return;
      self->queued_bytes_ += message.size();
      self->outbox_.push_back({std::move(message), binary});
      if (self->outbox_.size() == 1) return self->write_next();
      if (self->queued_bytes_ > self->max_queued_bytes_) self->drop_slow_reader();
    });
  }

  // Runs on the strand. The message being written stays until its write ends; the rest go.
  void drop_slow_reader() {
    std::clog << "websocket closed: the peer reads too slowly (" << queued_bytes_
              << " bytes queued)\n";
    closed_ = true;
    outbox_.resize(1);
    queued_bytes_ = outbox_.front().data.size();
    auto self = shared_from_this();
    ws_.async_close({websocket::close_code::try_again_later, "Reading too slowly: too much queued"},
                    [self](beast::error_code) {});
    // A peer that reads nothing lets neither the write nor the close finish.
    drop_timer_.expires_after(kSlowReaderGrace);
    drop_timer_.async_wait([self](beast::error_code ec) {
      if (!ec) beast::get_lowest_layer(self->ws_).close();
    });
  }

  void read_next() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
      if (ec) return self->finish();
      auto text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      try {
        if (self->session_) self->session_->on_message(text);
      } catch (const std::exception& e) {
        std::clog << "websocket message failed: " << e.what() << '\n';
      }
      self->read_next();
    });
  }

  void write_next() {
    auto self = shared_from_this();
    ws_.binary(outbox_.front().binary);
    ws_.async_write(net::buffer(outbox_.front().data), [self](beast::error_code ec, std::size_t) {
      if (ec) return self->finish();
      self->queued_bytes_ -= self->outbox_.front().data.size();
      self->outbox_.pop_front();
      if (!self->outbox_.empty()) self->write_next();
    });
  }

  // Runs on the strand; breaks the cycle between the peer and its session.
  void finish() {
    closed_ = true;
    outbox_.clear();
    queued_bytes_ = 0;
    drop_timer_.cancel();
    if (auto session = std::move(session_)) {
      try {
        session->on_close();
      } catch (const std::exception& e) {
        std::clog << "websocket close failed: " << e.what() << '\n';
      }
    }
  }

  static constexpr std::chrono::seconds kSlowReaderGrace{5};

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<Outgoing> outbox_;
  std::size_t queued_bytes_ = 0;
  std::size_t max_queued_bytes_;
  net::steady_timer drop_timer_;
  std::shared_ptr<WebSocketSession> session_;
  bool closed_ = false;
};

// ---------------------------------------------------------------------------- HTTP
namespace {

template <class Body>
void fill_header(bhttp::response<Body>& out, const Response& response, bool keep_alive,
                 unsigned version) {
  out.version(version);
  out.result(static_cast<unsigned>(response.status));
  for (const auto& [name, value] : response.headers) out.insert(name, value);
  out.keep_alive(keep_alive);
}

// A whole answer as bytes, for a connection that closes after it.
std::string closing_answer(const Response& response) {
  bhttp::response<bhttp::string_body> out;
  fill_header(out, response, false, 11);
  out.body() = response.body;
  out.prepare_payload();
  std::ostringstream bytes;
  bytes << out;
  return bytes.str();
}

}  // namespace

// Answers a connection that will not be served, without a thread of its own: the answer,
// then the request swallowed for a moment so that closing does not reset the answer away.
class Refusal : public std::enable_shared_from_this<Refusal> {
 public:
  // `hold` stays alive until the socket is gone (a connection counted until it ends).
  Refusal(tcp::socket socket, std::string message, const ConnectionLimits& limits,
          std::shared_ptr<void> hold = {})
      : hold_(std::move(hold)),
        stream_(std::move(socket)),
        message_(std::move(message)),
        left_(limits.drain_bytes),
        time_(limits.drain_timeout) {}

  void start() {
    stream_.expires_after(time_);
    auto self = shared_from_this();
    net::async_write(stream_, net::buffer(message_), [self](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      self->drain();
    });
  }

 private:
  void drain() {
    auto self = shared_from_this();
    stream_.async_read_some(net::buffer(sink_), [self](beast::error_code ec, std::size_t n) {
      if (ec || n >= self->left_) return;
      self->left_ -= n;
      self->drain();
    });
  }

  std::shared_ptr<void> hold_;  // first: released after the stream is destroyed
  beast::tcp_stream stream_;
  std::string message_;
  std::array<char, 16 * 1024> sink_;
  std::uint64_t left_;
  std::chrono::milliseconds time_;
};

static const std::string& service_unavailable_message() {
  static const std::string message = [] {
    auto response = error_json(503, "server_busy", "The server is busy; try again shortly");
    response.headers.set("Retry-After", "1");
    return closing_answer(response);
  }();
  return message;
}

// One port and the connections it holds (guarded by State::mutex).
struct Listener {
  std::unique_ptr<tcp::acceptor> acceptor;
  std::size_t sessions = 0;
  std::map<std::string, std::size_t> sessions_by_address;
};

// A connection waiting for its next request head: the one a full listener may close.
struct Waiting {
  Listener* listener;
  std::string address;
  bool served_before;  // an idle keep-alive connection, not one still sending its first head
  std::chrono::steady_clock::time_point since;
};

struct Server::State {
  net::io_context io;
  net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(io);
  std::vector<std::thread> io_threads;
  std::shared_ptr<Workers> workers = Workers::create();
  std::list<Listener> listeners;
  std::mutex mutex;
  std::condition_variable idle;
  std::list<tcp::socket*> open_sockets;
  std::map<tcp::socket*, Waiting> waiting;
  std::size_t sessions = 0;
  bool stopping = false;
  int thread_count = 2;
  ConnectionLimits limits;

  void accept(Listener& listener, std::shared_ptr<const Site> site);

  // Closes the listener's oldest idle keep-alive connection, else the oldest head still
  // arriving, of the address holding the most connections. Its pending read ends at once.
  bool close_one_waiting(Listener& listener) {
    auto chosen = waiting.end();
    const auto rank = [&](const Waiting& w) {
      return std::tuple(w.served_before, listener.sessions_by_address[w.address]);
    };
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      if (it->second.listener != &listener) continue;
      if (chosen == waiting.end() || rank(it->second) > rank(chosen->second) ||
          (rank(it->second) == rank(chosen->second) && it->second.since < chosen->second.since))
        chosen = it;
    }
    if (chosen == waiting.end()) return false;
    ::shutdown(chosen->first->native_handle(), SHUT_RDWR);
    waiting.erase(chosen);
    return true;
  }

  void begin_waiting(tcp::socket& socket, Listener& listener, const std::string& address,
                     bool served_before) {
    std::lock_guard lock(mutex);
    waiting[&socket] = {&listener, address, served_before, std::chrono::steady_clock::now()};
  }
  // False when the wait was ended by closing the connection.
  bool end_waiting(tcp::socket& socket) {
    std::lock_guard lock(mutex);
    return waiting.erase(&socket) == 1;
  }
  bool under_pressure(const Listener& listener) {
    std::lock_guard lock(mutex);
    return listener.sessions * 4 > limits.max_connections * 3;
  }
  void opened(tcp::socket& socket) {
    std::lock_guard lock(mutex);
    open_sockets.push_back(&socket);
  }
  void forget(tcp::socket& socket) {
    std::lock_guard lock(mutex);
    open_sockets.remove(&socket);
  }
  void session_ended(Listener& listener, const std::string& address) {
    std::lock_guard lock(mutex);
    --sessions;
    --listener.sessions;
    if (--listener.sessions_by_address[address] == 0) listener.sessions_by_address.erase(address);
    idle.notify_all();
  }
};

namespace {

class ChunkReader : public BodyReader {
 public:
  ChunkReader(TimedSocket& socket, beast::flat_buffer& buffer,
              bhttp::request_parser<bhttp::buffer_body>& parser)
      : socket_(socket), buffer_(buffer), parser_(parser) {
    // The header buffer is small; without room the body arrives a few hundred bytes per read.
    buffer_.reserve(1 << 16);
  }

  std::size_t read(char* out, std::size_t size) override {
    if (parser_.is_done() || size == 0) return 0;
    parser_.get().body().data = out;
    parser_.get().body().size = size;
    beast::error_code ec;
    bhttp::read(socket_, buffer_, parser_, ec);
    if (ec == bhttp::error::need_buffer) ec = {};
    if (ec == bhttp::error::body_limit) throw PayloadTooLarge();
    if (ec) throw std::runtime_error("request body could not be read: " + ec.message());
    return size - parser_.get().body().size;
  }

  std::optional<std::uint64_t> content_length() const override {
    auto length = parser_.content_length();
    return length ? std::optional<std::uint64_t>(*length) : std::nullopt;
  }

  bool done() const { return parser_.is_done(); }

 private:
  TimedSocket& socket_;
  beast::flat_buffer& buffer_;
  bhttp::request_parser<bhttp::buffer_body>& parser_;
};

template <class Body>
bool write_message(TimedSocket& socket, bhttp::response<Body>& out, bool head_only) {
  beast::error_code ec;
  out.prepare_payload();
  if (head_only) {
    bhttp::response_serializer<Body> serializer(out);
    bhttp::write_header(socket, serializer, ec);
  } else {
    bhttp::write(socket, out, ec);
  }
  return !ec;
}

bool write_response(TimedSocket& socket, Response& response, bool keep_alive, unsigned version,
                    bool head_only) {
  beast::error_code ec;
  if (response.file && !response.file->length && response.file->offset == 0) {
    bhttp::file_body::value_type file;
    file.open(response.file->path.c_str(), beast::file_mode::scan, ec);
    if (!ec) {
      bhttp::response<bhttp::file_body> out;
      fill_header(out, response, keep_alive, version);
      out.body() = std::move(file);
      return write_message(socket, out, head_only);
    }
    response = error_json(404, "not_found", "File not found");
  } else if (response.file) {
    // A slice: read it whole (ranges are small next to the file).
    std::ifstream in(response.file->path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(response.file->offset));
    std::string slice;
    if (response.file->length) {
      slice.resize(static_cast<std::size_t>(*response.file->length));
      in.read(slice.data(), static_cast<std::streamsize>(slice.size()));
      slice.resize(static_cast<std::size_t>(in.gcount()));
    } else {
      slice.assign(std::istreambuf_iterator<char>(in), {});
    }
    response.body = std::move(slice);
  }
  bhttp::response<bhttp::string_body> out;
  fill_header(out, response, keep_alive, version);
  out.body() = std::move(response.body);
  return write_message(socket, out, head_only);
}

// Closing with unread bytes resets the connection, and the client loses the answer already
// sent: stop sending, then swallow what still comes for a moment.
void drain_before_close(TimedSocket& stream, tcp::socket& socket, const ConnectionLimits& limits) {
  beast::error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
  stream.deadline_after(limits.drain_timeout);
  std::array<char, 64 * 1024> sink;
  for (std::uint64_t left = limits.drain_bytes; left > 0;) {
    auto n = stream.read_some(net::buffer(sink), ec);
    if (ec) break;
    left -= std::min<std::uint64_t>(n, left);
  }
}

std::string_view buffered(const beast::flat_buffer& buffer) {
  return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

bool is_parse_error(const beast::error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

// What a failed head read answers; nothing when the client left or never began.
std::optional<HeadProblem> head_read_problem(const beast::error_code& ec, bool bytes_arrived,
                                             const ConnectionLimits& limits) {
  if (ec == bhttp::error::header_limit)
    return HeadProblem{431, "request_header_fields_too_large",
                       "The request head is larger than " + std::to_string(limits.max_head_bytes) +
                           " bytes"};
  if (ec == beast::error::timeout && bytes_arrived)
    return HeadProblem{408, "request_timeout", "The request head did not arrive in time"};
  if (is_parse_error(ec)) return HeadProblem{400, "bad_request", "Malformed request: " + ec.message()};
  return std::nullopt;
}

}  // namespace

// One plain HTTP connection. Between requests it waits on the I/O threads, where its head
// is read under timers; only a complete head takes a worker thread, which reads the body,
// runs the handler and writes the answer (handlers block). The worker serves a next head
// that is already whole by then itself, else hands the connection back.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Server::State& state, Listener& listener, std::shared_ptr<const Site> site,
             tcp::socket socket, std::string address)
      : slot_{state, listener, std::move(address)},
        state_(state),
        site_(std::move(site)),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()) {
    state_.opened(socket_);
  }
  ~Connection() { state_.forget(socket_); }

  void start() {
    net::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->await_head(true); });
  }

 private:
  enum class After { next_request, close, drain_and_close, handed_off };
  // Keeps the connection counted in its listener until the connection is gone.
  struct SessionSlot {
    Server::State& state;
    Listener& listener;
    std::string address;
    ~SessionSlot() { state.session_ended(listener, address); }
  };

  const ConnectionLimits& limits() const { return state_.limits; }
  const std::string& address() const { return slot_.address; }

  // The strand's own deadline: when it passes, the pending read or wait is cancelled and
  // counts as timed out. Each arming supersedes the previous one.
  void arm(std::chrono::steady_clock::duration after) {
    const auto phase = ++phase_;
    timed_out_ = false;
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this(), phase](beast::error_code ec) {
      if (ec || phase != self->phase_) return;
      self->timed_out_ = true;
      self->socket_.cancel(ec);
    });
  }
  void disarm() {
    ++phase_;
    timer_.cancel();
  }

  void await_head(bool first) {
    state_.begin_waiting(socket_, slot_.listener, address(), !first);
    if (first || buffer_.size() > 0) return read_line();
    arm(state_.under_pressure(slot_.listener) ? limits().busy_keep_alive_timeout
                                              : limits().keep_alive_timeout);
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
      if (ec || self->timed_out_) return void(self->stop_waiting());
      self->disarm();
      self->read_line();
    });
  }

  void read_line() {
    began_ = std::chrono::steady_clock::now();
    arm(limits().request_line_timeout);
    read_more_of_line();
  }

  // Reads until the request line has ended, the line is too long, or the time is up.
  void read_more_of_line() {
    if (buffered(buffer_).find('\n') != std::string_view::npos ||
        buffer_.size() > limits().max_request_line_bytes)
      return line_read();
    socket_.async_read_some(buffer_.prepare(16 * 1024),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->buffer_.commit(n);
                              if (ec) return self->head_failed(ec);
                              self->read_more_of_line();
                            });
  }

  // The buffered request line's refusal, if any.
  std::optional<HeadProblem> line_problem() const {
    const auto line_end = buffered(buffer_).find('\n');
    if (line_end == std::string_view::npos || line_end >= limits().max_request_line_bytes)
      return HeadProblem{414, "uri_too_long",
                         "The request line is longer than " +
                             std::to_string(limits().max_request_line_bytes) + " bytes"};
    return request_line_problem(buffered(buffer_).substr(0, line_end + 1));
  }

  void new_head_parser() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits().max_head_bytes));
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // each route sets its own
  }

  // A head that will not be served, with what the request log shows of it.
  struct Refused {
    HeadProblem problem;
    std::string method = "-", path = "-";
  };
  using Head = std::variant<Request, Refused>;

  // The request the parsed head describes, or its refusal.
  Head request_of_head() {
    Request request = make_request(parser_->get().base(), address());
    request.remote_address = client_address(request, address(), limits().trusted_proxy);
    if (auto refused = request_head_problem(request, parser_->get().version()))
      return Refused{*refused, request.method, request.path};
    return request;
  }

  void line_read() {
    if (auto problem = line_problem()) return stop_waiting() ? refuse(*problem) : void();
    arm(limits().header_timeout - (std::chrono::steady_clock::now() - began_));
    new_head_parser();
    bhttp::async_read_header(socket_, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                               if (ec) return self->head_failed(ec);
                               self->head_read();
                             });
  }

  // Ends the head's wait; false when the connection was closed to make room meanwhile.
  bool stop_waiting() {
    disarm();
    return state_.end_waiting(socket_);
  }

  void head_failed(beast::error_code ec) {
    if (timed_out_) ec = beast::error::timeout;
    if (!stop_waiting()) return;
    if (auto problem = head_read_problem(ec, buffer_.size() > 0, limits())) refuse(*problem);
  }

  void head_read() {
    if (!stop_waiting()) return;
    auto head = request_of_head();
    if (auto* refused = std::get_if<Refused>(&head))
      return refuse(refused->problem, refused->method, refused->path);
    state_.workers->run([self = shared_from_this(), request = std::move(std::get<0>(head))]() mutable {
      self->serve(std::move(request));
    });
  }

  // Answers a head that will not be served; the connection closes after it.
  void refuse(const HeadProblem& problem, const std::string& method = "-",
              const std::string& path = "-") {
    log_request(site_->name, method, path, problem.status, began_);
    state_.forget(socket_);
    std::make_shared<Refusal>(std::move(socket_),
                              closing_answer(error_json(problem.status, problem.code, problem.message)),
                              limits(), shared_from_this())
        ->start();
  }

  // On a worker thread; the strand has nothing pending for this connection meanwhile.
  void serve(Request request) {
    TimedSocket stream(socket_);
    After after;
    for (;;) {
      stream.progress_within(limits().progress_timeout);
      after = answer(stream, request);
      if (after != After::next_request) break;
      auto next = next_head_at_hand(stream);
      if (!next) {
        net::post(socket_.get_executor(), [self = shared_from_this()] { self->await_head(false); });
        return;
      }
      if (auto* refused = std::get_if<Refused>(&*next)) {
        net::post(socket_.get_executor(), [self = shared_from_this(), refused = std::move(*refused)] {
          self->refuse(refused.problem, refused.method, refused.path);
        });
        return;
      }
      request = std::move(std::get<Request>(*next));
    }
    if (after == After::handed_off) return;
    if (after == After::drain_and_close) drain_before_close(stream, socket_, limits());
    beast::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
  }

  // A client that keeps its connection usually sends the next request within moments of
  // the answer: a head that is complete by then is served on this thread, without going
  // through the I/O threads and back. Anything less (nothing yet, half a head) goes back to
  // them, so a slow head never holds a thread longer than this short look.
  std::optional<Head> next_head_at_hand(TimedSocket& stream) {
    const auto head_end = [&] {
      return buffered(buffer_).substr(0, limits().max_head_bytes).find("\r\n\r\n");
    };
    if (head_end() == std::string_view::npos) {
      stream.deadline_after(kNextHeadLook);
      beast::error_code ec;
      if (!stream.wait_readable(ec)) return std::nullopt;
      const auto n = socket_.read_some(buffer_.prepare(16 * 1024), ec);
      buffer_.commit(n);
      // A closed or failed connection is found by the I/O stage's next read, as before.
      if (ec || head_end() == std::string_view::npos) return std::nullopt;
    }
    began_ = std::chrono::steady_clock::now();
    if (auto problem = line_problem()) return Refused{*problem};
    new_head_parser();
    // The whole head is buffered, so this parses it without reading.
    beast::error_code ec;
    buffer_.consume(parser_->put(buffer_.data(), ec));
    // Whatever the parser still waits for, the I/O stage reads under its timers.
    if (ec == bhttp::error::need_more || (!ec && !parser_->is_header_done())) return std::nullopt;
    if (ec) {
      auto problem = head_read_problem(ec, true, limits());
      return Refused{problem ? *problem : HeadProblem{400, "bad_request", "Malformed request head"}};
    }
    return request_of_head();
  }

  static constexpr std::chrono::milliseconds kNextHeadLook{2};

  After answer(TimedSocket& stream, Request& request) {
    const Site& site = *site_;
    auto& head_parser = *parser_;
    const unsigned version = head_parser.get().version();
    bool keep_alive = head_parser.get().keep_alive();
    const bool websocket_upgrade = websocket::is_upgrade(head_parser.get());
    const Route* route = site.router.match(request.path, websocket_upgrade);
    Response response;
    bool body_consumed = head_parser.is_done();
    try {
      if (site.cors.is_preflight(request)) {
        response = site.cors.preflight(request);
      } else if (!route) {
        response = error_json(404, "not_found", "No route for " + request.path);
      } else if (head_parser.content_length() &&
                 *head_parser.content_length() > route->options.max_body) {
        response = error_json(413, "payload_too_large", "Request body is larger than the limit");
      } else {
        // Browsers cannot set headers on a WebSocket: its API key rides in the query.
        if (websocket_upgrade && !request.headers.has("apikey"))
          if (auto key = request.query_param("apikey")) request.headers.set("apikey", *key);
        auto resolved = route->options.public_route
                            ? auth::CallerResult{auth::Caller::anon(), 200, {}, {}}
                            : site.resolve_caller(request);
        // The service is trusted with the whole pool; everyone else gets a share of it.
        const bool shared = resolved.caller && !resolved.caller->service();
        db::DatabaseShare share(shared && resolved.caller->authenticated() ? resolved.caller->user_id : "",
                                shared ? request.remote_address : "");
        if (!resolved.caller) {
          response = error_json(resolved.status, resolved.error_code, resolved.message);
        } else if (websocket_upgrade) {
          auto upgrade = head_parser.release();
          log_request(site.name, request.method, request.path, 101, began_);
          state_.forget(socket_);
          socket_.non_blocking(false);
          std::make_shared<WebSocketPeer>(std::move(socket_), limits().max_queued_socket_bytes)
              ->start(std::move(upgrade), std::move(request), std::move(*resolved.caller),
                      route->websocket);
          return After::handed_off;
        } else if (route->streaming) {
          bhttp::request_parser<bhttp::buffer_body> parser(std::move(head_parser));
          parser.body_limit(route->options.max_body);
          ChunkReader reader(stream, buffer_, parser);
          try {
            response = route->streaming(request, *resolved.caller, reader);
          } catch (const PayloadTooLarge&) {
            response =
                error_json(413, "payload_too_large", "Request body is larger than the limit");
          }
          body_consumed = reader.done();
        } else {
          bhttp::request_parser<bhttp::string_body> parser(std::move(head_parser));
          parser.body_limit(route->options.max_body);
          beast::error_code ec;
          bhttp::read(stream, buffer_, parser, ec);
          if (ec == bhttp::error::body_limit) {
            response =
                error_json(413, "payload_too_large", "Request body is larger than the limit");
          } else if (ec) {
            return After::close;
          } else {
            body_consumed = true;
            request.body = std::move(parser.get().body());
            response = route->handler(request, *resolved.caller);
          }
        }
      }
    } catch (const db::Unavailable& e) {
      // The pool's wait ran out or the database is away: the client may retry shortly.
      response = error_json(503, "service_unavailable", e.what());
      response.headers.set("Retry-After", std::to_string(db::kRetryAfterSeconds));
    } catch (const std::exception& e) {
      std::clog << site.name << " handler failed on " << request.path << ": " << e.what() << '\n';
      response = error_json(500, "unexpected_failure", "Internal server error");
    }
    // An unread body would be taken for the next request.
    if (!body_consumed) keep_alive = false;
    site.cors.decorate(request, response);
    const bool written =
        write_response(stream, response, keep_alive, version, request.method == "HEAD");
    log_request(site.name, request.method, request.path, response.status, began_);
    if (written && !body_consumed) return After::drain_and_close;
    return written && keep_alive ? After::next_request : After::close;
  }

  SessionSlot slot_;  // first: it ends the session after the socket and timer are gone
  Server::State& state_;
  std::shared_ptr<const Site> site_;
  tcp::socket socket_;
  net::steady_timer timer_;
  std::uint64_t phase_ = 0;
  bool timed_out_ = false;
  beast::flat_buffer buffer_;  // bytes of the next request that came with this one stay here
  std::optional<bhttp::request_parser<bhttp::empty_body>> parser_;
  std::chrono::steady_clock::time_point began_;
};

void Server::State::accept(Listener& listener, std::shared_ptr<const Site> site) {
  listener.acceptor->async_accept(
      net::make_strand(io), [this, &listener, site](beast::error_code ec, tcp::socket socket) {
        if (ec) return;  // acceptor closed
        std::string address = socket.remote_endpoint(ec).address().to_string();
        {
          std::lock_guard lock(mutex);
          if (stopping) return;
          const bool address_full = address != limits.trusted_proxy &&
              listener.sessions_by_address[address] >= limits.max_connections_per_address;
          const bool full = !address_full && listener.sessions >= limits.max_connections &&
                            !close_one_waiting(listener);
          if (address_full || full) {
            if (listener.sessions_by_address[address] == 0)
              listener.sessions_by_address.erase(address);
            std::make_shared<Refusal>(std::move(socket), service_unavailable_message(), limits)
                ->start();
            return accept(listener, site);
          }
          ++sessions;
          ++listener.sessions;
          ++listener.sessions_by_address[address];
        }
        socket.set_option(tcp::no_delay(true), ec);
        std::make_shared<Connection>(*this, listener, site, std::move(socket), std::move(address))
            ->start();
        accept(listener, site);
      });
}

Server::Server(int io_threads, ConnectionLimits limits) : state_(std::make_unique<State>()) {
  state_->thread_count = io_threads;
  state_->limits = limits;
}

Server::~Server() { stop(); }

unsigned short Server::bind(const std::string& host, unsigned short port) {
  auto acceptor = std::make_unique<tcp::acceptor>(state_->io);
  tcp::endpoint endpoint(net::ip::make_address(host), port);
  acceptor->open(endpoint.protocol());
  acceptor->set_option(net::socket_base::reuse_address(true));
  acceptor->bind(endpoint);
  acceptor->listen(net::socket_base::max_listen_connections);
  unsigned short bound = acceptor->local_endpoint().port();
  state_->listeners.push_back(Listener{std::move(acceptor), 0, {}});
  return bound;
}

void Server::start(unsigned short port, std::shared_ptr<const Site> site) {
  for (auto& listener : state_->listeners)
    if (listener.acceptor->local_endpoint().port() == port) state_->accept(listener, site);
  if (state_->io_threads.empty())
    for (int i = 0; i < state_->thread_count; ++i)
      state_->io_threads.emplace_back([this] { state_->io.run(); });
}

void Server::run_until_signal() {
  net::signal_set signals(state_->io, SIGINT, SIGTERM);
  std::mutex done_mutex;
  std::condition_variable done;
  bool signalled = false;
  signals.async_wait([&](beast::error_code, int) {
    std::lock_guard lock(done_mutex);
    signalled = true;
    done.notify_all();
  });
  std::unique_lock lock(done_mutex);
  done.wait(lock, [&] { return signalled; });
  lock.unlock();
  stop();
}

void Server::stop() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping && state_->io_threads.empty()) return;
    state_->stopping = true;
    // Ends the reads and waits of every plain connection, blocked or pending.
    for (auto* socket : state_->open_sockets) ::shutdown(socket->native_handle(), SHUT_RDWR);
  }
  net::post(state_->io, [this] {
    for (auto& listener : state_->listeners) listener.acceptor->close();
  });
  {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait_for(lock, std::chrono::seconds(10), [&] { return state_->sessions == 0; });
  }
  state_->work.reset();
  state_->io.stop();
  for (auto& thread : state_->io_threads) thread.join();
  state_->io_threads.clear();
  state_->workers->stop();
}

}  // namespace norvane::server::http
