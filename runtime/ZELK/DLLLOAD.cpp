// Extension libraries: loading by name, the identification check, the error
// and binding tables a library hands over by ordinal, its method-comment
// file, and update, reload and free.
//
// A library is entered into Engine::DLL under its lower-cased file name for
// the duration of its life; its ordinals are reached through the platform
// layer's GetProcAddress by ordinal (winlibrary.h). Everything a library
// binds is native code inside its image, so freeing a library empties every
// binding whose handler lies in that image (a call made afterwards finds no
// function), and a library that was loaded stays mapped, so that no copy of
// a native function value can jump into unmapped code. The loader keeps a
// library's path in the run time's form (ConvertFileName); messages name it
// by its native path.
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Engine.h"
#include "Func.h"
#include "Method.h"
#include "Processor.h"
#include "TABLES.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "ZelkHeap.h"
#include "platform/winlibrary.h"
#include "../library/SysServices.h"

namespace {

// The identification texts an extension or a container answers with.
const char kSupportV30[] = "ZELK Support DLL v3.0";
const char kSupportV35[] = "ZELK Support DLL v3.5";
const char kSupportV37[] = "ZELK Support DLL v3.7 |ZELK version:";
const char kLibraryV20[] = "ZELK Library v2.0";

enum : int {
  kPathLimit = 260,         // characters of a converted file name
  kExtensionTextSize = 512,  // buffer of the extension check
  kLibraryTextSize = 80,     // buffer of the container check
  kCommentPieceSize = 511,   // a .pdc line is read in pieces of 510 characters
  kWrongVersion = -1,
};

// One record of an extension's error table: 10 bytes, no padding, as the
// extensions lay it out.
#pragma pack(push, 1)
struct DLLErrorRecord {
  uint16_t Code;     // local code; the module's base is added
  const char* Text;  // null ends the table
  const char* Name;  // defines the script constant ERR_<Name>
};
#pragma pack(pop)
static_assert(sizeof(DLLErrorRecord) == 10, "error records are 10 bytes");

typedef void (*DLLVersionTextProc)(char* buffer, int size);
typedef const DLLErrorRecord* (*DLLErrorSpecProc)();
typedef const CFuncDef* (*DLLMethodTableProc)(Processor* processor);
typedef void (*DLLInitHookProc)(Processor* processor);

template <class Proc>
Proc Ordinal(HMODULE module, int ordinal) {
  return reinterpret_cast<Proc>(GetProcAddress(module, ZK_ORDINAL(ordinal)));
}

// The file name as the loader takes it: at most 260 characters, forward
// slashes turned into backslashes.
// The library's file name in the run time's form (see ConvertFileName); a
// name too long for it would name another file once cut, so loading it is
// refused with error 62 naming it.
bool ConvertName(const char* name, char* path) {
  if (ConvertFileName(path, name)) return true;
  ZelkError(ERR_CANT_LOAD_MODULE, name);
  return false;
}

// The part after the last backslash or colon.
char* FileNamePart(char* path) {
  char* part = path;
  for (char* c = path; *c; c++)
    if (*c == '\\' || *c == ':') part = c + 1;
  return part;
}

void LowerInPlace(char* text) {
  for (; *text; text++)
    if (*text >= 'A' && *text <= 'Z') *text = (char)(*text + 32);
}

// The names under which one library file may stand in the table. The
// loader finds the same file for a name with the ending ".dll", with ".so"
// (either in any case) or with none, so a library entered under one of
// them is the library of the others too; a name with another ending is
// only itself. The stem keeps its case.
std::vector<std::string> KeyAliases(const char* file) {
  std::string name = file ? file : "";
  std::string stem = name;
  auto endsWith = [&](const char* ending) {
    size_t n = strlen(ending);
    return stem.size() > n && strcasecmp(stem.c_str() + stem.size() - n, ending) == 0;
  };
  if (endsWith(".dll"))
    stem.resize(stem.size() - 4);
  else if (endsWith(".so"))
    stem.resize(stem.size() - 3);
  else if (stem.find('.') != std::string::npos)
    return {name};
  return {name, stem, stem + ".dll", stem + ".so"};
}

// The table entry of the library under any of its names, or null.
DLLTableItem* FindLibrary(const char* file) {
  for (const std::string& alias : KeyAliases(file))
    if (DLLTableItem* entry = Engine::DLL.Look(alias.c_str())) return entry;
  return nullptr;
}

// Whether a v3.7 version text (after the prefix) is 4.62.x with an optional
// fourth piece beginning with "a".
bool IsAcceptedVersion(const char* version) {
  std::vector<std::string> pieces(1);
  for (const char* c = version; *c; c++) {
    if (*c == '.')
      pieces.emplace_back();
    else
      pieces.back() += *c;
  }
  if (pieces.size() < 2) return false;
  if (pieces[0] != std::to_string(ZELK_VERSION_MAJOR) || pieces[1] != std::to_string(ZELK_VERSION_MINOR))
    return false;
  return pieces.size() < 4 || pieces[3][0] == 'a';
}

// Whether the value is a native function whose handler lies in the module.
bool BoundInto(Variable& value, HMODULE module) {
  CFunc* function = value.GetCFunction();
  return function && function->GetFunc() &&
         ZkModuleContainsAddress(module, reinterpret_cast<const void*>(function->GetFunc()));
}

// Opens a file given by a system path.
FILE* OpenFile(const char* path, const char* mode) { return fopen(ZkNativePath(path).c_str(), mode); }

}  // namespace

