// Library modules and resources: running the modules that a container (or a
// host's own image) carries, and reading one packed value from a resource.
//
// A container lists its modules in the "ZK_PROJECT" resource "PROJECT"; each
// module is a "ZK_FILE" resource holding a packed serialized script function
// whose text is the module's source. Running a module runs its top-level
// code once: what it defines stays in the process-wide tables, its
// functions compile when first called, and the temporary global that held
// it while it ran is gone afterwards.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "Engine.h"
#include "Packing.h"
#include "Processor.h"
#include "String.h"
#include "TABLES.h"
#include "Variable.h"
#include "ZelkError.h"
#include "ZelkHeap.h"
#include "platform/winlibrary.h"
#include "platform/winresource.h"

namespace {

const char kProjectType[] = "ZK_PROJECT";
const char kProjectName[] = "PROJECT";
const char kModuleType[] = "ZK_FILE";

// Characters of a file name the loader takes, as LoadDLL does.
const size_t kPathLimit = 260;

std::string Formatted(const char* format, const char* text) {
  std::string line(format);
  const size_t at = line.find("%s");
  if (at != std::string::npos) line.replace(at, 2, text ? text : "");
  return line;
}

// The text of a load-list element; null for an element that is no text.
const char* ModuleNameOf(const Variable& element) {
  return element.GetType() == ZV_STRING ? element.GetData() : nullptr;
}

}  // namespace

int Processor::VarFromResource(Variable& result, const char* name, const char* type, HMODULE module) {
  if (!name || !type) return 0;
  HRSRC resource = FindResourceA(module, name, type);
  if (!resource) return 0;
  HGLOBAL loaded = LoadResource(module, resource);
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  const DWORD size = SizeofResource(module, resource);
  if (!bytes || size >= (DWORD)kMaxStringLength) return 0;
  char* copy = static_cast<char*>(HMALLOC((int)size + 1));
  if (!copy) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  memcpy(copy, bytes, size);
  copy[size] = '\0';
  Variable packed;
  packed.Use(copy, (int32_t)size + 1);
  return VarPack::LZWDecomp(result, packed);
}

int Processor::VarFromResource(Variable& result, const char* name, const char* type, const char* fileName) {
  if (!fileName || !name) return 0;
  if (!*fileName) return VarFromResource(result, name, type, GetInstance());
  // The file name as LoadDLL takes it, and its table key: the part after
  // the last backslash or colon, lower-cased.
  std::string path(fileName, strnlen(fileName, kPathLimit));
  for (char& c : path)
    if (c == '/') c = '\\';
  const size_t cut = path.find_last_of("\\:");
  std::string key = cut == std::string::npos ? path : path.substr(cut + 1);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
  if (HMODULE loaded = GetDLLHandle(key.c_str())) return VarFromResource(result, name, type, loaded);
  HMODULE module = OpenLibrary(path.c_str());
  if (!module) return 0;
  const int read = VarFromResource(result, name, type, module);
  FreeLibrary(module);
  return read;
}

int Processor::LoadZelkLib(HMODULE module) {
  EnterCriticalSection();
  Variable list;
  int result = 0;
  if (VarFromResource(list, kProjectName, kProjectType, module) && list.IsVector()) {
    const int32_t count = list.GetDim();
    for (int32_t i = 0; i < count && !GetEndFlagStatus(); ++i) {
      Variable* elements = list.GetArray();
      if (!elements) break;
      const std::string name = ModuleNameOf(elements[i]) ? ModuleNameOf(elements[i]) : "";
      const uint16_t nameID = ConvertFileNameToFunctionName(name.c_str());
      // A global of that name that exists already is left alone, as RunFile
      // leaves it: the module is then held by this call only.
      bool temporary = nameID && Globals.Look(nameID) == nullptr;
      Variable local;
      Variable* holder = &local;
      if (temporary) {
        HashTableUIDItem* item = Globals.InsertWord(nameID);
        if (item)
          holder = static_cast<Variable*>(item->GetValue());
        else
          temporary = false;
      }
      if (!name.empty()) VarFromResource(*holder, name.c_str(), kModuleType, module);
      if (holder->GetType() == ZV_SFUNC) {
        if (DoIt(*holder, nullptr)) ErrorOutput(Formatted("Error In File: %s\r\n", name.c_str()).c_str());
        result = 1;
      } else {
        ErrorOutput(Formatted("Can't Run File: %s\r\n", name.c_str()).c_str());
        // A damaged resource has reported its error; it does not stop the
        // modules that follow, as a failing module does not.
        ClearErrorStatus();
        ClearLastError();
      }
      if (temporary) Globals.RemoveWord(nameID);
    }
  }
  LeaveCriticalSection();
  return result;
}

void Processor::GetZelkLibModules(HMODULE module, Variable& result) {
  Variable list;
  result.Init(ZV_VECTOR, (int32_t)0);
  if (!VarFromResource(list, kProjectName, kProjectType, module) || !list.IsVector()) return;
  const int32_t count = list.GetDim();
  for (int32_t i = 0; i < count; ++i) {
    const char* name = ModuleNameOf(list.GetArray()[i]);
    Variable value;
    if (name) VarFromResource(value, name, kModuleType, module);
    result.vMoveAppend(value);
  }
}
