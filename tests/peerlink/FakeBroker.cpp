// fake_broker: the broker of this machine as the client side of the broker
// path meets it, for the connector's tests: a named connector "ZkBroker" /
// "ZelkObjectBroker" that makes one link connector per client and answers
// each connect (602) or start (603) request with what the request's host
// field asks for:
//
//   code:N         the int N, sent while the request is being handed over
//   pair:N:TEXT    the Vector [N, TEXT] (the local broker's own failures)
//   later:N        the int N, 300 ms after the request
//   twice:N        the int N at once, and once more 300 ms later
//   silent         no answer at all
//   vanish         the link's window goes away, without an answer
//
// It says "ready WINDOW" on standard output, then one line per request
// ("602 [host|account|password|service|topic]") and per address or port
// question ("606", "607"), and serves until its standard input ends.
//
//   fake_broker [direct]   with "direct" the link answers the address
//                          question with the loopback address, so that a
//                          client's direct link reaches the link's own port
//   fake_broker serve FILE as without arguments, but it reads no standard
//                          input and ends once FILE exists, or after 60 s
//   fake_broker client     the other side, for a network namespace of its
//                          own: starts "fake_broker direct", connects to a
//                          service and to a debug connector through it and
//                          says what came of it, the broker's lines (but
//                          its "503"s) prefixed "broker: "
//   fake_broker late MS    the broker appears MS ms after the start (as
//                          the program "zkbrok" a client starts, with no
//                          standard input); it ends when its first link has
//                          been given back, or after 30 s
#include <arpa/inet.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ConnectorTestSupport.h"
#include "PeerProcess.h"
#include "ZVConnect.h"

namespace {

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

std::string Text(Variable& value) {
  if (value.GetType() != ZV_STRING || !value.GetData()) return "<" + Describe(value) + ">";
  return std::string(value.GetData(), (size_t)value.GetLen());
}

// An answer still to send: the value, and the clock at which it goes.
struct Planned {
  Variable value;
  DWORD at = 0;
};

class FakeLink : public Connector {
 public:
  FakeLink(Processor* processor, Connector* parent, HWND peer, bool direct)
      : Connector(processor, parent), direct_(direct) {
    peerWnd = peer;
  }

  long MessageProc(unsigned word, unsigned long parameter) override {
    const unsigned code = word & CMD_CODE_MASK;
    switch (code) {
      case CMD_BROKER_CONNECT:
      case CMD_BROKER_START: {
        Variable request;
        TakeVar(request, parameter, (word & CMD_SERIALIZED) != 0);
        std::string line = std::to_string(code) + " [";
        for (int32_t i = 0; request.GetType() == ZV_VECTOR && i < request.GetDim(); i++)
          line += (i ? "|" : "") + Text(request[i]);
        Say(line + "]");
        const std::string host = request.GetType() == ZV_VECTOR && request.GetDim() > 0 ? Text(request[0]) : "";
        request.Clear();
        // The client goes on as with a real broker, which answers later.
        ReplyMessage(1);
        Plan(host);
        return 1;
      }
      case CMD_REMOTE_ADDRESS:
        Say("606");
        return direct_ ? (long)htonl(INADDR_LOOPBACK) : 0;
      case CMD_BIND_ADDRESS:
        return direct_ ? (long)htonl(INADDR_LOOPBACK) : 0;
      case CMD_PORT:
        Say("607");
        break;
      case CMD_DISCONNECT:
        Say("503");
        givenBack = true;
        break;
      default:
        break;
    }
    return Connector::MessageProc(word, parameter);
  }

  // A link given back stays until the broker ends: the broker keeps it in
  // its list.
  void ConnectionLost() override { givenBack = true; }

  // Sends the answers whose time has come.
  void Tick() {
    for (size_t i = 0; i < planned_.size();) {
      if (Now() - planned_[i].at < 0x80000000u) {
        Send(CMD_ANSWER, planned_[i].value);
        planned_[i].value.Clear();
        planned_.erase(planned_.begin() + (long)i);
      } else {
        i++;
      }
    }
  }

  bool vanish = false;
  bool givenBack = false;

