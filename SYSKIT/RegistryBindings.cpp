// The binding records of RegKey and SharedMem, and the handlers behind them.
//
// Both classes keep their state in members of the script object. A RegKey
// holds only its Name, "<root>\<path>", and opens the keys it walks for the
// length of one call. A SharedMem's Handle, Address and Len tell the script
// what it holds, but a script may write them: the copies therefore look the
// view up in this process's own table by the object and its handle and bound
// themselves by the view's real length, and Free closes only a handle that
// table gives the object, so
// that no member a script sets can make a copy reach outside the block or
// close a handle it does not own.
#include <stdint.h>
#include <string.h>

#include <map>
#include <utility>
#include <mutex>
#include <string>
#include <vector>

#include "Processor.h"
#include "ToolsArgs.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "platform/winmap.h"
#include "platform/winreg.h"

namespace systools {
namespace {

// ---- RegKey

struct Root {
  const char* Name;
  HKEY Key;
};

// Compared exactly: "hkey_local_machine" is no root.
const Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
};

// The path below the root is cut into its names by the script run time's
// own Tokenize, so that a key name splits as a script splitting it would.
const char kSplitPath[] = "param str; return str->Tokenize(\"\\\\\");";

// Read access for every name on the way, full access for the last one
// when the call writes.
const REGSAM kReadAccess = 0x20019;
const REGSAM kFullAccess = 0xF003F;

// Names of values and sub-keys as enumeration gives them.
const DWORD kValueNameSize = 1024;
const DWORD kKeyNameSize = 256;

struct KeyName {
  HKEY Root = 0;
  std::string Rest;
};

// The root and the rest of the object's Name; false for an unknown root.
bool SplitName(Variable& self, KeyName* name) {
  const std::string full = MemberText(self, "Name");
  const size_t cut = full.find('\\');
  if (cut == std::string::npos) return false;
  const std::string root = full.substr(0, cut);
  for (const Root& r : kRoots) {
    if (root == r.Name) {
      name->Root = r.Key;
      name->Rest = full.substr(cut + 1);
      return true;
    }
  }
  return false;
}

// The names of the rest of the path, through the script run time; false
// without a processor to run it, so that no walk stops at the root.
bool PathNames(Processor* processor, const std::string& rest, std::vector<std::string>* out) {
  if (!processor) return false;
  std::vector<std::string>& names = *out;
  VarRegister result;
  VarRegister argument;
  AssignText(argument.GetVar(), rest);
  processor->RunFunction(result, kSplitPath, &argument, 1);
  Variable& parts = Designated(result);
  if (parts.GetType() == ZV_VECTOR) {
    const int32_t n = parts.GetDim();
    Variable* at = parts.GetArray();
    for (int32_t i = 0; at && i < n; ++i) names.push_back(StringBytes(Designated(at[i])));
  } else if (parts.GetType() == ZV_STRING) {
    names.push_back(StringBytes(parts));
  }
  result.GetVar().Clear();
  argument.GetVar().Clear();
  return true;
}

// A key opened for one call, closed when the call ends.
class OpenedKey {
 public:
  OpenedKey() = default;
  ~OpenedKey() { Close(); }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;

  HKEY Get() const { return key_; }
  // The walk of the names below the root; the system's code of the first
  // name that could not be opened, ERROR_SUCCESS when all were.
  LSTATUS Walk(HKEY root, const std::vector<std::string>& names, bool write) {
    Close();
    key_ = root;
    for (size_t i = 0; i < names.size(); ++i) {
      const REGSAM access = (i + 1 == names.size() && write) ? kFullAccess : kReadAccess;
      HKEY next = 0;
      const LSTATUS status = RegOpenKeyExA(key_, names[i].c_str(), 0, access, &next);
      Close();
      if (status != ERROR_SUCCESS) return status;
      key_ = next;
      owned_ = true;
    }
    return ERROR_SUCCESS;
  }