// ---------------------------------------------------------------- loading

int Processor::LoadLibraryOnce(const char* name, Variable* methods) {
  if (!name) return 0;
  char path[kPathLimit + 1];
  if (!ConvertName(name, path)) return 0;
  EnterCriticalSection();
  char* file = FileNamePart(path);
  LowerInPlace(file);
  char* saved = CurrentDLLName;
  CurrentDLLName = file;
  int loaded = 0;
  if (!FindLibrary(file) && DLL.InsertStr(file)) {
    loaded = methods ? _LoadCDLLMethods(*methods, path) : _LoadDLL(path);
    if (!loaded) DLL.RemoveStr(file);
  }
  CurrentDLLName = saved;
  LeaveCriticalSection();
  return loaded;
}

int Processor::LoadDLL(const char* name) { return LoadLibraryOnce(name, nullptr); }

HMODULE Processor::OpenLibrary(const char* path) {
  HMODULE module = LoadLibraryA(path);
  if (!module) {
    char text[kPathLimit + 64];
    snprintf(text, sizeof text, "%s, WINAPI Error# %ld", ZkNativePath(path).c_str(), (long)::GetLastError());
    ZelkError(ERR_CANT_LOAD_MODULE, text);
  }
  return module;
}

HMODULE Processor::MapLibrary(const char* path) {
  // The path itself is always loaded: the loader recognises a file already
  // mapped by its identity, so a library of the same file name in another
  // folder is never taken for the one asked for.
  HMODULE module = OpenLibrary(path);
  if (!module) return 0;
  DLLTableItem* entry = DLL.Look(CurrentDLLName);
  if (!entry) entry = static_cast<DLLTableItem*>(DLL.InsertStr(CurrentDLLName));
  if (entry) {
    if (!entry->Module) entry->Module = module;
    if (entry->Module == module) entry->LoadCount++;
  }
  return module;
}

void Processor::UnmapLibrary(HMODULE module) {
  FreeLibrary(module);
  if (DLLTableItem* entry = DLL.Look(CurrentDLLName)) {
    if (entry->Module == module) entry->LoadCount--;
    DLL.RemoveStr(CurrentDLLName);
  }
}

int Processor::_LoadDLL(const char* path) {
  const DWORD start = ZkProcessClock();
  HMODULE module = MapLibrary(path);
  if (!module) return 0;
  int result = 0;
  const int level = IsZelkDLL(module);
  if (level == kWrongVersion) {
    UnmapLibrary(module);
    ZelkError(ERR_WRONG_DLL_VERSION, ZkNativePath(path).c_str());
    return 0;
  }
  if (level == 2 || level == 3) {
    LoadErrorSpec(module, level);
    LoadDLLMethods(module);
    if (level == 3) RunDLLInit(module);
    LoadDLLComments(path);
    result = 1;
  } else if (IsZelkLib(module)) {
    result = LoadZelkLib(module);
    LoadDLLComments(path);
  } else {
    // An unknown library stays mapped: its code may have run already.
    DLL.RemoveStr(CurrentDLLName);
    ZelkError(ERR_CANT_LOAD_MODULE, ZkNativePath(path).c_str());
  }
  char text[kPathLimit + 64];
  snprintf(text, sizeof text, "Load DLL: %s, loading Time = %g sec\r\n", ZkNativePath(path).c_str(),
           (double)(DWORD)(ZkProcessClock() - start) * 0.001);
  ErrorOutput(text);
  return result;
}

// ---------------------------------------------------------------- identification

