/*
 * Turns change notices into calls of script methods. Each slot packs its arguments into an array
 * and hands it to Call, which asks the derived sink for a processor and a target object and runs
 * the named method under the global lock. One derived sink finds its target by object ID, the
 * other through its join. The watcher partner at the end owns both an engine and a default sink,
 * and its destructor depends on the order in which they are taken down.
 */
#include "ShellWatcherClasses.h"

#include "Owner.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkResults.h"

// The engine compares directory texts slash for slash, so spellings must be unified before they
// can match: "C:/in" with length 5 becomes "C:\in\". A null text gives an empty string whatever
// the length.
std::string NormaliseWatchedDirectory(const char* text, size_t length) {
  std::string directory(text ? text : "", text ? length : 0);
  for (char& c : directory)
    if (c == '/') c = '\\';
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
  return directory;
}

// ---------------------------------------------------------------- events

namespace {

// A watched directory as the system hands it out: native, with its closing
// "/" (the watch keeps it as it was asked for, a closing "\\" added).
std::string NativeDirectory(const char* directory) {
  std::string native = ZkNativePath(directory ? directory : "");
  // An empty path must stay empty, since a lone "/" would name the root.
  if (!native.empty() && native.back() != '/') native += '/';
  return native;
}

}  // namespace

// False means either that the script answered so or that no method ran: sink retired, no
// processor, or no object.
bool ScriptEventSink::Call(const char* method, const EventArgument* arguments, int count) {
  if (Retired) return false;
  Processor* processor = EventProcessor();
  if (!processor) return false;
  AddRef();
  processor->EnterCriticalSection();
  bool answer = false;
  if (Variable* object = EventObject(processor)) {
    // Three is the largest count passed, by OnFilterNotification; an event with more arguments
    // needs a larger array.
    VarRegister registers[3];
    for (int i = 0; i < count; ++i) {
      Variable& value = registers[i].GetVar();
      if (!arguments[i].IsText)
        value = static_cast<int>(arguments[i].Number);
      else if (arguments[i].Text)
        value = arguments[i].Text;
    }
    VarRegister result;
    processor->SaveRegister();
    processor->RunMethod(result, method, registers, count, *object);
    const Variable& reply = Designated(result);
    // Other numbers are tested as doubles, so a reply of 0.5 counts as true instead of being cut
    // to 0.
    if (reply.GetType() == ZV_BOOLEAN)
      answer = reply.GetLongNumb() != 0;
    else
      answer = reply.IsNumber() && reply.GetDoubleNumb() != 0;
    result.Clear();
    processor->RestoreRegister();
  }
  processor->LeaveCriticalSection();
  // This may drop the last reference, so no member is touched afterwards and the answer sits in a
  // local.
  Release();
  return answer;
}

void ScriptEventSink::OnFileAdded(const char* path) {
  const EventArgument arguments[] = {{path, 0, true}};
  Call("OnFileAdded", arguments, 1);
}

void ScriptEventSink::OnFileRemoved(const char* path) {
  const EventArgument arguments[] = {{path, 0, true}};
  Call("OnFileRemoved", arguments, 1);
}

void ScriptEventSink::OnFileNameChanged(const char* oldPath, const char* newPath) {
  const EventArgument arguments[] = {{oldPath, 0, true}, {newPath, 0, true}};
  Call("OnFileNameChanged", arguments, 2);
}

void ScriptEventSink::OnFileModified(const char* path) {
  const EventArgument arguments[] = {{path, 0, true}};
  Call("OnFileModified", arguments, 1);
}

// The directory is not passed: the script knows what it watches.
void ScriptEventSink::OnReadDirectoryChangesError(DWORD error, const char*) {
  // The engine reissues its read after ERROR_NOTIFY_ENUM_DIR for an empty batch, but ends the
  // watch when a read fails or cannot be issued.
  const EventArgument arguments[] = {{nullptr, static_cast<int32_t>(error), false}};
  Call("OnReadDirectoryChangesError", arguments, 1);
}

// The status is not passed: a watch that failed to start is reported to
// the caller of WatchDirectory.
// The directory goes out in its native form, like the paths of the events.
void ScriptEventSink::OnWatchStarted(DWORD, const char* directory) {
  // The argument holds only a pointer, so this string must outlive the call.
  const std::string native = NativeDirectory(directory);
  const EventArgument arguments[] = {{native.c_str(), 0, true}};
  Call("OnWatchStarted", arguments, 1);
}

void ScriptEventSink::OnWatchStopped(const char* directory) {
  const std::string native = NativeDirectory(directory);
  const EventArgument arguments[] = {{native.c_str(), 0, true}};
  Call("OnWatchStopped", arguments, 1);
}

bool ScriptEventSink::OnFilterNotification(int kind, const char* firstName, const char* secondName) {
  const EventArgument arguments[] = {{nullptr, kind, false}, {firstName, 0, true}, {secondName, 0, true}};
  return Call("OnFilterNotification", arguments, 3);
}

// ---------------------------------------------------------------- sinks

ObjectChangeSink::ObjectChangeSink(Processor* processor, int32_t objectID) : Owner(processor), ObjectID(objectID) {}

Variable* ObjectChangeSink::EventObject(Processor* processor) {
  Variable* object = processor->GetObject(ObjectID);
  if (!object) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT);
  return object;
}

// An owner that is no Processor gives null, and Call then returns before taking the lock.
Processor* ScriptChangeSink::EventProcessor() { return dynamic_cast<Processor*>(GetOwner()); }

Variable* ScriptChangeSink::EventObject(Processor*) { return GetZelkObject(); }

// ---------------------------------------------------------------- watcher

ScriptDirectoryWatcher::ScriptDirectoryWatcher(Processor* processor, int32_t targetID)
    : Watcher(new WatcherEngine(1, kScriptFilterFlags)), Default(new ObjectChangeSink(processor, targetID)) {}

ScriptDirectoryWatcher::~ScriptDirectoryWatcher() {
  // Must precede EndWatches, whose stop notices would otherwise reach the target.
  Default->Retire();
  Default->EndWatches();
  Default->Release();
  // Cleared before the engine is deleted, because stopping its remaining watches pumps messages
  // and can run other code meanwhile.
  Default = nullptr;
  delete Watcher;
  Watcher = nullptr;
  BreakJoint();
}
