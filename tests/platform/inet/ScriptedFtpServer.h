// A scripted FTP server on a thread of the test, for the tests of the FTP
// client and of the handlers over it: it serves a number of control
// connections one after the other by fixed rules and records every command
// line it receives, "|" after each.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>

namespace ftptest {

inline int ListenLocal(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 2) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
    return -1;
  port = ntohs(a.sin_port);
  return fd;
}

// A connection to the listener within 10 seconds, else -1: a client that
// fails before it connects ends the test instead of hanging it.
inline int AcceptWithin(int listener) {
  pollfd p = {listener, POLLIN, 0};
  return listener >= 0 && poll(&p, 1, 10000) > 0 ? accept(listener, nullptr, nullptr) : -1;
}

inline void Write(int fd, const std::string& text) {
  if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) < 0) return;
}

// One control connection served by rules: the reply to each verb, the
// bytes a RETR sends (in pieces of `Piece`), and whether the server ends
// the control connection in the middle of that download instead.
class ScriptedServer {
 public:
  std::string Payload;
  size_t Piece = 1;
  bool CutDownload = false;
  bool RefuseEpsv = false;
  std::string PwdReply = "257 \"/\" is current";
  std::string Listing;  // what LIST sends (FEAT names no MLST)

  int Connections = 1;

  ScriptedServer() { m_listener = ListenLocal(m_port); }
  ~ScriptedServer() {
    if (m_thread.joinable()) m_thread.join();
    close(m_listener);
  }
  uint16_t Port() const { return m_port; }
  void Start() {
    m_thread = std::thread([this] { Serve(); });
  }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }
  std::string Received() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_received;
  }

 private:
  void Serve() {
    for (int i = 0; i < Connections; ++i)
      if (!ServeOne()) return;
  }

  bool ServeOne() {
    pollfd p = {m_listener, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return false;
    const int control = accept(m_listener, nullptr, nullptr);
    Write(control, "220 Scripted.\r\n");
    std::string pending;
    int data = -1;
    char buffer[512];
    for (;;) {
      const size_t end = pending.find("\r\n");
      if (end == std::string::npos) {
        pollfd q = {control, POLLIN, 0};
        if (poll(&q, 1, 10000) <= 0) break;
        const ssize_t got = recv(control, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        continue;
      }
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      {
        std::lock_guard<std::mutex> hold(m_lock);
        m_received += line + "|";
      }
      const std::string verb = line.substr(0, line.find(' '));
      if (verb == "USER")
        Write(control, "331 Password.\r\n");
      else if (verb == "PASS")
        Write(control, "230 In.\r\n");
      else if (verb == "FEAT")
        Write(control, "500 No features.\r\n");
      else if (verb == "PWD")
        Write(control, PwdReply + "\r\n");
      else if (verb == "TYPE" || verb == "CWD")
        Write(control, "200 Ok.\r\n");
      else if (verb == "EPSV" && RefuseEpsv)
        Write(control, "500 Not understood.\r\n");
      else if (verb == "EPSV" || verb == "PASV") {
        uint16_t port = 0;
        data = ListenLocal(port);
        // The PASV reply names a host that is not the server.
        Write(control, verb == "EPSV" ? "229 Extended (|||" + std::to_string(port) + "|)\r\n"
                                      : "227 Passive (10,9,8,7," + std::to_string(port >> 8) + "," +
                                            std::to_string(port & 255) + ")\r\n");
      } else if (verb == "LIST") {
        Write(control, "150 Listing.\r\n");
        const int stream = AcceptWithin(data);
        Write(stream, Listing);
        close(stream);
        Write(control, "226 Done.\r\n");
      } else if (verb == "RETR") {
        Write(control, "150 Sending.\r\n");
        const int stream = AcceptWithin(data);
        const size_t upTo = CutDownload ? Payload.size() / 2 : Payload.size();
        for (size_t at = 0; at < upTo; at += Piece) {
          Write(stream, Payload.substr(at, std::min(Piece, upTo - at)));
          usleep(200);
        }
        if (CutDownload) {
          close(stream);
          break;
        }
        close(stream);
        Write(control, "226 Done.\r\n");
      } else if (verb == "QUIT") {
        Write(control, "221 Bye.\r\n");
        break;
      } else {
        Write(control, "502 Not here.\r\n");
      }
    }
    if (data >= 0) close(data);
    close(control);
    return true;
  }

  int m_listener = -1;
  uint16_t m_port = 0;
  std::thread m_thread;
  std::mutex m_lock;
  std::string m_received;
};

}  // namespace ftptest