int Processor::IsZelkDLL(HMODULE module) {
  DLLVersionTextProc versionText = Ordinal<DLLVersionTextProc>(module, 2);
  if (!versionText) return 0;
  char text[kExtensionTextSize] = {0};
  versionText(text, kExtensionTextSize);
  text[kExtensionTextSize - 1] = '\0';
  // The older texts carry no run-time version, so their binary layout
  // cannot be checked; they are accepted at their levels as before.
  if (strcmp(text, kSupportV30) == 0) return 2;
  if (strcmp(text, kSupportV35) == 0) return 3;
  if (strncmp(text, kSupportV37, sizeof kSupportV37 - 1) == 0)
    return IsAcceptedVersion(text + sizeof kSupportV37 - 1) ? 3 : kWrongVersion;
  return 0;
}

int Processor::IsZelkLib(HMODULE module) {
  DLLVersionTextProc versionText = Ordinal<DLLVersionTextProc>(module, 2);
  if (!versionText) return 0;
  char text[kLibraryTextSize] = {0};
  versionText(text, kLibraryTextSize);
  text[kLibraryTextSize - 1] = '\0';
  return strcmp(text, kLibraryV20) == 0;
}

// ---------------------------------------------------------------- tables

void Processor::LoadErrorSpec(HMODULE module, int) {
  DLLErrorSpecProc errorRecords = Ordinal<DLLErrorSpecProc>(module, 4);
  if (!errorRecords) return;
  const DLLErrorRecord* records = errorRecords();
  if (!records) return;
  int n = 0;
  while (records[n].Text) n++;
  if (n == 0) return;
  std::vector<ErrorTable> table(n);
  for (int i = 0; i < n; i++) table[i] = ErrorTable{records[i].Code, records[i].Text};
  const uint16_t base = RegisterErrors(module, table.data(), n);
  for (int i = 0; i < n; i++) {
    if (!records[i].Name) continue;
    char text[128];
    int length = snprintf(text, sizeof text, "#define ERR_%s %d\r\n", records[i].Name, base + records[i].Code);
    if (length <= 0 || length >= (int)sizeof text) continue;
    VarRegister result;
    RunFunction(result, text, nullptr, 0);
    result.Clear();
  }
}

int Processor::LoadDLLMethods(HMODULE module) {
  DLLMethodTableProc methodTable = Ordinal<DLLMethodTableProc>(module, 3);
  if (!methodTable) return 0;
  const CFuncDef* table = methodTable(this);
  if (!table || !table[0].Handler) return 0;
  int n = 0;
  while (table[n].Handler) n++;
  return SetCFunction(table, n);
}

void Processor::RunDLLInit(HMODULE module) {
  if (DLLInitHookProc hook = Ordinal<DLLInitHookProc>(module, 5)) hook(this);
}

// ---------------------------------------------------------------- comments

int Processor::LoadDLLComments(const char* path) {
  if (!path) return 0;
  // The comment file replaces the file name's ending; a dot in a folder name
  // is no ending.
  std::string file = path;
  const size_t nameStart = file.find_last_of("\\/:") == std::string::npos ? 0 : file.find_last_of("\\/:") + 1;
  const size_t dot = file.find('.', nameStart);
  if (dot != std::string::npos) file.erase(dot);
  file += ".pdc";
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    char ini[MAX_PATH];
    GetIniFileName(ini);
    char folder[256];
    GetPrivateProfileStringA("ZelkInterp", "ZelkDoc", ".\\", folder, sizeof folder, ini);
    std::string other = folder;
    if (other.empty() || (other.back() != '\\' && other.back() != '/')) other += '\\';
    char copy[kPathLimit + 8];
    snprintf(copy, sizeof copy, "%s", file.c_str());
    file = other + FileNamePart(copy);
  }
  FILE* input = OpenFile(file.c_str(), "rt");
  if (!input) return 0;

  struct Record {
    std::string Signature, Comment;
  };
  std::vector<Record> records;
  char line[kCommentPieceSize];
  int expected = 0;
  while (fgets(line, sizeof line, input))
    if (strncmp(line, "<Comment>", 9) == 0) expected++;
  rewind(input);
  bool open = false;
  Record current;
  while ((int)records.size() < expected && fgets(line, sizeof line, input)) {
    if (strncmp(line, "<Comment>", 9) == 0) {
      // A record without its end is dropped; this line starts a new one.
      current = Record();
      open = false;
      if (!fgets(line, sizeof line, input)) break;
      current.Signature.assign(line, strcspn(line, "\r\n"));
      open = true;
    } else if (strncmp(line, "<EndComment>", 12) == 0) {
      if (open) records.push_back(current);
      open = false;
    } else if (open) {
      current.Comment += line;
    }
  }
  fclose(input);
  if (records.empty()) return 0;
  std::vector<CFuncComments> table;
  for (const Record& record : records) table.push_back({record.Signature.c_str(), record.Comment.c_str()});
  return SetCFunctionComments(table.data(), (int)table.size());
}

