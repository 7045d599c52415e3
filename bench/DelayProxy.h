// A TCP proxy on loopback that holds back everything the client sends for a fixed
// delay before passing it on, so every round trip to the server behind it costs at
// least that delay: the figures of a server a LAN away rather than a local socket.
// Answers pass back at once. Listens on 127.0.0.1 at a port of its own choosing;
// the server is a TCP address or a Unix socket. Stops with the object.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korva::bench {

class TDelayProxy {
 public:
  // `unixSocket` non-empty: the server's socket file; otherwise host:port over TCP.
  TDelayProxy(std::string unixSocket, std::string host, int port,
              std::chrono::microseconds delay);
  ~TDelayProxy();
  TDelayProxy(const TDelayProxy&) = delete;
  TDelayProxy& operator=(const TDelayProxy&) = delete;

  int Port() const { return port_; }
  // Messages the clients have sent through (each held back once): the round trips.
  long Sends() const { return sends_.load(); }

 private:
  void Accept();
  void Relay(int client);
  int ConnectServer() const;

  std::string unixSocket_, host_;
  int serverPort_ = 0;
  std::chrono::microseconds delay_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long> sends_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> relays_;
};

}  // namespace korva::bench
