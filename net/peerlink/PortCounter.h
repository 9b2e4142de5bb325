// The port counter of a connector's direct TCP link.
//
// A server binds its listening socket to the first free counter value from
// 2431 to 2529. The counter's 16 bits go into the port field of the socket
// address as they are, without conversion to network byte order, and are
// read back the same way; the client writes the number it is told into its
// address the same way. The TCP port on the wire is therefore the counter
// with its two bytes swapped: 32521 for 2431, 32777 for 2432, up to 57609
// for 2529, in steps of 256. Both ends keep this rule, so a peer that
// converted the number would knock at port 2431 and find nobody.
#pragma once

#include <stdint.h>

#include "platform/winsock.h"

namespace PortCounter {

const uint16_t FIRST = 2431;
const uint16_t LAST = 2529;

// The TCP port on the wire for a counter value.
inline uint16_t WirePort(uint16_t counter) { return (uint16_t)((counter & 0xff) << 8 | counter >> 8); }

// The socket address of a counter: the port field is the counter itself.
sockaddr_in Address(uint16_t counter, uint32_t address);

// Binds the stream socket to the first free counter at the address (as
// stored in a socket address; 0 for any): the counter, or 0 when none of
// the 99 binds.
uint16_t Bind(SOCKET s, uint32_t address);

// The counter a bound socket reads back from its own address (0 on failure).
uint16_t BoundCounter(SOCKET s);

}  // namespace PortCounter
