/*
 * Runs a loopback TCP proxy. The constructor binds a listener and starts an acceptor thread, which
 * gives each accepted client its own relay thread with a fresh server connection. A relay queues
 * client bytes with a due time of now plus the delay and forwards them when due, while server
 * replies go straight back. The acceptor and the relays poll with timeouts of at most 50 ms so
 * they see the stop flag, which the destructor sets before joining every thread.
 */
#include "bench/DelayProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <stdexcept>

namespace korva::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Loops until every byte is sent, since send may take only part; MSG_NOSIGNAL turns a closed peer
// into an error return instead of a signal.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void NoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

TDelayProxy::TDelayProxy(std::string unixSocket, std::string host, int port,
                         std::chrono::microseconds delay)
    : unixSocket_(std::move(unixSocket)), host_(std::move(host)), serverPort_(port),
      delay_(delay) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("proxy: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname then reports.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    throw std::runtime_error("proxy: cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

TDelayProxy::~TDelayProxy() {
  stop_ = true;
  acceptor_.join();
  ::close(listener_);
  // The acceptor has already been joined, so no relay can be added while this lock is held and the
  // list is final.
  std::lock_guard lock(mutex_);
  for (std::thread& relay : relays_) relay.join();
}

int TDelayProxy::ConnectServer() const {
  int fd = -1;
  if (!unixSocket_.empty()) {
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is cut to fit sun_path with room for its terminating zero.
    std::strncpy(address.sun_path, unixSocket_.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(serverPort_));
  ::inet_pton(AF_INET, host_.c_str(), &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  NoDelay(fd);
  return fd;
}

void TDelayProxy::Accept() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout lets the loop notice stop_ even when no clients arrive.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    NoDelay(client);
    std::lock_guard lock(mutex_);
    relays_.emplace_back([this, client] { Relay(client); });
  }
}

void TDelayProxy::Relay(int client) {
  const int server = ConnectServer();
  if (server < 0) {
    ::close(client);
    return;
  }
  // What the client sent, each piece with the time it may go on.
  std::deque<std::pair<Clock::time_point, std::string>> held;
  bool answered = true;  // the server spoke since the client last sent: a new round trip
  char buffer[65536];
  bool open = true;
  while (open && !stop_) {
    int wait = 50;
    if (!held.empty()) {
      const auto due = std::chrono::duration_cast<std::chrono::microseconds>(
          held.front().first - Clock::now());
      // Rounded up to whole milliseconds: with 2,300 µs to go this gives 3 ms, and one less below,
      // so poll waits 2 ms and the last 300 µs are spun.
      wait = due.count() <= 0 ? 0 : static_cast<int>((due.count() + 999) / 1000);
    }
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    // poll waits whole milliseconds; the last part of a delay is spun off below.
    if (wait > 0 && !held.empty()) wait = wait > 1 ? wait - 1 : 0;
    ::poll(p, 2, wait);
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) {
        open = false;
      } else {
        // Counts a send only when the server has spoken since, so several packets of one request
        // count as one round trip.
        if (answered) ++sends_;
        answered = false;
        held.emplace_back(Clock::now() + delay_, std::string(buffer, static_cast<size_t>(n)));
      }
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
      if (n <= 0 || !WriteAll(client, buffer, static_cast<size_t>(n))) open = false;
      answered = true;
    }
    // Everything due is flushed in order; a queued piece more than 1 ms away stops the flush until
    // the next pass.
    while (!held.empty()) {
      const auto due = held.front().first;
      if (Clock::now() < due) {
        // Under a millisecond to go: wait it out here rather than in poll.
        if (due - Clock::now() > std::chrono::microseconds(1000)) break;
        while (Clock::now() < due) {
        }
      }
      if (!WriteAll(server, held.front().second.data(), held.front().second.size())) open = false;
      held.pop_front();
    }
  }
  ::close(server);
  ::close(client);
}

}  // namespace korva::bench
