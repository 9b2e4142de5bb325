/*
 * Moves change events off the thread that reports them and onto a dispatch thread, where they are
 * filtered and handed to the wrapped sink. The slots call Post, which copies the names into a
 * ChangeNotice, takes a reference on this object and gives the notice to its Sender. That is
 * either a hidden window or a message thread, both shared across the process and counted by users.
 * Dispatch then runs on the receiving side, asks Passes, calls the matching slot of Target and
 * gives back the notice and the reference. A stop notice is the exception to the one-way flow:
 * OnWatchStopped waits for its dispatch.
 */
#include "DelayedChangeSink.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>

namespace {

// The wait for a stop notice is split into rounds: 6 of 5000 ms make 30 seconds at the longest.
DWORD StoppedRoundMilliseconds = 5000;
DWORD StoppedRounds = 6;

// Creation and teardown of the process's hidden window and message thread
// happen under this lock, so that two first users never make two of them.
struct SharedLock {
  CRITICAL_SECTION Section;
  SharedLock() { InitializeCriticalSection(&Section); }
};

CRITICAL_SECTION* Shared() {
  // Built on first use, which the language makes safe between threads. SharedLock has no
  // destructor, so the section stays usable for sinks that end late in the process.
  static SharedLock lock;
  return &lock.Section;
}

// ---------------------------------------------------------- hidden window

constexpr char kWindowClass[] = "Delayed_Message_Sender";
constexpr char kWindowTitle[] = "DelayedWnd";

HWND DispatchWindow = 0;
volatile LONG WindowUsers = 0;
bool WindowClassRegistered = false;

LRESULT CALLBACK DispatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kChangeNoticeMessage) {
    // The message carries ownership of the notice: Dispatch frees it.
    if (lParam) DelayedChangeSink::Dispatch(reinterpret_cast<ChangeNotice*>(lParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class WindowNoticeSender : public NoticeSender {
 public:
  WindowNoticeSender() {
    EnterCriticalSection(Shared());
    const LONG users = InterlockedIncrement(&WindowUsers);
    // The window belongs to the thread that runs this constructor, so that thread has to pump
    // messages for notices to be dispatched. The IsWindow test covers a window that is gone while
    // users are still counted: the next user makes a new one.
    if (users == 1 || !IsWindow(DispatchWindow)) {
      // The class stays registered when the window is destroyed, and registering the same name
      // again would fail, so the flag outlives the window. A failed registration leaves it false
      // and the next attempt tries again.
      if (!WindowClassRegistered) {
        WNDCLASSA type = {};
        type.lpfnWndProc = DispatchWindowProc;
        // The host's instance, not the library's: the class outlives any
        // one load of servicekit.
        type.hInstance = GetModuleHandleA(nullptr);
        type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        type.lpszClassName = kWindowClass;
        WindowClassRegistered = RegisterClassA(&type) != 0;
      }
      DispatchWindow =
          CreateWindowExA(0, kWindowClass, kWindowTitle, 0, 0, 0, 0, 0, 0, 0, GetModuleHandleA(nullptr), nullptr);
    }
    LeaveCriticalSection(Shared());
  }

  ~WindowNoticeSender() override {
    EnterCriticalSection(Shared());
    if (InterlockedDecrement(&WindowUsers) <= 0) {
      WindowUsers = 0;
      if (DispatchWindow) DestroyWindow(DispatchWindow);
      DispatchWindow = 0;
    }
    LeaveCriticalSection(Shared());
  }

  // True means the receiver now owns the notice; on false it stays with Post, which frees it. The
  // same holds for the thread sender.
  bool Send(ChangeNotice* notice) override {
    return PostMessageA(DispatchWindow, kChangeNoticeMessage, 0, reinterpret_cast<LPARAM>(notice)) != FALSE;
  }
};

// ---------------------------------------------------------- message thread

HANDLE MessageThread = 0;
DWORD MessageThreadId = 0;
volatile LONG ThreadUsers = 0;

DWORD WINAPI MessageThreadMain(LPVOID startEvent) {
  MSG message;
  // The empty message makes the queue exist before anyone posts to it.
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
  PeekMessageA(&message, 0, WM_NULL, WM_NULL, PM_REMOVE);
  SetEvent(static_cast<HANDLE>(reinterpret_cast<uintptr_t>(startEvent)));
  // The loop ends at WM_QUIT, where GetMessage gives 0, and also on an error, where it gives -1.
  while (GetMessageA(&message, 0, 0, 0) > 0)
    if (message.message == kChangeNoticeMessage && message.lParam)
      DelayedChangeSink::Dispatch(reinterpret_cast<ChangeNotice*>(message.lParam));
  return 0;
}

class ThreadNoticeSender : public NoticeSender {
 public:
  ThreadNoticeSender() : Started(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    EnterCriticalSection(Shared());
    if (InterlockedIncrement(&ThreadUsers) == 1) {
      MessageThread = CreateThread(nullptr, 0, MessageThreadMain,
                                   reinterpret_cast<LPVOID>(static_cast<uintptr_t>(Started)), 0, &MessageThreadId);
      // Waited for with the shared lock held, so a second user cannot post before the queue
      // exists. The thread does not take that lock before it sets the event, so the two cannot
      // block each other.
      if (MessageThread) WaitForSingleObject(Started, INFINITE);
    }
    LeaveCriticalSection(Shared());
  }

  ~ThreadNoticeSender() override {
    EnterCriticalSection(Shared());
    if (InterlockedDecrement(&ThreadUsers) < 1) {
      ThreadUsers = 0;
      if (MessageThread) {
        PostThreadMessageA(MessageThreadId, WM_QUIT, 0, 0);
        // The last notice may end its owner on the message thread itself,
        // which then leaves its loop at the quit without being waited for.
        if (GetCurrentThreadId() != MessageThreadId) WaitForSingleObject(MessageThread, INFINITE);
        CloseHandle(MessageThread);
      }
      MessageThread = 0;
      MessageThreadId = 0;
    }
    LeaveCriticalSection(Shared());
    CloseHandle(Started);
  }

  bool Send(ChangeNotice* notice) override {
    // The id is 0 while there is no message thread, and the notice is then refused.
    return MessageThreadId &&
           PostThreadMessageA(MessageThreadId, kChangeNoticeMessage, 0, reinterpret_cast<LPARAM>(notice)) != FALSE;
  }

 private:
  HANDLE Started;
};

// The copy is needed because a caller's string may be gone by dispatch: WalkChangeBatch passes
// paths that live for one record. Null comes back both for a null text and for a failed
// allocation, which Post tells apart.
char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = strlen(text) + 1;
  char* copy = static_cast<char*>(malloc(n));
  if (copy) memcpy(copy, text, n);
  return copy;
}

// The names come from malloc and the notice from new, so they are released differently. A null
// name is fine for free, so a half-filled notice can be passed too.
void FreeNotice(ChangeNotice* notice) {
  free(notice->FirstName);
  free(notice->SecondName);
  delete notice;
}

// The part of a name from the offset on; an offset past its end leaves
// nothing to match rather than reading beyond it.
const char* FromOffset(const char* name, size_t offset) {
  if (!name) return "";
  const size_t length = strlen(name);
  return name + (offset < length ? offset : length);
}

// In "C:/a/b.txt" the last slash is at index 4, so the answer is 5 and "b.txt" remains. A name
// without a slash gives 0 and is matched whole.
size_t AfterLastSeparator(const char* name) {
  if (!name) return 0;
  const char* slash = strrchr(name, '/');
  return slash ? static_cast<size_t>(slash - name + 1) : 0;
}

}  // namespace

// Takes over one reference on sink without adding its own; the destructor releases it unless
// TakeSink has handed it out before.
DelayedChangeSink::DelayedChangeSink(ChangeSink* sink, BYTE windowDispatch, const char* include, const char* exclude,
                                     DWORD filterFlags)
    : Sender(nullptr),
      Target(sink),
      Flags(filterFlags),
      Offset(0),
      Dispatched(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      Include(ParsePatternList(include)),
      Exclude(ParsePatternList(exclude)) {
  InitializeCriticalSection(&TargetLock);
  if (windowDispatch)
    Sender = new WindowNoticeSender();
  else
    Sender = new ThreadNoticeSender();
}

DelayedChangeSink::~DelayedChangeSink() {
  if (ChangeSink* sink = TakeSink()) sink->Release();
  delete Sender;
  CloseHandle(Dispatched);
  DeleteCriticalSection(&TargetLock);
}

void DelayedChangeSink::SetPartialPathOffset(const char* directory) {
  Offset = 0;
  if (!(Flags & kFilterRelativePath) || !directory) return;
  // The paths handed out begin with the directory's native form.
  const std::string native = ZkNativePath(directory);
  const size_t length = native.size();
  // Skips the "/" that JoinChangePath puts between directory and name. For a native form of
  // "C:/data" the length is 7 and the offset 8, so "C:/data/sub/a.txt" is matched as "sub/a.txt".
  // A form already ending in "/" needs no extra step.
  Offset = static_cast<DWORD>(length && native[length - 1] == '/' ? length : length + 1);
}

// Adds no reference, so the pointer is good only while something else keeps the sink alive.
ChangeSink* DelayedChangeSink::Sink() const {
  EnterCriticalSection(&TargetLock);
  ChangeSink* sink = Target;
  LeaveCriticalSection(&TargetLock);
  return sink;
}

// Passes the held reference to the caller. Notices dispatched afterwards find no target and are
// dropped.
ChangeSink* DelayedChangeSink::TakeSink() {
  EnterCriticalSection(&TargetLock);
  ChangeSink* sink = Target;
  Target = nullptr;
  LeaveCriticalSection(&TargetLock);
  return sink;
}

bool DelayedChangeSink::Post(int kind, const char* first, const char* second, DWORD code) {
  ChangeNotice* notice = new (std::nothrow) ChangeNotice();
  if (!notice) return false;
  notice->Owner = this;
  notice->Kind = kind;
  notice->FirstName = CopyText(first);
  notice->SecondName = CopyText(second);
  notice->Code = code;
  notice->NameOffset = Offset;
  // A null copy of a name that was given means memory ran out; a name that was null from the start
  // is no failure.
  if ((first && !notice->FirstName) || (second && !notice->SecondName)) {
    FreeNotice(notice);
    return false;
  }
  // The reference must be taken before sending, because the other thread may finish Dispatch,
  // including its Release, before Send returns. After a successful Send the notice must not be
  // touched here.
  AddRef();
  if (Sender && Sender->Send(notice)) return true;
  FreeNotice(notice);
  Release();
  return false;
}

void DelayedChangeSink::OnFileAdded(const char* path) { Post(kChangeAdded, path, nullptr, 0); }
void DelayedChangeSink::OnFileRemoved(const char* path) { Post(kChangeRemoved, path, nullptr, 0); }
void DelayedChangeSink::OnFileNameChanged(const char* oldPath, const char* newPath) {
  Post(kChangeRenamed, oldPath, newPath, 0);
}
void DelayedChangeSink::OnFileModified(const char* path) { Post(kChangeModified, path, nullptr, 0); }
void DelayedChangeSink::OnReadDirectoryChangesError(DWORD error, const char* directory) {
  Post(kChangeReadError, directory, nullptr, error);
}
void DelayedChangeSink::OnWatchStarted(DWORD status, const char* directory) {
  if (Flags & kFilterNoStarted) return;
  Post(kChangeWatchStarted, directory, nullptr, status);
}

void DelayedChangeSink::OnWatchStopped(const char* directory) {
  if (Flags & kFilterNoStopped) return;
  // Clears a signal left by an earlier stop whose wait had run out, which would end this wait at
  // once. It comes before Post, since the dispatch may signal before Post returns.
  ResetEvent(Dispatched);
  if (!Post(kChangeWatchStopped, directory, nullptr, 0)) return;
  // The caller's sink may go away as soon as this returns, so its notice is
  // waited for; but not for ever, or a dispatch thread that no longer pumps
  // would hold every stop of the process.
  for (DWORD round = 0; round < StoppedRounds; ++round)
    if (WaitForSingleObject(Dispatched, StoppedRoundMilliseconds) == WAIT_OBJECT_0) return;
}

// The wrapped sink is asked later, in Passes, on the dispatch thread.
bool DelayedChangeSink::OnFilterNotification(int, const char*, const char*) { return true; }

// The values are shared by the whole process. With 0 rounds, stops return without waiting.
void DelayedChangeSink::SetStoppedWait(DWORD roundMilliseconds, DWORD rounds) {
  StoppedRoundMilliseconds = roundMilliseconds;
  StoppedRounds = rounds;
}

bool DelayedChangeSink::Passes(const ChangeNotice& notice, ChangeSink* sink) const {
  const DWORD flags = Flags;
  // The script default of 225 contains both 1 and 32, so it ends here and everything posted
  // passes.
  if ((flags & kFilterNoPatterns) && (flags & kFilterNeverAsk)) return true;
  // Notices about the watch itself are not subject to patterns or to slot 8.
  if (notice.Kind == kChangeReadError || notice.Kind == kChangeWatchStarted || notice.Kind == kChangeWatchStopped)
    return true;
  const bool asks = !(flags & kFilterNeverAsk);
  if ((flags & kFilterAskFirst) && asks &&
      !sink->OnFilterNotification(notice.Kind, notice.FirstName, notice.SecondName))
    return false;
  if (!(flags & kFilterNoPatterns)) {
    // With bit 8 each name is cut at its own last separator: a rename across
    // folders of a subtree has two different ones.
    const auto part = [&](const char* name) {
      size_t offset = 0;
      if (flags & kFilterFileName)
        offset = AfterLastSeparator(name);
      else if (flags & kFilterRelativePath)
        offset = notice.NameOffset;
      return FromOffset(name, offset);
    };
    // A rename passes when either name does: with "*.txt" as include, "a.tmp" renamed to "a.txt"
    // is delivered because of its new name.
    if (!PassesPatterns(part(notice.FirstName), Include, Exclude) &&
        (notice.Kind != kChangeRenamed || !PassesPatterns(part(notice.SecondName), Include, Exclude)))
      return false;
  }
  // Slot 8 is asked at most once: with bit 16 it was asked above, with bit 32 not at all. With
  // neither, it is asked here, after the patterns. It gets the names as stored, so the second is
  // null except for a rename.
  if (flags & (kFilterAskFirst | kFilterNeverAsk)) return true;
  return sink->OnFilterNotification(notice.Kind, notice.FirstName, notice.SecondName);
}

void DelayedChangeSink::Dispatch(ChangeNotice* notice) {
  DelayedChangeSink* owner = notice->Owner;
  ChangeSink* sink = nullptr;
  EnterCriticalSection(&owner->TargetLock);
  // The reference is taken under the lock, so a TakeSink followed by Release on another thread
  // cannot delete the sink between reading Target and using it.
  if ((sink = owner->Target)) sink->AddRef();
  LeaveCriticalSection(&owner->TargetLock);
  const char* first = notice->FirstName ? notice->FirstName : "";
  const char* second = notice->SecondName ? notice->SecondName : "";
  if (sink && owner->Passes(*notice, sink)) {
    switch (notice->Kind) {
      case kChangeAdded:
        sink->OnFileAdded(first);
        break;
      case kChangeRemoved:
        sink->OnFileRemoved(first);
        break;
      case kChangeModified:
        sink->OnFileModified(first);
        break;
      case kChangeRenamed:
        sink->OnFileNameChanged(first, second);
        break;
      case kChangeReadError:
        sink->OnReadDirectoryChangesError(notice->Code, first);
        break;
      case kChangeWatchStarted:
        sink->OnWatchStarted(notice->Code, first);
        break;
      case kChangeWatchStopped:
        // An exception leaving this slot would skip the signal below, and the stopping thread
        // would sit out its full wait.
        try {
          sink->OnWatchStopped(first);
        } catch (...) {
          MessageBeep(0);
          MessageBeep(0);
        }
        break;
    }
  }
  // Signalled even when there was no sink to call, so the waiting stop is let go. It must come
  // before the owner's Release, which may delete the owner and close the event.
  if (notice->Kind == kChangeWatchStopped) SetEvent(owner->Dispatched);
  if (sink) sink->Release();
  FreeNotice(notice);
  // Gives back the reference taken in Post. It may be the last one, so nothing may use the owner
  // after it.
  owner->Release();
}
