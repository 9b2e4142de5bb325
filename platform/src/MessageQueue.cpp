// Per-thread message queues, window classes and message-only windows.
//
// One process-wide mutex guards every queue, window and class record; each
// queue has a condition variable its thread sleeps on. Window procedures and
// timer procedures are always called with the mutex released, so they may
// post, send, create and destroy freely.
//
// A message sent to a window of another thread becomes a record on the
// target queue's list of incoming sends. The sender sleeps on its own queue
// and runs every send that reaches it meanwhile, which keeps two threads
// that send to each other from deadlocking. When the target window or its
// thread goes away before the send has run, the sender is released with 0.
#include <windows.h>

#include <string.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zk {
namespace {

typedef std::chrono::steady_clock Clock;

struct Queue;

// A message sent across threads, alive until the sender has read the result.
struct SentMessage {
  HWND Window;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result = 0;
  bool Done = false;
  std::shared_ptr<Queue> Sender;
};

struct Timer {
  HWND Window;
  UINT_PTR ID;
  UINT Period;
  TIMERPROC Proc;
  Clock::time_point Due;
};

struct Queue {
  DWORD ThreadID = 0;
  bool Alive = true;
  std::deque<MSG> Posted;
  std::deque<std::shared_ptr<SentMessage>> Incoming;
  std::vector<Timer> Timers;
  bool QuitPending = false;
  int QuitCode = 0;
  int InSend = 0;  // nesting of sends from other threads being run now
  std::condition_variable Wake;
};

struct Window {
  DWORD ThreadID;
  WNDPROC Proc;
  std::string Text;
  DWORD Style;
  HINSTANCE Instance;
  LONG_PTR UserData = 0;
  bool Visible = false;
  bool Enabled = true;
};

struct ClassRecord {
  WNDCLASSA Class;
  std::string Name;
  ATOM Atom;
};

struct State {
  std::mutex Lock;
  std::map<DWORD, std::shared_ptr<Queue>> Queues;
  std::map<HWND, Window> Windows;
  std::vector<ClassRecord> Classes;
  HWND NextWindow = 0x40000000u;
  UINT_PTR NextThreadTimer = 0x7F00;
  ATOM NextAtom = 0xC000;
};

// Never destroyed: threads may still end after static destruction began.
State& S() {
  static State* state = new State;
  return *state;
}

void DropQueueOfThread();

// Removes the thread's queue and windows when the thread ends, releasing
// whoever still waits for a send to it.
struct QueueGuard {
  bool Armed = false;
  ~QueueGuard() {
    if (Armed) DropQueueOfThread();
  }
};

thread_local QueueGuard tGuard;

std::shared_ptr<Queue> FindQueue(DWORD threadID) {
  auto it = S().Queues.find(threadID);
  return it == S().Queues.end() ? nullptr : it->second;
}

// The calling thread's queue, made on first use. Caller holds the lock.
std::shared_ptr<Queue> OwnQueue() {
  DWORD id = GetCurrentThreadId();
  std::shared_ptr<Queue> queue = FindQueue(id);
  if (queue) return queue;
  queue = std::make_shared<Queue>();
  queue->ThreadID = id;
  S().Queues[id] = queue;
  tGuard.Armed = true;
  return queue;
}

void Release(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
  sent->Result = result;
  sent->Done = true;
  if (sent->Sender) sent->Sender->Wake.notify_all();
}

void DropQueueOfThread() {
  std::lock_guard<std::mutex> hold(S().Lock);
  DWORD id = GetCurrentThreadId();
  std::shared_ptr<Queue> queue = FindQueue(id);
  if (!queue) return;
  queue->Alive = false;
  for (auto& sent : queue->Incoming) Release(sent, 0);
  queue->Incoming.clear();
  S().Queues.erase(id);
  for (auto it = S().Windows.begin(); it != S().Windows.end();)
    it = it->second.ThreadID == id ? S().Windows.erase(it) : std::next(it);
}

Window* FindWindowRecord(HWND hwnd) {
  auto it = S().Windows.find(hwnd);
  return it == S().Windows.end() ? nullptr : &it->second;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

ClassRecord* FindClass(LPCSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
  for (ClassRecord& record : S().Classes) {
    if (record.Class.hInstance != instance && instance != 0) continue;
    if ((uintptr_t)name <= 0xFFFF ? record.Atom == (ATOM)(uintptr_t)name : SameName(record.Name, name))
      return &record;
  }
  return nullptr;
}

bool Matches(const MSG& msg, HWND filter, UINT low, UINT high) {
  if (filter == (HWND)-1) {
    if (msg.hwnd != 0) return false;
  } else if (filter != 0 && msg.hwnd != filter) {
    return false;
  }
  if (low == 0 && high == 0) return true;
  return msg.message >= low && msg.message <= high;
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = GetTickCount();
  msg.pt.x = 0;
  msg.pt.y = 0;
  return msg;
}

// Runs every send waiting for this thread. Takes and gives back the lock.
// Returns whether any ran.
bool RunIncoming(std::unique_lock<std::mutex>& hold, const std::shared_ptr<Queue>& queue) {
  bool ran = false;
  while (!queue->Incoming.empty()) {
    std::shared_ptr<SentMessage> sent = queue->Incoming.front();
    queue->Incoming.pop_front();
    Window* window = FindWindowRecord(sent->Window);
    WNDPROC proc = window ? window->Proc : nullptr;
    LRESULT result = 0;
    if (proc) {
      queue->InSend++;
      hold.unlock();
      result = proc(sent->Window, sent->Message, sent->WParam, sent->LParam);
      hold.lock();
      queue->InSend--;
    }
    Release(sent, result);
    ran = true;
  }
  return ran;
}

// Takes the next message that matches: posted ones first, then the quit
// request, then a due timer (it is rescheduled when removed).
bool TakeMessage(const std::shared_ptr<Queue>& queue, MSG* out, HWND filter, UINT low, UINT high,
                 bool remove) {
  for (auto it = queue->Posted.begin(); it != queue->Posted.end(); ++it) {
    if (!Matches(*it, filter, low, high)) continue;
    *out = *it;
    if (remove) queue->Posted.erase(it);
    return true;
  }
  if (queue->QuitPending) {
    *out = MakeMessage(0, WM_QUIT, (WPARAM)queue->QuitCode, 0);
    if (remove) queue->QuitPending = false;
    return true;
  }
  Clock::time_point now = Clock::now();
  for (Timer& timer : queue->Timers) {
    if (timer.Due > now) continue;
    MSG msg = MakeMessage(timer.Window, WM_TIMER, timer.ID, (LPARAM)(uintptr_t)timer.Proc);
    if (!Matches(msg, filter, low, high)) continue;
    *out = msg;
    if (remove) timer.Due = now + std::chrono::milliseconds(timer.Period);
    return true;
  }
  return false;
}

// Sleeps until something is posted or sent to the queue, or the next timer
// is due.
void SleepOnQueue(std::unique_lock<std::mutex>& hold, const std::shared_ptr<Queue>& queue) {
  if (!queue->Posted.empty() || !queue->Incoming.empty() || queue->QuitPending) return;
  if (queue->Timers.empty()) {
    queue->Wake.wait(hold);
    return;
  }
  Clock::time_point due = queue->Timers.front().Due;
  for (const Timer& timer : queue->Timers) due = std::min(due, timer.Due);
  queue->Wake.wait_until(hold, due);
}

bool Post(DWORD threadID, const MSG& msg) {
  std::shared_ptr<Queue> queue = FindQueue(threadID);
  if (!queue) return false;
  queue->Posted.push_back(msg);
  queue->Wake.notify_all();
  return true;
}

}  // namespace
}  // namespace zk

