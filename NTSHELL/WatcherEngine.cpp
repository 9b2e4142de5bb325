#include "WatcherEngine.h"

#include <string.h>
#include <windows.h>

#include <new>
#include <string>

#include "ChangeBatch.h"
#include "ChangeSink.h"
#include "DelayedChangeSink.h"
#include "platform/windirwatch.h"
#include "platform/winfileio.h"
#include "platform/winreg.h"
#include "platform/winsecurity.h"

#ifndef ERROR_MAX_THRDS_REACHED
#define ERROR_MAX_THRDS_REACHED 164u
#endif

namespace {

enum WatchState : DWORD {
  kStartRequested = 1,
  kStopRequested = 2,
  kStopped = 3,
  kWatching = 5,
};

constexpr DWORD kStartRound = 10000;
constexpr DWORD kStopRound = 5000;

// Listing with backup semantics reaches folders the user could not list
// otherwise; failing to get the privileges only means the open decides.
void EnableWatchPrivileges() {
  static const bool once = [] {
    HANDLE token = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return true;
    for (const char* name : {"SeBackupPrivilege", "SeRestorePrivilege", "SeChangeNotifyPrivilege"}) {
      TOKEN_PRIVILEGES privileges = {};
      if (!LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) continue;
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
    return true;
  }();
  (void)once;
}

// Waits for the event while dispatching the thread's messages: the worker
// may be waiting inside the watch-stopped notice for this very thread to
// dispatch it. A quit met meanwhile is posted again for the thread's own
// loop once the wait is over.
void WaitPumping(HANDLE event) {
  bool quit = false;
  int quitCode = 0;
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &event, FALSE, kStopRound, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) break;
    if (woke != WAIT_OBJECT_0 + 1) continue;
    MSG message;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(message.wParam);
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  ResetEvent(event);
  if (quit) PostQuitMessage(quitCode);
}

// The ANSI code page is single-byte Windows-1252 here: letters fold by
// their byte, the accented ones and the few in 0x8A-0x9F included.
unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
  if (c == 0x9F) return 0xFF;
  return c;
}

bool SameDirectory(const std::string& a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a.c_str());
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  for (; *x && *y; ++x, ++y)
    if (FoldCase(*x) != FoldCase(*y)) return false;
  return *x == *y;
}

}  // namespace

struct WatchRecord {
  HANDLE Directory = INVALID_HANDLE_VALUE;  // invalid once closed
  DWORD NotifyFilter = 0;
  BOOL Subtree = FALSE;
  std::string Path;  // as the caller gave it
  alignas(4) BYTE Buffer[kChangeBufferSize];
  DWORD BytesReturned = 0;
  OVERLAPPED Overlapped = {};
  DWORD StartResult = 0;
  CRITICAL_SECTION Lock;                 // guards State and Failed
  HANDLE Event = 0;                      // manual reset: start and stop handshakes
  DWORD State = kStartRequested;         // WatchState
  bool Failed = false;                   // no read could be issued again: the watch is over
  DWORD Carried = 0;                     // bytes of the old name carried at the buffer's start
  DelayedChangeSink* Delayed = nullptr;  // holds the record's reference on Sink
  ChangeSink* Sink = nullptr;            // the caller's sink

