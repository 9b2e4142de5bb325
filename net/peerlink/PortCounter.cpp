// The port counter of the direct TCP link (PortCounter.h).
#include "PortCounter.h"

#include <string.h>

namespace PortCounter {

sockaddr_in Address(uint16_t counter, uint32_t address) {
  sockaddr_in socketAddress;
  memset(&socketAddress, 0, sizeof socketAddress);
  // The address is likewise taken as it is, so it must already be in network byte order.
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = counter;  // unconverted: see the header
  socketAddress.sin_addr.s_addr = address;
  return socketAddress;
}

uint16_t Bind(SOCKET s, uint32_t address) {
  // Any bind error moves on to the next counter, not just a port in use.
  for (uint16_t counter = FIRST; counter <= LAST; counter++) {
    sockaddr_in socketAddress = Address(counter, address);
    if (bind((int)s, (const sockaddr*)&socketAddress, sizeof socketAddress) == 0) return counter;
  }
  // 0 lies outside FIRST to LAST, so it cannot be mistaken for a counter.
  return 0;
}

uint16_t BoundCounter(SOCKET s) {
  sockaddr_in socketAddress;
  memset(&socketAddress, 0, sizeof socketAddress);
  socklen_t length = sizeof socketAddress;
  if (getsockname((int)s, (sockaddr*)&socketAddress, &length) != 0) return 0;
  return socketAddress.sin_port;
}

}  // namespace PortCounter