using namespace zk;

extern "C" {

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || (uintptr_t)wc->lpszClassName <= 0xFFFF || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> hold(S().Lock);
  for (ClassRecord& record : S().Classes)
    if (record.Class.hInstance == wc->hInstance && SameName(record.Name, wc->lpszClassName)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  ClassRecord record;
  record.Class = *wc;
  record.Name = wc->lpszClassName;
  record.Class.lpszClassName = nullptr;
  record.Class.lpszMenuName = nullptr;
  record.Atom = S().NextAtom++;
  S().Classes.push_back(record);
  return record.Atom;
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance) {
  std::lock_guard<std::mutex> hold(S().Lock);
  ClassRecord* record = FindClass(name, instance);
  if (!record || record->Class.hInstance != instance) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  S().Classes.erase(S().Classes.begin() + (record - S().Classes.data()));
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, LPWNDCLASSA out) {
  std::lock_guard<std::mutex> hold(S().Lock);
  ClassRecord* record = FindClass(name, instance);
  if (!record || record->Class.hInstance != instance || !out) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  *out = record->Class;
  out->lpszClassName = name;
  return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) { return (HCURSOR)(uintptr_t)name; }

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  HWND hwnd;
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> hold(S().Lock);
    ClassRecord* record = FindClass(className, instance);
    if (!record) record = FindClass(className, 0);
    if (!record) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return 0;
    }
    OwnQueue();
    hwnd = S().NextWindow++;
    Window window;
    window.ThreadID = GetCurrentThreadId();
    window.Proc = proc = record->Class.lpfnWndProc;
    window.Text = windowName ? windowName : "";
    window.Style = style;
    window.Instance = instance;
    window.Visible = (style & WS_VISIBLE) != 0;
    window.Enabled = (style & WS_DISABLED) == 0;
    S().Windows[hwnd] = window;
  }
  CREATESTRUCTA create = {param, instance, menu, parent == HWND_MESSAGE ? 0 : parent,
                          height,  width,    y,    x,
                          (LONG)style, windowName, className, exStyle};
  if (proc(hwnd, WM_CREATE, 0, (LPARAM)(uintptr_t)&create) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (window->ThreadID != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    proc = window->Proc;
  }
  proc(hwnd, WM_DESTROY, 0, 0);
  std::lock_guard<std::mutex> hold(S().Lock);
  S().Windows.erase(hwnd);
  if (std::shared_ptr<Queue> queue = FindQueue(GetCurrentThreadId())) {
    auto& timers = queue->Timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [hwnd](const Timer& t) { return t.Window == hwnd; }),
                 timers.end());
    // Senders waiting for this window get 0 instead of waiting forever.
    auto& incoming = queue->Incoming;
    for (auto it = incoming.begin(); it != incoming.end();) {
      if ((*it)->Window != hwnd) {
        ++it;
        continue;
      }
      Release(*it, 0);
      it = incoming.erase(it);
    }
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> hold(S().Lock);
  return FindWindowRecord(hwnd) != nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  std::lock_guard<std::mutex> hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (processId) *processId = GetCurrentProcessId();
  return window->ThreadID;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  std::lock_guard<std::mutex> hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  window->Text = text ? text : "";
  return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR out, int size) {
  std::lock_guard<std::mutex> hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window || !out || size <= 0) {
    if (out && size > 0) out[0] = 0;
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  int n = std::min<int>((int)window->Text.size(), size - 1);
  memcpy(out, window->Text.data(), n);
  out[n] = 0;
  return n;
}

