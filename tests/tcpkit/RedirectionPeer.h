// What the hand-over tests and their target program share: a stream as the
// hand-over sees it, the target's answer over a taken connection and its
// message loop.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <windows.h>

#include "Redirection.h"

// A stream as the hand-over sees it: a descriptor and what happened to it.
class FakeStream : public RedirectionStream {
 public:
  explicit FakeStream(int fd = -1) : socket_(fd < 0 ? INVALID_SOCKET : (SOCKET)fd) {}
  ~FakeStream() override {
    handover::Disable(*this);
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  SOCKET GetHandoverSocket() const override { return socket_; }
  RedirectionWindow* GetRedirectionWindow() const override { return window_; }
  void SetRedirectionWindow(RedirectionWindow* window) override { window_ = window; }
  void SetHandoverError(int code) override { Error = code; }
  void GiveUpConnection() override {
    closesocket(socket_);
    socket_ = (SOCKET)::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    GaveUp = true;
  }
  void OnRedirectionOffered() override {
    Offers++;
    if (Offered) Offered(*this);
  }
  void RefreshSyncMode() override { Refreshed++; }

  std::function<void(FakeStream&)> Offered;
  int Error = 0, Offers = 0, Refreshed = 0;
  bool GaveUp = false;
  SOCKET Taken = INVALID_SOCKET;

 private:
  SOCKET socket_;
  RedirectionWindow* window_ = nullptr;
};

// Reads `expected` (within 10 s) and writes the reply.
inline bool Answer(SOCKET s, const char* expected, const char* reply) {
  const int fd = (int)s;
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  timeval limit = {10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string got(strlen(expected), 0);
  size_t have = 0;
  while (have < got.size()) {
    const ssize_t r = read(fd, &got[have], got.size() - have);
    if (r <= 0) return false;
    have += (size_t)r;
  }
  return got == expected && write(fd, reply, strlen(reply)) == (ssize_t)strlen(reply);
}

// Runs the thread's messages until `done` or 20 s.
inline bool Pump(const std::function<bool()>& done) {
  const time_t until = time(nullptr) + 20;
  while (time(nullptr) < until) {
    MSG m;
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    if (done()) return true;
    usleep(2000);
  }
  return false;
}

