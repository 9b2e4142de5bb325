// libFuzzer entry point for ping's reader of echo replies: any datagram
// the ICMP socket could hand over. The reader may look at no byte past the
// datagram, and it accepts only what an echo reply of the asked
// identifier and sequence number is, whose tick count it answers. A
// request built from the same bytes always checks to 0.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cstdlib>
#include <vector>

#include "Ping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint16_t identifier = (uint16_t)(data[0] | data[1] << 8);
  const uint16_t sequence = (uint16_t)(data[2] | data[3] << 8);
  // A copy of exactly the datagram's size, so that a read past it is seen.
  std::vector<uint8_t> message(data + 4, data + size);
  uint32_t tick = 0;
  if (tcpkit::ReadEchoReply(message.data(), message.size(), identifier, sequence, &tick)) {
    if (message.size() < 13 || message[0] != tcpkit::kEchoReplyType) abort();
    if ((message[4] | message[5] << 8) != identifier || (message[6] | message[7] << 8) != sequence) abort();
    uint32_t sent;
    memcpy(&sent, message.data() + 9, sizeof sent);
    if (sent != tick) abort();
  }
  uint8_t request[tcpkit::kEchoRequestSize];
  tcpkit::BuildEchoRequest(request, (uint32_t)identifier | (uint32_t)sequence << 16, tick);
  if (tcpkit::InternetChecksum(request, sizeof request) != 0) abort();
  return 0;
}
