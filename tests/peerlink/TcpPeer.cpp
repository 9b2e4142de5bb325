// tcp_peer: the two processes of the direct link test, run inside a
// network namespace of the test's own.
//
//   tcp_peer server
//       a TcpTestConnector that says "ready <window>" and then one line per
//       event, serving its windows until its standard input ends
//   tcp_peer client
//       starts "tcp_peer server", links to its window, brings the direct
//       link up and sends a value and a request over it; it writes one line
//       per outcome (the server's lines prefixed "server: "), which the
//       test compares
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "TcpTestConnector.h"
#include "ZVConnect.h"

extern char** environ;

namespace {

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

class SayingConnector : public TcpTestConnector {
 public:
  using TcpTestConnector::TcpTestConnector;
  void Note(const std::string& line) override { Say(line); }
};

void Dispatch() {
  MSG message;
  while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

int Server(Processor* p) {
  SayingConnector server(p, nullptr);
  Say("ready " + std::to_string((uint32_t)server.GetLocalHandle()));
  for (;;) {
    Dispatch();
    pollfd in = {0, POLLIN, 0};
    if (poll(&in, 1, 5) == 1) {
      char chunk[64];
      if (read(0, chunk, sizeof chunk) <= 0) break;
    }
  }
  Variable host;
  server.GetRemoteHostName(host);
  Say(std::string("remote host '") + (host.GetType() == ZV_STRING ? host.GetData() : "") + "'");
  return 0;
}

// The server process with its standard input and output on pipes.
struct ServerProcess {
  pid_t pid = 0;
  int in = -1, out = -1;
  std::string buffer;

  bool Start(const char* self) {
    int o[2], i[2];
    if (pipe2(o, O_CLOEXEC) != 0 || pipe2(i, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, o[1], 1);
    posix_spawn_file_actions_adddup2(&actions, i[0], 0);
    char* argv[] = {(char*)self, (char*)"server", nullptr};
    bool started = posix_spawn(&pid, self, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(o[1]);
    close(i[0]);
    out = o[0];
    in = i[1];
    return started;
  }
  // The next line, "" after the time; this process's windows are served
  // meanwhile.
  std::string Line(int ms = 5000) {
    DWORD start = GetTickCount();
    for (;;) {
      size_t end = buffer.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return line;
      }
      if (GetTickCount() - start >= (DWORD)ms) return "";
      Dispatch();
      pollfd p = {out, POLLIN, 0};
      if (poll(&p, 1, 5) != 1) continue;
      char chunk[256];
      ssize_t n = read(out, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer.append(chunk, (size_t)n);
    }
  }
  void Stop() {
    close(in);
    std::string line;
    while (!(line = Line(3000)).empty()) Say("server: " + line);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

int Client(Processor* p, const char* self) {
  ServerProcess server;
  if (!server.Start(self)) return 3;
  unsigned window = 0;
  if (sscanf(server.Line().c_str(), "ready %u", &window) != 1) return 4;
  SayingConnector client(p, nullptr);
  Say("window link " + std::to_string(client.ConnectTo(window)));
  Say("direct link " + std::to_string(client.DirectTCP(nullptr)));
  Variable text;
  text = "hello";
  Say("sent " + std::to_string(client.Transmit(text, 1)));
  Say("server: " + server.Line());
  Variable request;
  request = "ping";
  VarRegister result;
  const int answered = client.SendRequest(result, request, 1);
  Say("request " + std::to_string(answered) + " " + Describe(result.GetVar()));
  result.Clear();
  Say("server: " + server.Line());
  Variable host;
  client.GetRemoteHostName(host);
  Say(std::string("remote host '") + (host.GetType() == ZV_STRING ? host.GetData() : "") + "'");
  Say("still direct " + std::to_string(client.IsDirectSocket()));
  client.Disconnect();
  Say("server: " + server.Line());
  server.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string role = argv[1];
  AbsentIniFile ini;
  ZVConnect* registry = new ZVConnect;
  ConnectorProcessor* p = new ConnectorProcessor(registry);
  int code = 2;
  if (role == "server") code = Server(p);
  if (role == "client") code = Client(p, argv[0]);
  delete p;
  delete registry;
  return code;
}