 private:
  void Close() {
    if (owned_ && key_) RegCloseKey(key_);
    owned_ = false;
    key_ = 0;
  }
  HKEY key_ = 0;
  bool owned_ = false;
};

void RegistryError(LSTATUS status) {
  if (status == ERROR_SUCCESS) {
    SHELL_SERVICE_ERROR(REGISTRY_ERROR, nullptr);
    return;
  }
  const std::string text = ShellSystemText(static_cast<uint32_t>(status));
  SHELL_SERVICE_ERROR(REGISTRY_ERROR, text.c_str());
}

// The script object, or null after error 40 for a value that is none.
Variable* SelfObject(VarRegister* args, int count) {
  Variable& self = Designated(Self(args, count));
  if (self.GetType() == ZV_OBJECT) return &self;
  ZelkError(ERR_NON_OBJECT);
  return nullptr;
}

// Opens the object's key for the call; REGISTRY_ERROR when it cannot.
bool OpenKey(VarRegister* args, int count, void* context, bool write, OpenedKey& key) {
  Variable* self = SelfObject(args, count);
  if (!self) return false;
  KeyName name;
  if (!SplitName(*self, &name)) {
    RegistryError(ERROR_SUCCESS);
    return false;
  }
  std::vector<std::string> names;
  if (!PathNames(HandlerProcessor(context), name.Rest, &names)) {
    RegistryError(ERROR_SUCCESS);
    return false;
  }
  const LSTATUS status = key.Walk(name.Root, names, write);
  if (status == ERROR_SUCCESS) return true;
  RegistryError(status);
  return false;
}

void MakeVector(Variable& target, int32_t count) {
  target.Clear();
  target.Init(ZV_VECTOR, count);
}

void IsExist(VarRegister& result, VarRegister* args, int count, void* context) {
  Variable* self = SelfObject(args, count);
  if (!self) return;
  KeyName name;
  if (!SplitName(*self, &name)) {
    SetBoolean(result, false);
    return;
  }
  std::vector<std::string> names;
  OpenedKey key;
  SetBoolean(result, PathNames(HandlerProcessor(context), name.Rest, &names) &&
                         key.Walk(name.Root, names, true) == ERROR_SUCCESS);
}

void CreateKey(VarRegister&, VarRegister* args, int count, void*) {
  Variable* self = SelfObject(args, count);
  if (!self) return;
  KeyName name;
  if (!SplitName(*self, &name)) {
    RegistryError(ERROR_SUCCESS);
    return;
  }
  HKEY made = 0;
  DWORD disposition = 0;
  char noClass[] = "";
  const LSTATUS status = RegCreateKeyExA(name.Root, name.Rest.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE,
                                         kFullAccess, nullptr, &made, &disposition);
  if (status != ERROR_SUCCESS) {
    RegistryError(status);
    return;
  }
  RegCloseKey(made);
}

void DeleteKey(VarRegister&, VarRegister* args, int count, void*) {
  Variable* self = SelfObject(args, count);
  if (!self) return;
  KeyName name;
  if (!SplitName(*self, &name)) {
    RegistryError(ERROR_SUCCESS);
    return;
  }
  const LSTATUS status = RegDeleteKeyA(name.Root, name.Rest.c_str());
  if (status != ERROR_SUCCESS) RegistryError(status);
}

// Calls `each` with the name of every subkey, or of every value, of the key
// in index order until it answers false; a failing enumeration is reported
// and ends the walk.
template <class Each>
void EnumerateNames(HKEY key, bool values, Each each) {
  char name[kValueNameSize > kKeyNameSize ? kValueNameSize : kKeyNameSize];
  for (DWORD index = 0;; ++index) {
    DWORD length = values ? kValueNameSize : kKeyNameSize;
    const LSTATUS status = values ? RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
                                  : RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return;
    if (status != ERROR_SUCCESS) {
      RegistryError(status);
      return;
    }
    if (!each(std::string(name, length))) return;
  }
}

void ReadSubKeys(VarRegister& result, VarRegister* args, int count, void* context) {
  OpenedKey key;
  if (!OpenKey(args, count, context, false, key)) return;
  Processor* processor = HandlerProcessor(context);
  if (!processor) return;
  std::string parent = MemberText(Designated(Self(args, count)), "Name");
  if (parent.empty() || parent.back() != '\\') parent += '\\';
  Variable& list = result.GetVar();
  MakeVector(list, 0);
  EnumerateNames(key.Get(), false, [&](const std::string& sub) {
    VarRegister argument;
    AssignText(argument.GetVar(), parent + sub);
    Variable made;
    processor->MakeInstance(made, "RegKey", &argument, 1);
    list.vMoveAppend(made);
    made.Clear();
    argument.GetVar().Clear();
    return true;
  });
}

// The named value's type and size; REGISTRY_ERROR when it cannot be asked,
// UNSUPPORTED_REGISTRY_TYPE above 4.
bool AskValue(HKEY key, const std::string& name, DWORD* type, DWORD* size) {
  const LSTATUS status = RegQueryValueExA(key, name.c_str(), nullptr, type, nullptr, size);
  if (status != ERROR_SUCCESS) {
    RegistryError(status);
    return false;
  }
  if (*type > REG_DWORD) {
    SHELL_SERVICE_ERROR(UNSUPPORTED_REGISTRY_TYPE, nullptr);
    return false;
  }
  return true;
}

void ReadValue(VarRegister& result, VarRegister* args, int count, void* context) {
  OpenedKey key;
  if (!OpenKey(args, count, context, false, key)) return;
  const std::string name = TextArgument(args[0]);
  DWORD type = 0, size = 0;
  if (!AskValue(key.Get(), name, &type, &size)) return;
  if (type == REG_NONE) {
    result.GetVar().Clear();
    return;
  }
  if (type == REG_DWORD) {
    DWORD number = 0;
    DWORD numberSize = sizeof number;
    const LSTATUS status =
        RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&number), &numberSize);
    if (status != ERROR_SUCCESS) {
      RegistryError(status);
      return;
    }
    SetInt(result, static_cast<int32_t>(number));
    return;
  }
  std::vector<BYTE> data(size + 1, 0);
  DWORD read = size;
  const LSTATUS status = RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, data.data(), &read);
  if (status != ERROR_SUCCESS) {
    RegistryError(status);
    return;
  }
  size_t length = read;
  // A text is stored with its closing zero, which is no part of it; one
  // written without it loses no character of its own here.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && length > 0 && data[length - 1] == 0) --length;
  SetText(result, reinterpret_cast<const char*>(data.data()), static_cast<int32_t>(length));
}

