// Engine start-up and shut-down, the process-wide tables, the kept file
// names, deferred deletion and the engine's empty default virtuals.
//
// The first engine of the process builds what scripts share (the dispatch
// table, the built-in classes, the built-in library, the basic constants)
// and installs the engine's value services; when it is destroyed it tears
// all of that down again in a fixed order, so that a later primary engine
// starts from the same state. Other engines only own their stack, buffers,
// accumulator and file list.
//
// The shared tables are emptied item by item rather than with one Clear:
// releasing a value may run script destructors, which may look at, add to
// or remove from the very table being emptied, and a table must stay
// consistent while that happens.
#include <string.h>

#include <new>
#include <vector>

#include "Engine.h"
#include "EngineServices.h"
#include "Func.h"
#include "Owner.h"
#include "Token.h"
#include "VarClass.h"
#include "ZObject.h"
#include "ZelkError.h"
#include "ZelkHeap.h"
#include "../library/Register.h"

GlobalTable Engine::Globals(23);
ObjectList Engine::Active;
VarIDTable Engine::Deleted(23);
DLLTable Engine::DLL;
HandlerTable Engine::GlobalHandlers;
Variable Engine::ZelkInstance;
VarClass* Engine::Zelk = nullptr;
int32_t Engine::UseRealCode = 1;

namespace {

// A built-in class of the primary start-up: its ID (the fixed name ID of
// its name) and its direct parents, which are created before it.
struct BuiltInClass {
  uint16_t ID;
  uint16_t Parents[2];
  uint16_t ParentCount;
};

enum : uint16_t {
  kClassFunction = 40,
  kClassBaseString = 61,
  kClassString = 2,
  kClassSFunction = 53,
  kClassZelk = 41,
  kClassVector = 1,
  kClassNumber = 42,
  kClassPointer = 48,
  kClassSilent = 57,
  kClassDump = 49,
};

const BuiltInClass kBuiltInClasses[] = {
    {kClassFunction, {0, 0}, 0},
    {kClassBaseString, {0, 0}, 0},
    {kClassString, {kClassBaseString, 0}, 1},
    {kClassSFunction, {kClassFunction, kClassString}, 2},
    {kClassZelk, {0, 0}, 0},
    {kClassVector, {0, 0}, 0},
    {kClassNumber, {0, 0}, 0},
    {kClassPointer, {0, 0}, 0},
    {kClassSilent, {0, 0}, 0},
    {kClassDump, {0, 0}, 0},
};

// The classes that values may still name after shut-down (every string,
// vector and function value does): they outlive the class table.
const uint16_t kSurvivingClasses[] = {
    kClassVector, kClassString, kClassFunction, kClassNumber, kClassSFunction, kClassBaseString,
};

bool IsSurvivingClass(uint16_t classID) {
  for (uint16_t id : kSurvivingClasses)
    if (id == classID) return true;
  return false;
}

// The surviving classes of earlier shut-downs. They keep no methods, members
// or code, only their identity, so that a value that still caches one of them
// finds a valid class; the process releases them when the library unloads.
class RetiredClasses {
 public:
  ~RetiredClasses() {
    for (VarClass* cls : Classes)
      if (cls) delete cls;
  }
  void Keep(VarClass* cls) {
    for (VarClass*& slot : Classes) {
      if (!slot) {
        slot = cls;
        return;
      }
    }
    // Every slot holds a class of an earlier run that no table knows any
    // more; the oldest goes, so that repeated start-ups stay bounded.
    delete Classes[Next];
    Classes[Next] = cls;
    Next = (Next + 1) % kSlots;
  }

