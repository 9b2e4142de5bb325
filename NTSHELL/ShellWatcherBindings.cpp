// The binding group of DirectoryChangeWatcher and DirectoryChangeHandler.
//
// Every handler finds its partner through the script object in the last
// argument register. A directory is read as 8-bit text whichever string it
// comes in; WatchDirectory normalises it (backslashes, one at the end), the
// look-ups take it as given, so "C:\temp" does not find the watch made for
// "C:/temp".
//
// The native constructors make the partners. A script class derived from
// DirectoryChangeHandler (or DirectoryChangeWatcher) that has a constructor
// of its own calls the base one itself, as in
// self->DirectoryChangeHandler::DirectoryChangeHandler(); an object made
// without it has no partner, and a watch given it delivers to the watcher's
// default sink instead.
#include <new>

#include "Engine.h"
#include "Processor.h"
#include "ShellBindings.h"
#include "ShellFrame.h"
#include "ShellWatcherClasses.h"
#include "ZelkArgs.h"
#include "ZelkResults.h"

namespace {

Processor* HandlerProcessor(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }

VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

ZObject* ObjectIn(Variable& value) {
  const uint16_t type = value.GetType();
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) return value.GetZObject();
  return nullptr;
}

// The joined partner as a T, or null after 40 and 43 (no object) or 43 (no
// partner of that kind), reported at the handler's place.
template <class T>
T* PartnerAt(VarRegister* args, int count, int32_t line, const char* file) {
  ZObject* object = count > 0 ? ObjectIn(Self(args, count).GetVar()) : nullptr;
  if (!object) {
    ZelkError(ERR_NON_OBJECT, line, file, nullptr);
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, line, file, nullptr);
    return nullptr;
  }
  ZelkAss* joined = ZkPartnerOfObject(object);
  T* partner = joined ? dynamic_cast<T*>(joined) : nullptr;
  if (!partner) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, line, file, nullptr);
  return partner;
}
#define WATCHER_PARTNER(T) PartnerAt<T>(args, count, __LINE__, __FILE__)

// The 8-bit text of a BaseString argument.
std::string TextOf(VarRegister& arg) {
  Variable scratch;
  int length = 0;
  const char* text = ConvertParamToString(scratch, arg, length, 0);
  std::string answer(text && length > 0 ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
  scratch.Clear();
  return answer;
}

// Breaks off and deletes a partner joined before, as a second constructor
// call would leave it.
void DropEarlierPartner(ZObject* object) {
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    if (ScriptChangeSink* sink = dynamic_cast<ScriptChangeSink*>(before)) {
      sink->Retire();
      sink->EndWatches();
      sink->Release();
    } else {
      delete before;
    }
  }
}

// DirectoryChangeWatcher( void ) and ( refer any ): the first register is
// the target of the default sink, the watcher itself for the first form.
void NewWatcher(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& given = Designated(args[0]);
  ZObject* target = given.GetType() == ZV_OBJECT ? given.GetZObject() : nullptr;
  if (!target) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  Variable& self = Self(args, count).GetVar();
  ZObject* object = ObjectIn(self);
  if (!object) {
    ZelkError(ERR_NON_OBJECT, __LINE__, __FILE__, nullptr);
    return;
  }
  ScriptDirectoryWatcher* watcher = nullptr;
  try {
    watcher = new ScriptDirectoryWatcher(HandlerProcessor(context), target->GetID());
  } catch (const std::bad_alloc&) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  DropEarlierPartner(object);
  watcher->Join(&self, context);
}

void DestroyWatcher(VarRegister&, VarRegister* args, int count, void*) {
  ScriptDirectoryWatcher* watcher = WATCHER_PARTNER(ScriptDirectoryWatcher);
  if (!watcher) return;
  watcher->BreakJoint();
  delete watcher;
}

// WatchDirectory( directory, mask [, subtree, include, exclude [, handler]] ).
void WatchDirectory(VarRegister&, VarRegister* args, int count, void*) {
  ScriptDirectoryWatcher* watcher = WATCHER_PARTNER(ScriptDirectoryWatcher);
  if (!watcher) return;
  const int given = count - 1;
  const std::string raw = TextOf(args[0]);
  const std::string directory = NormaliseWatchedDirectory(raw.data(), raw.size());
  const DWORD mask = static_cast<DWORD>(Designated(args[1]).GetLongNumb());
  BOOL subtree = FALSE;
  std::string include, exclude;
  if (given >= 5) {
    subtree = Designated(args[2]).GetLongNumb() != 0 ? TRUE : FALSE;
    include = TextOf(args[3]);
    exclude = TextOf(args[4]);
  }
  if (GetErrorStatus()) return;
  ChangeSink* sink = watcher->DefaultSink();
  if (given >= 6) {
    if (ZObject* handler = ObjectIn(args[5].GetVar()))
      if (ScriptChangeSink* own = dynamic_cast<ScriptChangeSink*>(ZkPartnerOfObject(handler))) sink = own;
  }
  const DWORD status = watcher->Engine().WatchDirectory(directory.c_str(), mask, sink, subtree,
                                                        include.empty() ? nullptr : include.c_str(),
                                                        exclude.empty() ? nullptr : exclude.c_str());
  if (status) ShellSystemError(static_cast<int32_t>(status));
}

