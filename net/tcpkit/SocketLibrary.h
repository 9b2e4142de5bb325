// The process-wide state of tcpkit and its start-up: the socket layer is
// started once when the library is loaded, and a start-up that fails is
// told in the box "Zelk Sockets" and makes the load fail.
//
// The two limits scripts read are this system's own, not the layer's
// fixed answers: maxSockets is the process's descriptor limit
// (RLIMIT_NOFILE, at most 65535, the 16 bits the value has), maxDatagram
// the largest UDP payload IPv4 carries (65535 - 20 - 8 = 65507), which is
// also the receive buffer of TCPDatagram::Receive.
#pragma once

#include <stdint.h>

#include <windows.h>

enum : uint16_t { MAX_DATAGRAM = 65507 };

// Whether the library's start-up succeeded; runs it on the first call.
bool SocketsStarted();
// Ends the layer's use at unload.
void StopSockets();

uint16_t MaxSockets();
uint16_t MaxDatagram();

// The descriptor limit as maxSockets keeps it: the soft limit, at most
// 65535; an unlimited or unreadable limit gives 65535.
uint16_t SocketLimitOf(uint64_t softLimit);

// The text of a failed start-up: the answer of WSAStartup (0 when it
// succeeded) and the version it granted; null when the start-up stands.
const char* StartUpFailureText(int answer, WORD grantedVersion);
