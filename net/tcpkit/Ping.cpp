// Ping over an ICMP datagram socket (Ping.h).
#include "Ping.h"

#include <string.h>

#include <windows.h>

#include "platform/winsock.h"

namespace tcpkit {

namespace {

const char kClosedToGroup[] =
    "ICMP echo sockets are not open to this process's group; the setting net.ipv4.ping_group_range decides who may "
    "ping";

void PutLittle16(uint8_t* at, uint16_t value) {
  at[0] = (uint8_t)value;
  at[1] = (uint8_t)(value >> 8);
}

uint16_t Little16(const uint8_t* at) { return (uint16_t)(at[0] | at[1] << 8); }

// Each byte is widened to unsigned before its shift; a top byte of 0x80 or more shifted by 24 as a
// plain int would run into the sign bit.
uint32_t Little32(const uint8_t* at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

void Report(PingOutcome& outcome, const char* call, int code, const std::string& text = std::string()) {
  PingReport report;
  report.Call = call;
  report.Code = code;
  report.Text = text;
  outcome.Reports.push_back(report);
}

void Close(PingOutcome& outcome, SOCKET s) {
  if (closesocket(s) != 0) Report(outcome, "closesocket()", WSAGetLastError());
}

// The socket bound for the identifier; the identifier the system took
// (another when a socket of another thread holds this one, or when it
// is 0, which asks the system to choose) is written into the request.
bool Bind(SOCKET s, uint8_t (&request)[kEchoRequestSize]) {
  // Tries the identifier in the request first, then port 0, which lets the system choose. Since
  // this may rewrite bytes 4 and 5, the caller must compute the checksum again afterwards.
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  // The port's bytes go onto the wire as the identifier's bytes.
  memcpy(&local.sin_port, request + 4, sizeof local.sin_port);
  if (local.sin_port == 0 || bind((int)s, (const sockaddr*)&local, sizeof local) != 0) {
    local.sin_port = 0;
    if (bind((int)s, (const sockaddr*)&local, sizeof local) != 0) return false;
  }
  socklen_t length = sizeof local;
  // Only getsockname tells which port was taken when the system chose it.
  if (getsockname((int)s, (sockaddr*)&local, &length) != 0) return false;
  memcpy(request + 4, &local.sin_port, sizeof local.sin_port);
  return true;
}

}  // namespace

// The bytes 01 02 03 on a little-endian machine give 0x0201 + 0x0003 = 0x0204, whose complement is
// 0xFDFB.
uint16_t InternetChecksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  size_t at = 0;
  for (; at + 1 < size; at += 2) {
    uint16_t word;
    memcpy(&word, data + at, sizeof word);
    sum += word;
  }
  if (at < size) {
    uint8_t last[2] = {data[at], 0};
    uint16_t word;
    memcpy(&word, last, sizeof word);
    sum += word;
  }
  // The first fold can itself carry, hence the second: 0x1FFFF becomes 0x10000, then 0x10001, and
  // the low 16 bits are 1.
  sum = (sum >> 16) + (sum & 0xffff);
  sum += sum >> 16;
  return (uint16_t)~sum;
}

// Thread ID 0x00012345 puts 45 23 at offset 4 and 01 00 at offset 6. The tick count fills offsets
// 9 to 12, where ReadEchoReply looks for it, and the last 32 bytes end at offset 44.
void BuildEchoRequest(uint8_t (&request)[kEchoRequestSize], uint32_t threadId, uint32_t tick) {
  memset(request, 0, sizeof request);
  request[0] = kEchoRequestType;
  PutLittle16(request + 4, EchoIdentifier(threadId));
  PutLittle16(request + 6, EchoSequence(threadId));
  for (int i = 0; i < 4; ++i) request[9 + i] = (uint8_t)(tick >> (8 * i));
  for (int i = 0; i < 32; ++i) request[13 + i] = (uint8_t)(0x20 + i);
  // The checksum field must still be zero here, as memset left it, because it is part of the bytes
  // summed.
  const uint16_t checksum = InternetChecksum(request, sizeof request);
  memcpy(request + 2, &checksum, sizeof checksum);
}

bool ReadEchoReply(const uint8_t* message, size_t size, uint16_t identifier, uint16_t sequence, uint32_t* sentTick) {
  // Thirteen bytes are the least that hold the four tick bytes starting at offset 9.
  if (!message || size < 13) return false;
  if (message[0] != kEchoReplyType) return false;
  if (Little16(message + 4) != identifier || Little16(message + 6) != sequence) return false;
  if (sentTick) *sentTick = Little32(message + 9);
  return true;
}

// Each failure leaves early with the socket closed; Output names the stage from binding onwards,
// and Reports holds the calls that failed.
PingOutcome Ping(const char* host, uint32_t timeout) {
  PingOutcome outcome;
  const SOCKET s = (SOCKET)socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (s == INVALID_SOCKET) {
    const int code = WSAGetLastError();
    // Only a refused permission gets the longer text, since there the group setting is the likely
    // cause.
    Report(outcome, "socket()", code, code == WSAEACCES ? kClosedToGroup : "");
    return outcome;
  }
  char answer[MAXGETHOSTSTRUCT];
  if (!host || zk::LookUpHostByName(host, answer, sizeof answer, nullptr) != 0) {
    closesocket(s);
    return outcome;
  }
  const hostent* entry = reinterpret_cast<const hostent*>(answer);
  sockaddr_in destination = {};
  destination.sin_family = AF_INET;
  memcpy(&destination.sin_addr, entry->h_addr_list[0], sizeof destination.sin_addr);

  const uint32_t thread = GetCurrentThreadId();
  uint8_t request[kEchoRequestSize];
  BuildEchoRequest(request, thread, GetTickCount());
  if (!Bind(s, request)) {
    Report(outcome, "bind()", WSAGetLastError());
    Close(outcome, s);
    outcome.Output = "fail SendEchoRequest";
    return outcome;
  }
  // Taken from the request after Bind, so that the reply is compared with the identifier really in
  // use.
  const uint16_t identifier = Little16(request + 4), sequence = EchoSequence(thread);
  // The identifier may have changed with the binding.
  request[2] = request[3] = 0;
  // The two checksum bytes were cleared first; otherwise the old sum would be counted into the new
  // one.
  const uint16_t checksum = InternetChecksum(request, sizeof request);
  memcpy(request + 2, &checksum, sizeof checksum);
  if (sendto(s, request, sizeof request, 0, (const sockaddr*)&destination, sizeof destination) == SOCKET_ERROR) {
    Report(outcome, "sendto()", WSAGetLastError());
    Close(outcome, s);
    outcome.Output = "fail SendEchoRequest";
    return outcome;
  }

  // An fd_set holds descriptors below FD_SETSIZE only.
  int ready = -1;
  // FD_SET on a larger descriptor would write outside the set. In that case ready stays -1 and the
  // ping ends as a failed wait.
  if ((int)s < FD_SETSIZE) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET((int)s, &readable);
    // A time-out of 1500 becomes 1 second and 500000 microseconds; 0 makes select return at once.
    timeval wait = {(time_t)(timeout / 1000), (suseconds_t)(timeout % 1000) * 1000};
    ready = select((int)s + 1, &readable, nullptr, nullptr, &wait);
    if (ready < 0) Report(outcome, "select()", WSAGetLastError());
  } else {
    Report(outcome, "select()", WSAEINVAL);
  }
  // Zero means the time ran out, which sets Output but adds no report; a negative value has been
  // reported above.
  if (ready <= 0) {
    Close(outcome, s);
    outcome.Output = "fail WaitingForReply";
    return outcome;
  }

  uint8_t reply[kEchoReplyLimit];
  sockaddr_in from = {};
  socklen_t fromLength = sizeof from;
  // A longer datagram is cut at the buffer's size, which does no harm because ReadEchoReply needs
  // only the first 13 bytes.
  const int got = recvfrom(s, reply, sizeof reply, 0, (sockaddr*)&from, &fromLength);
  uint32_t sent = 0;
  bool replied = false;
  if (got == SOCKET_ERROR)
    Report(outcome, "recvfrom()", WSAGetLastError());
  else
    replied = ReadEchoReply(reply, (size_t)got, identifier, sequence, &sent);
  Close(outcome, s);
  if (!replied) {
    outcome.Output = "fail RecvEchoReply";
    return outcome;
  }
  outcome.Replied = true;
  // The unsigned difference stays right when the tick count wraps: sent at 0xFFFFFFF0 and answered
  // at 0x10 gives 32 milliseconds.
  outcome.RoundTrip = GetTickCount() - sent;
  return outcome;
}

}  // namespace tcpkit
