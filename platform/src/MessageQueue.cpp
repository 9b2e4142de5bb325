// Per-thread message queues: posting, sending, getting, peeking, timers and
// waits that include the queue.
//
// A message sent to a window of another thread becomes a record on the
// target queue's list of incoming sends. The sender sleeps on its own queue
// and runs every send that reaches it meanwhile, which keeps two threads
// that send to each other from deadlocking. When the target window or its
// thread goes away before the send has run, the sender is released with 0.
//
// A queue gives its messages in a fixed order: incoming sends are run
// first (never returned), then posted messages, then input, then WM_QUIT,
// WM_PAINT and last WM_TIMER, so that a quit request does not overtake the
// work posted before it and timers never starve anything.
#include <windows.h>

#include <string.h>

#include <algorithm>
#include <chrono>

#include "HandleTable.h"
#include "win/Painting.h"
#include "win/ProcessWindows.h"
#include "win/ScriptedAnswers.h"
#include "win/WindowSystem.h"

namespace zk {
namespace win {

// The state is made on first use and not deleted here, so a thread that ends late can still reach
// it through its QueueGuard. The two default procedures are entered by hand with their text form,
// false for the A one and true for the W one.
State& S() {
  static State* state = [] {
    State* made = new State;
    made->ProcWide[DefWindowProcA] = false;
    made->ProcWide[DefWindowProcW] = true;
    return made;
  }();
  return *state;
}

namespace {

void DropQueueOfThread();

// Removes the thread's queue and windows when the thread ends, releasing
// whoever still waits for a send to it.
struct QueueGuard {
  // Set by OwnQueue when it makes the queue. A thread that never needed a queue therefore ends
  // without taking the lock.
  bool Armed = false;
  ~QueueGuard() {
    if (Armed) DropQueueOfThread();
  }
};

thread_local QueueGuard tGuard;

// Gone: the window or its thread went away before the send ran.
void Release(const std::shared_ptr<SentMessage>& sent, LRESULT result, bool gone = false) {
  // The first answer counts. After ReplyMessage or a timeout Done is already set, so the value the
  // window procedure returns later is dropped here.
  if (sent->Done) return;
  sent->Result = result;
  sent->Done = true;
  if (sent->Foreign) ForeignReply(*sent, result, gone ? ReplyStatus::Gone : ReplyStatus::Done);
  // Sender is a plain pointer and is null for a notify send or one whose sender has given up.
  // Senders clear it under the lock before they return, so it does not outlive their wait.
  if (sent->Sender) WakeQueue(*sent->Sender);
}

void DropQueueOfThread() {
  Hold hold(S().Lock);
  DWORD id = GetCurrentThreadId();
  std::shared_ptr<Queue> queue = FindQueue(id);
  if (!queue) return;
  // Others may still hold a shared_ptr to this queue after it has left the map. PostTo and
  // SendImpl test Alive and refuse such a queue.
  queue->Alive = false;
  for (auto& sent : queue->Incoming) Release(sent, 0, true);
  queue->Incoming.clear();
  // These are sends whose window procedure was still running when the thread ended. Their senders
  // may be waiting without a time limit and would sleep forever if not released.
  for (auto& sent : queue->Running) Release(sent, 0, true);
  S().Queues.erase(id);
  // The handles are collected first because erasing from the map inside the loop over it would
  // invalidate the loop's iterator.
  std::vector<HWND> gone;
  for (auto& entry : S().Windows)
    if (entry.second->ThreadID == id) gone.push_back(entry.first);
  for (HWND hwnd : gone) {
    // The record must stay in the map until its sibling list and class count are corrected, since
    // both are reached through it. Erasing it comes last.
    Window* window = FindWindowRecord(hwnd);
    if (std::vector<HWND>* list = SiblingList(*window))
      list->erase(std::remove(list->begin(), list->end(), hwnd), list->end());
    if (window->Class) window->Class->Windows--;
    ForgetInputWindow(hwnd);
    S().Windows.erase(hwnd);
  }
}

// The filter -1 takes messages without a window, 0 takes messages of every window, and any other
// value takes that window and its descendants. Needs the lock, because it walks up the parents
// through the window table. The walk ends without a match when a record on the way is gone.
bool Matches(const MSG& msg, HWND filter, UINT low, UINT high) {
  if (filter == (HWND)-1) {
    if (msg.hwnd != 0) return false;
  } else if (filter != 0 && msg.hwnd != filter) {
    // A filter window takes the messages of its children too.
    Window* window = FindWindowRecord(msg.hwnd);
    bool child = false;
    while (window && window->Parent && window->Parent != HWND_MESSAGE) {
      if (window->Parent == filter) {
        child = true;
        break;
      }
      window = FindWindowRecord(window->Parent);
    }
    if (!child) return false;
  }
  // Both bounds zero means no range filter at all, not just message 0.
  if (low == 0 && high == 0) return true;
  // A reversed range selects what lies outside the gap: with low 10 and high 5, messages 5 and 10
  // match and 7 does not.
  if (low > high) return msg.message >= low || msg.message <= high;
  return msg.message >= low && msg.message <= high;
}

// Runs every send waiting for this thread. Takes and gives back the lock.
// Returns whether any ran.
bool RunIncoming(Hold& hold, const std::shared_ptr<Queue>& queue) {
  bool ran = false;
  while (!queue->Incoming.empty()) {
    std::shared_ptr<SentMessage> sent = queue->Incoming.front();
    // The record leaves the list before it runs. The procedure may itself send or get messages,
    // which enters this function again, and would otherwise find the same record at the front.
    queue->Incoming.pop_front();
    Window* window = FindWindowRecord(sent->Window);
    LRESULT result = 0;
    if (!window) {
      Release(sent, 0, true);
      ran = true;
      continue;
    }
    {
      // Procedure and text form are copied while the lock is held, because the window may be
      // destroyed once it is released.
      WNDPROC proc = window->Proc;
      bool wide = window->Wide;
      queue->InSend++;
      // Running works as a stack: a send that arrives while this procedure waits is pushed on top
      // and popped before this one continues. ReplyMessage and InSendMessageEx look at the back,
      // the innermost send.
      queue->Running.push_back(sent);
      // The procedure runs without the lock, as it may call the functions below that take it.
      // Everything read from the queue or window table before this point can be out of date
      // afterwards.
      hold.unlock();
      result = CallProc(proc, wide, sent->Window, sent->Message, sent->WParam, sent->LParam,
                        sent->CallerWide);
      hold.lock();
      queue->Running.pop_back();
      queue->InSend--;
    }
    Release(sent, result);
    ran = true;
  }
  return ran;
}

// Picks the timer that has been due longest, and on a tie the one set first. At time 130, timers
// due at 100 and 120 give the first. The result points into the queue's own list, so use it before
// the list changes or the lock is released.
const Timer* NextDueTimer(const Queue& queue, uint64_t now, HWND filter, UINT low, UINT high) {
  const Timer* best = nullptr;
  for (const Timer& timer : queue.Timers) {
    if (timer.Due > now) continue;
    // No timer message is stored anywhere. A trial one is built so that timers pass through the
    // same filter as posted messages.
    MSG probe = MakeMessage(timer.Window, WM_TIMER, timer.ID, 0);
    if (!Matches(probe, filter, low, high)) continue;
    if (!best || timer.Due < best->Due || (timer.Due == best->Due && timer.Order < best->Order))
      best = &timer;
  }
  return best;
}

// Paint messages are not stored either; they follow from PaintPending on the thread's windows. A
// window being destroyed is passed over.
HWND WindowNeedingPaint(const Queue& queue, HWND filter, UINT low, UINT high) {
  for (auto& entry : S().Windows) {
    const Window& window = *entry.second;
    if (window.ThreadID != queue.ThreadID || !window.PaintPending || window.Destroying) continue;
    if (Matches(MakeMessage(window.Handle, WM_PAINT, 0, 0), filter, low, high)) return window.Handle;
  }
  return 0;
}

// Retry tells the caller to start the round again, including the incoming sends, since the queue
// may have changed.
enum class Taken { None, Message, Retry };

// Takes the next message that matches, in the queue's order. Input may
// need the lock released to be hit-tested; then it answers Retry.
Taken TakeMessage(Hold& hold, const std::shared_ptr<Queue>& queue, MSG* out, bool* wide,
                  HWND filter, UINT low, UINT high, bool remove) {
  *wide = false;
  // The first match is taken wherever it stands. Messages passed over by the filter keep their
  // places and order.
  for (auto it = queue->Posted.begin(); it != queue->Posted.end(); ++it) {
    if (!Matches(it->Msg, filter, low, high)) continue;
    *out = it->Msg;
    *wide = it->Wide;
    if (remove) queue->Posted.erase(it);
    return Taken::Message;
  }
  for (size_t i = 0; i < queue->Input.size(); ++i) {
    InputEvent& event = queue->Input[i];
    if (event.Mouse && !event.Cooked) {
      CookMouse(hold, queue, event);
      return Taken::Retry;  // the list may have changed meanwhile
    }
    if (event.Dropped) {
      // Drop only events at the front, so that key and button order holds.
      if (i == 0) {
        // TakeInput gets the event by reference, so it must run before the event is removed from
        // the list.
        TakeInput(event);
        queue->Input.pop_front();
        return Taken::Retry;
      }
      // A dropped event behind others stays in the list, passed over by each scan, until
      // everything before it has been taken.
      continue;
    }
    if (!Matches(event.Msg, filter, low, high)) continue;
    *out = event.Msg;
    *wide = true;
    if (remove) {
      TakeInput(event);
      queue->Input.erase(queue->Input.begin() + (long)i);
    }
    return Taken::Message;
  }
  // The filter is not applied here, so a loop that asks for one window or a narrow range still
  // learns that it should quit. A peek that does not remove leaves the flag set.
  if (queue->QuitPending) {
    *out = MakeMessage(0, WM_QUIT, (WPARAM)queue->QuitCode, 0);
    if (remove) queue->QuitPending = false;
    return Taken::Message;
  }
  if (HWND paint = WindowNeedingPaint(*queue, filter, low, high)) {
    *out = MakeMessage(paint, WM_PAINT, 0, 0);
    // Nothing is cleared even when remove is set. The need to paint lasts until the window is
    // painted or DispatchImpl drops it, so getting messages without dispatching them yields
    // WM_PAINT again.
    return Taken::Message;
  }
  uint64_t now = NowMs();
  if (const Timer* timer = NextDueTimer(*queue, now, filter, low, high)) {
    *out = MakeMessage(timer->Window, WM_TIMER, timer->ID, (LPARAM)(uintptr_t)timer->Proc);
    if (remove) {
      // One message however late: the next one is a full period from now.
      Timer* mutableTimer = const_cast<Timer*>(timer);
      // With a period of 100, a timer due at 1000 but taken at 1350 is next due at 1450, and the
      // ticks missed between are merged into this one. A peek without removal leaves Due alone, so
      // the same timer is found again.
      mutableTimer->Due = now + mutableTimer->Period;
    }
    return Taken::Message;
  }
  return Taken::None;
}

// Gives UINT64_MAX when there are no timers, which callers treat as no time limit.
uint64_t NextTimerDue(const Queue& queue) {
  uint64_t due = UINT64_MAX;
  for (const Timer& timer : queue.Timers) due = std::min(due, timer.Due);
  return due;
}

// Sleeps until something arrives at the queue or the next timer is due.
void SleepOnQueue(Hold& hold, const std::shared_ptr<Queue>& queue) {
  // The lock is held from this test until the wait releases it, so a send cannot slip in between.
  // A return does not prove that a message is there, so callers loop and look again.
  if (!queue->Incoming.empty()) return;
  // The caret's blink wakes its thread, which then draws it on or off.
  uint64_t due = std::min(NextTimerDue(*queue), NextCaretFlip(queue->ThreadID));
  if (due == UINT64_MAX || VirtualClockOn()) {
    // Virtual timers come due only when the test moves the clock, which
    // wakes every queue.
    queue->Wake.wait(hold);
    return;
  }
  uint64_t now = NowMs();
  // Besides skipping a pointless wait, this keeps the unsigned subtraction below from wrapping to
  // a huge delay.
  if (due <= now) return;
  queue->Wake.wait_for(hold, std::chrono::milliseconds(due - now));
}

// Converts a character message's code between the text forms.
void ConvertCharMessage(MSG* msg, bool fromWide, bool toWide) {
  // Only the character messages listed here are changed; in all others wParam is not a character
  // code and must pass through untouched. From narrow to wide, just the low byte of wParam is
  // used.
  if (fromWide == toWide) return;
  if (msg->message != WM_CHAR && msg->message != WM_SYSCHAR && msg->message != WM_DEADCHAR &&
      msg->message != WM_SYSDEADCHAR)
    return;
  msg->wParam = toWide ? (WPARAM)WidenChar((BYTE)msg->wParam) : (WPARAM)NarrowChar((WCHAR)msg->wParam);
}

// Returns -1 for a null pointer or an unknown filter window, 0 for WM_QUIT and 1 for any other
// message. A caller that tests only for nonzero takes -1 for a message.
BOOL GetMessageImpl(LPMSG msg, HWND filter, UINT low, UINT high, bool wide) {
  RefreshCaret();
  Hold hold(S().Lock);
  if (!msg || (filter != 0 && filter != (HWND)-1 && !FindWindowRecord(filter))) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::shared_ptr<Queue> queue = OwnQueue();
  for (;;) {
    RunIncoming(hold, queue);
    bool fromWide;
    Taken taken = TakeMessage(hold, queue, msg, &fromWide, filter, low, high, true);
    if (taken == Taken::Retry) continue;
    if (taken == Taken::Message) {
      ConvertCharMessage(msg, fromWide, wide);
      queue->LastTime = msg->time;
      queue->LastPos = msg->pt;
      return msg->message != WM_QUIT;
    }
    if (!queue->Incoming.empty()) continue;
    // With nothing to do, the next input step of a UI script runs. Whatever
    // arrived while the lock was given up is looked at before sleeping.
    uint32_t generation = queue->Generation;
    // The lock is given up because both calls run work outside the queue, during which other
    // threads may post or send here.
    hold.unlock();
    RefreshCaret();
    bool stepped = RunIdleStep();
    hold.lock();
    // WakeQueue raises Generation under the lock. If it was 7 before the unlock and a post made it
    // 8, the notification found nobody asleep, and sleeping now would miss that message.
    if (stepped || queue->Generation != generation) continue;
    SleepOnQueue(hold, queue);
  }
}

BOOL PeekMessageImpl(LPMSG msg, HWND filter, UINT low, UINT high, UINT remove, bool wide) {
  RefreshCaret();
  Hold hold(S().Lock);
  std::shared_ptr<Queue> queue = OwnQueue();
  for (;;) {
    RunIncoming(hold, queue);
    // Waiting sends are run before this test, so even a call with no buffer, or one that finds
    // nothing, lets senders proceed.
    if (!msg) return FALSE;
    bool fromWide;
    Taken taken = TakeMessage(hold, queue, msg, &fromWide, filter, low, high, (remove & PM_REMOVE) != 0);
    if (taken == Taken::Retry) continue;
    if (taken == Taken::None) return FALSE;
    ConvertCharMessage(msg, fromWide, wide);
    queue->LastTime = msg->time;
    queue->LastPos = msg->pt;
    // WM_QUIT counts as a message here and gives TRUE, unlike in GetMessageImpl, so a peeking loop
    // must test for it itself.
    return TRUE;
  }
}

LRESULT DispatchImpl(const MSG* msg, bool wide) {
  if (!msg) return 0;
  // TakeMessage puts the timer's callback in lParam. Such a message goes to the callback and not
  // to the window procedure.
  if (msg->message == WM_TIMER && msg->lParam) {
    TIMERPROC proc = (TIMERPROC)(uintptr_t)msg->lParam;
    // Only a timer that still exists runs: a stale message is dropped.
    {
      Hold hold(S().Lock);
      std::shared_ptr<Queue> queue = FindQueue(GetCurrentThreadId());
      // The timer is recognised by window and ID. If KillTimer ran between getting and dispatching
      // the message, no entry matches and the callback is not called.
      bool known = false;
      if (queue)
        for (const Timer& t : queue->Timers) known = known || (t.Window == msg->hwnd && t.ID == msg->wParam);
      if (!known) return 0;
    }
    // The lock was released with the block above, because a callback may well call SetTimer or
    // KillTimer, which take it.
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  // Messages posted to a thread have no window and so no procedure; they are ignored here and must
  // be handled by the message loop.
  if (!msg->hwnd) return 0;
  WNDPROC proc;
  bool procWide;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(msg->hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (window->ThreadID != GetCurrentThreadId()) {
      SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
    proc = window->Proc;
    procWide = window->Wide;
  }
  LRESULT result = CallProc(proc, procWide, msg->hwnd, msg->message, msg->wParam, msg->lParam, wide);
  if (msg->message == WM_PAINT) {
    // A window procedure that paints nothing must not get WM_PAINT forever.
    Hold hold(S().Lock);
    // The record is looked up again, since the procedure may have destroyed the window while the
    // lock was not held.
    if (Window* window = FindWindowRecord(msg->hwnd)) DropPaintNeed(*window);
  }
  return result;
}

// What a queue holds, as QS_* bits. Lock held.
DWORD QueueBits(const Queue& queue) {
  // The bits describe what the queue holds now, not what arrived since the last call. A message
  // seen by a peek without removal still counts.
  DWORD bits = 0;
  if (!queue.Posted.empty()) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  // A pending quit is reported like a posted message, so it also ends WaitMessage and
  // MsgWaitForMultipleObjectsEx.
  if (queue.QuitPending) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (const InputEvent& event : queue.Input) {
    if (!event.Mouse) bits |= QS_KEY;
    else if (event.Msg.message == WM_MOUSEMOVE || event.Msg.message == WM_NCMOUSEMOVE) bits |= QS_MOUSEMOVE;
    else bits |= QS_MOUSEBUTTON;
  }
  if (!queue.Incoming.empty()) bits |= QS_SENDMESSAGE;
  uint64_t now = NowMs();
  for (const Timer& timer : queue.Timers)
    if (timer.Due <= now) bits |= QS_TIMER;
  for (auto& entry : S().Windows)
    if (entry.second->ThreadID == queue.ThreadID && entry.second->PaintPending) bits |= QS_PAINT;
  return bits;
}

// A send to a window of another process. The waiting thread runs the sends
// that reach it meanwhile (the other process may send back to it), unless
// block asks it not to (SMTO_BLOCK). *failed when it was not delivered.
LRESULT SendForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, bool block,
                    bool* timedOut, bool* failed) {
  auto sent = std::make_shared<SentMessage>();
  sent->Window = hwnd;
  sent->Message = message;
  sent->WParam = wParam;
  sent->LParam = lParam;
  std::shared_ptr<Queue> own;
  {
    Hold hold(S().Lock);
    own = OwnQueue();
    // The plain pointer is valid because own keeps the queue alive for the whole call. Each return
    // after the send has started clears it first.
    sent->Sender = own.get();
  }
  if (!StartForeignSend(sent, timeout)) {
    if (failed) *failed = true;
    return 0;
  }
  Hold hold(S().Lock);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  // The answer may come before the lock is taken above. Done is then already set and the loop is
  // skipped, so that early wake is not missed.
  while (!sent->Done) {
    if (!block && RunIncoming(hold, own)) continue;
    if (sent->Done) break;
    if (timeout == INFINITE) {
      own->Wake.wait(hold);
    } else if (own->Wake.wait_until(hold, deadline) == std::cv_status::timeout && !sent->Done) {
      // The send is forgotten and marked done, so that a late answer finds no waiting sender.
      ForgetForeignSend(sent);
      sent->Sender = nullptr;
      sent->Done = true;
      if (timedOut) *timedOut = true;
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
  }
  sent->Sender = nullptr;
  // Result means something only if the other side finished the send. A refusal becomes
  // ERROR_ACCESS_DENIED, any other ending ERROR_INVALID_WINDOW_HANDLE.
  if (sent->Ending != (uint32_t)ReplyStatus::Done) {
    SetLastError(sent->Ending == (uint32_t)ReplyStatus::Refused ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    if (failed) *failed = true;
    return 0;
  }
  return sent->Result;
}

LRESULT SendImpl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool wide, DWORD timeout,
                 bool* timedOut, bool block = false, bool* failed = nullptr) {
  // There are three routes: a window of another process goes to SendForeign, one of the calling
  // thread is called directly, and one of another thread gets a record on that thread's queue.
  // Call this without the lock held, since it is taken here.
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    if (IsForeignWindow(hwnd)) {
      hold.unlock();
      return SendForeign(hwnd, message, wParam, lParam, timeout, block, timedOut, failed);
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  DWORD self = GetCurrentThreadId();
  if (window->ThreadID == self) {
    WNDPROC proc = window->Proc;
    bool procWide = window->Wide;
    hold.unlock();
    // A direct call makes no record and ignores the timeout. Inside it, ReplyMessage and
    // InSendMessage do not see this send.
    return CallProc(proc, procWide, hwnd, message, wParam, lParam, wide);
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
  sent->CallerWide = wide;
  sent->Sender = own.get();
  target->Incoming.push_back(sent);
  WakeQueue(*target);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  while (!sent->Done) {
    // Running sends while waiting is what lets the target send back to this thread and still
    // finish. Time spent in those procedures counts towards the timeout, which is looked at only
    // once they have returned.
    if (RunIncoming(hold, own)) continue;
    if (sent->Done) break;
    if (timeout == INFINITE) {
      own->Wake.wait(hold);
    } else if (own->Wake.wait_until(hold, deadline) == std::cv_status::timeout && !sent->Done) {
      // The record stays with the target, which may still run it; nobody
      // reads its answer.
      sent->Sender = nullptr;
      // Done makes the later Release return at once, and with Sender null nothing refers to this
      // thread's queue, which may be gone by then.
      sent->Done = true;
      if (timedOut) *timedOut = true;
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
  }
  sent->Sender = nullptr;
  return sent->Result;
}

bool PostImpl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  Hold hold(S().Lock);
  // Without a window the message goes to the calling thread, whose queue is made here if it has
  // none yet.
  if (hwnd == 0) return PostTo(OwnQueue()->ThreadID, MakeMessage(0, message, wParam, lParam), wide);
  if (hwnd == HWND_BROADCAST) {
    // Each top-level window gets its own copy. A window whose thread can't take it is skipped, and
    // the broadcast still reports success.
    for (HWND top : S().TopLevels)
      if (Window* window = FindWindowRecord(top))
        PostTo(window->ThreadID, MakeMessage(top, message, wParam, lParam), wide);
    return true;
  }
  Window* window = FindWindowRecord(hwnd);
  if (!window && IsForeignWindow(hwnd)) {
    hold.unlock();
    return PostForeign(hwnd, message, wParam, lParam);
  }
  if (!window || !PostTo(window->ThreadID, MakeMessage(hwnd, message, wParam, lParam), wide)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

BOOL PostThreadImpl(DWORD threadID, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  Hold hold(S().Lock);
  // The calling thread gets a queue on demand, so posting to itself works at once. Another thread
  // must already have made its queue by using one of these functions, or the post fails.
  if (threadID == GetCurrentThreadId()) OwnQueue();
  if (!PostTo(threadID, MakeMessage(0, message, wParam, lParam), wide)) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

UINT RegisterMessageName(const std::u16string& name) {
  // A null name from the exported functions arrives here as an empty one and is refused the same
  // way.
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Hold hold(S().Lock);
  return AddAtom(name);
}

}  // namespace

// Call with the lock held. The table owns the record, so the pointer must not be used after the
// lock is released; look the handle up again, as DispatchImpl does after painting.
Window* FindWindowRecord(HWND hwnd) {
  auto it = S().Windows.find(hwnd);
  return it == S().Windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Queue> FindQueue(DWORD threadID) {
  auto it = S().Queues.find(threadID);
  return it == S().Queues.end() ? nullptr : it->second;
}

// Does not return null: the first call on a thread makes its queue. Arming the guard ties the
// queue to the thread's life, so that DropQueueOfThread runs when the thread ends. Call with the
// lock held.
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

void WakeQueue(Queue& queue) {
  // A notification reaches only threads already asleep. The counter lets a thread that was about
  // to sleep notice that something happened.
  queue.Generation++;
  queue.Wake.notify_all();
  // A MsgWaitForMultipleObjects sleeps on the objects' condition; passing
  // through its lock makes sure it either saw the change or is asleep.
  { std::lock_guard<std::mutex> pass(zk::WaitLock()); }
  zk::NotifyWaiters();
}

// Call with the lock held. The window in the message is not checked, and on failure the last error
// is left to the caller.
bool PostTo(DWORD threadID, const MSG& msg, bool wide) {
  std::shared_ptr<Queue> queue = FindQueue(threadID);
  if (!queue || !queue->Alive) return false;
  QueuedMessage queued;
  queued.Msg = msg;
  queued.Wide = wide;
  queue->Posted.push_back(queued);
  WakeQueue(*queue);
  return true;
}

// Time and cursor position are taken when the message is built: at the post for posted messages,
// at the take for quit, paint and timer messages. The time is cut to 32 bits and wraps after about
// 49.7 days. Reads the shared cursor, so the lock is needed.
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = (DWORD)NowMs();
  msg.pt = S().Cursor;
  return msg;
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  return SendImpl(hwnd, message, wParam, lParam, wide, INFINITE, nullptr);
}

}  // namespace win
}  // namespace zk

using namespace zk::win;

extern "C" {

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostImpl(hwnd, message, wParam, lParam, false);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostImpl(hwnd, message, wParam, lParam, true);
}

BOOL PostThreadMessageA(DWORD threadID, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostThreadImpl(threadID, message, wParam, lParam, false);
}

BOOL PostThreadMessageW(DWORD threadID, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostThreadImpl(threadID, message, wParam, lParam, true);
}

void PostQuitMessage(int code) {
  Hold hold(S().Lock);
  std::shared_ptr<Queue> queue = OwnQueue();
  // Quit is a flag and not a record in the list. A second call before it is taken just replaces
  // the code, and WM_QUIT is given once.
  queue->QuitPending = true;
  queue->QuitCode = code;
  WakeQueue(*queue);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendImpl(hwnd, message, wParam, lParam, false, INFINITE, nullptr);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendImpl(hwnd, message, wParam, lParam, true, INFINITE, nullptr);
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result) {
  bool timedOut = false, failed = false;
  // SendImpl reports an unknown window through the last error alone, so a value left from earlier
  // calls must be cleared before the test below.
  SetLastError(0);
  LRESULT answer =
      SendImpl(hwnd, message, wParam, lParam, false, timeout, &timedOut, (flags & SMTO_BLOCK) != 0, &failed);
  if (timedOut || failed || GetLastError() == ERROR_INVALID_WINDOW_HANDLE) return 0;
  if (result) *result = (DWORD_PTR)answer;
  return 1;
}

BOOL SendNotifyMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window->ThreadID == GetCurrentThreadId()) {
    WNDPROC proc = window->Proc;
    bool wide = window->Wide;
    hold.unlock();
    // For a window of the calling thread the procedure has finished before this returns; for
    // another thread the call returns without waiting.
    CallProc(proc, wide, hwnd, message, wParam, lParam, false);
    return TRUE;
  }
  std::shared_ptr<Queue> target = FindQueue(window->ThreadID);
  if (!target) return FALSE;
  auto sent = std::make_shared<SentMessage>();
  sent->Window = hwnd;
  sent->Message = message;
  sent->WParam = wParam;
  sent->LParam = lParam;
  // Without a Sender nobody is woken when this has run, and Notify makes ReplyMessage refuse to
  // answer it.
  sent->Notify = true;
  target->Incoming.push_back(sent);
  WakeQueue(*target);
  return TRUE;
}

BOOL ReplyMessage(LRESULT result) {
  Hold hold(S().Lock);
  std::shared_ptr<Queue> queue = FindQueue(GetCurrentThreadId());
  if (!queue || queue->Running.empty()) return FALSE;
  // Answers the innermost running send. The sender goes on at once while this procedure is still
  // at work, and the value it returns later is ignored by Release.
  std::shared_ptr<SentMessage> sent = queue->Running.back();
  if (sent->Done || sent->Notify) return FALSE;
  sent->Result = result;
  sent->Done = true;
  if (sent->Foreign) ForeignReply(*sent, result, ReplyStatus::Done);
  if (sent->Sender) WakeQueue(*sent->Sender);
  return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND filter, UINT low, UINT high) {
  return GetMessageImpl(msg, filter, low, high, false);
}

BOOL GetMessageW(LPMSG msg, HWND filter, UINT low, UINT high) {
  return GetMessageImpl(msg, filter, low, high, true);
}

BOOL PeekMessageA(LPMSG msg, HWND filter, UINT low, UINT high, UINT remove) {
  return PeekMessageImpl(msg, filter, low, high, remove, false);
}

BOOL PeekMessageW(LPMSG msg, HWND filter, UINT low, UINT high, UINT remove) {
  return PeekMessageImpl(msg, filter, low, high, remove, true);
}

LRESULT DispatchMessageA(const MSG* msg) { return DispatchImpl(msg, false); }

LRESULT DispatchMessageW(const MSG* msg) { return DispatchImpl(msg, true); }

BOOL WaitMessage(void) {
  Hold hold(S().Lock);
  std::shared_ptr<Queue> queue = OwnQueue();
  for (;;) {
    RunIncoming(hold, queue);
    // Sends are run above and do not end the wait by themselves; it takes a posted message, input,
    // quit, paint or a due timer.
    if (QueueBits(*queue) & ~(DWORD)QS_SENDMESSAGE) return TRUE;
    if (!queue->Incoming.empty()) continue;
    SleepOnQueue(hold, queue);
  }
}

BOOL InSendMessage(void) {
  Hold hold(S().Lock);
  std::shared_ptr<Queue> queue = FindQueue(GetCurrentThreadId());
  return queue && queue->InSend > 0;
}

DWORD InSendMessageEx(LPVOID) {
  Hold hold(S().Lock);
  std::shared_ptr<Queue> queue = FindQueue(GetCurrentThreadId());
  if (!queue || queue->Running.empty()) return ISMEX_NOSEND;
  return ISMEX_SEND | (queue->Running.back()->Done ? ISMEX_REPLIED : 0);
}

DWORD GetQueueStatus(UINT flags) {
  Hold hold(S().Lock);
  DWORD bits = QueueBits(*OwnQueue()) & flags;
  // Both halves carry the same bits, as no separate record of new arrivals is kept: 0x0008 becomes
  // 0x00080008.
  return MAKELONG(bits, bits);
}

BOOL GetInputState(void) {
  Hold hold(S().Lock);
  // Mouse moves alone do not count as input here, only keys and the other mouse events.
  return (QueueBits(*OwnQueue()) & (QS_KEY | QS_MOUSEBUTTON)) != 0;
}

DWORD GetMessageTime(void) {
  Hold hold(S().Lock);
  return OwnQueue()->LastTime;
}

DWORD GetMessagePos(void) {
  Hold hold(S().Lock);
  POINT pt = OwnQueue()->LastPos;
  // x goes in the low word and y in the high word, each cut to 16 bits. The point (-5, 10) gives
  // 0x000AFFFB, so callers must read the halves as signed.
  return (DWORD)MAKELONG(pt.x, pt.y);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD mask) {
  return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, mask, waitAll ? MWMO_WAITALL : 0);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD mask,
                                  DWORD flags) {
  // One value is kept for the message result: MAXIMUM_WAIT_OBJECTS is 64, so at most 63 handles
  // are accepted.
  if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Holding the objects keeps them alive through the wait even if a handle is closed meanwhile.
  std::vector<std::shared_ptr<zk::KernelObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    std::shared_ptr<zk::KernelObject> object = zk::LookupHandle(handles[i]);
    if (!object || !object->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(object);
  }
  const bool waitAll = (flags & MWMO_WAITALL) != 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    uint32_t generation;
    uint64_t due;
    std::shared_ptr<Queue> queue;
    {
      Hold hold(S().Lock);
      queue = OwnQueue();
      generation = queue->Generation;
      DWORD bits = QueueBits(*queue) & mask;
      // Waiting for all objects, a message alone does not end the wait.
      if (bits && !waitAll) return WAIT_OBJECT_0 + count;
      due = VirtualClockOn() ? UINT64_MAX : NextTimerDue(*queue);
      // When a timer is already due but cannot end the wait, its time would make every sleep end
      // at once and the loop spin.
      if (bits && waitAll) due = UINT64_MAX;
    }
    // The state lock has been released by now. WakeQueue takes this lock while its callers hold
    // the state lock, so holding both here in the opposite order could deadlock.
    std::unique_lock<std::mutex> guard(zk::WaitLock());
    if (count) {
      const DWORD satisfied = zk::TrySatisfyWait(objects, waitAll);
      if (satisfied != WAIT_TIMEOUT) return satisfied;
    }
    // Catches a change made between reading the queue and taking the wait lock. A later one must
    // pass through this lock in WakeQueue, and so notifies after the wait has begun.
    if (queue->Generation != generation) continue;
    auto until = deadline;
    if (due != UINT64_MAX && (mask & QS_TIMER)) {
      uint64_t now = NowMs();
      // A timer due at 500 with the clock at 450 gives a wake in 50 ms; one already due gives 0.
      // Waking only leads back to the top, where QueueBits decides.
      auto timerAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(due > now ? due - now : 0);
      until = std::min(until, timerAt);
    }
    if (milliseconds == INFINITE && until == deadline) {
      zk::WaitCondition().wait(guard);
      continue;
    }
    // This comes after queue and objects have been tried, so a timeout of 0 still checks both once
    // and then returns without sleeping.
    if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
    zk::WaitCondition().wait_until(guard, milliseconds == INFINITE && until == deadline ? deadline : until);
  }
}

UINT RegisterWindowMessageA(LPCSTR name) { return RegisterMessageName(name ? Widen(name) : u""); }

UINT RegisterWindowMessageW(LPCWSTR name) { return RegisterMessageName(name ? std::u16string(name) : u""); }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc) {
  Hold hold(S().Lock);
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
    // A thread timer keeps its ID only if it replaces an existing one. Asking for ID 7 when there
    // is none gives a new number, and the caller must pass the returned one to KillTimer.
    if (!known) id = S().NextThreadTimer++;
  }
  Timer timer = {hwnd, id, period, proc, NowMs() + period, S().NextTimerOrder++};
  auto& timers = queue->Timers;
  // Setting a timer again replaces the old entry. Its period starts anew and it moves behind the
  // others in the order used for ties.
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const Timer& t) { return t.Window == hwnd && t.ID == id; }),
               timers.end());
  timers.push_back(timer);
  WakeQueue(*queue);
  // A window timer gives 1 and not its ID, so that a timer with ID 0 is not mistaken for a
  // failure.
  return hwnd ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  Hold hold(S().Lock);
  std::shared_ptr<Queue> queue = FindQueue(GetCurrentThreadId());
  if (!queue) return FALSE;
  auto& timers = queue->Timers;
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->Window == hwnd && it->ID == id) {
      // As timer messages are made only when asked for, none is left in the queue after this. One
      // already taken is stopped by DispatchImpl if it has a callback.
      timers.erase(it);
      return TRUE;
    }
  return FALSE;
}

}  // extern "C"
