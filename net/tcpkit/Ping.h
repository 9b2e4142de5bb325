// Ping: one ICMP echo to a host, as the socket objects' Ping method sends
// it, and the pieces of it that are plain data (the request, its checksum,
// the reading of a reply), kept apart so that they can be tested and
// fuzzed without a network.
//
// The echo goes over an ICMP datagram socket (SOCK_DGRAM, IPPROTO_ICMP),
// which the system grants to the groups of net.ipv4.ping_group_range and
// needs no raw-socket right. Such a socket is bound with the request's
// identifier as its port, since the system puts the bound port into the
// identifier of every request it sends and hands the socket only the
// replies that carry it; datagrams read from it are ICMP messages without
// an IP header.
//
// Request, 45 bytes: type 8, code 0, the checksum, the identifier (the low
// 16 bits of the calling thread's ID, little-endian), the sequence number
// (the high 16 bits), a zero byte, the tick count at sending
// (little-endian) and the 32 bytes 0x20..0x3F. Reply: a message of type 0
// (echo reply) whose identifier and sequence number are this thread's;
// its round-trip time is the tick count now less the one echoed at offset
// 9. Any other message is not a reply.
//
// The seam for the script methods: Ping touches no processor; it answers
// what happened, and the caller reports each of `Reports` through the
// socket error report and writes `Output` (when not empty) to the
// processor's data output. It blocks for up to the time-out, so a caller
// may release the run time's global lock around it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace tcpkit {

const size_t kEchoRequestSize = 45;
const size_t kEchoReplyLimit = 321;  // the most of a datagram that is read
const uint8_t kEchoRequestType = 8;
const uint8_t kEchoReplyType = 0;

// The Internet checksum: the bytes summed as 16-bit words in the machine's
// order (an odd last byte as a word whose other byte is 0), the carries
// folded back, the one's complement of the low 16 bits. Stored in the same
// order, it makes the checksum of the whole message 0.
uint16_t InternetChecksum(const uint8_t* data, size_t size);

// The request of a thread at a tick count, checksum included.
void BuildEchoRequest(uint8_t (&request)[kEchoRequestSize], uint32_t threadId, uint32_t tick);
// The identifier and sequence number a request of the thread carries.
inline uint16_t EchoIdentifier(uint32_t threadId) { return (uint16_t)(threadId & 0xffff); }
inline uint16_t EchoSequence(uint32_t threadId) { return (uint16_t)(threadId >> 16); }

// Whether the message is an echo reply with the identifier and sequence
// number; its echoed tick count in *sentTick then.
bool ReadEchoReply(const uint8_t* message, size_t size, uint16_t identifier, uint16_t sequence, uint32_t* sentTick);

// A failure to report: the call that failed ("socket()", "sendto()",
// "select()", "recvfrom()", "closesocket()"), its Windows Sockets code, and
// a text that explains it where the code's own text would mislead (empty
// otherwise).
struct PingReport {
  std::string Call;
  int Code = 0;
  std::string Text;
};

struct PingOutcome {
  bool Replied = false;
  uint32_t RoundTrip = 0;           // milliseconds, when Replied
  std::vector<PingReport> Reports;  // in the order they happened
  std::string Output;               // "fail SendEchoRequest", "fail WaitingForReply", "fail RecvEchoReply" or empty
};

// Pings the host (a name or a dotted address) and waits up to `timeout`
// milliseconds (0: only a reply already there counts). A host that does
// not resolve fails without reports and without output.
PingOutcome Ping(const char* host, uint32_t timeout);

}  // namespace tcpkit
