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
#include <thread>
#include <tuple>

#include "db/pool.hpp"
#include "http/request_checks.hpp"
#include "http/timed_socket.hpp"

namespace norvane::server::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

static void log_request(const std::string& site, const std::string& method, const std::string& path,
                        int status, std::chrono::steady_clock::time_point start) {
  auto ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  static std::mutex log_mutex;
  std::lock_guard lock(log_mutex);
  // The path only: query strings can carry tokens.
  std::clog << site << ' ' << method << ' ' << loggable_path(path) << ' ' << status << ' '
            << static_cast<long long>(ms) << "ms\n";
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
static std::string service_unavailable_message() {
  auto body = error_json(503, "server_busy", "The server is busy; try again shortly").body;
  return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
         "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers a connection beyond the limit without a thread of its own: the answer, then the
// request swallowed for a moment so that closing does not reset the answer away.
class Refusal : public std::enable_shared_from_this<Refusal> {
 public:
  Refusal(tcp::socket socket, const ConnectionLimits& limits)
      : stream_(std::move(socket)), left_(limits.drain_bytes), time_(limits.drain_timeout) {}

  void start() {
    static const std::string message = service_unavailable_message();
    stream_.expires_after(time_);
    auto self = shared_from_this();
    net::async_write(stream_, net::buffer(message), [self](beast::error_code ec, std::size_t) {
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

  beast::tcp_stream stream_;
  std::array<char, 16 * 1024> sink_;
  std::uint64_t left_;
  std::chrono::milliseconds time_;
};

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
  std::list<Listener> listeners;
  std::mutex mutex;
  std::condition_variable idle;
  std::list<tcp::socket*> open_sockets;
  std::map<tcp::socket*, Waiting> waiting;
  std::size_t sessions = 0;
  bool stopping = false;
  int thread_count = 2;
  ConnectionLimits limits;

  void accept(Listener& listener, std::shared_ptr<const Site> site) {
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
              std::make_shared<Refusal>(std::move(socket), limits)->start();
              return accept(listener, site);
            }
            ++sessions;
            ++listener.sessions;
            ++listener.sessions_by_address[address];
          }
          // A socket keeps its strand, whose service lives in `io`: it must be gone before
          // session_ended lets stop() finish and the server destroy `io`.
          auto connection = std::make_unique<tcp::socket>(std::move(socket));
          std::thread([this, &listener, site, address, connection = std::move(connection)]() mutable {
            serve(std::move(*connection), listener, *site);
            connection.reset();
            session_ended(listener, address);
          }).detach();
          accept(listener, site);
        });
  }

  void serve(tcp::socket socket, Listener& listener, const Site& site);

  // Closes the listener's oldest idle keep-alive connection, else the oldest head still
  // arriving, of the address holding the most connections. Its thread ends on its own.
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
  // Answers a head that will not be served; the connection closes after it.
  void refuse_head(TimedSocket& stream, const Site& site, const HeadProblem& problem,
                   std::chrono::steady_clock::time_point start, const std::string& method = "-",
                   const std::string& path = "-");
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
void fill_header(bhttp::response<Body>& out, const Response& response, bool keep_alive,
                 unsigned version) {
  out.version(version);
  out.result(static_cast<unsigned>(response.status));
  for (const auto& [name, value] : response.headers) out.insert(name, value);
  out.keep_alive(keep_alive);
}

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

enum class HeadRead { ok, refused, gone };

std::string_view buffered(const beast::flat_buffer& buffer) {
  return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

// Reads until the request line has ended, the line is too long, or the time is up.
void read_request_line(TimedSocket& stream, beast::flat_buffer& buffer, std::size_t limit,
                       beast::error_code& ec) {
  while (buffered(buffer).find('\n') == std::string_view::npos && buffer.size() <= limit) {
    const auto n = stream.read_some(buffer.prepare(16 * 1024), ec);
    if (ec) return;
    buffer.commit(n);
  }
}

bool is_parse_error(const beast::error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

// Reads one request head within its deadlines. A head this server will not serve is
// `refused` with its answer in `problem`; a client that left or never began is `gone`.
HeadRead read_head(TimedSocket& stream, beast::flat_buffer& buffer,
                   bhttp::request_parser<bhttp::empty_body>& parser, const ConnectionLimits& limits,
                   HeadProblem& problem) {
  const auto began = std::chrono::steady_clock::now();
  beast::error_code ec;
  stream.deadline_after(limits.request_line_timeout);
  read_request_line(stream, buffer, limits.max_request_line_bytes, ec);
  if (!ec) {
    const auto line_end = buffered(buffer).find('\n');
    if (line_end == std::string_view::npos || line_end >= limits.max_request_line_bytes) {
      problem = {414, "uri_too_long",
                 "The request line is longer than " +
                     std::to_string(limits.max_request_line_bytes) + " bytes"};
      return HeadRead::refused;
    }
    if (auto wrong = request_line_problem(buffered(buffer).substr(0, line_end + 1))) {
      problem = std::move(*wrong);
      return HeadRead::refused;
    }
    stream.deadline_after(limits.header_timeout - (std::chrono::steady_clock::now() - began));
    bhttp::read_header(stream, buffer, parser, ec);
  }
  if (!ec) return HeadRead::ok;
  if (ec == bhttp::error::header_limit) {
    problem = {431, "request_header_fields_too_large",
               "The request head is larger than " + std::to_string(limits.max_head_bytes) +
                   " bytes"};
  } else if (ec == beast::error::timeout && buffer.size() > 0) {
    problem = {408, "request_timeout", "The request head did not arrive in time"};
  } else if (is_parse_error(ec)) {
    problem = {400, "bad_request", "Malformed request: " + ec.message()};
  } else {
    return HeadRead::gone;
  }
  return HeadRead::refused;
}

}  // namespace

void Server::State::refuse_head(TimedSocket& stream, const Site& site, const HeadProblem& problem,
                                std::chrono::steady_clock::time_point start,
                                const std::string& method, const std::string& path) {
  Response response = error_json(problem.status, problem.code, problem.message);
  stream.deadline_after(limits.drain_timeout);
  write_response(stream, response, false, 11, false);
  log_request(site.name, method, path, problem.status, start);
}

void Server::State::serve(tcp::socket socket, Listener& listener, const Site& site) {
  {
    std::lock_guard lock(mutex);
    open_sockets.push_back(&socket);
  }
  beast::error_code ec;
  std::string remote = socket.remote_endpoint(ec).address().to_string();
  beast::flat_buffer buffer;
  TimedSocket stream(socket);
  bool handed_off = false;
  bool drain = false;
  for (bool first = true;; first = false) {
    begin_waiting(socket, listener, remote, !first);
    if (!first && buffer.size() == 0) {
      stream.deadline_after(under_pressure(listener) ? limits.busy_keep_alive_timeout
                                                     : limits.keep_alive_timeout);
      if (!stream.wait_readable(ec)) {
        end_waiting(socket);
        break;
      }
    }
    bhttp::request_parser<bhttp::empty_body> head_parser;
    head_parser.header_limit(static_cast<std::uint32_t>(limits.max_head_bytes));
    head_parser.body_limit(
        std::numeric_limits<std::uint64_t>::max());  // each route sets its own below
    auto start = std::chrono::steady_clock::now();
    HeadProblem problem;
    const HeadRead read = read_head(stream, buffer, head_parser, limits, problem);
    if (!end_waiting(socket) || read == HeadRead::gone) break;
    if (read == HeadRead::refused) {
      refuse_head(stream, site, problem, start);
      drain = true;
      break;
    }
    stream.progress_within(limits.progress_timeout);
    Request request = make_request(head_parser.get().base(), remote);
    request.remote_address = client_address(request, remote, limits.trusted_proxy);
    unsigned version = head_parser.get().version();
    if (auto refused = request_head_problem(request, version)) {
      refuse_head(stream, site, *refused, start, request.method, request.path);
      drain = true;
      break;
    }
    bool keep_alive = head_parser.get().keep_alive();
    bool websocket_upgrade = websocket::is_upgrade(head_parser.get());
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
        if (!resolved.caller) {
          response = error_json(resolved.status, resolved.error_code, resolved.message);
        } else if (websocket_upgrade) {
          auto upgrade = head_parser.release();
          log_request(site.name, request.method, request.path, 101, start);
          {
            std::lock_guard lock(mutex);
            open_sockets.remove(&socket);
          }
          socket.non_blocking(false);
          std::make_shared<WebSocketPeer>(std::move(socket), limits.max_queued_socket_bytes)
              ->start(std::move(upgrade), std::move(request), std::move(*resolved.caller),
                      route->websocket);
          handed_off = true;
          break;
        } else if (route->streaming) {
          bhttp::request_parser<bhttp::buffer_body> parser(std::move(head_parser));
          parser.body_limit(route->options.max_body);
          ChunkReader reader(stream, buffer, parser);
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
          bhttp::read(stream, buffer, parser, ec);
          if (ec == bhttp::error::body_limit) {
            response =
                error_json(413, "payload_too_large", "Request body is larger than the limit");
          } else if (ec) {
            break;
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
    bool written = write_response(stream, response, keep_alive, version, request.method == "HEAD");
    log_request(site.name, request.method, request.path, response.status, start);
    drain = written && !body_consumed;
    if (!written || !keep_alive) break;
  }
  if (drain) drain_before_close(stream, socket, limits);
  if (!handed_off) {
    {
      std::lock_guard lock(mutex);
      open_sockets.remove(&socket);
    }
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
  }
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
    // Wakes threads blocked in a read on an idle keep-alive connection.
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
}

}  // namespace norvane::server::http