BOOL ShowWindow(HWND hwnd, int command) {
  std::lock_guard<std::mutex> hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  BOOL was = window->Visible;
  window->Visible = command != SW_HIDE;
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::mutex> hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  return window && window->Visible;
}

// Returns whether the window was disabled before, as Win32 does.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  std::lock_guard<std::mutex> hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  BOOL wasDisabled = !window->Enabled;
  window->Enabled = enable != 0;
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard<std::mutex> hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  return window && window->Enabled;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old;
  if (index == GWLP_USERDATA) {
    old = window->UserData;
    window->UserData = value;
  } else if (index == GWLP_WNDPROC && value) {
    old = (LONG_PTR)(uintptr_t)window->Proc;
    window->Proc = (WNDPROC)(uintptr_t)value;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  std::lock_guard<std::mutex> hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index == GWLP_USERDATA) return window->UserData;
  if (index == GWLP_WNDPROC) return (LONG_PTR)(uintptr_t)window->Proc;
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> hold(S().Lock);
  if (hwnd == 0) return Post(OwnQueue()->ThreadID, MakeMessage(0, message, wParam, lParam));
  Window* window = FindWindowRecord(hwnd);
  if (!window || !Post(window->ThreadID, MakeMessage(hwnd, message, wParam, lParam))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadID, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> hold(S().Lock);
  if (threadID == GetCurrentThreadId()) OwnQueue();
  if (!Post(threadID, MakeMessage(0, message, wParam, lParam))) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

void PostQuitMessage(int code) {
  std::lock_guard<std::mutex> hold(S().Lock);
  std::shared_ptr<Queue> queue = OwnQueue();
  queue->QuitPending = true;
  queue->QuitCode = code;
  queue->Wake.notify_all();
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::unique_lock<std::mutex> hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  DWORD self = GetCurrentThreadId();
  if (window->ThreadID == self) {
    WNDPROC proc = window->Proc;
    hold.unlock();
    return proc(hwnd, message, wParam, lParam);
  }
  std::shared_ptr<Queue> target = FindQueue(window->ThreadID);
  if (!target || !target->Alive) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::shared_ptr<Queue> own = OwnQueue();
  auto sent = std::make_shared<SentMessage>();
  sent->Window = hwnd;
  sent->Message = message;
  sent->WParam = wParam;
  sent->LParam = lParam;
  sent->Sender = own;
  target->Incoming.push_back(sent);
  target->Wake.notify_all();
  while (!sent->Done) {
    if (RunIncoming(hold, own)) continue;
    if (sent->Done) break;
    own->Wake.wait(hold);
  }
  // The record points at the sender's queue; break the cycle.
  sent->Sender.reset();
  return sent->Result;
}

BOOL GetMessageA(LPMSG msg, HWND filter, UINT low, UINT high) {
  std::unique_lock<std::mutex> hold(S().Lock);
  if (!msg || (filter != 0 && filter != (HWND)-1 && !FindWindowRecord(filter))) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::shared_ptr<Queue> queue = OwnQueue();
  for (;;) {
    RunIncoming(hold, queue);
    if (TakeMessage(queue, msg, filter, low, high, true)) return msg->message != WM_QUIT;
    if (!queue->Incoming.empty()) continue;
    SleepOnQueue(hold, queue);
  }
}

BOOL PeekMessageA(LPMSG msg, HWND filter, UINT low, UINT high, UINT remove) {
  std::unique_lock<std::mutex> hold(S().Lock);
  std::shared_ptr<Queue> queue = OwnQueue();
  RunIncoming(hold, queue);
  if (!msg) return FALSE;
  return TakeMessage(queue, msg, filter, low, high, (remove & PM_REMOVE) != 0);
}

// There is no keyboard in this layer, so no message is ever translated into
// a character message.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    TIMERPROC proc = (TIMERPROC)(uintptr_t)msg->lParam;
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> hold(S().Lock);
    Window* window = FindWindowRecord(msg->hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    proc = window->Proc;
  }
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage(void) {
  std::unique_lock<std::mutex> hold(S().Lock);
  std::shared_ptr<Queue> queue = OwnQueue();
  MSG msg;
  for (;;) {
    RunIncoming(hold, queue);
    if (TakeMessage(queue, &msg, 0, 0, 0, false)) return TRUE;
    if (!queue->Incoming.empty()) continue;
    SleepOnQueue(hold, queue);
  }
}

BOOL InSendMessage(void) {
  std::lock_guard<std::mutex> hold(S().Lock);
  std::shared_ptr<Queue> queue = FindQueue(GetCurrentThreadId());
  return queue && queue->InSend > 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc) {
  std::lock_guard<std::mutex> hold(S().Lock);
  if (hwnd) {
    Window* window = FindWindowRecord(hwnd);
    if (!window || window->ThreadID != GetCurrentThreadId()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  std::shared_ptr<Queue> queue = OwnQueue();
  // Win32 raises periods below 10 ms to 10 ms; a zero period would spin.
  if (period < 10) period = 10;
  if (!hwnd) {
    // A thread timer without an ID of its own gets a fresh one.
    bool known = false;
    for (const Timer& t : queue->Timers) known = known || (!t.Window && t.ID == id);
    if (!known) id = S().NextThreadTimer++;
  }
  Timer timer = {hwnd, id, period, proc, Clock::now() + std::chrono::milliseconds(period)};
  for (Timer& existing : queue->Timers)
    if (existing.Window == hwnd && existing.ID == id) {
      existing = timer;
      queue->Wake.notify_all();
      return hwnd ? 1 : id;
    }
  queue->Timers.push_back(timer);
  queue->Wake.notify_all();
  return hwnd ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> hold(S().Lock);
  std::shared_ptr<Queue> queue = FindQueue(GetCurrentThreadId());
  if (!queue) return FALSE;
  auto& timers = queue->Timers;
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->Window == hwnd && it->ID == id) {
      timers.erase(it);
      return TRUE;
    }
  return FALSE;
}

}  // extern "C"