 private:
  void Plan(const std::string& host) {
    int n = 0;
    char text[256] = {};
    if (sscanf(host.c_str(), "code:%d", &n) == 1) {
      Answer(n, nullptr, 0);
    } else if (sscanf(host.c_str(), "pair:%d:%255[^\n]", &n, text) == 2) {
      Answer(n, text, 0);
    } else if (sscanf(host.c_str(), "later:%d", &n) == 1) {
      Answer(n, nullptr, 300);
    } else if (sscanf(host.c_str(), "twice:%d", &n) == 1) {
      Answer(n, nullptr, 0);
      Answer(n, nullptr, 300);
    } else if (host == "vanish") {
      vanish = true;
    }
  }
  void Answer(int code, const char* text, DWORD delay) {
    Variable value;
    if (text) {
      value.Init(ZV_VECTOR, 2);
      value[0] = code;
      value[1] = text;
    } else {
      value = code;
    }
    if (delay == 0) {
      Send(CMD_ANSWER, value);
      value.Clear();
      return;
    }
    planned_.emplace_back();
    planned_.back().value.Move(value);
    planned_.back().at = Now() + delay;
  }

  bool direct_;
  std::vector<Planned> planned_;
};

class FakeBroker : public Connector {
 public:
  FakeBroker(Processor* processor, bool direct)
      : Connector("ZkBroker", "ZelkObjectBroker", processor), direct_(direct) {
    Listen(100);
  }
  long GetConnection(unsigned peer, const char*, const char*) override {
    FakeLink* link = new FakeLink(processor, this, (HWND)peer, direct_);
    Links.push_back(link);
    Say("link");
    return (long)(uintptr_t)link->GetLocalHandle();
  }
  // Sends what is due and lets vanishing links go.
  void Tick() {
    for (size_t i = 0; i < Links.size();) {
      FakeLink* link = Links[i];
      if (link->vanish) {
        Links.erase(Links.begin() + (long)i);
        link->Delete();
        continue;
      }
      link->Tick();
      if (link->givenBack) AnyGivenBack = true;
      i++;
    }
  }

  std::vector<FakeLink*> Links;  // owned by the chain
  bool AnyGivenBack = false;

 private:
  bool direct_;
};

void ServeOnce() {
  MSG message;
  while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// The broker's lines up to `last` (or a pause), but the ends of links.
void Relay(PeerProcess& broker, const std::string& last, int ms) {
  for (std::string line; !(line = broker.Line(ms)).empty();) {
    if (line == "503") continue;
    Say("broker: " + line);
    if (line == last) return;
  }
}

int Client(Processor* p) {
  PeerProcess broker(Program("/proc/self/exe", {"direct"}));
  if (!broker.Window) return 1;
  RecordingConnector client(p, nullptr);
  int connected = client.ConnectTo("code:1", "", "", "Svc", "Top", "127.0.0.1");
  Say("service " + std::to_string(connected) + " direct " + std::to_string(client.IsDirectSocket()));
  Relay(broker, "607", 5000);
  connected = client.ConnectTo("code:1", "", "", "??debug??", "App", "127.0.0.1");
  Say("debug " + std::to_string(connected) + " direct " + std::to_string(client.IsDirectSocket()));
  Relay(broker, "", 300);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  AbsentIniFile ini;
  ZVConnect* registry = new ZVConnect;
  ConnectorProcessor* p = new ConnectorProcessor(registry);
  int code = 0;
  if (mode == "client") {
    code = Client(p);
  } else if (mode == "late") {
    const int ms = argc > 2 ? atoi(argv[2]) : 1000;
    usleep((useconds_t)ms * 1000);
    FakeBroker* broker = new FakeBroker(p, false);
    const DWORD start = GetTickCount();
    while (!broker->AnyGivenBack && GetTickCount() - start < 30000) {
      ServeOnce();
      broker->Tick();
      usleep(5000);
    }
    delete broker;
  } else {
    FakeBroker* broker = new FakeBroker(p, mode == "direct");
    Say("ready " + std::to_string((uint32_t)broker->GetLocalHandle()));
    const DWORD start = GetTickCount();
    for (;;) {
      ServeOnce();
      broker->Tick();
      if (mode == "serve") {
        if (GetTickCount() - start > 60000 || (argc > 2 && access(argv[2], F_OK) == 0)) break;
        usleep(5000);
        continue;
      }
      pollfd in = {0, POLLIN, 0};
      if (poll(&in, 1, 5) == 1) {
        char chunk[64];
        if (read(0, chunk, sizeof chunk) <= 0) break;
      }
    }
    delete broker;
  }
  delete p;
  delete registry;
  return code;
}
