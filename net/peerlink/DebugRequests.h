// The debug connector's request executor: what a debugger's request
// Vector [code, argument...] does in the debuggee, and how it reaches the
// script thread it is meant for.
//
// A request runs on the active thread (DebugActiveThread.h). When that is
// not the thread whose connector received it, the request is carried over:
// a record {request, answer, completion} goes to the target processor's
// connector window as message WM_DEBUG_REQUEST, whose handler
// (HandleCarriedDebugRequest, called by that window on its own thread)
// runs it between two script instructions or from the halted thread's
// message loop. The asking thread gives up the global lock meanwhile and
// keeps dispatching its own messages, for at most the carry-over limit: a
// target that never pumps its window (a thread stuck in native code) costs
// the debugger an empty answer, not a hang.
//
// The records are owned here, never by the message: the handler accepts
// only a record that this process handed out and that is still waiting,
// so a late message after a timed-out wait, or one forged with an address
// of its own, runs nothing and writes nowhere.
//
// Every request runs script code with the full rights of the process.
// Requests run only for a peer that the platform's message layer checked
// (a window link, same user); the debug and log connectors answer the port
// query with PortForDirectLink, 0, so that no direct socket ever reaches
// them, and a request that arrives over one all the same is answered empty.
#pragma once

#include <stdint.h>

#include <windows.h>

class Processor;
class Variable;
class VarRegister;

// Window messages of the connector window of a script thread.
enum : UINT {
  WM_DEBUG_REQUEST = 0x498,  // wParam, lParam: the serial and the address of a carried request
  WM_DEBUG_STEP = 0x499,     // lParam: a step command code
};

// Request codes that run here (the others go to the connector's joined
// script object).
enum : int32_t {
  kDebugRun = 1,
  kDebugUpdate = 2,
  kDebugUpdateFile = 3,
  kDebugRunOnLevel = 4,
  kDebugGetStatus = 5,
  kDebugRunFile = 6,
  kDebugRunSys = 7,
  kDebugRunOnLevelSys = 8,
  kDebugRunOnLevelSysSafe = 13,
  kDebugSetActiveThread = 14,
  kDebugRunSysSafe = 15,
  kDebugGetActiveThread = 16,
  kDebugGetDebugThread = 17,
  kDebugRunOnLevelSysSilent = 18,
  kDebugRunSysSilent = 19,
  kDebugRunOnAbsLevel = 20,
  kDebugRunOnAbsLevelSys = 21,
  kDebugRunOnAbsLevelSysSafe = 22,
  kDebugRunOnAbsLevelSysSilent = 23,
};

// Whom a request comes from.
struct DebugPeer {
  // The link passed the message layer's peer check (same user); 0 for a
  // direct socket.
  int Checked;
};

// What the caller does with a request once the executor has seen it.
enum DebugDisposition {
  kDebugAnswered = 0,       // the answer register holds the answer (maybe empty)
  kDebugForJoinedObject = 1 // codes 9 to 12 and unknown codes: the connector's own ProcessQuery
};

// Runs the request for the peer; `processor` is the processor of the
// calling thread (the receiving connector's), null when there is none. The
// answer register is emptied first.
DebugDisposition ExecuteDebugRequest(Processor* processor, Variable& request, const DebugPeer& peer,
                                     VarRegister& answer);

// WM_DEBUG_REQUEST as the connector window of `processor`'s thread takes it:
// withdraws the interrupt request, releases the sender, runs the record's
// request here and marks it done. Answers 0.
LRESULT HandleCarriedDebugRequest(Processor* processor, WPARAM wParam, LPARAM lParam);

// How long a carried request or step command may wait for its target, in
// milliseconds (30000 at first).
void SetCarryOverLimit(DWORD milliseconds);
DWORD GetCarryOverLimit();

// The debug and log connectors' answer to the port query of a direct link.
int32_t PortForDirectLink();
