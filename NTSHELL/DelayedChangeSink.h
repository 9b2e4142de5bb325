// The sink that carries changes from the engine's worker thread to the
// thread the script owns, and filters them there.
//
// Each slot call of the worker becomes a ChangeNotice posted as message
// 0x8400 to the process's hidden window "DelayedWnd" (class
// "Delayed_Message_Sender", made on the thread that acquires it first, which
// from then on runs every dispatch), or to the process's message thread. The
// receiving thread applies the watch's filter flags and patterns and calls
// the caller's sink. A notice holds a reference on its owner, so a watch
// that ends while notices are still queued leaves them harmless: once the
// caller's sink has been taken out they are freed undelivered.
//
// The watch-stopped slot waits until its notice has been dispatched (the
// caller's sink may be going away right after), but only for a bounded
// number of 5000 ms rounds: a dispatch thread that never pumps again would
// otherwise hold the worker, and with it every stop, for ever.
#pragma once

#include <windows.h>

#include <string>

#include "ChangeFilter.h"
#include "ChangeSink.h"

class DelayedChangeSink;

// The message that carries a notice; lParam is the ChangeNotice.
constexpr UINT kChangeNoticeMessage = 0x8400;

// The kinds of notice, also the kind numbers of the filter question.
enum ChangeKind : int {
  kChangeAdded = 1,
  kChangeRemoved = 2,
  kChangeModified = 3,
  kChangeRenamed = 4,
  kChangeReadError = 5,
  kChangeWatchStarted = 6,
  kChangeWatchStopped = 7,
};

// One pending change, owned by the receiving side once posted.
struct ChangeNotice {
  DelayedChangeSink* Owner;  // holds a reference until the notice is freed
  int Kind;                  // ChangeKind
  char* FirstName;           // heap copy, or null
  char* SecondName;          // heap copy, or null
  DWORD Code;                // the error of kind 5, the status of kind 6
  DWORD NameOffset;          // the owner's partial-path offset when made
};

// Posts notices to the hidden window or the message thread.
class NoticeSender {
 public:
  virtual ~NoticeSender() {}
  // True when the notice was posted (it then belongs to the receiver).
  virtual bool Send(ChangeNotice* notice) = 0;
};

class DelayedChangeSink : public ChangeSink {
 public:
  // windowDispatch non-zero: the hidden window, acquired here (and made on
  // this thread when it is the first or the window has gone); zero: the
  // message thread. include and exclude may be null.
  DelayedChangeSink(ChangeSink* sink, BYTE windowDispatch, const char* include, const char* exclude, DWORD filterFlags);
  ~DelayedChangeSink() override;

  // With flag 4 the offset is the length of the directory's native form,
  // plus 1 when that does not end in "/"; otherwise 0.
  void SetPartialPathOffset(const char* directory);
  DWORD PartialPathOffset() const { return Offset; }
  DWORD FilterFlags() const { return Flags; }

  // The caller's sink. The reference that the watch took on it lives here:
  // whoever takes the sink out releases it, and destruction releases one
  // still set. Taken out, it is delivered to no more.
  ChangeSink* Sink() const;
  ChangeSink* TakeSink();

  void OnFileAdded(const char* path) override;
  void OnFileRemoved(const char* path) override;
  void OnFileNameChanged(const char* oldPath, const char* newPath) override;
  void OnFileModified(const char* path) override;
  void OnReadDirectoryChangesError(DWORD error, const char* directory) override;
  void OnWatchStarted(DWORD status, const char* directory) override;
  void OnWatchStopped(const char* directory) override;
  bool OnFilterNotification(int kind, const char* firstName, const char* secondName) override;

  // Runs a notice on the receiving thread: filter, the caller's sink, then
  // the notice is freed.
  static void Dispatch(ChangeNotice* notice);

  // Test hook: the watch-stopped wait's round length and number of rounds
  // (defaults 5000 ms and 6).
  static void SetStoppedWait(DWORD roundMilliseconds, DWORD rounds);

 private:
  // Whether the notice reaches the caller's sink.
  bool Passes(const ChangeNotice& notice, ChangeSink* sink) const;
  // False when the notice could not be made or posted.
  bool Post(int kind, const char* first, const char* second, DWORD code);

  NoticeSender* Sender;
  ChangeSink* Target;  // the caller's sink, null once taken out
  DWORD Flags;
  DWORD Offset;
  HANDLE Dispatched;  // auto-reset: the watch-stopped notice has run
  PatternList Include;
  PatternList Exclude;
  mutable CRITICAL_SECTION TargetLock;  // guards Target against dispatch
};