void IsWatchingDirectory(VarRegister& result, VarRegister* args, int count, void*) {
  ScriptDirectoryWatcher* watcher = WATCHER_PARTNER(ScriptDirectoryWatcher);
  if (!watcher) return;
  const std::string directory = TextOf(args[0]);
  SetBoolean(result, watcher->Engine().IsWatching(directory.c_str()));
}

void UnwatchDirectory(VarRegister& result, VarRegister* args, int count, void*) {
  ScriptDirectoryWatcher* watcher = WATCHER_PARTNER(ScriptDirectoryWatcher);
  if (!watcher) return;
  const std::string directory = TextOf(args[0]);
  SetBoolean(result, watcher->Engine().Unwatch(directory.c_str()));
}

void UnwatchAllDirectories(VarRegister& result, VarRegister* args, int count, void*) {
  ScriptDirectoryWatcher* watcher = WATCHER_PARTNER(ScriptDirectoryWatcher);
  if (!watcher) return;
  SetBoolean(result, watcher->Engine().UnwatchAll());
}

void SetFilterFlags(VarRegister& result, VarRegister* args, int count, void*) {
  ScriptDirectoryWatcher* watcher = WATCHER_PARTNER(ScriptDirectoryWatcher);
  if (!watcher) return;
  const DWORD flags = static_cast<DWORD>(Designated(args[0]).GetLongNumb());
  if (GetErrorStatus()) return;
  SetInt(result, static_cast<int32_t>(watcher->Engine().SetFilterFlags(flags)));
}

void GetFilterFlags(VarRegister& result, VarRegister* args, int count, void*) {
  ScriptDirectoryWatcher* watcher = WATCHER_PARTNER(ScriptDirectoryWatcher);
  if (!watcher) return;
  SetInt(result, static_cast<int32_t>(watcher->Engine().GetFilterFlags()));
}

void NewHandler(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& self = Self(args, count).GetVar();
  ZObject* object = ObjectIn(self);
  if (!object) {
    ZelkError(ERR_NON_OBJECT, __LINE__, __FILE__, nullptr);
    return;
  }
  ScriptChangeSink* sink = new (std::nothrow) ScriptChangeSink;
  if (!sink) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  DropEarlierPartner(object);
  sink->Join(&self, context);
}

// The handler's watches end (on whichever watcher it serves) before its
// own reference goes.
void DestroyHandler(VarRegister&, VarRegister* args, int count, void*) {
  ScriptChangeSink* sink = WATCHER_PARTNER(ScriptChangeSink);
  if (!sink) return;
  sink->BreakJoint();
  sink->Retire();
  sink->EndWatches();
  sink->Release();
}

const CFuncDef kRecords[] = {
    {NewWatcher, "DirectoryChangeWatcher::DirectoryChangeWatcher( void )"},
    {NewWatcher, "DirectoryChangeWatcher::DirectoryChangeWatcher( refer any )"},
    {DestroyWatcher, "DirectoryChangeWatcher::~DirectoryChangeWatcher( void )"},
    {WatchDirectory, "DirectoryChangeWatcher::WatchDirectory( refer object BaseString, int )"},
    {WatchDirectory,
     "DirectoryChangeWatcher::WatchDirectory( refer object BaseString, int, boolean, refer object BaseString, "
     "refer object BaseString )"},
    {WatchDirectory,
     "DirectoryChangeWatcher::WatchDirectory( refer object BaseString, int, boolean, refer object BaseString, "
     "refer object BaseString, refer object DirectoryChangeHandler )"},
    {IsWatchingDirectory, "DirectoryChangeWatcher::IsWatchingDirectory( refer object BaseString )"},
    {UnwatchDirectory, "DirectoryChangeWatcher::UnwatchDirectory( refer object BaseString )"},
    {UnwatchAllDirectories, "DirectoryChangeWatcher::UnwatchAllDirectories( void )"},
    {SetFilterFlags, "DirectoryChangeWatcher::SetFilterFlags( int )"},
    {GetFilterFlags, "DirectoryChangeWatcher::GetFilterFlags( void )"},
    {NewHandler, "DirectoryChangeHandler::DirectoryChangeHandler( void )"},
    {DestroyHandler, "DirectoryChangeHandler::~DirectoryChangeHandler( void )"},
};

}  // namespace

ZkBindingGroup ShellWatcherBindings() { return ZkBindingGroup{kRecords, sizeof kRecords / sizeof kRecords[0]}; }