void ReadValueType(VarRegister& result, VarRegister* args, int count, void* context) {
  OpenedKey key;
  if (!OpenKey(args, count, context, false, key)) return;
  DWORD type = 0, size = 0;
  if (AskValue(key.Get(), TextArgument(args[0]), &type, &size)) SetInt(result, static_cast<int32_t>(type));
}

// The answer of one of the object's script methods called with the name.
void RunWithName(Processor* processor, const char* method, const std::string& name, Variable& self,
                 Variable& target) {
  VarRegister answer;
  VarRegister argument;
  AssignText(argument.GetVar(), name);
  processor->RunMethod(answer, method, &argument, 1, self);
  target = Designated(answer);
  answer.GetVar().Clear();
  argument.GetVar().Clear();
}

void ReadValues(VarRegister& result, VarRegister* args, int count, void* context) {
  OpenedKey key;
  if (!OpenKey(args, count, context, false, key)) return;
  Processor* processor = HandlerProcessor(context);
  if (!processor) return;
  Variable& self = Designated(Self(args, count));
  Variable& list = result.GetVar();
  MakeVector(list, 0);
  EnumerateNames(key.Get(), true, [&](const std::string& valueName) {
    Variable element;
    element.Init(ZV_VECTOR, 3);
    Variable* parts = element.GetArray();
    if (!parts) return false;
    AssignText(parts[0], valueName);
    RunWithName(processor, "ReadValue", valueName, self, parts[1]);
    RunWithName(processor, "ReadValueType", valueName, self, parts[2]);
    list.vMoveAppend(element);
    element.Clear();
    return true;
  });
}

void WriteValue(VarRegister&, VarRegister* args, int count, void* context) {
  if (!SelfObject(args, count)) return;
  const std::string name = TextArgument(args[0]);
  Variable& value = Designated(args[1]);
  DWORD type = REG_NONE;
  std::string data;
  if (value.GetType() == ZV_EMPTY) {
    type = REG_NONE;
  } else if (value.GetType() == ZV_INT) {
    const DWORD number = static_cast<DWORD>(value.GetLong());
    type = REG_DWORD;
    data.assign(reinterpret_cast<const char*>(&number), sizeof number);
  } else if (value.GetType() == ZV_STRING) {
    // The type argument is read in the three-argument form only.
    type = count >= 4 ? static_cast<DWORD>(Designated(args[2]).GetLongNumb()) : REG_SZ;
    data = StringBytes(value);
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      data.push_back('\0');
    } else if (type != REG_BINARY) {
      SHELL_SERVICE_ERROR(UNSUPPORTED_REGISTRY_TYPE, nullptr);
      return;
    }
  } else {
    SHELL_SERVICE_ERROR(UNSUPPORTED_REGISTRY_TYPE, nullptr);
    return;
  }
  OpenedKey key;
  if (!OpenKey(args, count, context, true, key)) return;
  const LSTATUS status = RegSetValueExA(key.Get(), name.c_str(), 0, type,
                                        reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  if (status != ERROR_SUCCESS) RegistryError(status);
}

