// ComMarshal: COM calls that arrive on other threads, run on the main
// thread.
//
// Script code runs only on the thread that owns the main processor, but the
// objects of the automation server and of the control are called from the
// COM layer's connection threads or from any thread of a container. Such a
// call is described by a ComCallRecord (the kind of operation, the object,
// which part of it, up to eight argument words), handed to QueueComCall,
// and run by the hidden TaskWindow's handler of message 0x465 on the thread
// that created the window; the caller waits for the result.
//
// The queue is a singly linked list of records in the order they were
// queued, guarded by a lock of its own: a calling thread has no processor,
// so it cannot take the run time's re-entrant lock the way a script thread
// does without sharing the main processor's nesting count across threads.
// Each message 0x465 runs one record and posts the next message, so a burst
// of calls drains in queue order however many posts were folded together.
//
// A caller never waits forever: once the queue is shut down (the host's
// shut-down, or the task window going away) every record still waiting is
// answered CO_E_SERVER_STOPPING and so is every later call; with a wait
// limit set, a record that has not started when the limit passes is taken
// back and answered RPC_E_TIMEOUT, and one the main thread is already
// running is left to finish and freed by the runner.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <string>

#include "platform/afxwin.h"
#include "platform/wincomtypes.h"
#include <windows.h>

namespace zkhost {

// The operations a record can carry.
enum ComCallKind : int32_t {
  kComCallAddRef = 0,
  kComCallRelease = 1,
  kComCallInvoke = 2,
  kComCallInstance = 3,   // main host: Instance; control: Advise
  kComCallAdvise = 3,
  kComCallUnadvise = 4,   // control only
};

// The main host's selectors.
enum : int32_t {
  kSelectorScriptDispatch = 0,
  kSelectorComServerObject = 1,
};

// The message that announces a queued record to the task window.
enum : UINT { kComCallMessage = 0x465 };

// The answers of a call that did not run (QueueComCall's return value;
// S_OK when it ran and Result holds what the operation returned).
inline constexpr HRESULT kComCallStopping = (HRESULT)0x80004028;  // CO_E_SERVER_STOPPING
inline constexpr HRESULT kComCallTimedOut = (HRESULT)0x8001011F;  // RPC_E_TIMEOUT

struct ComCallRecord {
  int32_t Kind = 0;
  void* Target = nullptr;
  int32_t Selector = 0;
  // The call's arguments: addresses for Invoke (DISPID, locale, flags,
  // interface ID, parameters, result, EXCEPINFO, argument error), the name
  // and out pointer for Instance, the sink and cookie pointer for Advise,
  // the cookie for Unadvise.
  uintptr_t Args[8] = {};
  // What the operation returned, stored by the handler; 0 for a record the
  // handler does not know.
  int32_t Result = 0;
};

// Runs one record on the main thread: stores the operation's value in
// record.Result and answers true, or answers false for a kind or selector
// it does not know (the record then completes with Result 0).
typedef bool (*ComCallHandler)(ComCallRecord& record);

// The host's handler of records; null runs nothing (every record completes
// with Result 0).
void SetComCallHandler(ComCallHandler handler);

// Whether the calling thread is the one that runs the records (the thread
// that created the task window, else the host's main thread).
bool IsComMainThread();

// Runs the record on the main thread and waits for it. On the main thread
// itself it runs at once, never through the queue. S_OK when it ran (the
// record's Result holds the answer), kComCallStopping when the queue is shut
// down or there is no task window, kComCallTimedOut when the wait limit
// passed before the record started.
HRESULT QueueComCall(ComCallRecord& record);
// The same for a record made of its parts (at most eight arguments); `value`
// receives the record's Result.
HRESULT QueueComCall(int32_t kind, void* target, int32_t selector, std::initializer_list<uintptr_t> args,
                     int32_t& value);

// The longest a caller waits for its record to start, in milliseconds;
// INFINITE (the default) waits until it runs or the queue shuts down.
void SetComCallWaitLimit(DWORD milliseconds);

// Runs the record at the head of the queue, if any; what the task window
// does for each message 0x465. Answers 1 in every case.
LRESULT RunNextComCall();

// Refuses every further call and answers every waiting one
// kComCallStopping. A record that is running finishes first.
void ShutDownComCalls();
// Accepts calls again (a new task window); the queue must be empty.
void RestartComCalls();

// The number of records waiting to run.
int PendingComCalls();

// The hidden window whose messages run the queued records. One per process,
// created by the host's start-up before any COM object is registered and
// deleted at shut-down after they are disconnected; deleting it shuts the
// queue down and destroys the window.
class TaskWindow : public CWnd {
 public:
  enum : size_t { kTextSize = 80, kClassNameSize = 100 };

  TaskWindow(HINSTANCE instance, const char* appName);
  ~TaskWindow() override;
  TaskWindow(const TaskWindow&) = delete;
  TaskWindow& operator=(const TaskWindow&) = delete;

  // The application name, cut to 79 characters.
  const char* Text() const { return m_szText; }
  // "ZELKTASKWND" followed by the application name, cut to 99 characters.
  const char* ClassName() const { return m_szClassName; }

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  char m_szText[kTextSize];
  char m_szClassName[kClassNameSize];
};

// The process's task window, or null.
extern TaskWindow* g_pTaskWindow;

}  // namespace zkhost
