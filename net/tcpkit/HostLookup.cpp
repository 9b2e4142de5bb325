// The look-ups of the socket objects and their records (HostLookup.h).
#include "HostLookup.h"

#include <string.h>

#include "GlobalLockGivenUp.h"

namespace tcpkit {

namespace {

// Counts up to the terminating null pointer; a null list counts as empty.
int Count(char** list) {
  int count = 0;
  while (list && list[count]) ++count;
  return count;
}

// Copies the list into a vector of exactly that many strings. When the vector gives no array,
// nothing is assigned.
void AssignTexts(Variable& target, char** list) {
  const int count = Count(list);
  target.Clear();
  target.Init(ZV_VECTOR, (int32_t)count);
  Variable* at = target.GetArray();
  if (!at) return;
  for (int i = 0; i < count; ++i) at[i] = list[i];
}

// A null text becomes the empty string, so the field holds a string either way.
void AssignText(Variable& target, const char* text) {
  target.Clear();
  target = text ? text : "";
}

void AssignNumber(Variable& target, int value) {
  target.Clear();
  target = value;
}

// A record made and filled, moved into `result`.
template <typename Fill>
bool MakeRecord(Processor& processor, Variable& result, const char* className, Fill fill) {
  // The record is built in a local variable, so result keeps its old value when the class is
  // missing. Only a finished record is moved in.
  Variable record;
  processor.MakeInstance(record, className, nullptr, 0);
  if (record.GetType() != ZV_OBJECT) {
    record.Clear();
    return false;
  }
  fill(record);
  result.Clear();
  result.Move(record);
  return true;
}

// Passes a failure code straight through without touching result. On success the host flag must
// match the look-up that filled the answer, since it alone decides whether the bytes are read as a
// hostent or a servent. A record that could not be made still gives 0.
int Answer(int code, Processor& processor, Variable& result, const char* answer, bool host) {
  if (code != 0) return code;
  // Without the record's class the processor has reported that itself.
  if (host)
    MakeHostEntry(processor, result, *reinterpret_cast<const hostent*>(answer));
  else
    MakeServiceEntry(processor, result, *reinterpret_cast<const servent*>(answer));
  return 0;
}

// The resolver's code, the run time's global lock given up while it waits.
template <typename Call>
int Unlocked(Call call) {
  // The guard lives until the call has returned, so the lock is back before Answer touches the
  // processor. The call itself must therefore stay off script variables.
  GlobalLockGivenUp waiting;
  return call();
}

}  // namespace

bool MakeHostEntry(Processor& processor, Variable& result, const hostent& entry) {
  return MakeRecord(processor, result, "HostEntry", [&entry](Variable& record) {
    AssignText(record("Name"), entry.h_name);
    AssignTexts(record("Aliases"), entry.h_aliases);
    AssignNumber(record("Addrtype"), entry.h_addrtype);
    Variable& list = record("AddrList");
    // Only four-byte addresses fit the integers of the list; an answer with another address length
    // gets an empty AddrList.
    const int count = entry.h_length == (int)sizeof(in_addr) ? Count(entry.h_addr_list) : 0;
    list.Clear();
    list.Init(ZV_VECTOR, (int32_t)count);
    Variable* at = list.GetArray();
    for (int i = 0; at && i < count; ++i) {
      uint32_t address;
      // Copied rather than cast, because the address bytes need not be aligned for a 32-bit read.
      memcpy(&address, entry.h_addr_list[i], sizeof address);
      at[i] = (int)ntohl(address);
    }
  });
}

bool MakeServiceEntry(Processor& processor, Variable& result, const servent& entry) {
  return MakeRecord(processor, result, "ServiceEntry", [&entry](Variable& record) {
    AssignText(record("Name"), entry.s_name);
    AssignTexts(record("Aliases"), entry.s_aliases);
    // The port sits in network order in the low 16 bits of a wider field, so it is narrowed before
    // the swap. Port 80 reads as 0x5000 on a little-endian machine and becomes 80.
    AssignNumber(record("Port"), (int)ntohs((uint16_t)entry.s_port));
    AssignText(record("Proto"), entry.s_proto);
  });
}

// The answer stays in this stack buffer only until Answer has copied it into script values, so
// nothing may keep a pointer into it.
int GetHostByName(Processor& processor, Variable& result, const char* name) {
  char answer[MAXGETHOSTSTRUCT];
  const int code = Unlocked([&] { return zk::LookUpHostByName(name, answer, sizeof answer, nullptr); });
  return Answer(code, processor, result, answer, true);
}

int GetHostByAddress(Processor& processor, Variable& result, uint32_t address) {
  char answer[MAXGETHOSTSTRUCT];
  const int code = Unlocked([&] {
    // The address is already in network order, so its four bytes are passed as they lie in memory.
    return zk::LookUpHostByAddr((const char*)&address, sizeof address, AF_INET, answer, sizeof answer, nullptr);
  });
  return Answer(code, processor, result, answer, true);
}

int GetServByName(Processor& processor, Variable& result, const char* name, const char* proto) {
  char answer[MAXGETHOSTSTRUCT];
  const int code = Unlocked([&] { return zk::LookUpServByName(name, proto, answer, sizeof answer, nullptr); });
  return Answer(code, processor, result, answer, false);
}

int GetServByPort(Processor& processor, Variable& result, uint16_t port, const char* proto) {
  char answer[MAXGETHOSTSTRUCT];
  const int code = Unlocked([&] { return zk::LookUpServByPort(port, proto, answer, sizeof answer, nullptr); });
  return Answer(code, processor, result, answer, false);
}

template <typename Call>
HANDLE PendingLookups::Start(Call call, int* error) {
  // The record joins the list before the call, because the layer needs a buffer address that stays
  // valid until the answer comes. A list never moves its elements when others are added or erased.
  records_.emplace_back();
  PendingLookup& record = records_.back();
  record.taskHandle = call(record.answer);
  if (record.taskHandle == 0) {
    // The code is fetched before the record is freed. The failed record is still the last one, so
    // pop_back removes just that.
    if (error) *error = WSAGetLastError();
    records_.pop_back();
    return 0;
  }
  if (error) *error = 0;
  return record.taskHandle;
}

HANDLE PendingLookups::StartHostByName(HWND window, const char* name, int* error) {
  return Start([&](char* answer) { return WSAAsyncGetHostByName(window, kHostLookupMessage, name, answer, MAXGETHOSTSTRUCT); },
               error);
}

HANDLE PendingLookups::StartHostByAddress(HWND window, uint32_t address, int* error) {
  return Start(
      [&](char* answer) {
        return WSAAsyncGetHostByAddr(window, kHostLookupMessage, (const char*)&address, sizeof address, AF_INET, answer,
                                     MAXGETHOSTSTRUCT);
      },
      error);
}

HANDLE PendingLookups::StartServByName(HWND window, const char* name, const char* proto, int* error) {
  return Start(
      [&](char* answer) {
        return WSAAsyncGetServByName(window, kServiceLookupMessage, name, proto, answer, MAXGETHOSTSTRUCT);
      },
      error);
}

HANDLE PendingLookups::StartServByPort(HWND window, uint16_t port, const char* proto, int* error) {
  return Start(
      [&](char* answer) {
        return WSAAsyncGetServByPort(window, kServiceLookupMessage, port, proto, answer, MAXGETHOSTSTRUCT);
      },
      error);
}

PendingLookups::~PendingLookups() {
  // A task the layer still runs is stopped before its buffer goes; one
  // that has answered wrote its buffer already.
  const int last = WSAGetLastError();
  // Cancelling a task that has already answered fails and sets the last error, so the caller's
  // value is saved before the loop and put back after it.
  for (PendingLookup& record : records_) WSACancelAsyncRequest(record.taskHandle);
  WSASetLastError(last);
}

std::list<PendingLookup>::iterator PendingLookups::Find(HANDLE taskHandle) {
  for (auto at = records_.begin(); at != records_.end(); ++at)
    if (at->taskHandle == taskHandle) return at;
  return records_.end();
}

// Matches a reply message to its record by the task handle in wParam; lParam carries the length
// and the error code. A successful reply for an unknown handle gives None, while a failing one
// gives Failed whether or not a record is found. *error is written only for Failed.
PendingLookups::Completion PendingLookups::Complete(Processor& processor, bool host, WPARAM wParam, LPARAM lParam,
                                                    Variable& entry, int* error) {
  const HANDLE taskHandle = (HANDLE)wParam;
  const int length = WSAGETASYNCBUFLEN(lParam), code = WSAGETASYNCERROR(lParam);
  auto record = Find(taskHandle);
  if (code == 0 && length != 0) {
    if (record == records_.end()) return Completion::None;
    const bool made = host ? MakeHostEntry(processor, entry, *reinterpret_cast<const hostent*>(record->answer))
                           : MakeServiceEntry(processor, entry, *reinterpret_cast<const servent*>(record->answer));
    // Erased only after the record has been made, since the entry is read from its buffer. It goes
    // even when the class was missing, as no second reply will come for it.
    records_.erase(record);
    return made ? Completion::Entry : Completion::None;
  }
  // The last error is read before the erase, so that freeing memory cannot change it.
  if (error) *error = code ? code : WSAGetLastError();
  if (record != records_.end()) records_.erase(record);
  return Completion::Failed;
}

int PendingLookups::Cancel(HANDLE taskHandle) {
  // When the layer refuses, the record stays in the list, so a reply already on its way can still
  // be read by Complete or freed with the list.
  if (WSACancelAsyncRequest(taskHandle) != 0) return WSAGetLastError();
  auto record = Find(taskHandle);
  if (record != records_.end()) records_.erase(record);
  return 0;
}

}  // namespace tcpkit
