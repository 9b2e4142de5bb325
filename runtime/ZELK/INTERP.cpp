// The interpreter's host hooks: where error and trace text go, the stop
// notice to a debugger, the finalize function, and the teardown that ends
// the other script threads before the primary interpreter goes.
//
// Output of every script thread goes through one connector, the primary
// communicator, so that a debugger or log peer sees all threads.
//
// Output goes to exactly one target. A connected peer gets the serialized
// pair {tag, text}; if it cannot be reached with it (no serializer, a failed
// transmission), the text goes to the debugger output, never to the log as
// well, so that a debugger that refused an entry does not find it in the
// log later. Without a peer the log file named by `LogFile` takes the text,
// and when there is none (or it cannot be written) the debugger output.
#include "Interpreter.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <new>

#include "Buffer.h"
#include "FrameHeader.h"
#include "Func.h"
#include "MemBuffer.h"
#include "Token.h"
#include "VarClass.h"
#include "ZVConnect.h"
#include "ZelkError.h"

Interpreter::ValueSerializer Interpreter::Serializer = &VarSerial::Serialize;

namespace {

// The primary interpreter hands the lock to the ending threads in rounds of
// this length.
constexpr DWORD kEndRoundMilliseconds = 50;

}  // namespace

// ---------------------------------------------------------------- Communicator

Communicator::~Communicator() {}
int Communicator::Transmit(Variable&, int) { return 0; }
int Communicator::CheckContact() { return 0; }
void Communicator::BreakJoint() {}
HANDLE Communicator::GetConnectorWnd() { return 0; }
void Communicator::SetCurrentThreadID(uint32_t) {}

// ---------------------------------------------------------------- GUIData

GUIData::GUIData() : Words{0, 0, 0, 0}, Flag(1) {
  Values[2].Init(ZV_VECTOR, 1);
  if (Variable* elements = Values[2].GetArray()) elements[0] = (int32_t)0;
}

void GUIData::Clear() {
  for (Variable& value : Values) value.Clear();
}

// ---------------------------------------------------------------- life cycle

Interpreter::Interpreter(ZVConnect* pvc) : Processor(pvc) { ThreadWnd = new (std::nothrow) ThreadWindow(this); }

Interpreter::~Interpreter() {
  if (CSCount == 0) {
    _EnterCriticalSection();
    CSCount = 1;
  }
  if (Primary) {
    ExclusiveCriticalSectionUsage = nullptr;
    // The other script threads are told to end and given the lock until
    // none is registered any more, so that nothing of theirs runs while the
    // shared state is torn down. Their message queues are pumped by the
    // threads themselves.
    while (pvc && pvc->GetNumbThreads() > 1) {
      pvc->ClearZelkList();
      int count = SysLeaveCriticalSection();
      ::Sleep(kEndRoundMilliseconds);
      SysEnterCriticalSection(count);
    }
    // Emptying the list only tells the script threads to end; each still
    // needs the lock to take its processor down. Waits a bounded time, so
    // that a thread stuck in native code cannot hang the host's exit.
    for (DWORD start = ::GetTickCount();
         Processor::GetRunningThreads() > 0 && ::GetTickCount() - start < 5000;) {
      int count = SysLeaveCriticalSection();
      ::Sleep(10);
      SysEnterCriticalSection(count);
    }
  } else if (ExclusiveCriticalSectionUsage == this) {
    ExclusiveCriticalSectionUsage = nullptr;
  }
  FinalizeProc.Clear();
  delete ThreadWnd;
  ThreadWnd = nullptr;
}

Processor* Interpreter::CreateProcessor(int) { return new (std::nothrow) Interpreter(Owner::GetPVC()); }

void Interpreter::SetThreadFinalizeProc(Variable& function) {
  if (&function != &FinalizeProc) FinalizeProc = function;
}

void Interpreter::RunFinalizeProc() {
  EnterCriticalSection();
  RunZelkFunction(FinalizeProc, nullptr, 0);
  LeaveCriticalSection();
}

// ---------------------------------------------------------------- output

const Variable* Interpreter::ConstantValue(const char* name) {
  uint16_t id = KnownNameID(name);
  ConstTableItem* item = id ? Token::Constants.Look(id) : nullptr;
  if (!item || item->Definition.GetType() != TREE_VALUE) return nullptr;
  return &item->Definition.Node();
}

Communicator* Interpreter::PrimaryCommunicator() const {
  ZVConnect* registry = Owner::GetPVC();
  Communicator* primary = registry ? registry->GetPrimaryCom() : nullptr;
  return primary ? primary : DebugCom;
}

