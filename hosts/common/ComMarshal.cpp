// The queue of COM calls for the main thread and the task window that runs
// them.
//
// A record's node lives from QueueComCall's allocation to the return of
// its caller: the runner and the shut-down only signal it, so a caller that
// wakes up always finds its node intact. A node the runner has taken is no
// longer in the list; the caller then waits for it to finish whatever the
// wait limit, because the operation writes through the argument addresses
// into the caller's own frame.
#include "ComMarshal.h"

#include <stdio.h>

#include <mutex>

#include "HostApp.h"

namespace zkhost {

TaskWindow* g_pTaskWindow = nullptr;

namespace {

enum class NodeState { Queued, Running, Done, Refused };

struct ComCallNode {
  ComCallRecord Record;
  HANDLE Event = 0;
  NodeState State = NodeState::Queued;
  ComCallNode* Next = nullptr;
};

std::mutex gQueueLock;
ComCallNode* gHead = nullptr;  // guarded by gQueueLock, as are the three below
bool gStopped = false;
HWND gTaskHwnd = 0;
uint32_t gRunnerThread = 0;
ComCallHandler gHandler = nullptr;
DWORD gWaitLimit = INFINITE;

void RunRecord(ComCallRecord& record) {
  ComCallHandler handler;
  {
    std::lock_guard<std::mutex> hold(gQueueLock);
    handler = gHandler;
  }
  record.Result = 0;
  bool known = false;
  try {
    known = handler && handler(record);
  } catch (...) {
    known = false;
  }
  if (!known) record.Result = 0;
}

// Unlinks the node when it is still in the list; true when it was.
bool Unlink(ComCallNode* node) {
  for (ComCallNode** link = &gHead; *link; link = &(*link)->Next) {
    if (*link == node) {
      *link = node->Next;
      node->Next = nullptr;
      return true;
    }
  }
  return false;
}

}  // namespace

void SetComCallHandler(ComCallHandler handler) {
  std::lock_guard<std::mutex> hold(gQueueLock);
  gHandler = handler;
}

void SetComCallWaitLimit(DWORD milliseconds) {
  std::lock_guard<std::mutex> hold(gQueueLock);
  gWaitLimit = milliseconds;
}

bool IsComMainThread() {
  uint32_t runner;
  {
    std::lock_guard<std::mutex> hold(gQueueLock);
    runner = gRunnerThread;
  }
  if (!runner) runner = g_dwMainThreadID;
  return runner != 0 && GetCurrentThreadId() == runner;
}

HRESULT QueueComCall(ComCallRecord& record) {
  if (IsComMainThread()) {
    RunRecord(record);
    return S_OK;
  }
  ComCallNode* node = new ComCallNode;
  node->Record = record;
  node->Event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND window;
  DWORD limit;
  {
    std::lock_guard<std::mutex> hold(gQueueLock);
    if (gStopped || !gTaskHwnd || !node->Event) {
      if (node->Event) CloseHandle(node->Event);
      delete node;
      return kComCallStopping;
    }
    ComCallNode** tail = &gHead;
    while (*tail) tail = &(*tail)->Next;
    *tail = node;
    window = gTaskHwnd;
    limit = gWaitLimit;
  }
  PostMessageA(window, kComCallMessage, 0, 0);

  DWORD waited = WaitForSingleObject(node->Event, limit);
  HRESULT answer = S_OK;
  bool keepWaiting = false;
  {
    std::lock_guard<std::mutex> hold(gQueueLock);
    if (waited != WAIT_OBJECT_0 && node->State == NodeState::Queued) {
      Unlink(node);
      answer = kComCallTimedOut;
    } else if (node->State == NodeState::Running) {
      keepWaiting = true;
    }
  }
  if (keepWaiting) WaitForSingleObject(node->Event, INFINITE);
  {
    std::lock_guard<std::mutex> hold(gQueueLock);
    if (node->State == NodeState::Refused) answer = kComCallStopping;
    if (node->State == NodeState::Done) record.Result = node->Record.Result;
  }
  CloseHandle(node->Event);
  delete node;
  return answer;
}

HRESULT QueueComCall(int32_t kind, void* target, int32_t selector, std::initializer_list<uintptr_t> args,
                     int32_t& value) {
  ComCallRecord record;
  record.Kind = kind;
  record.Target = target;
  record.Selector = selector;
  size_t i = 0;
  for (uintptr_t arg : args)
    if (i < sizeof record.Args / sizeof record.Args[0]) record.Args[i++] = arg;
  HRESULT hr = QueueComCall(record);
  value = record.Result;
  return hr;
}

LRESULT RunNextComCall() {
  ComCallNode* node;
  {
    std::lock_guard<std::mutex> hold(gQueueLock);
    node = gHead;
    if (!node) return 1;
    gHead = node->Next;
    node->Next = nullptr;
    node->State = NodeState::Running;
  }
  RunRecord(node->Record);
  HWND window;
  bool more;
  {
    std::lock_guard<std::mutex> hold(gQueueLock);
    node->State = NodeState::Done;
    // The caller may free the node as soon as the event is set.
    SetEvent(node->Event);
    window = gTaskHwnd;
    more = gHead != nullptr;
  }
  if (more && window) PostMessageA(window, kComCallMessage, 0, 0);
  return 1;
}

void ShutDownComCalls() {
  std::lock_guard<std::mutex> hold(gQueueLock);
  gStopped = true;
  while (ComCallNode* node = gHead) {
    gHead = node->Next;
    node->Next = nullptr;
    node->State = NodeState::Refused;
    SetEvent(node->Event);
  }
}

void RestartComCalls() {
  std::lock_guard<std::mutex> hold(gQueueLock);
  if (!gHead) gStopped = false;
}

int PendingComCalls() {
  std::lock_guard<std::mutex> hold(gQueueLock);
  int count = 0;
  for (ComCallNode* node = gHead; node; node = node->Next) count++;
  return count;
}

// ---- the task window

TaskWindow::TaskWindow(HINSTANCE instance, const char* appName) {
  if (!appName) appName = "";
  snprintf(m_szText, sizeof m_szText, "%s", appName);
  snprintf(m_szClassName, sizeof m_szClassName, "ZELKTASKWND%s", appName);

  WNDCLASSA known;
  if (!GetClassInfoA(instance, m_szClassName, &known)) {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
    wc.lpszClassName = m_szClassName;
    RegisterClassA(&wc);
  }
  if (CreateEx(0, m_szClassName, m_szText, WS_OVERLAPPEDWINDOW, 0, 0, 100, 40, 0, 0))
    SetWindowTextA(m_hWnd, m_szText);

  g_pTaskWindow = this;
  RestartComCalls();
  std::lock_guard<std::mutex> hold(gQueueLock);
  gTaskHwnd = m_hWnd;
  gRunnerThread = GetCurrentThreadId();
}

TaskWindow::~TaskWindow() {
  ShutDownComCalls();
  {
    std::lock_guard<std::mutex> hold(gQueueLock);
    if (gTaskHwnd == m_hWnd) {
      gTaskHwnd = 0;
      gRunnerThread = 0;
    }
  }
  if (g_pTaskWindow == this) g_pTaskWindow = nullptr;
  if (m_hWnd) DestroyWindow();
}

BOOL TaskWindow::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_QUERYOPEN:
      // The window is never opened, not even from its icon.
      *pResult = FALSE;
      return TRUE;
    case kComCallMessage:
      *pResult = RunNextComCall();
      return TRUE;
    default:
      return CWnd::OnWndMsg(message, wParam, lParam, pResult);
  }
}

}  // namespace zkhost
