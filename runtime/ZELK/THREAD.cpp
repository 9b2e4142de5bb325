// Script threads: starting one with a processor of its own, sleeping with
// the global lock given up, and calling a function on another script thread
// through that thread's hidden window.
//
// A script thread lives on after its function returns: it serves its
// windows and the calls of other threads until its end flag is set (the
// script's `end`, Processor::End, ZVConnect::EndAllThreads or
// ClearZelkList) and no call into it is running.
#include <stdio.h>

#include <atomic>
#include <new>

#include <windows.h>

#include "Interpreter.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

const char kThreadWindowClass[] = "ZELKTHREADMWINDOW";

// Script threads that have started and not yet returned from ThreadMain.
std::atomic<int32_t> gRunningThreads{0};

// Lives on the starting thread's stack until the new thread has signalled.
// The new thread says it is done with the record through Started alone,
// with release order, so that the starter sees every write made before it;
// it signals also when no processor could be made, so the starter never
// waits for a processor that will not come.
struct ThreadStart {
  Processor* Starter;
  std::atomic<int> Started{0};
  // The new thread's ID, published with Started: the starter never touches
  // the new processor, which its thread may delete at any time.
  std::atomic<uint32_t> ThreadID{0};
  Variable Function;
  Variable Argument;
  int Kind;
};