  WatchRecord() {
    InitializeCriticalSection(&Lock);
    Event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ~WatchRecord() {
    if (Delayed) {
      if (ChangeSink* sink = Delayed->TakeSink()) sink->Release();
      Delayed->Release();  // queued notices may keep it a little longer
    }
    if (Directory != INVALID_HANDLE_VALUE) CloseHandle(Directory);
    if (Event) CloseHandle(Event);
    DeleteCriticalSection(&Lock);
  }

  DWORD GetState() {
    EnterCriticalSection(&Lock);
    const DWORD state = State;
    LeaveCriticalSection(&Lock);
    return state;
  }

  void CloseDirectory() {
    if (Directory == INVALID_HANDLE_VALUE) return;
    HANDLE handle = Directory;
    Directory = INVALID_HANDLE_VALUE;
    CloseHandle(handle);
  }

  // The next read goes in behind the carried old name, if any.
  BOOL IssueRead() {
    const DWORD start = CarryReadOffset(Carried);
    return ReadDirectoryChangesW(Directory, Buffer + start, kChangeBufferSize - start, Subtree, NotifyFilter,
                                 &BytesReturned, &Overlapped, nullptr);
  }
};

DWORD WINAPI WatcherThread(LPVOID engine) {
  static_cast<WatcherEngine*>(engine)->RunWorker();
  return 0;
}

WatcherEngine::WatcherEngine(BYTE windowDispatch, DWORD filterFlags)
    : Port(0), Thread(0), ThreadId(0), WindowDispatch(windowDispatch), FilterFlags(filterFlags ? filterFlags : 8) {
  InitializeCriticalSection(&Lock);
}

WatcherEngine::~WatcherEngine() {
  UnwatchAll();
  if (Port) CloseHandle(Port);
  DeleteCriticalSection(&Lock);
}

void WatcherEngine::OnThreadStart() {}
void WatcherEngine::OnThreadEnd() {}

DWORD WatcherEngine::SetFilterFlags(DWORD flags) {
  EnterCriticalSection(&Lock);
  const DWORD previous = FilterFlags;
  FilterFlags = flags ? flags : 8;
  LeaveCriticalSection(&Lock);
  return previous;
}

DWORD WatcherEngine::GetFilterFlags() const { return FilterFlags; }

WatchRecord* WatcherEngine::Find(const char* directory, size_t* slot) {
  for (size_t i = 0; i < Records.size(); ++i)
    if (Records[i] && SameDirectory(Records[i]->Path, directory)) {
      if (slot) *slot = i;
      return Records[i];
    }
  return nullptr;
}

DWORD WatcherEngine::WatchDirectory(const char* directory, DWORD notifyFilter, ChangeSink* sink, BOOL watchSubtree,
                                    const char* include, const char* exclude) {
  const auto fail = [](DWORD code) {
    SetLastError(code);
    return code;
  };
  if (!directory || !*directory || !notifyFilter || !sink) return fail(ERROR_INVALID_PARAMETER);
  const DWORD attributes = GetFileAttributesA(directory);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail(ERROR_BAD_PATHNAME);

  EnterCriticalSection(&Lock);
  SweepFailed();
  size_t slot;
  if (Find(directory, &slot)) StopAndDelete(slot);
  EnableWatchPrivileges();

  HANDLE handle = CreateFileA(directory, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    LeaveCriticalSection(&Lock);
    return fail(error);
  }
  WatchRecord* record = new (std::nothrow) WatchRecord();
  DelayedChangeSink* delayed =
      record ? new (std::nothrow) DelayedChangeSink(sink, WindowDispatch, include, exclude, FilterFlags) : nullptr;
  if (!delayed) {
    delete record;
    CloseHandle(handle);
    LeaveCriticalSection(&Lock);
    return fail(ERROR_OUTOFMEMORY);
  }
  sink->AddRef();
  record->Directory = handle;
  record->NotifyFilter = notifyFilter;
  record->Subtree = watchSubtree;
  record->Path = directory;
  record->Delayed = delayed;
  record->Sink = sink;
  delayed->SetPartialPathOffset(directory);

  HANDLE port = CreateIoCompletionPort(handle, Port, reinterpret_cast<ULONG_PTR>(record), 0);
  if (!port) {
    const DWORD error = GetLastError();
    delete record;
    LeaveCriticalSection(&Lock);
    return fail(error);
  }
  Port = port;
  if (!Thread) {
    Thread = CreateThread(nullptr, 0, WatcherThread, this, 0, &ThreadId);
    if (!Thread) {
      const DWORD error = GetLastError();
      delete record;
      LeaveCriticalSection(&Lock);
      return fail(error ? error : ERROR_MAX_THRDS_REACHED);
    }
  }

  // The worker issues the first read itself; its watch-started notice only
  // posts, so this wait needs no pumping.
  EnterCriticalSection(&record->Lock);
  record->State = kStartRequested;
  PostQueuedCompletionStatus(Port, 4, reinterpret_cast<ULONG_PTR>(record), &record->Overlapped);
  LeaveCriticalSection(&record->Lock);
  while (WaitForSingleObject(record->Event, kStartRound) == WAIT_TIMEOUT) {
  }
  ResetEvent(record->Event);
  const DWORD result = record->StartResult;
  if (result == 0) {
    sink->AttachEngine(this);
    size_t free = Records.size();
    for (size_t i = 0; i < Records.size(); ++i)
      if (!Records[i]) {
        free = i;
        break;
      }
    if (free == Records.size())
      Records.push_back(record);
    else
      Records[free] = record;
  } else {
    delete record;
  }
  LeaveCriticalSection(&Lock);
  return fail(result);
}

bool WatcherEngine::IsWatching(const char* directory) {
  if (!directory) return false;
  EnterCriticalSection(&Lock);
  SweepFailed();
  const bool found = Find(directory, nullptr) != nullptr;
  LeaveCriticalSection(&Lock);
  return found;
}

bool WatcherEngine::Unwatch(const char* directory) {
  if (!directory) return false;
  EnterCriticalSection(&Lock);
  SweepFailed();
  size_t slot;
  const bool found = Find(directory, &slot) != nullptr;
  if (found) StopAndDelete(slot);
  LeaveCriticalSection(&Lock);
  return found;
}

bool WatcherEngine::UnwatchSink(ChangeSink* sink) {
  EnterCriticalSection(&Lock);
  SweepFailed();
  bool found = false;
  for (size_t i = 0; i < Records.size(); ++i)
    if (Records[i] && Records[i]->Sink == sink) {
      StopAndDelete(i);
      found = true;
    }
  LeaveCriticalSection(&Lock);
  return found;
}

bool WatcherEngine::UnwatchAll() {
  EnterCriticalSection(&Lock);
  if (!Thread) {
    LeaveCriticalSection(&Lock);
    return false;
  }
  for (size_t i = 0; i < Records.size(); ++i)
    if (Records[i]) StopAndDelete(i);
  Records.clear();
  PostQueuedCompletionStatus(Port, 0, 0, nullptr);
  WaitForSingleObject(Thread, INFINITE);
  CloseHandle(Thread);
  CloseHandle(Port);
  Thread = 0;
  ThreadId = 0;
  Port = 0;
  LeaveCriticalSection(&Lock);
  return true;
}

// Lock held. The record leaves the array before the handshake: the pumping
// may run script code that asks for this directory again.
void WatcherEngine::StopAndDelete(size_t slot) {
  WatchRecord* record = Records[slot];
  Records[slot] = nullptr;
  EnterCriticalSection(&record->Lock);
  record->State = kStopRequested;
  PostQueuedCompletionStatus(Port, 4, reinterpret_cast<ULONG_PTR>(record), &record->Overlapped);
  LeaveCriticalSection(&record->Lock);
  WaitPumping(record->Event);
  ChangeSink* sink = record->Sink;
  sink->AddRef();  // the record's own reference goes with it
  delete record;
  sink->DetachEngine(this);
  sink->Release();
}

// Lock held. Watches whose reads ended for good are taken out here, by the
// callers, so that the worker never waits for the engine's lock, which a
// caller holds across its stop handshakes.
void WatcherEngine::SweepFailed() {
  for (size_t i = 0; i < Records.size(); ++i) {
    WatchRecord* record = Records[i];
    if (!record) continue;
    EnterCriticalSection(&record->Lock);
    const bool failed = record->Failed;
    LeaveCriticalSection(&record->Lock);
    if (failed) StopAndDelete(i);
  }
}

void WatcherEngine::RunWorker() {
  OnThreadStart();
  for (;;) {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED overlapped = nullptr;
    const BOOL succeeded = GetQueuedCompletionStatus(Port, &bytes, &key, &overlapped, INFINITE);
    const DWORD error = GetLastError();
    if (key == 0) {
      if (!succeeded && !overlapped) continue;  // nothing came: not the end signal
      break;
    }
    Serve(reinterpret_cast<WatchRecord*>(key), succeeded, bytes, error);
  }
  OnThreadEnd();
}

void WatcherEngine::Serve(WatchRecord* record, BOOL succeeded, DWORD bytes, DWORD error) {
  const char* directory = record->Path.c_str();
  switch (record->GetState()) {
    case kStartRequested:
      record->Carried = 0;
      if (record->IssueRead()) {
        EnterCriticalSection(&record->Lock);
        record->State = kWatching;
        record->StartResult = 0;
        LeaveCriticalSection(&record->Lock);
        record->Delayed->OnWatchStarted(0, directory);
      } else {
        record->StartResult = GetLastError();
        if (!record->StartResult) record->StartResult = ERROR_INVALID_FUNCTION;
        record->Delayed->OnWatchStarted(record->StartResult, directory);
      }
      SetEvent(record->Event);
      return;
    case kStopRequested:
      if (record->Directory == INVALID_HANDLE_VALUE) {
        SetEvent(record->Event);
        return;
      }
      // The pending read completes as aborted and comes back in state 3.
      record->CloseDirectory();
      EnterCriticalSection(&record->Lock);
      record->State = kStopped;
      LeaveCriticalSection(&record->Lock);
      record->Delayed->OnWatchStopped(directory);
      return;
    case kStopped:
      if (record->Directory == INVALID_HANDLE_VALUE)
        SetEvent(record->Event);
      else
        record->CloseDirectory();
      return;
    case kWatching:
      break;
    default:
      return;
  }

  DWORD failure = 0;
  if (!succeeded) {
    // The read itself failed (the folder went away): issuing another would
    // only fail the same way.
    failure = error ? error : ERROR_INVALID_FUNCTION;
  } else {
    record->Delayed->SetChangedDirectory(directory);
    record->Sink->SetChangedDirectory(directory);
    if (bytes == 0) {
      // The system dropped what it could not keep: tell the sink so that it
      // can look again, and drop a carried half rename whose partner is lost
      // with the rest.
      record->Carried = 0;
      record->Delayed->OnReadDirectoryChangesError(ERROR_NOTIFY_ENUM_DIR, directory);
    } else {
      const DWORD batch = CarryReadOffset(record->Carried) + bytes;
      record->Carried = WalkChangeBatch(record->Buffer, batch, record->Path, *record->Delayed);
    }
    if (!record->IssueRead()) failure = GetLastError() ? GetLastError() : ERROR_INVALID_FUNCTION;
  }
  if (!failure) return;
  // Ending the watch goes ahead of the other watches' batches. Raising the
  // priority may be refused (an unprivileged process here); it is only a
  // preference.
  const int priority = GetThreadPriority(GetCurrentThread());
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  record->Delayed->OnReadDirectoryChangesError(failure, directory);
  record->CloseDirectory();
  EnterCriticalSection(&record->Lock);
  record->State = kStopped;
  record->Failed = true;
  LeaveCriticalSection(&record->Lock);
  if (priority != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(GetCurrentThread(), priority);
}
