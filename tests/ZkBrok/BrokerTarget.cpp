// broker_target: the service a remote broker connects its callers to. A
// named connector "EchoService" / "EchoTopic" whose connections answer every
// request with the request itself and every text sent to them with "back "
// and the text; it writes one line per event to standard output ("ready",
// "got N" for each request command N, "data TEXT", "lost") and serves its
// windows until it is killed. Started with "/DEBUG" first (as a program is
// started for another machine), its connector is the program's debug
// connector instead: "??Debug??" with the topic "broker_target". It takes
// 16 connections at a time, or as many as BROKER_TARGET_CONNECTIONS says.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "ConnectorTestSupport.h"
#include "ZVConnect.h"

namespace {

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

class Echo : public Connector {
 public:
  using Connector::Connector;
  void SetPeer(HWND window) { peerWnd = window; }
  long MessageProc(unsigned word, unsigned long parameter) override {
    const unsigned code = word & CMD_CODE_MASK;
    if (code == CMD_REQUEST || code == CMD_REQUEST_LATER || code == CMD_PORT) Say("got " + std::to_string(code));
    return Connector::MessageProc(word, parameter);
  }
  void ProcessQuery(Variable& answer, Variable& request) override { answer = request; }
  void ReceiveNotify() override {
    Variable value;
    while (Receive(value)) {
      const std::string text = value.GetType() == ZV_STRING && value.GetData() ? value.GetData() : "?";
      Say("data " + text);
      Variable back;
      back = ("back " + text).c_str();
      Transmit(back, 0);
      value.Clear();
    }
  }
  void ConnectionLost() override {
    Say("lost");
    Connector::ConnectionLost();
  }
};

class EchoServer : public Connector {
 public:
  using Connector::Connector;
  long GetConnection(unsigned peer, const char* account, const char*) override {
    Say(std::string("connect from account ") + (account && *account ? account : "(none)"));
    Echo* child = new Echo(GetProcessor(), this);
    freeConnections--;
    child->SetPeer((HWND)peer);
    return (long)(uintptr_t)child->GetLocalHandle();
  }
};

}  // namespace

int main(int argc, char** argv) {
  AbsentIniFile ini;
  ZVConnect* registry = new ZVConnect;
  ConnectorProcessor* p = new ConnectorProcessor(registry);
  const bool debug = argc > 1 && std::string(argv[1]) == "/DEBUG";
  EchoServer* server =
      debug ? new EchoServer("??Debug??", "broker_target", p) : new EchoServer("EchoService", "EchoTopic", p);
  // The load bench keeps hundreds of callers at once.
  const char* room = getenv("BROKER_TARGET_CONNECTIONS");
  server->Listen(room && atoi(room) > 0 ? atoi(room) : 16);
  Say("ready");
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    usleep(2000);
  }
}