DWORD WINAPI ThreadMain(LPVOID parameter) {
  ThreadStart* start = (ThreadStart*)parameter;
  Processor* processor = start->Starter->CreateProcessor(start->Kind);
  if (!processor) {
    gRunningThreads--;
    start->Started.store(1, std::memory_order_release);
    return 0;
  }
  Variable function;
  Variable argument;
  // The copies share heap values with the starter's, so they are made under
  // the lock like every other change of a shared value.
  processor->EnterCriticalSection();
  function = start->Function;
  argument = start->Argument;
  processor->LeaveCriticalSection();
  start->ThreadID.store(processor->GetThreadID(), std::memory_order_relaxed);
  start->Started.store(1, std::memory_order_release);
  // The record belongs to the starter again from here on.

  VarRegister result;
  VarRegister args[1] = {VarRegister(argument)};
  processor->RunFunction(result, function, args, 1);

  // A processor without a thread window has no timer of its own to wake the
  // loop; a thread timer does the same for it.
  Interpreter* interpreter = dynamic_cast<Interpreter*>(processor);
  UINT_PTR ownTimer = 0;
  if (!interpreter || !interpreter->GetTimerWnd())
    ownTimer = ::SetTimer(0, 0, ThreadWindow::kTimerPeriod, nullptr);
  MSG message;
  while (!processor->GetEndFlagStatus() || processor->IsBusy()) {
    BOOL got = ::GetMessageA(&message, 0, 0, 0);
    if (got == -1) break;
    if (got == 0) continue;  // a quit request does not end a script thread
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  if (ownTimer) ::KillTimer(0, ownTimer);

  processor->ResetEnd();
  processor->RunFinalizeProc();
  // Other threads use a processor they found in the registry while they
  // hold the lock (KillThread, RunOnOtherThread, naming a new thread), so
  // it is taken down under the lock, and retired first: then nobody finds
  // it any more, even if a destructor of its values gives the lock up. The
  // destructor unregisters it and leaves the lock.
  processor->EnterCriticalSection();
  result.Clear();
  args[0].Clear();
  function.Clear();
  argument.Clear();
  if (ZVConnect* registry = Owner::GetPVC()) registry->RetireZelk(processor);
  delete processor;
  gRunningThreads--;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- Processor

int32_t Processor::GetRunningThreads() { return gRunningThreads.load(); }

uint32_t Processor::OpenThread(Variable& function, Variable& argument, int kind) {
  ThreadStart start;
  start.Starter = this;
  // The copies share their heap values with the caller's and, soon, with
  // the new thread's; those change only under the lock, so the copies are
  // made and freed under it as well, whether the caller holds it or not.
  EnterCriticalSection();
  start.Function = function;
  start.Argument = argument;
  LeaveCriticalSection();
  start.Kind = kind;

  // The new thread needs the lock to register its processor, so the lock is
  // given up completely, exclusive usage or not.
  int32_t kept = CSCount;
  if (kept > 0) {
    CSCount = 0;
    _LeaveCriticalSection();
  }
  gRunningThreads++;
  DWORD threadID = 0;
  HANDLE thread = ::CreateThread(nullptr, 0, ThreadMain, &start, 0, &threadID);
  uint32_t result = 0;
  if (thread) {
    ::CloseHandle(thread);
    while (!start.Started.load(std::memory_order_acquire)) ::Sleep(1);
    result = start.ThreadID.load(std::memory_order_relaxed);
  } else {
    gRunningThreads--;
  }
  if (kept > 0) {
    _EnterCriticalSection();
    CSCount = kept;
  }
  EnterCriticalSection();
  start.Function.Clear();
  start.Argument.Clear();
  LeaveCriticalSection();
  return result;
}

void Processor::Delay(int32_t milliseconds) {
  DWORD wait = milliseconds > 0 ? (DWORD)milliseconds : 0;
  if (CSCount > 0 && !ExclusiveCriticalSectionUsage) {
    int32_t kept = CSCount;
    CSCount = 0;
    _LeaveCriticalSection();
    ::Sleep(wait);
    _EnterCriticalSection();
    CSCount = kept;
  } else {
    ::Sleep(wait);
  }
}

namespace {

// What a call on another thread carries: the caller's own function and
// argument, designated and not copied, so that the callee may change the
// argument it was given as the caller sees it. Both stay alive: the caller
// waits until the call is over, and the lock passes from it to the callee
// and back.
struct OtherThreadCall {
  Variable* Function;
  Variable* Argument;
};

}  // namespace

void Processor::RunOnOtherThread(Variable& result, uint32_t threadID, Variable& function,
                                 Variable& argument) {
  EnterCriticalSection();
  if (threadID == ThreadID) {
    _RunOtherThreadCall(result, function, argument);
  } else {
    ZVConnect* registry = ZVConnect::GetConnector();
    Owner* found = registry ? registry->FindZelk(threadID) : nullptr;
    Interpreter* target = dynamic_cast<Interpreter*>(found);
    HWND window = target ? target->GetTimerWnd() : 0;
    if (!window) {
      // No processor, or one without a window that could take the call.
      ZelkError(ERR_UNKNOWN_ID);
    } else {
      OtherThreadCall call = {&function, &argument};
      target->SetRequestToInterrupt();
      int count = SysLeaveCriticalSection();
      ::SendMessageA(window, WM_RUNOTHERTHREADCALL, (WPARAM)(uintptr_t)&result, (LPARAM)(uintptr_t)&call);
      SysEnterCriticalSection(count);
    }
  }
  LeaveCriticalSection();
}

void Processor::_RunOtherThreadCall(Variable& result, Variable& function, Variable& argument) {
  EnterCriticalSection();
  // By reference: the callee's parameter is the caller's argument itself.
  VarRegister args[1] = {VarRegister(&argument)};
  args[0].SetRef();
  VarRegister answer;
  RunFunction(answer, function, args, 1);
  Variable& value = answer.GetVar();
  if (&value != &result) {
    if (answer.GetType() == VarRegister::kOwnValue)
      result.Move(value);
    else
      result = value;
  }
  answer.Clear();
  LeaveCriticalSection();
}

// ---------------------------------------------------------------- ThreadWindow

ThreadWindow::ThreadWindow(Owner* owner) : Served(owner) {
  HINSTANCE instance = owner ? owner->GetInstance() : 0;
  WNDCLASSA info;
  bool registered = ::GetClassInfoA(instance, kThreadWindowClass, &info) != 0;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)6;
    wc.lpszClassName = kThreadWindowClass;
    registered = ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  if (registered)
    Handle = ::CreateWindowExA(0, kThreadWindowClass, "Timer", WS_POPUPWINDOW, 0, 0, 100, 40, 0, 0,
                               instance, nullptr);
  if (!Handle) {
    if (owner) {
      char text[40];
      snprintf(text, sizeof text, "WINAPI Error # %d", (int)::GetLastError());
      owner->ZelkError(ERR_CPP_ERROR, text);
    }
    return;
  }
  ::SetWindowLongPtrA(Handle, GWLP_USERDATA, (LONG_PTR)(uintptr_t)this);
  // Creation ran the window procedure before the object was known to the
  // window; the timer starts here for that first message.
  if (!TimerStarted && ::SetTimer(Handle, kTimerID, kTimerPeriod, nullptr)) TimerStarted = 1;
  ::SetWindowTextA(Handle, "Timer");
  ::ShowWindow(Handle, SW_HIDE);
}

ThreadWindow::~ThreadWindow() {
  if (!Handle) return;
  ::KillTimer(Handle, kTimerID);
  ::SetWindowLongPtrA(Handle, GWLP_USERDATA, 0);
  ::DestroyWindow(Handle);
}

LRESULT CALLBACK ThreadWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ThreadWindow* self = (ThreadWindow*)(uintptr_t)::GetWindowLongPtrA(hwnd, GWLP_USERDATA);
  if (self && !self->TimerStarted && ::SetTimer(hwnd, kTimerID, kTimerPeriod, nullptr))
    self->TimerStarted = 1;
  switch (message) {
    case WM_TIMER:
      return 0;
    case WM_RUNOTHERTHREADCALL: {
      // The window's own processor; without the object (during creation
      // or destruction) the calling thread's.
      Processor* processor = dynamic_cast<Processor*>(self ? self->Served : GetOwner());
      if (!processor) return 0;
      processor->ResetRequestToInterrupt();
      const OtherThreadCall* call = (const OtherThreadCall*)(uintptr_t)lParam;
      processor->_RunOtherThreadCall(*(Variable*)(uintptr_t)wParam, *call->Function, *call->Argument);
      return 0;
    }
    default:
      return ::DefWindowProcA(hwnd, message, wParam, lParam);
  }
}