void DeleteValue(VarRegister&, VarRegister* args, int count, void* context) {
  OpenedKey key;
  if (!OpenKey(args, count, context, true, key)) return;
  const LSTATUS status = RegDeleteValueA(key.Get(), TextArgument(args[0]).c_str());
  if (status != ERROR_SUCCESS) RegistryError(status);
}

const CFuncDef kRegKeyRecords[] = {
    {IsExist, "RegKey::IsExist(void)"},
    {CreateKey, "RegKey::CreateKey(void)"},
    {DeleteKey, "RegKey::DeleteKey(void)"},
    {ReadSubKeys, "RegKey::ReadSubKeys(void)"},
    {ReadValue, "RegKey::ReadValue(refer object String)"},
    {ReadValueType, "RegKey::ReadValueType(refer object String)"},
    {ReadValues, "RegKey::ReadValues(void)"},
    {WriteValue, "RegKey::WriteValue(refer object String, refer any)"},
    {WriteValue, "RegKey::WriteValue(refer object String, refer any, int)"},
    {DeleteValue, "RegKey::DeleteValue(refer object String)"},
};

// ---- SharedMem

// Read and write, committed, not cached.
const DWORD kMappingProtection = 0x18000004;

// The views this process holds, by the object that mapped each and the
// handle of its mapping: a Handle copied into another object names no view
// of that object, so it neither reaches nor frees the first one's block.
typedef std::pair<int32_t, HANDLE> ViewKey;

std::mutex& ViewsLock() {
  static std::mutex lock;
  return lock;
}
std::map<ViewKey, void*>& Views() {
  static std::map<ViewKey, void*> views;
  return views;
}

ViewKey KeyOf(Variable& self, HANDLE mapping) { return ViewKey(self.GetID(), mapping); }

// The key of the view the object's members name.
ViewKey MemberKey(Variable& self) {
  Variable& handle = Designated(self("Handle"));
  return KeyOf(self, handle.GetType() == ZV_INT ? static_cast<HANDLE>(handle.GetLong()) : 0);
}

void ClearMember(Variable& self, const char* name) { Designated(self(name)).Clear(); }

void SetMember(Variable& self, const char* name, int32_t value) {
  Variable& member = Designated(self(name));
  member.Clear();
  member = static_cast<int>(value);
}

// Runs the object's script method Free, so that an override takes part.
bool FreeByName(Variable& self, void* context) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return false;
  VarRegister answer;
  processor->RunMethod(answer, "Free", nullptr, 0, self);
  answer.GetVar().Clear();
  return true;
}

// Maps all of the mapping (or size bytes of it) and sets the members;
// core error 1 and the handle closed when the view cannot be made.
void MapAndRemember(Variable& self, HANDLE mapping, DWORD size) {
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
  if (!view) {
    CloseHandle(mapping);
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(ViewsLock());
    Views()[KeyOf(self, mapping)] = view;
  }
  SetMember(self, "Handle", static_cast<int32_t>(mapping));
  SetMember(self, "Address", static_cast<int32_t>(reinterpret_cast<intptr_t>(view)));
  // What the view really holds: an existing block keeps its own size.
  SetMember(self, "Len", static_cast<int32_t>(ZkViewLength(view)));
}

void Alloc(VarRegister&, VarRegister* args, int count, void* context) {
  Variable* self = SelfObject(args, count);
  if (!self || !FreeByName(*self, context)) return;
  const std::string name = TextArgument(args[0]);
  const int32_t size = Designated(args[1]).GetLongNumb();
  if (size <= 0) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, kMappingProtection, 0,
                                      static_cast<DWORD>(size), name.c_str());
  if (!mapping) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  MapAndRemember(*self, mapping, 0);
}

