// The C functions by which the host programs make and drive the debug and
// log connectors of their processors; the hosts look them up by name
// (hosts/common/HostInterpreter.cpp). A handle is the connector's address
// as a 32-bit value, 0 for none; every function takes 0 and then does
// nothing (answering 0 where it answers).
//
// The two sets share their bodies: a name of the log set does exactly what
// its debug counterpart does.
#include <stdint.h>

#include <new>

#include "DebConnector.h"
#include "DebugActiveThread.h"
#include "LogConnector.h"

#define PEERLINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

Connector* FromHandle(uint32_t handle) { return reinterpret_cast<Connector*>((uintptr_t)handle); }
uint32_t ToHandle(Connector* connector) { return (uint32_t)(uintptr_t)connector; }

void DeleteConnector(uint32_t handle) {
  // A connector in the middle of a message of its window goes when that
  // message is done.
  if (Connector* connector = FromHandle(handle)) connector->Delete();
}

void BreakJoint(uint32_t handle) {
  if (Connector* connector = FromHandle(handle)) connector->BreakJoint();
}

int TransmitVar(uint32_t handle, Variable& value, int immediate) {
  Connector* connector = FromHandle(handle);
  return connector ? connector->Transmit(value, immediate) : 0;
}

int TransmitStr(uint32_t handle, char* text, long length, int immediate) {
  Connector* connector = FromHandle(handle);
  return connector ? connector->Transmit(text, length, immediate) : 0;
}

int CheckContact(uint32_t handle) {
  Connector* connector = FromHandle(handle);
  return connector ? connector->CheckContact() : 0;
}

void SetCurrentThreadID(uint32_t handle, unsigned long threadID) {
  if (handle) SetActiveThreadID((uint32_t)threadID);
}

}  // namespace

PEERLINK_EXPORT uint32_t CreateDebConnector(Processor* processor, char* topic) {
  return ToHandle(new (std::nothrow) DebConnector(processor, topic ? topic : ""));
}
PEERLINK_EXPORT uint32_t CreateLogConnector(Processor* processor, char* topic) {
  return ToHandle(new (std::nothrow) LogConnector(processor, topic ? topic : ""));
}

PEERLINK_EXPORT void DeleteDebConnector(uint32_t handle) { DeleteConnector(handle); }
PEERLINK_EXPORT void DeleteLogConnector(uint32_t handle) { DeleteConnector(handle); }

PEERLINK_EXPORT void BreakJointDebConnector(uint32_t handle) { BreakJoint(handle); }
PEERLINK_EXPORT void BreakJointLogConnector(uint32_t handle) { BreakJoint(handle); }

PEERLINK_EXPORT int TransmitDebConnectorVar(uint32_t handle, Variable& value, int immediate) {
  return TransmitVar(handle, value, immediate);
}
PEERLINK_EXPORT int TransmitLogConnectorVar(uint32_t handle, Variable& value, int immediate) {
  return TransmitVar(handle, value, immediate);
}

PEERLINK_EXPORT int TransmitDebConnectorStr(uint32_t handle, char* text, long length, int immediate) {
  return TransmitStr(handle, text, length, immediate);
}
PEERLINK_EXPORT int TransmitLogConnectorStr(uint32_t handle, char* text, long length, int immediate) {
  return TransmitStr(handle, text, length, immediate);
}

PEERLINK_EXPORT int CheckContactDebConnector(uint32_t handle) { return CheckContact(handle); }
PEERLINK_EXPORT int CheckContactLogConnector(uint32_t handle) { return CheckContact(handle); }

static HWND ConnectorWnd(uint32_t handle) {
  Connector* connector = FromHandle(handle);
  return connector ? connector->GetLocalHandle() : 0;
}

PEERLINK_EXPORT HWND GetConnectorWndDebConnector(uint32_t handle) { return ConnectorWnd(handle); }
// A running script serves its logger through this window between its
// instructions, as it serves a debugger.
PEERLINK_EXPORT HWND GetConnectorWndLogConnector(uint32_t handle) { return ConnectorWnd(handle); }

PEERLINK_EXPORT void SetCurrentThreadIDDebConnector(uint32_t handle, unsigned long threadID) {
  SetCurrentThreadID(handle, threadID);
}
PEERLINK_EXPORT void SetCurrentThreadIDLogConnector(uint32_t handle, unsigned long threadID) {
  SetCurrentThreadID(handle, threadID);
}