void Interpreter::ErrorOutput(const char* text) {
  Buffer out(128);
  if (ErrorStatus) AppendErrorHead(out);
  if (text) out.AddData(text);
  Deliver("ERROR", out.GetData());
}

void Interpreter::DataOutput(const char* text) { Deliver("TRACE", text ? text : ""); }

void Interpreter::Deliver(const char* tag, const char* text) {
  EnterCriticalSection();
  Communicator* com = PrimaryCommunicator();
  if (com && com->CheckContact()) {
    if (!SendToConnector(com, tag, text)) ::OutputDebugStringA(text);
  } else if (!OutputToLog(text)) {
    ::OutputDebugStringA(text);
  }
  LeaveCriticalSection();
  if (!IsExclusiveCriticalSection()) {
    AllowToRunAnotherThreads();
    if (RequestToInterrupt) CheckForInterrupt();
  }
}

bool Interpreter::SendToConnector(Communicator* com, const char* tag, const char* text) {
  Variable message(ZV_VECTOR, 2);
  Variable* parts = message.GetArray();
  if (!parts || !Serializer) return false;
  parts[0] = tag;
  parts[1] = text;
  Variable block;
  if (!Serializer(message, block) || !block.IsString()) return false;
  return com->Transmit(block, 1) != 0;
}

int Interpreter::OutputToLog(const char* text) {
  const Variable* value = ConstantValue("LogFile");
  const char* path = value ? value->GetData() : nullptr;
  if (!path || !*path) return 0;
  FILE* file = ZkFopen(path, "ab");
  if (!file) return 0;
  size_t length = text ? strlen(text) : 0;
  bool written = fwrite(text ? text : "", 1, length, file) == length;
  if (fclose(file) != 0) written = false;
  return written ? 1 : 0;
}

void Interpreter::AppendErrorHead(Buffer& out) {
  time_t now = time(nullptr);
  struct tm local = {};
  if (const struct tm* converted = localtime(&now)) local = *converted;
  out.Printf(64, "%02d/%02d/%d %02d:%02d:%02d, PID = %d\r\n", local.tm_mday, local.tm_mon + 1,
             local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, (int)::GetCurrentProcessId());
  uint16_t id = KnownNameID("LogStackOnError");
  ConstTableItem* item = id ? Token::Constants.Look(id) : nullptr;
  if (!item) return;
  const Tree& definition = item->Definition;
  if (definition.GetType() != TREE_VALUE || definition.Node().GetType() != ZV_BOOLEAN) {
    ::ZelkError(ERR_MUST_BE_BOOLEAN);
    return;
  }
  if (definition.Node().IsTrue()) AppendCallStack(out);
}

void Interpreter::AppendCallStack(Buffer& out) {
  out.AddData("Zelk machine stack: ");
  for (VarRegister* frame = FrameBase; frame; frame = PreviousFrame(frame)) {
    out.AddData("\t");
    AppendFrameName(out, frame);
    uint32_t ip = FrameIP(frame);
    out.Printf(32, "     IP --> %d\r\n", (int)ip + 1);
  }
}

// A frame is named as the debugger names its function.
void Interpreter::AppendFrameName(Buffer& out, VarRegister* frame) {
  const char* name = NameOf(GetVarFromFrame(frame));
  out.AddData(name ? name : "UNKNOWN");
}

// ---------------------------------------------------------------- debugger and messages

void Interpreter::StopNotify() {
  Communicator* com = PrimaryCommunicator();
  if (!com || !com->CheckContact() || !Serializer) return;
  int32_t depth = 0;
  for (VarRegister* frame = FrameBase; frame; frame = PreviousFrame(frame)) ++depth;
  Variable notice(ZV_VECTOR, 3);
  Variable* parts = notice.GetArray();
  if (!parts) return;
  parts[0] = "STOP";
  parts[1] = (int32_t)ThreadID;
  parts[2] = depth;
  Variable block;
  if (Serializer(notice, block) && block.IsString()) com->Transmit(block, 0);
}

// Cross-thread calls and debugger requests arrive as window messages for the
// thread window and the connector's window; one of each is taken per check,
// so a running script serves them between its instructions.
void Interpreter::CheckForInterrupt() {
  if (ExclusiveCriticalSectionUsage) return;
  MSG message;
  if (HWND window = GetZelkWnd()) {
    if (::PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
  HANDLE connector = DebugCom ? DebugCom->GetConnectorWnd() : 0;
  if (connector && ::PeekMessageA(&message, connector, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

HWND Interpreter::GetZelkWnd() const { return ThreadWnd ? ThreadWnd->GetHandle() : 0; }
