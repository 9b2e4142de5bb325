// The host and service look-ups of the socket objects, and the script
// records that carry their answers.
//
// A `HostEntry` has `Name` (the official name), `Aliases` (a vector of
// strings in the answer's order, empty when there is none), `Addrtype` (2
// for IPv4) and `AddrList` (a vector of integers, each address read as a
// network-order number, so 127.0.0.1 is 0x7f000001); a `ServiceEntry` has
// `Name`, `Aliases`, `Port` (in host order) and `Proto`. Both classes are
// the tcpkit module's; the records are made through the processor by
// class name and their fields assigned.
//
// The seam for the socket objects' handlers:
//  - Blocking mode: GetHostByName and its siblings answer 0 with the
//    record in `result`, or the Windows Sockets code (11001 "host not
//    found" ...), `result` left alone; the handler stores the code in
//    lastError and reports it. The run time's global lock is given
//    up while the resolver waits (a name server may take seconds) and
//    held again to make the record. Where the record's class is missing the
//    processor reports that itself, and 0 comes with `result` empty.
//  - Event-driven mode: the object holds a PendingLookups. Its Start…
//    calls answer the task handle (the method's result) or 0 with the
//    code; the answer comes to the object's window as kHostLookupMessage
//    (0x466) or kServiceLookupMessage (0x467) with wParam the handle and
//    lParam the layer's reply. The handler calls Complete (an answer
//    that no joined script object can take waits for the object's end):
//    Entry → call OnGetHostBy / OnGetServiceBy
//    with `entry`; Failed → lastError = *error and OnAsyncCallError(*error);
//    None → the handle is not one of this object's (or the record's
//    class is missing), nothing to do.
//  - Cancel passes the handle to the layer: 0, or the code (10037 for a
//    task already answered) to store and report.
// Each pending record holds the 1024 bytes the layer writes the answer
// into; the list keeps them where they are until the answer has been
// read, the task cancelled or the object destroyed.
#pragma once

#include <stdint.h>

#include <list>

#include "Processor.h"
#include "Variable.h"
#include "platform/winsock.h"

namespace tcpkit {

const UINT kHostLookupMessage = 0x466;
const UINT kServiceLookupMessage = 0x467;

// The record of an answer; false when the class is not declared (then
// `result` is left alone and the processor has reported error 30).
bool MakeHostEntry(Processor& processor, Variable& result, const hostent& entry);
bool MakeServiceEntry(Processor& processor, Variable& result, const servent& entry);

// Blocking look-ups. `address` and `port` are in network order; `proto`
// may be null for any protocol.
int GetHostByName(Processor& processor, Variable& result, const char* name);
int GetHostByAddress(Processor& processor, Variable& result, uint32_t address);
int GetServByName(Processor& processor, Variable& result, const char* name, const char* proto);
int GetServByPort(Processor& processor, Variable& result, uint16_t port, const char* proto);

struct PendingLookup {
  HANDLE taskHandle = 0;
  char answer[MAXGETHOSTSTRUCT];
};

class PendingLookups {
 public:
  PendingLookups() = default;
  // Cancels the tasks still running, so that none writes into a record
  // that goes with the list.
  ~PendingLookups();
  PendingLookups(const PendingLookups&) = delete;
  PendingLookups& operator=(const PendingLookups&) = delete;

  enum class Completion {
    None,    // no record of this handle
    Entry,   // `entry` made; the pending record freed
    Failed,  // *error is the code; the pending record freed
  };

  // Event-driven look-ups: the task handle, or 0 with *error the code.
  HANDLE StartHostByName(HWND window, const char* name, int* error);
  HANDLE StartHostByAddress(HWND window, uint32_t address, int* error);
  HANDLE StartServByName(HWND window, const char* name, const char* proto, int* error);
  HANDLE StartServByPort(HWND window, uint16_t port, const char* proto, int* error);

  // The answer of kHostLookupMessage (host true) or kServiceLookupMessage.
  // A reply of error 0 and length 0 fails with WSAGetLastError's code.
  Completion Complete(Processor& processor, bool host, WPARAM wParam, LPARAM lParam, Variable& entry, int* error);

  // 0 or the code. A task cancelled in time never writes its answer, so
  // its record goes at once.
  int Cancel(HANDLE taskHandle);

  size_t Count() const { return records_.size(); }

 private:
  template <typename Call>
  HANDLE Start(Call call, int* error);
  std::list<PendingLookup>::iterator Find(HANDLE taskHandle);

  std::list<PendingLookup> records_;  // new records at the end; their addresses never move
};

}  // namespace tcpkit