// ---------------------------------------------------------------- methods as values

int Processor::LoadCDLLMethods(Variable& result, const char* name) { return LoadLibraryOnce(name, &result); }

int Processor::_LoadCDLLMethods(Variable& result, const char* path) {
  const DWORD start = ZkProcessClock();
  HMODULE module = MapLibrary(path);
  if (!module) return 0;
  if (IsZelkDLL(module) != 3) {
    UnmapLibrary(module);
    ZelkError(ERR_WRONG_DLL_VERSION, ZkNativePath(path).c_str());
    return 0;
  }
  LoadErrorSpec(module, 3);
  LoadDLLMethodsWithoutReg(result, module);
  RunDLLInit(module);
  char text[kPathLimit + 64];
  snprintf(text, sizeof text, "Load DLL: %s, loading Time = %g sec\r\n", ZkNativePath(path).c_str(),
           (double)(DWORD)(ZkProcessClock() - start) * 0.001);
  ErrorOutput(text);
  return 1;
}

void Processor::LoadDLLMethodsWithoutReg(Variable& result, HMODULE module) {
  DLLMethodTableProc methodTable = Ordinal<DLLMethodTableProc>(module, 3);
  if (!methodTable) return;
  const CFuncDef* table = methodTable(this);
  if (!table) return;
  int n = 0;
  while (table[n].Handler) n++;
  result.Init(ZV_VECTOR, (int32_t)n);
  for (int i = 0; i < n; i++) {
    Variable* list = result.FollowRefs();
    if (list->GetType() != ZV_VECTOR || i >= list->GetDim()) break;
    Variable& element = list->GetArray()[i];
    element.Init(ZV_VECTOR, (int32_t)2);
    Variable* pair = element.FollowRefs()->GetArray();
    pair[0] = table[i].Signature ? table[i].Signature : "";
    // The values are called with the arguments as given; no parameter
    // description is made for them.
    pair[1].Init(nullptr, 0, nullptr, (void*)table[i].Handler);
  }
}

int Processor::GetDLLMethodsSpec(const char* name, Variable& result) {
  if (!name) return 0;
  char path[kPathLimit + 1];
  if (!ConvertName(name, path)) return 0;
  HMODULE module = OpenLibrary(path);
  if (!module) return 0;
  int recognised = 0;
  const int level = IsZelkDLL(module);
  if (level == kWrongVersion) {
    ZelkError(ERR_WRONG_DLL_VERSION, ZkNativePath(path).c_str());
  } else if (level == 2 || level == 3) {
    const CFuncDef* table = nullptr;
    if (DLLMethodTableProc methodTable = Ordinal<DLLMethodTableProc>(module, 3)) table = methodTable(this);
    int n = 0;
    while (table && table[n].Handler) n++;
    result.Init(ZV_VECTOR, (int32_t)n);
    for (int i = 0; i < n; i++) {
      Variable* list = result.FollowRefs();
      if (list->GetType() != ZV_VECTOR || i >= list->GetDim()) break;
      list->GetArray()[i] = table[i].Signature ? table[i].Signature : "";
    }
    recognised = 1;
  } else if (IsZelkLib(module)) {
    GetZelkLibModules(module, result);
    recognised = 1;
  } else {
    result.Init(ZV_VECTOR, (int32_t)0);
  }
  // The table call may have bound handlers of its own; none may outlive
  // the library. A library that is loaded shares its image with this
  // question, and the bindings of its load stay with it.
  if (!FindModuleRecord(module)) UnbindModule(module);
  FreeLibrary(module);
  return recognised;
}

// ---------------------------------------------------------------- update, reload, free

int Processor::UpdateDLL(const char* name) {
  if (!name) return 0;
  char path[kPathLimit + 1];
  if (!ConvertName(name, path)) return 0;
  char* saved = CurrentDLLName;
  CurrentDLLName = FileNamePart(path);
  const int32_t mode = RedefinitionFlag;
  RedefinitionFlag = 1;
  const int result = _LoadDLL(path);
  RedefinitionFlag = mode;
  CurrentDLLName = saved;
  return result;
}