 private:
  enum { kSlots = 4 * (int)(sizeof kSurvivingClasses / sizeof kSurvivingClasses[0]) };
  VarClass* Classes[kSlots] = {};
  int Next = 0;
};

RetiredClasses& Retired() {
  static RetiredClasses retired;
  return retired;
}

// Some script constants of the start-up.
struct BasicConstant {
  const char* Name;
  void (*Make)(Variable& value);
};

void MakeTrue(Variable& value) { value.SetBool(1); }
void MakeFalse(Variable& value) { value.SetBool(0); }
void MakeCR(Variable& value) { value.Init(ZV_STRING, "\r\n"); }
void MakePI(Variable& value) {
  const uint64_t bits = 0x400921FB54442D18ull;
  double pi;
  memcpy(&pi, &bits, sizeof pi);
  value = pi;
}
void MakeNull(Variable& value) { value = (int)0; }
void MakeEmpty(Variable& value) { value.Clear(); }

const BasicConstant kBasicConstants[] = {
    {"TRUE", MakeTrue}, {"FALSE", MakeFalse}, {"CR", MakeCR},
    {"PI", MakePI},     {"NULL", MakeNull},   {"EMPTY", MakeEmpty},
};

// The register routines of the built-in library, in the order in which the
// primary engine runs them; each may use what the earlier ones defined. A
// routine whose module is not part of this build has no entry point and is
// passed over.
typedef void (*RegisterRoutine)(Engine* engine);
struct LibraryRoutine {
  const char* Name;
  RegisterRoutine Routine;
};

const LibraryRoutine kRegisterRoutines[] = {
    {"RegisterStringClass", RegisterStringClass},
    {"RegisterVectorClass", RegisterVectorClass},
    {"RegisterWStringClass", RegisterWStringClass},
    {"RegisterSystemClass", RegisterSystemClass},
    {"RegisterParseTreeClass", RegisterParseTreeClass},
    {"RegisterDateTimeClasses", RegisterDateTimeClasses},
    {"RegisterBufferClass", RegisterBufferClass},
    {"RegisterMathFunctions", RegisterMathFunctions},
    {"RegisterFileClasses", RegisterFileClasses},
    {"RegisterDirClass", RegisterDirClass},
    {"RegisterSerializationFunctions", RegisterSerializationFunctions},
};

// Shut-down takes each value out of its table before releasing it, so that
// the destructors it runs find the table consistent. Destructors may create
// new values there; beyond this many releases more than the table held, the
// rest goes without running script code, so shut-down always ends.
const int32_t kExtraReleases = 10000;

// Empties a table of values by name ID.
void DrainTable(VarTable& table, bool& scriptsStopped) {
  int32_t budget = table.GetnItems() + kExtraReleases;
  for (;;) {
    HashTableWalk walk(table);
    auto* item = static_cast<VarTableUIDItem*>(walk.GetFirst());
    if (!item) return;
    if (--budget < 0) scriptsStopped = true;
    Variable value;
    value.Move(item->Value);
    table.RemoveWord(item->Key);
    value.Clear();
  }
}

// Empties a table of values by 32-bit ID.
void DrainTable(VarIDTable& table, bool& scriptsStopped) {
  int32_t budget = table.GetnItems() + kExtraReleases;
  for (;;) {
    HashTableWalk walk(table);
    auto* item = static_cast<VarTableIDItem*>(walk.GetFirst());
    if (!item) return;
    if (--budget < 0) scriptsStopped = true;
    Variable value;
    value.Move(item->Value);
    table.RemoveLong(item->Key);
    value.Clear();
  }
}

bool HoldsObjects(const Variable& value) { return (value.GetType() & (ZV_VECTOR | ZV_OBJECT)) != 0; }

// Releases every global that holds a Vector or an instance, each looked up
// afresh, until a pass finds none.
void ReleaseObjectGlobals(VarTable& globals, bool& scriptsStopped) {
  int32_t budget = globals.GetnItems() + kExtraReleases;
  std::vector<uint16_t> keys;
  for (;;) {
    keys.clear();
    HashTableWalk walk(globals);
    for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
      auto* item = static_cast<VarTableUIDItem*>(it);
      if (HoldsObjects(item->Value)) keys.push_back(item->Key);
    }
    if (keys.empty()) return;
    for (uint16_t key : keys) {
      Variable* place = globals.Look(key);
      if (!place || !HoldsObjects(*place)) continue;
      if (--budget < 0) scriptsStopped = true;
      Variable value;
      value.Move(*place);
      value.Clear();
    }
  }
}

// Calls the operation for every class of the class table. A walk ends when
// the table changes under it; what the operation runs may define classes.
template <class Operation>
void ForEachClass(Operation operation) {
  HashTableWalk walk(ClassRegistry::Class);
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    VarClass* cls = static_cast<ClassTableItem*>(it)->Class;
    if (cls) operation(cls);
  }
}

}  // namespace

// ---------------------------------------------------------------- construction

