// libFuzzer entry point for what a broker reads from another machine: the
// connect (602) and start (603) requests and the answer code (604), as the
// TCP link delivers them. The input's first byte chooses the command (bits
// 0-1: 602, 603, 604) and its command-word flags (bit 2: packed by the
// link, bit 31; bit 3: serialized by the sender, bit 15); the rest is the
// block. The block is rebuilt as the link does and read by the broker's
// readers, which must neither crash nor accept a field with a zero byte
// inside, nor give a code outside 0..6.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "BrokerRequests.h"
#include "NetMessage.h"
#include "QuietEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kLargestInput) return 0;
  const uint32_t commands[4] = {602, 603, 604, 602};
  uint32_t command = commands[data[0] & 3];
  if (data[0] & 4) command |= NetMessage::SERIALIZED_BY_NET;
  if (data[0] & 8) command |= NetMessage::SERIALIZED_BY_SEND;
  Variable block = InputString(data + 1, size - 1);
  Variable value;
  if (!NetMessage::Rebuild(&command, block, value)) {
    QuietEngine::Clear();
    return 0;
  }
  QuietEngine::Clear();
  const uint32_t code = command & NetMessage::COMMAND_MASK;
  if (code == 604) {
    const int32_t answer = zkbrok::ReadArrivedAnswer(value);
    if (answer < 0 || answer > 6) abort();
  } else {
    zkbrok::BrokerRequest request;
    if (zkbrok::ReadArrivedRequest(value, code == 602, request)) {
      for (const std::string* field : {&request.Host, &request.Account, &request.Password, &request.Service,
                                       &request.Topic, &request.Arguments})
        if (field->find('\0') != std::string::npos) abort();
      zkbrok::HasServeFields(request);
      zkbrok::IsDebugService(request.Service);
    }
  }
  QuietEngine::Clear();
  return 0;
}