int Processor::ReLoadDLL(const char* source, const char* target) {
  if (!source || !target) return 0;
  char from[kPathLimit + 1], to[kPathLimit + 1];
  if (!ConvertName(source, from) || !ConvertName(target, to)) return 0;
  // A target in the table is mapped: writing over it would change the code
  // of a loaded library under its callers. It would not be loaded again
  // anyway.
  char key[kPathLimit + 1];
  snprintf(key, sizeof key, "%s", FileNamePart(to));
  LowerInPlace(key);
  if (FindLibrary(key)) return 0;
  char* saved = CurrentDLLName;
  CurrentDLLName = FileNamePart(from);

  // The library's file copy writes beside the target and renames the copy
  // over it, so that a process still mapping the old file keeps its image
  // intact; it gives up the lock while the bytes move. A copy that failed
  // has reported why, and the old target is not loaded in its place.
  Variable targetName(ZV_STRING, to);
  Variable sourceName(ZV_STRING, from);
  int result = 0;
  if (CopyFileContents(targetName, sourceName)) {
    const int32_t mode = RedefinitionFlag;
    RedefinitionFlag = 1;
    result = LoadDLL(to);
    RedefinitionFlag = mode;
  }
  CurrentDLLName = saved;
  return result;
}

int Processor::FreeDLL(const char* name) {
  if (!name) return 0;
  char path[kPathLimit + 1];
  // A name too long to convert names no library in the table.
  if (!ConvertFileName(path, name)) return 0;
  const char* file = FileNamePart(path);
  DLLTableItem* entry = nullptr;
  for (const std::string& alias : KeyAliases(file)) {
    DLLTableItem* found = DLL.Look(alias.c_str());
    if (found && strcmp(found->Key, alias.c_str()) == 0) {
      entry = found;
      break;
    }
  }
  if (!entry) return 0;
  // The entry is removed under the name it was entered with.
  const std::string key = entry->Key;
  // The bindings go, but the image stays mapped, as on the NT family: a
  // native function value copied out of a binding (into a script variable,
  // or by LoadCDLLMethods) cannot be found and would otherwise keep the
  // address of unmapped code.
  const HMODULE module = entry->Module;
  if (module) UnbindModule(module);
  DLL.RemoveStr(key.c_str());
  return 1;
}

HMODULE Processor::GetDLLHandle(const char* key) {
  DLLTableItem* entry = key ? FindLibrary(key) : nullptr;
  return entry ? entry->Module : 0;
}

// ---------------------------------------------------------------- unbinding

void Processor::UnbindModule(HMODULE module) {
  // The globals go altogether, so that a later load binds them afresh;
  // they are collected first because removing ends the walk.
  std::vector<uint16_t> globals;
  {
    HashTableWalk walk(Globals);
    for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
      auto* item = static_cast<VarTableUIDItem*>(it);
      if (BoundInto(item->Value, module)) globals.push_back(item->Key);
    }
  }
  for (uint16_t name : globals) VarDelete(name);
  HashTableWalk classes(ClassRegistry::Class);
  for (HashTableItem* it = classes.GetFirst(); it; it = classes.GetNext()) {
    VarClass* cls = static_cast<ClassTableItem*>(it)->Class;
    if (!cls) continue;
    {
      HashTableWalk members(*cls->GetClassMembers());
      for (HashTableItem* m = members.GetFirst(); m; m = members.GetNext()) {
        Variable& value = static_cast<VarTableUIDItem*>(m)->Value;
        if (BoundInto(value, module)) value.Clear();
      }
    }
    // Bodies are collected first: removing ends the walk over the table.
    std::vector<Variable*> bodies;
    {
      HashTableWalk methods(*cls->GetMethodTable());
      for (HashTableItem* m = methods.GetFirst(); m; m = methods.GetNext()) {
        Variable& body = static_cast<MethodTableItem*>(m)->Meth.GetBody();
        if (BoundInto(body, module)) bodies.push_back(&body);
      }
    }
    for (Variable* body : bodies) cls->GetMethodTable()->Remove(body);
    if (!bodies.empty()) cls->FlashMethodCache();
    if (cls->GetCopyConstructor() && BoundInto(*cls->GetCopyConstructor(), module)) cls->DeleteCopyConstructor();
    if (cls->GetDestructor() && BoundInto(*cls->GetDestructor(), module)) cls->DeleteDestructor();
  }
}