Engine::Engine(ZVConnect* pvc) : CodeGenerator(pvc), PrintBuf(128), ParamBuf(512), TransferBuf(128) {
  const int32_t bytes = (int32_t)sizeof(int32_t) + kStackRegisters * (int32_t)sizeof(VarRegister);
  StackBlock = HMALLOC(bytes);
  if (StackBlock) {
    *static_cast<int32_t*>(StackBlock) = kStackRegisters;
    VarRegister* registers = reinterpret_cast<VarRegister*>(static_cast<char*>(StackBlock) + sizeof(int32_t));
    for (int32_t i = 0; i < kStackRegisters; ++i) new (&registers[i]) VarRegister();
    StackBottom = registers;
    Top = registers;
  }
  // Without a stack the engine still exists; the call path refuses to run.
  SetPhase(kPhaseRun);
  if (!Primary) return;
  InstallEngineServices();
  if (OP[1]) return;
  InitOPTab();
  CreateDumpClasses();
  LoadStandardFunctions();
  InitConstants();
}

void Engine::CreateDumpClasses() {
  for (const BuiltInClass& entry : kBuiltInClasses) {
    VarClass* parents[2] = {nullptr, nullptr};
    for (uint16_t i = 0; i < entry.ParentCount; ++i) parents[i] = ClassRegistry::_GetClass(entry.Parents[i]);
    VarClass* cls = new VarClass(parents, entry.ParentCount, entry.ID, nullptr, 0, nullptr, 0);
    if (!cls) continue;
    if (!cls->IsComplete()) {
      delete cls;
      continue;
    }
    auto* item = static_cast<ClassTableItem*>(ClassRegistry::Class.InsertWord(entry.ID));
    if (!item) {
      delete cls;
      continue;
    }
    if (item->Class) {
      ClassRegistry::ForgetCachedClass(entry.ID, item->Class);
      delete item->Class;
    }
    item->Class = cls;
    if (entry.ID == kClassZelk) Zelk = cls;
  }
  if (Zelk) ZelkInstance.Init(*Zelk, nullptr, 0);
}

void Engine::LoadStandardFunctions() {
  for (const LibraryRoutine& entry : kRegisterRoutines)
    if (entry.Routine) entry.Routine(this);
}

void Engine::InitConstants() {
  for (const BasicConstant& constant : kBasicConstants) {
    Variable value;
    constant.Make(value);
    SetConstant(Token::GetNameID(constant.Name), value);
  }
}

// ---------------------------------------------------------------- destruction

Engine::~Engine() {
  Switches |= kSwitchShuttingDown;
  ReleaseStack();
  ReleaseAccumulator();
  if (Primary) {
    TearDownShared();
    RestoreEngineServices();
  }
  FreeFileList();
  if (StackBlock) {
    for (int32_t i = 0; i < kStackRegisters; ++i) StackBottom[i].~VarRegister();
    HFREE(StackBlock);
    StackBlock = nullptr;
  }
  StackBottom = Top = FrameBase = nullptr;
  ReleaseAccumulator();
  // From here on the processor is no Engine any more.
  ForgetCallingProcessors();
}

// The accumulator is released between the steps because destroying globals
// and objects runs destructors that leave their results there.
void Engine::TearDownShared() {
  ClearGlobalTable();
  ReleaseAccumulator();
  ForEachClass([](VarClass* cls) { cls->ClearMethodsCode(); });
  ReleaseStack();
  ReleaseAccumulator();
  ZelkInstance.Clear();
  Reset();
  ReleaseAccumulator();
  Active.Clear();
  DrainTable(Deleted, ScriptsStopped);
  ReleaseAccumulator();
  // No script code runs from here on: whatever destructors left behind goes
  // without running more of them.
  ScriptsStopped = true;
  DrainTable(Globals, ScriptsStopped);
  ReleaseStack();
  ReleaseAccumulator();
  ClearClassTable();
  ClassRegistry::Class.Clear();
  ClassRegistry::ClearClassCache();
  Zelk = nullptr;
  DLL.Clear();
  GlobalHandlers.Clear();
  OP[1] = nullptr;
}

void Engine::ReleaseStack() {
  if (!StackBottom) return;
  while (Top > StackBottom) {
    VarRegister* reg = Top--;
    reg->Clear();
    reg->ClearVar();
  }
}

void Engine::ReleaseAccumulator() {
  Accumulator.Clear();
  Accumulator.ClearVar();
}

void Engine::ClearGlobalTable() {
  ReleaseObjectGlobals(Globals, ScriptsStopped);
  ForEachClass([](VarClass* cls) { cls->ClearClassMembers(); });
  DrainTable(Globals, ScriptsStopped);
}

