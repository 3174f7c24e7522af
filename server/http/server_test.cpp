/*
 * Runs a real Server on loopback and checks what a client sees on the wire: status lines, bodies
 * and closes. Each test starts from short_limits(), passes the limits to a TestServer, which binds
 * a free port and serves test_site() on it, then writes raw bytes with send() and gathers the
 * answer with receive(). Raw bytes make it possible to send heads that are cut short or malformed.
 * The WebSocket tests put a Beast stream over a socket from the same connect(). Sleeps between
 * steps give the server time to notice one connection before the next arrives.
 */
#include "http/server.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <thread>

namespace norvane::server::http {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

class Echo : public WebSocketSession {
 public:
  explicit Echo(std::shared_ptr<WebSocketConnection> connection) : connection_(connection) {}
  void on_message(std::string_view message) override {
    if (auto c = connection_.lock()) c->send_text(std::string(message));
  }
  void on_close() override {}

 private:
  // Weak, so the session does not keep its connection alive; once the connection is gone,
  // on_message() drops the message.
  std::weak_ptr<WebSocketConnection> connection_;
};

// Everyone is let in as the anonymous caller. /echo answers with the size of the body it got, so a
// three-byte body gives {"got":3} and shows that all of it arrived. /small and /upload share a
// limit of 10 bytes but take the body in different ways.
std::shared_ptr<const Site> test_site() {
  auto site = std::make_shared<Site>();
  site->name = "test";
  site->resolve_caller = [](const Request&) {
    return auth::CallerResult{auth::Caller::anon(), 200, {}, {}};
  };
  site->router.add("/echo", [](const Request& request, const auth::Caller&) {
    return json_response(200, "{\"got\":" + std::to_string(request.body.size()) + "}");
  });
  site->router.add(
      "/small", [](const Request&, const auth::Caller&) { return json_response(200, "{}"); },
      RouteOptions{.max_body = 10});
  // The handler pulls the body itself and stays in its loop until read() returns 0, so a client
  // that stalls in mid-body keeps the request running and its place taken.
  site->router.add_streaming(
      "/upload",
      [](const Request&, const auth::Caller&, BodyReader& body) {
        char chunk[4096];
        while (body.read(chunk, sizeof chunk) > 0) {
        }
        return json_response(200, "{}");
      },
      RouteOptions{.max_body = 10});
  site->router.add_websocket("/ws", [](const Request&, const auth::Caller&,
                                       std::shared_ptr<WebSocketConnection> connection) {
    return std::make_shared<Echo>(connection);
  });
  return site;
}

struct TestServer {
  explicit TestServer(ConnectionLimits limits) : server(1, limits) {
    port = server.bind("127.0.0.1", 0);
    server.start(port, test_site());
  }
  // from: the client's own loopback address, to tell callers apart.
  tcp::socket connect(unsigned short to = 0, const char* from = nullptr) {
    tcp::socket socket(io);
    socket.open(tcp::v4());
    // Port 0 leaves the source port to the kernel; only the address matters to the per-address
    // limit.
    if (from) socket.bind({net::ip::make_address(from), 0});
    socket.connect({net::ip::make_address("127.0.0.1"), to ? to : port});
    return socket;
  }
  // Sockets from connect() refer to this context and must be gone before the TestServer is, so
  // tests declare them after it. The context is never run, because the client side uses blocking
  // calls only.
  net::io_context io;
  Server server;
  unsigned short port;
};

void send(tcp::socket& socket, const std::string& bytes) { net::write(socket, net::buffer(bytes)); }

struct Received {
  std::string text;
  bool closed = false;  // the server ended the connection (end of stream or reset)
};

// Reads what the server sends until it closes or `wait` passes without a byte.
Received receive(tcp::socket& socket, std::chrono::milliseconds wait = 5s) {
  Received received;
  char chunk[64 * 1024];
  for (;;) {
    pollfd fd{socket.native_handle(), POLLIN, 0};
    // Running out of time leaves closed false, which tells a quiet open connection from an ended
    // one. The wait starts anew for each read, so it limits the silence and not the whole answer.
    if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return received;
    boost::system::error_code ec;
    auto n = socket.read_some(net::buffer(chunk), ec);
    received.text.append(chunk, n);
    if (ec) {
      received.closed = true;
      return received;
    }
  }
}

// The 300 ms limits lie far below the 5 s that receive() waits by default, so a connection the
// server gives up on is seen as closed and not as merely quiet. The per-address limit keeps its
// default of 64, out of reach with eight places.
ConnectionLimits short_limits() {
  ConnectionLimits limits;
  limits.request_line_timeout = 300ms;
  limits.header_timeout = 300ms;
  limits.progress_timeout = 300ms;
  limits.keep_alive_timeout = 300ms;
  limits.drain_timeout = 2s;
  limits.max_connections = 8;
  return limits;
}

// Each client stalls at a different point: before the head, inside it, inside the body, and after
// a complete exchange. The server has to close all four.
TEST(HttpServer, DropsSilentAndSlowClients) {
  TestServer server(short_limits());
  struct Case {
    const char* name;
    std::string sent;
    const char* answer;  // expected in what comes back before the close, if anything
  } cases[] = {
      {"nothing sent", "", ""},
      {"head cut short", "GET /echo HTTP/1.1\r\nHost: x\r\nX-Slow:", ""},
      {"body cut short", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n0123", ""},
      {"idle after a request", "GET /echo HTTP/1.1\r\nHost: x\r\n\r\n", "200 OK"},
  };
  std::vector<tcp::socket> sockets;
  // All clients are opened before the first is read, so their time limits run side by side.
  for (const auto& c : cases) {
    sockets.push_back(server.connect());
    if (!c.sent.empty()) send(sockets.back(), c.sent);
  }
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    auto received = receive(sockets[i]);
    EXPECT_TRUE(received.closed) << cases[i].name;
    // An empty answer is found at position 0 of any text, so for those rows only the close is
    // really checked.
    EXPECT_NE(received.text.find(cases[i].answer), std::string::npos) << cases[i].name;
  }
  // Dropping the stalled clients must not have cost the server its ability to serve a new one.
  auto socket = server.connect();
  send(socket,
       "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
  EXPECT_NE(receive(socket).text.find("{\"got\":3}"), std::string::npos);
}

TEST(HttpServer, AnswersBusyBeyondItsConnectionLimitUntilPlacesFreeUp) {
  auto limits = short_limits();
  // Longer than the 300 ms of the other limits, so the held bodies outlast the sleep below and the
  // extra client's exchange.
  limits.progress_timeout = 2s;
  limits.max_connections = 2;
  TestServer server(limits);
  // Held clients send their bodies slowly, so a full listener has no waiting head to close
  // and must refuse. A holder whose head the server has not read yet is still a waiting one
  // and may be closed for the newcomer instead: then the round is tried again.
  std::vector<tcp::socket> held;
  Received busy;
  for (int round = 0; round < 20; ++round) {
    // Closes the holders of the previous round, so that each round starts with two fresh ones.
    held.clear();
    for (int i = 0; i < 2; ++i) {
      held.push_back(server.connect());
      // Two of the ten announced bytes: the head is complete, and the handler waits for eight
      // more.
      send(held.back(), "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nab");
    }
    // Time for the server to read both heads and move the holders from waiting to running.
    std::this_thread::sleep_for(100ms);
    auto extra = server.connect();
    send(extra, "GET /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    busy = receive(extra);
    if (busy.text.find("HTTP/1.1 503") != std::string::npos) break;
  }
  EXPECT_TRUE(busy.closed);
  EXPECT_NE(busy.text.find("HTTP/1.1 503"), std::string::npos);
  EXPECT_NE(busy.text.find("\"code\":\"server_busy\""), std::string::npos);

  // The held clients stay silent: their places come back when their time runs out.
  bool served = false;
  // The holders run out of time after about 2 s, while 50 attempts with 100 ms pauses cover at
  // least 5 s.
  for (int attempt = 0; attempt < 50 && !served; ++attempt) {
    auto socket = server.connect();
    send(socket, "GET /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    served = receive(socket).text.find("200 OK") != std::string::npos;
    if (!served) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(served);
}

// Three places in all and two for each address, so the address limit can be reached while the
// listener still has room.
TEST(HttpServer, EachListenerAndEachAddressHasItsOwnBudget) {
  auto limits = short_limits();
  // The unfinished heads must survive the sleeps below, yet end within the 5 s that receive()
  // waits.
  limits.request_line_timeout = 3s;
  limits.header_timeout = 3s;
  limits.max_connections = 3;
  limits.max_connections_per_address = 2;
  TestServer server(limits);
  const auto other_port = server.server.bind("127.0.0.1", 0);
  server.server.start(other_port, test_site());
  // Each call uses a connection of its own and asks for it to be closed, so it holds a place only
  // briefly.
  const auto answer = [&](unsigned short port, const char* from) {
    auto socket = server.connect(port, from);
    send(socket, "GET /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    return receive(socket).text;
  };
  std::vector<tcp::socket> slow;
  for (int i = 0; i < 2; ++i) {
    slow.push_back(server.connect(server.port, "127.0.0.1"));
    send(slow.back(), "GET /echo HTTP/1.1\r\nX-Slow:");
  }
  std::this_thread::sleep_for(100ms);
  // Refused for its address alone: the next line gets the remaining place from another address.
  EXPECT_NE(answer(server.port, "127.0.0.1").find("HTTP/1.1 503"), std::string::npos);
  EXPECT_NE(answer(server.port, "127.0.0.2").find("200 OK"), std::string::npos);
  std::this_thread::sleep_for(100ms);  // its place is given back after the close
  slow.push_back(server.connect(server.port, "127.0.0.3"));
  send(slow.back(), "GET /echo HTTP/1.1\r\nX-Slow:");
  std::this_thread::sleep_for(100ms);
  // Full: the listener makes room by closing a head still arriving from the address that
  // holds the most, and the newcomer is served.
  EXPECT_NE(answer(server.port, "127.0.0.4").find("200 OK"), std::string::npos);
  // Which of the two heads from 127.0.0.1 began waiting first is up to their threads.
  const auto first = receive(slow[0]).text;
  // The head closed to make room got no answer, so its text is empty. The other may still be told
  // that its time ran out, so one empty text is enough.
  const auto second = receive(slow[1]).text;
  EXPECT_TRUE(first.empty() || second.empty()) << first << " / " << second;
  EXPECT_NE(answer(other_port, "127.0.0.1").find("200 OK"), std::string::npos);
}

TEST(HttpServer, MalformedRequestsAreAnsweredThenClosed) {
  TestServer server(short_limits());
  struct Case {
    const char* name;
    // A std::string and not a C string, because one row holds a NUL byte that would cut it short.
    std::string sent;
    // Status line up to the code. The long target has 40,960 bytes, more than the 32,768 allowed
    // for the request line but less than the 65,536 for the head, so it gets 414 and not 431.
    const char* status;
  } cases[] = {
      {"NUL in a header", "GET /echo HTTP/1.1\r\nHost: x\r\nX-A: a" + std::string(1, '\0') + "b\r\n\r\n",
       "HTTP/1.1 400"},
      {"HTTP/0.9", "GET /echo\r\n", "HTTP/1.1 400"},
      {"bare LF", "GET /echo HTTP/1.1\nHost: x\n\n", "HTTP/1.1 400"},
      {"space in a header name", "GET /echo HTTP/1.1\r\nHost: x\r\nBad Name: y\r\n\r\n",
       "HTTP/1.1 400"},
      {"gzip framed by a length",
       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc",
       "HTTP/1.1 400"},
      {"chunked and a length",
       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n"
       "3\r\nabc\r\n0\r\n\r\n",
       "HTTP/1.1 400"},
      {"two lengths", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
       "HTTP/1.1 400"},
      {"HTTP/1.1 without a host", "GET /echo HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
      {"HTTP/2.0 as text", "GET /echo HTTP/2.0\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
      {"long target", "GET /echo?q=" + std::string(40 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414"},
      {"large head",
       "GET /echo HTTP/1.1\r\nHost: x\r\n" + [] {
         // 100 headers of over 1,000 bytes each pass the 65,536 bytes of a head, while the request
         // line stays short: 431 and not 414.
         std::string headers;
         for (int i = 0; i < 100; ++i) headers += "X-" + std::to_string(i) + ": " + std::string(1000, 'v') + "\r\n";
         return headers;
       }() + "\r\n",
       "HTTP/1.1 431"},
      {"head cut short", "GET /echo HTTP/1.1\r\nHost: x\r\nX-Slow:", "HTTP/1.1 408"},
  };
  // Each also as the next request on a kept connection: sent with the first, its head is
  // at hand when the first is answered, and the worker thread reads it instead of the I/O stage.
  const std::string good = "GET /echo HTTP/1.1\r\nHost: x\r\n\r\n";
  for (const auto& c : cases) {
    for (const bool after_a_good_one : {false, true}) {
      auto socket = server.connect();
      send(socket, after_a_good_one ? good + c.sent : c.sent);
      const auto received = receive(socket);
      const auto name = std::string(c.name) + (after_a_good_one ? " (second)" : "");
      std::size_t at = 0;
      if (after_a_good_one) {
        EXPECT_EQ(received.text.substr(0, 15), "HTTP/1.1 200 OK") << name;
        // Starting at 1 skips the status line of the first answer at position 0 and finds that of
        // the second.
        at = received.text.find("HTTP/1.1 ", 1);
        // Must stop the test here, since substr() below would throw on npos.
        ASSERT_NE(at, std::string::npos) << name << ": " << received.text.substr(0, 200);
      }
      EXPECT_TRUE(received.closed) << name;
      // Twelve characters are "HTTP/1.1 " and the three digits of the code.
      EXPECT_EQ(received.text.substr(at, 12), c.status) << name << ": " << received.text.substr(0, 200);
      EXPECT_NE(received.text.find("\"message\":", at), std::string::npos) << name;
    }
  }
  auto socket = server.connect();
  send(socket, "GET /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(receive(socket).text.find("200 OK"), std::string::npos);
}

TEST(HttpServer, KeptConnectionsServeNextHeadsWholeOrInPieces) {
  auto limits = short_limits();
  // The third head stays unfinished while the first two answers are collected, so its limits must
  // be generous.
  limits.request_line_timeout = 5s;
  limits.header_timeout = 5s;
  TestServer server(limits);
  const auto answers = [](const std::string& text) {
    std::size_t count = 0;
    for (auto at = text.find("HTTP/1.1 200 OK"); at != std::string::npos;
         at = text.find("HTTP/1.1 200 OK", at + 1))
      ++count;
    return count;
  };
  auto socket = server.connect();
  // One write carries a whole GET, a POST with its body, and a third head that breaks off inside
  // the name of its Host header.
  send(socket, "GET /echo HTTP/1.1\r\nHost: x\r\n\r\nPOST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab"
               "GET /echo HTTP/1.1\r\nHo");
  Received received;
  for (auto until = std::chrono::steady_clock::now() + 5s;
       answers(received.text) < 2 && !received.closed && std::chrono::steady_clock::now() < until;) {
    // The connection stays open here, so receive() returns only after a silence; a short wait
    // keeps each round brief.
    auto more = receive(socket, 100ms);
    received.text += more.text;
    received.closed = more.closed;
  }
  EXPECT_EQ(answers(received.text), 2u) << received.text;
  EXPECT_FALSE(received.closed);
  EXPECT_NE(received.text.find("{\"got\":2}"), std::string::npos);
  // The rest of the third head comes later, within its time: it is still served.
  send(socket, "st: x\r\nConnection: close\r\n\r\n");
  // Only the third answer is left to read, and the close its head asked for.
  received = receive(socket);
  EXPECT_EQ(answers(received.text), 1u) << received.text;
  EXPECT_TRUE(received.closed);
}

TEST(HttpServer, WebSocketThatReadsTooSlowlyIsClosed) {
  auto limits = short_limits();
  limits.max_queued_socket_bytes = 1u << 20;
  TestServer server(limits);
  boost::beast::websocket::stream<tcp::socket> ws(server.connect());
  ws.handshake("127.0.0.1", "/ws");
  // Echoes pile up while the client only writes: far more than the kernel buffers take.
  const std::string message(256 * 1024, 'm');
  // 128 messages of 256 KiB make 32 MiB of echoes against a queue limit of 1 MiB.
  constexpr int kSent = 128;
  boost::system::error_code ec;
  // The close may already show up as a failed write; the reading loop is then skipped and echoed
  // stays 0.
  for (int i = 0; i < kSent && !ec; ++i) ws.write(net::buffer(message), ec);
  int echoed = 0;
  boost::beast::flat_buffer buffer;
  while (!ec) {
    ws.read(buffer, ec);
    buffer.consume(buffer.size());
    if (!ec) ++echoed;
  }
  EXPECT_LT(echoed, kSent);
}

TEST(HttpServer, OversizedBodyIsAnsweredNotReset) {
  TestServer server(short_limits());
  // 4 MiB against the 10 bytes that both routes allow, but far below the default drain_bytes of
  // 256 MiB.
  std::string body(4u << 20, 'x');
  char length[32];
  // Chunk sizes are written in hexadecimal: 4,194,304 bytes become 400000.
  std::snprintf(length, sizeof length, "%zx", body.size());
  struct Case {
    const char* name;
    std::string request;
  } cases[] = {
      {"declared length", "POST /small HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body},
      {"chunked stream", "POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                             std::string(length) + "\r\n" + body + "\r\n0\r\n\r\n"},
  };
  for (const auto& c : cases) {
    auto socket = server.connect();
    // Writing on a second thread lets the client read the refusal while its body is still going
    // out. The write has to succeed to the end, which shows that the server kept swallowing the
    // rest.
    std::thread writer([&] {
      boost::system::error_code ec;
      net::write(socket, net::buffer(c.request), ec);
      EXPECT_FALSE(ec) << c.name << ": " << ec.message();
      socket.shutdown(tcp::socket::shutdown_send, ec);
    });
    auto received = receive(socket);
    // The writer uses the socket and the case by reference, so it must end before either goes
    // away.
    writer.join();
    EXPECT_NE(received.text.find("HTTP/1.1 413"), std::string::npos) << c.name;
    EXPECT_NE(received.text.find("payload_too_large"), std::string::npos) << c.name;
  }
}

TEST(HttpServer, WebSocketsOutliveTheHttpTimeouts) {
  TestServer server(short_limits());
  boost::beast::websocket::stream<tcp::socket> ws(server.connect());
  ws.handshake("127.0.0.1", "/ws");
  // More than three times the 300 ms that would end a silent HTTP connection.
  std::this_thread::sleep_for(1s);
  ws.write(net::buffer(std::string("still here")));
  boost::beast::flat_buffer buffer;
  ws.read(buffer);
  EXPECT_EQ(boost::beast::buffers_to_string(buffer.data()), "still here");
}

}  // namespace
}  // namespace norvane::server::http
