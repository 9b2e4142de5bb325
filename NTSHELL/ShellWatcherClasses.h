// The native side of the script classes DirectoryChangeWatcher and
// DirectoryChangeHandler: the partner objects joined to them and the sinks
// that turn change events into calls of script methods.
//
// A watcher's partner owns an engine that dispatches through the hidden
// window with the filter flags 225, and a default sink. The default sink
// keeps only the object ID of its target (the watcher itself, or the object
// its constructor was given) and the processor that made it, and looks the
// target up at every event, so a target that has gone is reported instead
// of called. A handler's partner is itself a sink: a ZelkAss joined to the
// handler object, followed by the ChangeSink, whose events go to whatever
// script object is joined to it at the time.
//
// Event methods run on the dispatching thread under the global lock, taken
// through the processor's nesting count (a dispatch inside a stop that pumps
// messages already holds it), with the processor's result register saved
// around the call. A sink keeps itself alive across a script call, since
// the script may destroy the very handler or watcher that is calling it.
#pragma once

#include <stdint.h>

#include <string>

#include "ChangeSink.h"
#include "WatcherEngine.h"
#include "ZelkJoin.h"

class Processor;
class Variable;

// The flags a script watcher starts with: no watch-started or stopped
// notices, no filter question, patterns applied to the full path.
constexpr DWORD kScriptFilterFlags = 225;

// The directory text a watch is made under: every "/" turned into "\" and
// one "\" at the end (an empty text stays empty).
std::string NormaliseWatchedDirectory(const char* text, size_t length);

// The slots as calls of the event methods of one script object; the
// derived sinks say which processor and which object.
class ScriptEventSink : public ChangeSink {
 public:
  void OnFileAdded(const char* path) override;
  void OnFileRemoved(const char* path) override;
  void OnFileNameChanged(const char* oldPath, const char* newPath) override;
  void OnFileModified(const char* path) override;
  void OnReadDirectoryChangesError(DWORD error, const char* directory) override;
  void OnWatchStarted(DWORD status, const char* directory) override;
  void OnWatchStopped(const char* directory) override;
  // True when the method's answer is a number other than 0.
  bool OnFilterNotification(int kind, const char* firstName, const char* secondName) override;

  // From now on no event method is called: the partner is being destroyed,
  // and the notices of the watches it ends reach no script.
  void Retire() { Retired = true; }

 protected:
  // One argument of an event method: a text (null: an empty value) or an
  // int.
  struct EventArgument {
    const char* Text;
    int32_t Number;
    bool IsText;
  };

  // The processor the event methods run on; null skips the call.
  virtual Processor* EventProcessor() = 0;
  // The object to call, looked up under the global lock; null skips the
  // call (after whatever report the sink makes).
  virtual Variable* EventObject(Processor* processor) = 0;

 private:
  // Runs the method; answers whether its result is a number other than 0.
  bool Call(const char* method, const EventArgument* arguments, int count);

  volatile bool Retired = false;
};

// The default sink of a watcher: the target found by its object ID on the
// processor that made the watcher. A target no longer there is error 43,
// without a call (and the filter question is answered false).
class ObjectChangeSink : public ScriptEventSink {
 public:
  ObjectChangeSink(Processor* processor, int32_t objectID);

  int32_t TargetID() const { return ObjectID; }

 protected:
  Processor* EventProcessor() override { return Owner; }
  Variable* EventObject(Processor* processor) override;

 private:
  Processor* Owner;
  int32_t ObjectID;
};

// The partner of a DirectoryChangeHandler: its events go to the joined
// handler object, on the calling thread's processor.
class ScriptChangeSink : public ZelkAss, public ScriptEventSink {
 public:
  ScriptChangeSink() = default;

 protected:
  Processor* EventProcessor() override;
  Variable* EventObject(Processor* processor) override;
};

// The partner of a DirectoryChangeWatcher.
class ScriptDirectoryWatcher : public ZelkAss {
 public:
  // Events of the default sink go to the object with targetID.
  ScriptDirectoryWatcher(Processor* processor, int32_t targetID);
  // The default sink's watches end first (without calling the target), then
  // the engine's remaining ones and its worker, then the join.
  ~ScriptDirectoryWatcher() override;

  WatcherEngine& Engine() { return *Watcher; }
  ChangeSink* DefaultSink() { return Default; }

 private:
  WatcherEngine* Watcher;
  ObjectChangeSink* Default;
};
