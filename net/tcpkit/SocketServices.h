// The services of the socket objects that live beside them: ping, the host
// and service look-ups with their records of asynchronous requests, and
// the hand-over of connections between processes. The script classes
// reach them only through these calls.
//
// Results go into the handler's result register; a call that fails leaves
// it as it was (no result), after its report.
#pragma once

#include <stdint.h>

#include <windows.h>

#include "VarRegister.h"

class SocketObject;
class StreamSocket;

// ---- ping
// Sends one echo request to the host and waits at most `timeout` ms for
// its reply, the global lock given up meanwhile: true with the round-trip
// time in *milliseconds. Its failures are reported, and its "fail ..."
// line goes to the calling processor's data output.
bool PingHost(const char* host, int timeout, int32_t* milliseconds);

// ---- look-ups: blocking, a HostEntry or ServiceEntry as the result;
// event-driven, the task handle, the entry arriving as OnGetHostBy or
// OnGetServiceBy. Addresses and ports in network order; a null protocol
// asks for any. A blocking look-up gives the global lock up while it waits.
void LookupHostByName(SocketObject& socket, VarRegister& result, const char* name);
void LookupHostByAddress(SocketObject& socket, VarRegister& result, uint32_t address);
void LookupServiceByName(SocketObject& socket, VarRegister& result, const char* name, const char* protocol);
void LookupServiceByPort(SocketObject& socket, VarRegister& result, uint16_t port, const char* protocol);
void CancelLookup(SocketObject& socket, int32_t handle);
// The answer of an asynchronous look-up (code 102 hosts, 103 services).
LRESULT CompleteLookup(SocketObject& socket, int code, WPARAM wParam, LPARAM lParam);

// ---- hand-over between processes
void AllowRedirection(StreamSocket& stream, const char* name);
void DisableRedirection(StreamSocket& stream);
void AcceptRedirection(StreamSocket& stream, VarRegister& result);
// The process ID that took the connection, or 0.
uint32_t RedirectToProcess(StreamSocket& stream, uint32_t processID);
uint32_t RedirectToName(StreamSocket& stream, const char* name);
// The process ID that took the accepted connection, or the new script
// object that keeps it.
void AcceptConnectionAndRedirectToProcess(StreamSocket& stream, VarRegister& result, uint32_t processID);
void AcceptConnectionAndRedirectToName(StreamSocket& stream, VarRegister& result, const char* name);
// The IDs of the other processes that serve the name, as a vector.
void GetRedirectionList(StreamSocket& stream, VarRegister& result, const char* name);
