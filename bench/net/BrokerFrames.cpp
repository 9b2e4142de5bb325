// bench_broker_frames: the broker messages of the load callers, as the
// wire carries them, one per line: a name and the message in hex.
//   login    602 [host, "alice", "wonder", "EchoService", "EchoTopic"]
//   granted  604 with code 1, the answer to a granted log-in
//   ping0 .. ping15  504 with the text "ping N" (the echo service answers
//            a request with the request: the answer's block is the same)
// The callers need no serializer of their own: they send these bytes and
// compare what comes back with them.
#include <stdio.h>

#include <string>

#include "ConnectorTestSupport.h"
#include "NetMessage.h"
#include "ZVConnect.h"

namespace {

void Print(const char* name, uint32_t command, Variable& value) {
  sDataList* queue = nullptr;
  if (!NetMessage::Queue(&queue, command, value)) {
    fprintf(stderr, "bench_broker_frames: %s does not serialize\n", name);
    return;
  }
  printf("%s ", name);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(queue->value.GetData());
  for (int32_t i = 0; i < queue->value.GetLen(); i++) printf("%02x", bytes[i]);
  printf("\n");
  NetMessage::DropAll(&queue);
}

}  // namespace

int main() {
  ZVConnect* registry = new ZVConnect;
  ConnectorProcessor* processor = new ConnectorProcessor(registry);
  {
    const char* fields[] = {"127.0.0.1", "alice", "wonder", "EchoService", "EchoTopic"};
    Variable login(ZV_VECTOR, 5);
    for (int i = 0; i < 5; i++) login.GetArray()[i] = fields[i];
    Print("login", 602, login);
    Variable granted;
    granted = 1;
    Print("granted", 604, granted);
    for (int i = 0; i < 16; i++) {
      Variable text;
      text = ("ping " + std::to_string(i)).c_str();
      Print(("ping" + std::to_string(i)).c_str(), 504, text);
    }
  }
  fflush(stdout);
  delete processor;
  delete registry;
  return 0;
}
