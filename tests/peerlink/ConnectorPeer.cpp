// connector_peer: the other process of the connector tests. It makes one
// connector with a processor of its own, says "ready <window>" on standard
// output, then writes one line per event and serves its windows until its
// standard input ends (or it is killed); the line "sleep N" on its
// standard input keeps its thread busy for N seconds.
//
//   connector_peer server SERVICE TOPIC COUNT
//       a named connector that accepts COUNT connections (Listen)
//   connector_peer defer SERVICE TOPIC
//       a named connector whose script's "OnConnect" says FALSE; the peer
//       then connects back to the asking window by handle
//   connector_peer peer double|hang|twice
//       an unnamed connector that records what arrives; its requests are
//       answered by the script (twice the value), never (it hangs), or by
//       AsyncAnswer called twice
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "ConnectorTestSupport.h"
#include "NetWnd.h"
#include "ZVConnect.h"

namespace {

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

class PeerConnector : public RecordingConnector {
 public:
  PeerConnector(Processor* processor, const char* mode) : RecordingConnector(processor, nullptr), mode_(mode) {}
  void Note(const std::string& line) override { Say(line); }
  void ProcessQuery(Variable& answer, Variable& request) override {
    if (mode_ == "hang") {
      Say("asked");
      sleep(60);
    } else if (mode_ == "twice") {
      Variable one, two;
      one = 1;
      two = 2;
      AsyncAnswer(one);
      AsyncAnswer(two);
      Processor* p = GetProcessor();
      Say("second answer error " + std::to_string(p->GetErrorStatus() ? p->GetLastError() : 0));
      p->ClearErrorStatus();
      answer = 3;
    } else {
      Connector::ProcessQuery(answer, request);
    }
  }

 private:
  std::string mode_;
};

// Serves the thread's messages until standard input ends.
template <class AfterMessage>
void Serve(AfterMessage after) {
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
      after();
    }
    // Sends from other processes are handled inside the peek, with no
    // message to show for them.
    after();
    pollfd in = {0, POLLIN, 0};
    if (poll(&in, 1, 5) == 1) {
      char chunk[64] = {};
      if (read(0, chunk, sizeof chunk - 1) <= 0) return;
      // "sleep N": the thread is busy for N seconds and answers nothing.
      int seconds = 0;
      if (sscanf(chunk, "sleep %d", &seconds) == 1) {
        Say("sleeping");
        sleep((unsigned)seconds);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string role = argv[1];
  AbsentIniFile ini;
  ZVConnect* registry = new ZVConnect;
  ConnectorProcessor* p = new ConnectorProcessor(registry);
  int code = 0;
  if (role == "server" && argc == 5) {
    Connector* server = new Connector(argv[2], argv[3], p);
    server->Listen(atoi(argv[4]));
    Say("ready " + std::to_string((uint32_t)server->GetLocalHandle()));
    Serve([] {});
    delete server;
  } else if (role == "defer" && argc == 4) {
    p->Run("class Deferring { };"
           "new Deferring::OnConnect(int) = <| param w; global asked = w; return FALSE; |>;"
           "global asked = 0; global deferring = instance Deferring();");
    Connector* server = new Connector(argv[2], argv[3], p);
    server->Listen(1);
    server->Join(p->GetGlobalVar("deferring"), nullptr);
    Say("ready " + std::to_string((uint32_t)server->GetLocalHandle()));
    RecordingConnector* back = nullptr;
    Serve([&] {
      Variable* asked = p->GetGlobalVar("asked");
      if (!asked || asked->GetLongNumb() == 0 || back) return;
      back = new RecordingConnector(p, nullptr);
      int made = back->ConnectTo((unsigned)asked->GetLongNumb());
      Say("connected back " + std::to_string(made));
    });
    delete back;
    delete server;
  } else if (role == "peer" && argc == 3) {
    p->Run("class Answering { };"
           "new Answering::OnRequest(any) = <| param r; return r * 2; |>;"
           "global answering = instance Answering();");
    PeerConnector* peer = new PeerConnector(p, argv[2]);
    peer->Join(p->GetGlobalVar("answering"), nullptr);
    Say("ready " + std::to_string((uint32_t)peer->GetLocalHandle()));
    Serve([] {});
    delete peer;
  } else {
    code = 2;
  }
  delete p;
  delete registry;
  return code;
}
