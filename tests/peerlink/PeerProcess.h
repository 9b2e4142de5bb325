// A peer process of the connector tests, spawned with pipes on its
// standard input and output, shared by the tests of connector_peer and of
// misbehaving_peer.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <windows.h>

extern char** environ;

// A peer program of the connector tests; argv[0] is the program's path.
// The test reads its standard output by lines and ends it by closing its
// standard input (or killing it). Its first line, "ready WINDOW", names
// its connector's window.
class PeerProcess {
 public:
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  explicit PeerProcess(std::vector<std::string> args) {
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    out_ = out[0];
    in_ = in[1];
    unsigned window = 0;
    if (sscanf(Line().c_str(), "ready %u", &window) == 1) Window = (HWND)window;
  }
  ~PeerProcess() {
    if (in_ >= 0) close(in_);
    if (pid_ > 0 && Wait(2000) < 0) Kill();
    if (out_ >= 0) close(out_);
  }
  // The next line, "" when none comes within the time; the test's own
  // windows are served meanwhile.
  std::string Line(int ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      if (std::chrono::steady_clock::now() >= until) return "";
      MSG message;
      while (serve_ && PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      pollfd p = {out_, POLLIN, 0};
      if (poll(&p, 1, 10) != 1) continue;
      char chunk[256];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, (size_t)n);
    }
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  int Wait(int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      usleep(10000);
    }
    return -1;
  }
  pid_t Pid() const { return pid_; }
  void Say(const std::string& line) {
    std::string text = line + "\n";
    if (write(in_, text.data(), text.size()) != (ssize_t)text.size()) ADD_FAILURE() << "peer input";
  }
  // Lines are read on another thread: the test's windows are not served.
  void ReadOnly() { serve_ = false; }

  HWND Window = 0;

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  int in_ = -1;
  bool serve_ = true;
  std::string buffer_;
};

// The program followed by its arguments.
inline std::vector<std::string> Program(const char* path, std::vector<std::string> args) {
  args.insert(args.begin(), path);
  return args;
}