void Engine::ClearClassTable() {
  ForEachClass([this](VarClass* cls) {
    cls->ClearMethodsCode();
    DrainTable(*cls->GetClassMembers(), ScriptsStopped);
  });
  // The surviving classes leave the table with their entries emptied (the
  // item would destroy its class); their methods go now, while everything
  // a method body names still exists.
  HashTableWalk walk(ClassRegistry::Class);
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    auto* item = static_cast<ClassTableItem*>(it);
    VarClass* cls = item->Class;
    if (!cls || !IsSurvivingClass(item->Key)) continue;
    ClassRegistry::ForgetCachedClass(item->Key, cls);
    item->Class = nullptr;
    cls->GetMethodTable()->Clear();
    cls->GetMessageTable()->Clear();
    cls->FlashMethodCache();
    Retired().Keep(cls);
  }
}

// ---------------------------------------------------------------- code reset

void Engine::ClearCode() {
  ForEachClass([](VarClass* cls) { cls->ClearMethodsCode(); });
  HashTableWalk walk(Globals);
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    Variable& value = static_cast<VarTableUIDItem*>(it)->Value;
    if (!(value.GetType() & (ZV_SFUNC | ZV_RFUNC))) continue;
    VFunc* function = value.GetFunction();
    if (function && function->GetBusyCount() == 0) function->DeleteCode();
  }
}

// ---------------------------------------------------------------- counts

int32_t Engine::GetNumbActive() { return Active.GetnItems(); }

int32_t Engine::GetNumbDeleted() { return Deleted.GetnItems(); }

int32_t Engine::GetNumbClasses() { return ClassRegistry::Class.GetnItems(); }

// ---------------------------------------------------------------- kept file names

const char* Engine::AddToFileList(const char* path) {
  if (!path) return nullptr;
  for (int32_t i = 0; i < FileListCount; ++i)
    if (strcmp(FileList[i], path) == 0) return FileList[i];
  const int size = (FileListCount + 1) * (int)sizeof(char*);
  char** grown = static_cast<char**>(FileList ? HREALLOC(FileList, size) : HMALLOC(size));
  if (!grown) return nullptr;
  FileList = grown;
  char* copy = StrDup(path);
  if (!copy) return nullptr;
  FileList[FileListCount++] = copy;
  return copy;
}

void Engine::FreeFileList() {
  for (int32_t i = 0; i < FileListCount; ++i) HFREE(FileList[i]);
  if (FileList) HFREE(FileList);
  FileList = nullptr;
  FileListCount = 0;
}

// ---------------------------------------------------------------- deferred deletion

void Engine::AddToActive(ZObject* object) {
  if (object) Active.InsertObject(object);
}

void Engine::RemoveFromActive(ZObject* object) {
  if (!object || object->IsRemoved()) return;
  int32_t id = object->GetID();
  if (id != 0 && !Active.RemoveLong(id)) ::ZelkError(ERR_INNER_ERROR, 985, "ENGINE", nullptr);
  object->SetRemoved();
}

bool Engine::ParkObject(Object* object) {
  object->SetRemoved();
  int32_t id = object->GetID();
  if (id != 0 && !Active.RemoveLong(id)) {
    ::ZelkError(ERR_INNER_ERROR, 997, "ENGINE", nullptr);
    return false;
  }
  Variable* self = object->GetSelf();
  const int32_t key = (int32_t)(uint32_t)reinterpret_cast<uintptr_t>(object);
  auto* entry = static_cast<VarTableIDItem*>(Deleted.InsertLong(key));
  if (!entry) return false;
  if (self) entry->Value.Move(*self);
  return true;
}

void Engine::MoveToDeleted(Object* object) {
  if (object) ParkObject(object);
}

void Engine::ShiftToActive(ZObject* object) {
  if (!object) return;
  auto* item = static_cast<ObjectListItem*>(Active.LookLong(object->GetID()));
  if (item) item->Instance = object;
}

void Engine::FreeDeleted(Object* object) {
  if (object) Deleted.RemoveLong((int32_t)(uint32_t)reinterpret_cast<uintptr_t>(object));
}

// ---------------------------------------------------------------- default virtuals

void Engine::StopNotify() {}

void Engine::CheckForInterrupt() {}

void Engine::TraceCall(Variable&) {}

void Engine::OnEndApplication() {}

void Engine::OnEndThread() {
  if (Primary) OnEndApplication();
}

uint16_t Engine::GetErrorOffset(HMODULE module) {
  HashTableWalk walk(DLL);
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    auto* item = static_cast<DLLTableItem*>(it);
    if (item->Module == module) return item->ErrorBase;
  }
  return 0;
}
