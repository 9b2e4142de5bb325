// Ping and the look-ups of SocketServices.h: the script methods of TCP_IP
// over Ping.h and HostLookup.h.
//
// Ping and a blocking look-up wait without the run time's global lock (a
// reply may take the whole time-out, a name server seconds), so the
// process's other script threads go on meanwhile; what they found is
// turned into reports, output and records under the lock again. An
// event-driven look-up keeps its record in the socket object's
// PendingLookups until its answer comes to the object's window.
#include <stdint.h>

#include <string>

#include "GlobalLockGivenUp.h"
#include "HostLookup.h"
#include "Ping.h"
#include "Processor.h"
#include "SocketErrors.h"
#include "SocketObject.h"
#include "SocketServices.h"
#include "ZelkResults.h"

namespace {

// Each failure of the ping through the socket error report: the call, and
// where the code's own words would mislead, why it failed.
void ReportPingFailure(const tcpkit::PingReport& report) {
  WSASetLastError(report.Code);
  const std::string text = report.Text.empty() ? report.Call : report.Call + ": " + report.Text;
  ZSError(ZSC_TCPIP_ERROR, text.c_str());
}

// A look-up in the mode the script object's Sync asks for now: blocking,
// the record as the result; event-driven, the task handle.
template <typename Blocking, typename Start>
void LookUp(SocketObject& socket, VarRegister& result, Blocking blocking, Start start) {
  if (socket.ReadSyncMode()) {
    Processor* processor = SocketObject::CallingProcessor();
    if (!processor) return;
    if (const int code = blocking(*processor, result.GetVar())) socket.Fail(code);
    return;
  }
  int code = 0;
  const HANDLE task = start(socket.Lookups(), socket.GetWindowHandle(), &code);
  if (!task) {
    socket.Fail(code);
    return;
  }
  SetInt(result, (int32_t)(uintptr_t)task);
}

}  // namespace

bool PingHost(const char* host, int timeout, int32_t* milliseconds) {
  tcpkit::PingOutcome outcome;
  {
    GlobalLockGivenUp waiting;
    outcome = tcpkit::Ping(host, timeout < 0 ? 0 : (uint32_t)timeout);
  }
  for (const tcpkit::PingReport& report : outcome.Reports) ReportPingFailure(report);
  if (!outcome.Output.empty())
    if (Processor* processor = SocketObject::CallingProcessor()) processor->DataOutput(outcome.Output.c_str());
  if (!outcome.Replied) return false;
  *milliseconds = (int32_t)outcome.RoundTrip;
  return true;
}

void LookupHostByName(SocketObject& socket, VarRegister& result, const char* name) {
  LookUp(
      socket, result,
      [name](Processor& processor, Variable& record) { return tcpkit::GetHostByName(processor, record, name); },
      [name](tcpkit::PendingLookups& lookups, HWND window, int* error) {
        return lookups.StartHostByName(window, name, error);
      });
}

void LookupHostByAddress(SocketObject& socket, VarRegister& result, uint32_t address) {
  LookUp(
      socket, result,
      [address](Processor& processor, Variable& record) {
        return tcpkit::GetHostByAddress(processor, record, address);
      },
      [address](tcpkit::PendingLookups& lookups, HWND window, int* error) {
        return lookups.StartHostByAddress(window, address, error);
      });
}

void LookupServiceByName(SocketObject& socket, VarRegister& result, const char* name, const char* protocol) {
  LookUp(
      socket, result,
      [=](Processor& processor, Variable& record) { return tcpkit::GetServByName(processor, record, name, protocol); },
      [=](tcpkit::PendingLookups& lookups, HWND window, int* error) {
        return lookups.StartServByName(window, name, protocol, error);
      });
}

void LookupServiceByPort(SocketObject& socket, VarRegister& result, uint16_t port, const char* protocol) {
  LookUp(
      socket, result,
      [=](Processor& processor, Variable& record) { return tcpkit::GetServByPort(processor, record, port, protocol); },
      [=](tcpkit::PendingLookups& lookups, HWND window, int* error) {
        return lookups.StartServByPort(window, port, protocol, error);
      });
}

void CancelLookup(SocketObject& socket, int32_t handle) {
  if (const int code = socket.Lookups().Cancel((HANDLE)(uintptr_t)(uint32_t)handle)) socket.Fail(code);
}

LRESULT CompleteLookup(SocketObject& socket, int code, WPARAM wParam, LPARAM lParam) {
  Processor* processor = SocketObject::CallingProcessor();
  if (!processor) return 0;
  // An answer nobody can take waits for the object's end; a failure still
  // becomes the object's last error.
  const bool answered = WSAGETASYNCERROR(lParam) == 0 && WSAGETASYNCBUFLEN(lParam) != 0;
  if (answered && !socket.GetZelkObject()) return 0;
  const bool host = code == CODE_HOST_LOOKUP;
  VarRegister entry;
  int error = 0;
  switch (socket.Lookups().Complete(*processor, host, wParam, lParam, entry.GetVar(), &error)) {
    case tcpkit::PendingLookups::Completion::Entry:
      socket.CallScript(host ? "OnGetHostBy" : "OnGetServiceBy", &entry, 1);
      break;
    case tcpkit::PendingLookups::Completion::Failed:
      socket.SetLastErrorCode(error);
      socket.CallScriptWithCode("OnAsyncCallError", error);
      break;
    case tcpkit::PendingLookups::Completion::None:
      break;
  }
  entry.GetVar().Clear();
  return 0;
}
