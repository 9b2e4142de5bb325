// A scripted mail server for the clients' tests: it listens on a free port
// of 127.0.0.1, takes one connection, sends its first reply as the greeting
// and then one reply for every line the client sends (after a "354" reply,
// for everything up to the end of data "\r\n.\r\n"). Replies go out whole,
// one byte per segment (TCP_NODELAY, a short pause between bytes) or split
// in two. Every byte the client sent is kept.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakePeer {
 public:
  enum class Delivery { kWhole, kOneByte, kSplit };

  // `port` 0: any free port.
  FakePeer(std::vector<std::string> replies, Delivery delivery = Delivery::kWhole, unsigned port = 0)
      : replies_(std::move(replies)), delivery_(delivery) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  ~FakePeer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) thread_.join();
  }

  unsigned Port() const { return port_; }

  // Stops waiting for a connection that is not going to come.
  void Stop() { shutdown(listener_, SHUT_RDWR); }

  // Everything the client sent; complete once the client has closed.
  std::string Captured() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return captured_;
  }

 private:
  void SendReply(int connection, const std::string& reply) {
    if (delivery_ == Delivery::kOneByte) {
      for (char c : reply) {
        send(connection, &c, 1, MSG_NOSIGNAL);
        usleep(300);
      }
    } else if (delivery_ == Delivery::kSplit && reply.size() > 1) {
      size_t half = reply.size() / 2;
      send(connection, reply.data(), half, MSG_NOSIGNAL);
      usleep(20000);
      send(connection, reply.data() + half, reply.size() - half, MSG_NOSIGNAL);
    } else {
      send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
  }

  // Reads up to the end marker; false when the client closed first.
  bool ReadUntil(int connection, std::string& stream, const std::string& marker) {
    for (;;) {
      size_t end = stream.find(marker);
      if (end != std::string::npos) {
        stream.erase(0, end + marker.size());
        return true;
      }
      char buffer[4096];
      ssize_t got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      std::lock_guard<std::mutex> lock(mutex_);
      captured_.append(buffer, static_cast<size_t>(got));
      stream.append(buffer, static_cast<size_t>(got));
    }
  }

  void Serve() {
    int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    int on = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string stream;
    for (size_t i = 0; i < replies_.size(); ++i) {
      if (i > 0) {
        bool inData = replies_[i - 1].compare(0, 3, "354") == 0;
        if (!ReadUntil(connection, stream, inData ? "\r\n.\r\n" : "\n")) break;
      }
      SendReply(connection, replies_[i]);
    }
    // The rest of what the client sends, until it closes.
    while (ReadUntil(connection, stream, std::string(1, '\0') + "never")) {
    }
    close(connection);
  }

  std::vector<std::string> replies_;
  Delivery delivery_;
  int listener_ = -1;
  unsigned port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string captured_;
};
