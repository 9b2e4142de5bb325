/*
 * Keeps the reference count, the engine link and the do-nothing slots that concrete sinks build
 * on. The engine calls AttachEngine and DetachEngine as watches start and end, and these keep
 * Served and Watches in step under Lock. EndWatches goes the other way: it asks the served engine
 * to drop this sink's watches, which come back here as DetachEngine calls.
 */
#include "ChangeSink.h"

#include "WatcherEngine.h"

ChangeSink::ChangeSink() : References(1), Served(nullptr), Watches(0) { InitializeCriticalSection(&Lock); }

ChangeSink::~ChangeSink() {
  EndWatches();
  DeleteCriticalSection(&Lock);
}

void ChangeSink::OnFileAdded(const char*) {}
void ChangeSink::OnFileRemoved(const char*) {}
void ChangeSink::OnFileNameChanged(const char*, const char*) {}
void ChangeSink::OnFileModified(const char*) {}
void ChangeSink::OnReadDirectoryChangesError(DWORD, const char*) {}
void ChangeSink::OnWatchStarted(DWORD, const char*) {}
void ChangeSink::OnWatchStopped(const char*) {}
bool ChangeSink::OnFilterNotification(int, const char*, const char*) { return true; }

LONG ChangeSink::AddRef() { return InterlockedIncrement(&References); }

LONG ChangeSink::Release() {
  // The decrement's own result decides, so just one thread sees 0 and deletes; reading References
  // again could race with another Release.
  const LONG count = InterlockedDecrement(&References);
  if (count == 0) delete this;
  return count;
}

void ChangeSink::SetChangedDirectory(const char* directory) {
  EnterCriticalSection(&Lock);
  ChangedName = directory ? directory : "";
  LeaveCriticalSection(&Lock);
}

std::string ChangeSink::ChangedDirectory() const {
  EnterCriticalSection(&Lock);
  std::string name = ChangedName;
  LeaveCriticalSection(&Lock);
  return name;
}

void ChangeSink::AttachEngine(WatcherEngine* engine) {
  EnterCriticalSection(&Lock);
  WatcherEngine* previous = Served;
  if (!previous || previous == engine) {
    Served = engine;
    ++Watches;
    LeaveCriticalSection(&Lock);
    return;
  }
  LeaveCriticalSection(&Lock);
  // A sink serves one engine at a time. The lock is not held across the
  // stops: they call back into DetachEngine and may pump messages.
  previous->UnwatchSink(this);
  EnterCriticalSection(&Lock);
  Served = engine;
  Watches = 1;
  LeaveCriticalSection(&Lock);
}

void ChangeSink::DetachEngine(WatcherEngine* engine) {
  EnterCriticalSection(&Lock);
  // A detach from an engine that is not the one served is ignored, so it cannot lower the current
  // count. With Watches at 2, the first detach leaves 1 and keeps Served; the second clears it.
  if (Served == engine && Watches > 0 && --Watches == 0) Served = nullptr;
  LeaveCriticalSection(&Lock);
}

WatcherEngine* ChangeSink::Engine() const {
  EnterCriticalSection(&Lock);
  WatcherEngine* engine = Served;
  LeaveCriticalSection(&Lock);
  return engine;
}

LONG ChangeSink::WatchCount() const {
  EnterCriticalSection(&Lock);
  const LONG count = Watches;
  LeaveCriticalSection(&Lock);
  return count;
}

void ChangeSink::EndWatches() {
  if (WatcherEngine* engine = Engine()) engine->UnwatchSink(this);
}