void Use(VarRegister&, VarRegister* args, int count, void* context) {
  Variable* self = SelfObject(args, count);
  if (!self || !FreeByName(*self, context)) return;
  const std::string name = TextArgument(args[0]);
  const int32_t size = Designated(args[1]).GetLongNumb();
  if (size < 0) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (!mapping) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  MapAndRemember(*self, mapping, static_cast<DWORD>(size));
}

void Free(VarRegister&, VarRegister* args, int count, void*) {
  Variable* self = SelfObject(args, count);
  if (!self) return;
  if (Designated((*self)("Handle")).GetType() == ZV_EMPTY) return;
  const ViewKey key = MemberKey(*self);
  void* view = nullptr;
  {
    std::lock_guard<std::mutex> hold(ViewsLock());
    auto found = Views().find(key);
    if (found != Views().end()) {
      view = found->second;
      Views().erase(found);
    }
  }
  // A Handle this object was never given is only forgotten, never closed.
  if (view) {
    UnmapViewOfFile(view);
    CloseHandle(key.second);
  }
  ClearMember(*self, "Handle");
  ClearMember(*self, "Address");
  ClearMember(*self, "Len");
}

// The object's view and its real length; false when it holds none.
bool ViewOf(Variable& self, char** view, size_t* length) {
  const ViewKey key = MemberKey(self);
  std::lock_guard<std::mutex> hold(ViewsLock());
  auto found = Views().find(key);
  if (found == Views().end()) return false;
  *view = static_cast<char*>(found->second);
  *length = ZkViewLength(found->second);
  return true;
}

bool Inside(int64_t offset, int64_t count, int64_t length) {
  return offset >= 0 && count >= 0 && offset + count <= length;
}

void CopyToMem(VarRegister&, VarRegister* args, int count, void*) {
  Variable* self = SelfObject(args, count);
  if (!self) return;
  const int32_t at = Designated(args[0]).GetLongNumb();
  Variable& source = Designated(args[1]);
  const int32_t from = Designated(args[2]).GetLongNumb();
  const int32_t n = Designated(args[3]).GetLongNumb();
  char* view = nullptr;
  size_t length = 0;
  const int32_t sourceLength = source.GetType() == ZV_STRING ? source.GetLen() : 0;
  if (!ViewOf(*self, &view, &length) || !Inside(at, n, static_cast<int64_t>(length)) ||
      !Inside(from, n, sourceLength)) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return;
  }
  if (n > 0) memmove(view + at, source.GetData() + from, static_cast<size_t>(n));
}

void CopyFromMem(VarRegister&, VarRegister* args, int count, void*) {
  Variable* self = SelfObject(args, count);
  if (!self) return;
  const int32_t at = Designated(args[0]).GetLongNumb();
  Variable& target = Designated(args[1]);
  const int32_t to = Designated(args[2]).GetLongNumb();
  const int32_t n = Designated(args[3]).GetLongNumb();
  char* view = nullptr;
  size_t length = 0;
  std::string text = StringBytes(target);
  if (target.GetType() != ZV_STRING || !Inside(to, n, static_cast<int64_t>(text.size())) ||
      !ViewOf(*self, &view, &length) || !Inside(at, n, static_cast<int64_t>(length))) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return;
  }
  if (n <= 0) return;
  memcpy(&text[static_cast<size_t>(to)], view + at, static_cast<size_t>(n));
  AssignText(target, text);
}

const CFuncDef kSharedMemRecords[] = {
    {Alloc, "SharedMem::Alloc(object String, int)"},
    {Use, "SharedMem::Use(object String, int)"},
    {Free, "SharedMem::Free(void)"},
    {CopyToMem, "SharedMem::CopyToMem(int, refer object String, int, int)"},
    {CopyFromMem, "SharedMem::CopyFromMem(int, refer object String, int, int)"},
};

}  // namespace
}  // namespace systools

ZkBindingGroup RegKeyBindings() {
  return ZkBindingGroup{systools::kRegKeyRecords,
                        static_cast<int>(sizeof systools::kRegKeyRecords / sizeof systools::kRegKeyRecords[0])};
}

ZkBindingGroup SharedMemBindings() {
  return ZkBindingGroup{systools::kSharedMemRecords,
                        static_cast<int>(sizeof systools::kSharedMemRecords / sizeof systools::kSharedMemRecords[0])};
}
