#pragma once
// A blocking stream over a non-blocking socket whose reads and writes give up with
// beast::error::timeout: a silent client must not hold its connection thread forever.
#include <poll.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>

namespace norvane::server::http {

class TimedSocket {
 public:
  using clock = std::chrono::steady_clock;

  explicit TimedSocket(boost::asio::ip::tcp::socket& socket) : socket_(socket) {
    socket_.non_blocking(true);
  }

  // Every operation from now on must finish by this time (the whole of a request head).
  void deadline_after(clock::duration total) {
    deadline_ = clock::now() + total;
    progress_.reset();
  }
  // Each operation must make progress within this time, however long the whole takes (bodies).
  void progress_within(clock::duration each) {
    deadline_.reset();
    progress_ = each;
  }

  // Waits until bytes can be read, the peer closes, or the time is up.
  bool wait_readable(boost::beast::error_code& ec) { return wait(POLLIN, ec); }

  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers, boost::beast::error_code& ec) {
    return when_ready(POLLIN, ec, [&](auto& e) { return socket_.read_some(buffers, e); });
  }
  template <class ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers, boost::beast::error_code& ec) {
    return when_ready(POLLOUT, ec, [&](auto& e) { return socket_.write_some(buffers, e); });
  }
  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers) {
    return or_throw([&](auto& e) { return read_some(buffers, e); });
  }
  template <class ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers) {
    return or_throw([&](auto& e) { return write_some(buffers, e); });
  }

 private:
  template <class Operation>
  std::size_t when_ready(short events, boost::beast::error_code& ec, Operation operation) {
    for (;;) {
      auto n = operation(ec);
      if (ec != boost::asio::error::would_block) return n;
      if (!wait(events, ec)) return 0;
    }
  }

  template <class Operation>
  static std::size_t or_throw(Operation operation) {
    boost::beast::error_code ec;
    auto n = operation(ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

  bool wait(short events, boost::beast::error_code& ec) {
    auto limit = progress_.value_or(clock::duration::max());
    if (deadline_) limit = std::min(limit, *deadline_ - clock::now());
    if (limit <= clock::duration::zero()) {
      ec = boost::beast::error::timeout;
      return false;
    }
    auto ms = std::min<long long>(std::chrono::ceil<std::chrono::milliseconds>(limit).count(),
                                  std::numeric_limits<int>::max());
    pollfd fd{socket_.native_handle(), events, 0};
    int ready;
    do {
      ready = ::poll(&fd, 1, limit == clock::duration::max() ? -1 : static_cast<int>(ms));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      ec = boost::beast::error::timeout;
      return false;
    }
    ec = {};
    return true;  // an error or hang-up shows up in the next read or write
  }

  boost::asio::ip::tcp::socket& socket_;
  std::optional<clock::time_point> deadline_;
  std::optional<clock::duration> progress_;
};

}  // namespace norvane::server::http
