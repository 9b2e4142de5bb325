// misbehaving_peer: a peer process of the connector tests that breaks the
// window protocol on command. It makes one connector with a processor of
// its own, says "ready <window>" on standard output and then:
//
//   misbehaving_peer connect WINDOW
//       connects to the connector window WINDOW by handle and says
//       "connect N" with ConnectTo's answer
//   misbehaving_peer forge unterminated|beyond|cut WINDOW
//       connects to WINDOW, then sends it a value through a buffer of its
//       own whose record is damaged: no terminating zero inside the
//       mapping, a length word beyond it, or a byte form cut in half; says
//       "answered N" with the answer of the send
//   misbehaving_peer silent
//       never serves its windows
//
// and stays until its standard input ends (or it is killed).
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "ConnectorTestSupport.h"
#include "SharedBuffer.h"
#include "ZVConnect.h"

namespace {

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

// Serves the thread's messages until standard input ends.
void Serve() {
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    pollfd in = {0, POLLIN, 0};
    if (poll(&in, 1, 5) == 1) {
      char chunk[64];
      if (read(0, chunk, sizeof chunk) <= 0) return;
    }
  }
}

// Writes the damaged record into the buffer; the command word's flags.
bool Forge(const std::string& how, SharedBuffer& buffer, uint32_t* word) {
  uint8_t* data = buffer.GetData();
  if (!data) return false;
  const uint32_t room = (uint32_t)SharedBuffer::FIRST_SIZE;
  if (how == "unterminated") {
    // The bytes run to the mapping's last byte: the zero would lie past it.
    memset(data + 4, 'u', room - 4);
    *(uint32_t*)data = room - 4;
    return true;
  }
  if (how == "beyond") {
    *(uint32_t*)data = SharedBuffer::MAX_RECORD;
    return true;
  }
  if (how == "cut") {
    Variable list, form;
    list.Init(ZV_VECTOR, 3);
    list[0] = "first";
    list[1] = 12345;
    list[2] = "third value";
    if (!list.Serialize(form)) return false;
    *word |= CMD_SERIALIZED;
    return buffer.Fill(form.GetData(), (uint32_t)form.GetLen() / 2, word);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string role = argv[1];
  AbsentIniFile ini;
  ZVConnect* registry = new ZVConnect;
  ConnectorProcessor* p = new ConnectorProcessor(registry);
  Connector* own = new Connector(p, nullptr);
  Say("ready " + std::to_string((uint32_t)own->GetLocalHandle()));
  int code = 0;
  if (role == "connect" && argc == 3) {
    Say("connect " + std::to_string(own->ConnectTo((unsigned)strtoul(argv[2], nullptr, 10))));
    Serve();
  } else if (role == "forge" && argc == 4) {
    const HWND victim = (HWND)strtoul(argv[3], nullptr, 10);
    const int connected = own->ConnectTo((unsigned)victim);
    SharedBuffer buffer;
    uint32_t word = CMD_DATA_NOW;
    if (connected != 1 || !Forge(argv[2], buffer, &word)) {
      Say("not forged");
    } else {
      Say("answered " + std::to_string((long)SendMessageA(victim, WM_CONNECTOR, word, (LPARAM)buffer.GetShare())));
    }
    Serve();
  } else if (role == "silent" && argc == 2) {
    char chunk[64];
    while (read(0, chunk, sizeof chunk) > 0) {
    }
  } else {
    code = 2;
  }
  delete own;
  delete p;
  delete registry;
  return code;
}
