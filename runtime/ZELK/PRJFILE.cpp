// Files and projects: running source files, extension libraries and other
// files by their kind, project lists, and top-level runs of function values.
//
// A source file becomes a script function whose text is the file's text; it
// is held in a temporary global named after the file while it runs, and what
// it defines stays behind in the process-wide tables.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine.h"
#include "FIELDTAB.h"
#include "Buffer.h"
#include "Func.h"
#include "Object.h"
#include "TABLES.h"
#include "VarClass.h"
#include "Processor.h"
#include "String.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "RC5.h"
#include "../library/SysServices.h"
#include "ZelkError.h"
#include "platform/winfile.h"
#include "platform/winprofile.h"

namespace {

// The run time's own source position reported when a top-level run leaves
// the value stack unbalanced.
const char kOwnFile[] = "PRCSSR";
const int32_t kOwnLine = 359;

// Names are significant in their first 33 characters.
const size_t kNameChars = 33;

std::string Formatted(const char* format, const char* path) {
  std::string text(format);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path ? path : "");
  return text;
}

// The extension after the last dot that follows the last path separator, or
// null when there is none.
const char* Extension(const char* path) {
  for (const char* p = path + strlen(path); p > path; --p) {
    char c = p[-1];
    if (c == '\\' || c == '/') return nullptr;
    if (c == '.') return p;
  }
  return nullptr;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != *prefix) return false;
  }
  return true;
}

bool IsSourceExtension(const char* ext) {
  if (StartsWithNoCase(ext, "zlk")) return true;
  return strcmp(ext, "h") == 0 || strcmp(ext, "H") == 0 || strcmp(ext, "l") == 0 || strcmp(ext, "L") == 0;
}

// Reads one line of any length; false at the end of the file. A project
// line is only ever looked at up to its first word, but it is read whole so
// that the tail of a long line is never taken for a line of its own.
bool ReadLine(FILE* file, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back((char)c);
  }
  return any;
}

// The global, named after a file, that holds the file's code while it loads
// and runs, for as long as the holder lives. A global of that name that
// exists already (a file that runs itself, or a script's own global) is left
// alone: overwriting it would free code that may be running, and removing it
// would lose the script's value. The file is then held by this holder only.
class FileCodeHolder {
 public:
  explicit FileCodeHolder(uint16_t nameID) : NameID(nameID), Temporary(Engine::Globals.Look(nameID) == nullptr) {
    if (!Temporary) return;
    HashTableUIDItem* item = Engine::Globals.InsertWord(nameID);
    if (item) Holder = static_cast<Variable*>(item->GetValue());
    else Temporary = false;
  }
  ~FileCodeHolder() {
    if (Temporary) Engine::Globals.RemoveWord(NameID);
  }
  FileCodeHolder(const FileCodeHolder&) = delete;
  FileCodeHolder& operator=(const FileCodeHolder&) = delete;
  Variable& Code() { return *Holder; }

 private:
  uint16_t NameID;
  bool Temporary;
  Variable Local;
  Variable* Holder = &Local;
};

}  // namespace

uint16_t Processor::ConvertFileNameToFunctionName(const char* path) {
  std::string name(path ? path : "");
  if (name.size() > kNameChars) name.resize(kNameChars);
  for (char& c : name) {
    unsigned char u = (unsigned char)c;
    bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u >= 128;
    if (!keep) c = '_';
  }
  return Token::GetNameID(name.c_str());
}

int Processor::LoadFile(Variable& target, const char* path) {
  FILE* file = ZkFopen(path, "rb");
  if (!file) {
    ErrorOutput(Formatted("Can't open source file %s\r\n", path).c_str());
    return 0;
  }
  int loaded = 0;
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  if (length >= 0 && fseek(file, 0, SEEK_SET) == 0) {
    char* text = (char*)malloc((size_t)length + 1);
    if (text) {
      size_t got = fread(text, 1, (size_t)length, file);
      text[got] = 0;
      target.Init(ZV_SFUNC, text);
      free(text);
      loaded = 1;
    }
  }
  fclose(file);
  return loaded;
}

int Processor::DoIt(Variable& function, const char* fileName) {
  EnterCriticalSection();
  ++Busy;
  ErrorStatus = 0;
  LastError = 0;
  SetFileNamePtr(fileName);
  uint16_t type = function.GetType();
  if ((type == ZV_SFUNC || type == ZV_RFUNC) && function.GetFunction()) {
    VFunc* code = function.GetFunction();
    code->SetStartLine(0);
    code->SetFileName(fileName);
    VarRegister* top = Top;
    RunZelkFunction(function, nullptr, 0);
    if (Top != top) {
      ZelkError(ERR_INNER_ERROR, kOwnLine, kOwnFile, nullptr);
      if (Top > top) Pop((int32_t)(Top - top));
    }
  }
  Accumulator.ClearVar();
  LowerBusy();
  int failed = ErrorStatus != 0;
  ErrorStatus = 0;
  LastError = 0;
  LeaveCriticalSection();
  return failed;
}

int Processor::RunFile(const char* path) {
  if (!path) return 0;
  const char* ext = Extension(path);
  if (ext && StartsWithNoCase(ext, "dll")) return LoadDLL(path);
  if (ext && !IsSourceExtension(ext)) {
    EnterCriticalSection();
    VarRegister args[2];
    args[0].GetVar().Init(ZV_STRING, path);
    args[1].GetVar().Init(ZV_STRING, ext);
    VarRegister answer;
    RunMethod(answer, "RunNonZelkFile", args, 2, ZelkInstance);
    int result = 0;
    if (answer.GetVar().GetType() == ZV_BOOLEAN) {
      result = answer.GetVar().GetLong() != 0;
    } else {
      ZelkError(ERR_MUST_BE_BOOLEAN);
    }
    answer.Clear();
    args[0].Clear();
    args[1].Clear();
    LeaveCriticalSection();
    return result;
  }

  uint16_t nameID = ConvertFileNameToFunctionName(path);
  EnterCriticalSection();
  int result = 0;
  {
    FileCodeHolder holder(nameID);
    if (LoadFile(holder.Code(), path)) {
      if (DoIt(holder.Code(), AddToFileList(path))) ErrorOutput(Formatted("Error In File: %s\r\n", path).c_str());
      result = 1;
    }
  }
  LeaveCriticalSection();
  return result;
}

void Processor::UpdateFile(VarRegister& result, const char* path) {
  if (!path) {
    result = (int32_t)0;
    return;
  }
  uint16_t nameID = ConvertFileNameToFunctionName(path);
  EnterCriticalSection();
  {
    FileCodeHolder holder(nameID);
    if (LoadFile(holder.Code(), path)) {
      ErrorOutput(Formatted("Run File: %s\r\n", path).c_str());
      const char* stored = AddToFileList(path);
      if (VFunc* code = holder.Code().GetFunction()) {
        code->SetStartLine(0);
        code->SetFileName(stored);
      }
      int32_t mode = RedefinitionFlag;
      RedefinitionFlag = 1;
      // RunFunction sets the accumulator and the caller's error state aside
      // and puts them back.
      VarRegister ignored;
      RunFunction(ignored, holder.Code(), nullptr, 0);
      ignored.Clear();
      RedefinitionFlag = mode;
      result = (int32_t)1;
    } else {
      result = (int32_t)0;
    }
  }
  LeaveCriticalSection();
}

void Processor::DoProject(const char* path) {
  FILE* file = path ? ZkFopen(path, "rb") : nullptr;
  if (!file) {
    ErrorOutput(Formatted("Can't open project file %s\r\n", path).c_str());
    return;
  }
  std::string line;
  while (ReadLine(file, line)) {
    size_t start = line.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) continue;
    size_t end = line.find_first_of(" \t\r\n", start);
    std::string name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    RunFile(name.c_str());
  }
  fclose(file);
}

void Processor::DoProject(Variable& functions) {
  if (!functions.IsVector()) return;
  EnterCriticalSection();
  // Each element is copied before it runs: a module may grow or replace the
  // vector it came from, which would move or free the element under it.
  Variable list(functions);
  Variable* elements = list.GetArray();
  int32_t count = list.GetDim();
  for (int32_t i = 0; elements && i < count; ++i) {
    Variable function(elements[i]);
    DoIt(function, nullptr);
  }
  LeaveCriticalSection();
}

// ---------------------------------------------------------------- all objects

namespace {

// The run time's own source position of a missing class in the core.
const int32_t kNoClassLine = 2914;

}  // namespace

void Processor::GetObjectList(VarClass* cls, std::vector<int32_t>& ids) {
  HashTableWalk walk(Active);
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext()) {
    auto* entry = static_cast<ObjectListItem*>(item);
    if (entry->Instance && entry->Instance->GetClass() == cls) ids.push_back(entry->Key);
  }
  for (int i = 0; i < cls->GetNumberChilds(); ++i) {
    if (VarClass* child = cls->GetChild(i)) GetObjectList(child, ids);
  }
}

void Processor::_SendMessageToAllObjects(VarClass* cls, uint16_t methodID, VarRegister* args, int count) {
  if (!args || count < 0) count = 0;
  if (!cls) {
    ZelkError(ERR_INNER_ERROR, kNoClassLine, kOwnFile, nullptr);
    return;
  }
  Variable* method = cls->GetMethod(methodID, args, count);
  if (StackBottom && GetDepth() + count >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return;
  }
  std::vector<int32_t> ids;
  GetObjectList(cls, ids);
  // A class reached along two parent lines lists its objects twice.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  ++Busy;
  VarRegister unused;
  VarRegister saved;
  SetAccumulatorAside(unused, saved);
  for (int32_t id : ids) {
    if (ErrorStatus) break;
    Variable* owner = GetObject(id);
    Object* object = owner ? owner->GetObject() : nullptr;
    if (!object) continue;
    if (!method) {
      Buffer text(128);
      PrintCall(cls->GetClassName(), methodID, args, count, text);
      ZelkWarning(ERR_METHOD_NOT_FOUND, text.GetData());
      break;
    }
    // Every object gets the arguments as the caller gave them, whatever an
    // earlier call did to its parameters.
    std::vector<VarRegister> copies((size_t)count);
    for (int i = 0; i < count; ++i) copies[(size_t)i] = args[i];
    CallOnObject(*method, object, copies.data(), count);
    for (VarRegister& copy : copies) copy.Clear();
  }
  PutAccumulatorBack(unused, saved);
  LowerBusy();
}

void Processor::SendMessageToAllObjects(const char* className, const char* methodName, VarRegister* args,
                                        int count) {
  EnterCriticalSection();
  VarClass* cls = FindClass(Token::GetNameID(className ? className : ""));
  if (cls) _SendMessageToAllObjects(cls, Token::GetNameID(methodName ? methodName : ""), args, count);
  LeaveCriticalSection();
}

// ---------------------------------------------------------------- requests

void Processor::RunRequest(VarRegister& result, const char* source, const char* fileName, int32_t firstLine,
                           VarRegister* args, int count) {
  if (!args || count < 0) count = 0;
  uint32_t breakStatus = BreakStatus;
  uint32_t errorStatus = ErrorStatus;
  uint16_t lastError = LastError;
  int32_t stopRequest = StopRequest;
  int32_t stepMode = StepMode;
  int32_t returnStop = ReturnStop;
  EnterCriticalSection();
  ++Busy;
  BreakStatus = 0;
  ErrorStatus = 0;
  LastError = 0;
  StopRequest = 0;
  StepMode = 0;
  ReturnStop = 0;
  {
    Variable function(ZV_SFUNC, source ? source : "");
    VarRegister saved;
    SetAccumulatorAside(result, saved);
    const char* stored = fileName ? AddToFileList(fileName) : nullptr;
    // The text's first line is the given line of the file; the function
    // counts its lines on from the line before it.
    if (VFunc* code = function.GetFunction()) {
      code->SetStartLine(firstLine > 0 ? firstLine - 1 : firstLine);
      code->SetFileName(stored);
    }
    Variable* self = EvalLevel >= 0 ? GetThisFromLevel(EvalLevel - 1) : nullptr;
    Object* object = self ? self->GetObject() : nullptr;
    if (object) {
      CallOnObject(function, object, args, count);
    } else if (StackBottom && GetDepth() + count > kStackLimit) {
      ZelkError(ERR_STACK_OVERFLOW);
    } else if (PushParam(args, count)) {
      RunZelkFunction(function, nullptr, count);
      PopParam(args, count);
    }
    // A result designating a constant of the temporary function would
    // dangle once the function is gone.
    if (!ErrorStatus) {
      HandOverResult(result);
      if (result.GetType() == VarRegister::kConstant) result.ToTemp();
    } else {
      Accumulator.ClearVar();
    }
    PutAccumulatorBack(result, saved);
  }
  BreakStatus = breakStatus;
  ErrorStatus = errorStatus;
  LastError = lastError;
  StopRequest = stopRequest;
  StepMode = stepMode;
  ReturnStop = returnStop;
  LowerBusy();
  LeaveCriticalSection();
}

void Processor::RunRequestOnLevel(VarRegister& result, const char* source, int32_t level, VarRegister* args,
                                  int count) {
  EnterCriticalSection();
  if (level >= 0 && level < GetStackDepth()) {
    int32_t stopOnError = StopOnError;
    int32_t runLevel = EvalLevel;
    int32_t mode = RedefinitionFlag;
    EvalLevel = level;
    RedefinitionFlag = 1;
    StopOnError = 0;
    RunRequest(result, source, nullptr, -1, args, count);
    StopOnError = stopOnError;
    EvalLevel = runLevel;
    RedefinitionFlag = mode;
  }
  LeaveCriticalSection();
}

namespace {

// The function form of a request, [function text, argument 1, ...]: the
// text of element 0 (a String, a function's source, an object that answers
// a text) and the further elements as argument registers that hold copies,
// so that the callee's changes never reach the request itself.
struct RequestCall {
  RequestCall(Variable* values, int count) {
    if (!values || count < 1) return;
    Source = values[0].GetData();
    Args.reserve((size_t)(count - 1));
    for (int i = 1; i < count; ++i) Args.emplace_back(values[i]);
  }
  ~RequestCall() {
    for (VarRegister& arg : Args) arg.Clear();
  }
  VarRegister* First() { return Args.empty() ? nullptr : Args.data(); }
  int Count() const { return (int)Args.size(); }

  const char* Source = nullptr;
  std::vector<VarRegister> Args;
};

}  // namespace

void Processor::ProcessRequest(VarRegister& result, const char* source, const char* fileName, int32_t firstLine) {
  RunRequest(result, source, fileName, firstLine, nullptr, 0);
}

void Processor::ProcessRequest(VarRegister& result, Variable* values, int count) {
  EnterCriticalSection();
  {
    RequestCall call(values, count);
    if (call.Source) RunRequest(result, call.Source, nullptr, -1, call.First(), call.Count());
  }
  LeaveCriticalSection();
}

void Processor::RunOnLevel(VarRegister& result, const char* source, int32_t level) {
  RunRequestOnLevel(result, source, level, nullptr, 0);
}

void Processor::RunOnLevel(VarRegister& result, Variable* values, int count, int32_t level) {
  EnterCriticalSection();
  {
    RequestCall call(values, count);
    if (call.Source) RunRequestOnLevel(result, call.Source, level, call.First(), call.Count());
  }
  LeaveCriticalSection();
}

void Processor::Update(VarRegister& result, const char* fileName, int32_t firstLine, const char* source) {
  RunRequest(result, source, fileName, firstLine, nullptr, 0);
}

// ---------------------------------------------------------------- programs

// Both forms hand on to the library's process services, which other
// subsystems and the scripts' Zelk::Exec share.
int32_t Processor::CreateProcessA(const char* commandLine, int wait, int hidden, const char* environment,
                                  int32_t passOn, uint32_t creationFlags, int waitForInputIdle) {
  EnterCriticalSection();
  int32_t result = ExecProcess(commandLine, wait, hidden, environment, passOn, creationFlags, waitForInputIdle);
  LeaveCriticalSection();
  return result;
}

int32_t Processor::CreateProcessA(const char* commandLine, int hidden, const char* user, const char* domain,
                                  const char* password, const char* environment, int32_t passOn,
                                  uint32_t creationFlags, int waitForInputIdle) {
  EnterCriticalSection();
  int32_t result = ExecProcessAsUser(commandLine, hidden, user, domain, password, environment, passOn,
                                     creationFlags, waitForInputIdle);
  LeaveCriticalSection();
  return result;
}

// ---------------------------------------------------------------- passwords

namespace {

// Used when the installation's settings name no key numbers.
const uint32_t kDefaultKey1 = 0x5A454C4Bu;
const uint32_t kDefaultKey2 = 0x32303236u;

uint32_t KeySetting(const char* ini, const char* name, uint32_t fallback) {
  char text[32] = "";
  GetPrivateProfileStringA("ZelkInterp", name, "", text, sizeof text, ini);
  if (!text[0]) return fallback;
  char* end = nullptr;
  unsigned long value = strtoul(text, &end, 0);
  return end && end != text ? (uint32_t)value : fallback;
}

// The key text of two numbers written as hexadecimal one after the other.
void KeyText(Variable& key, uint32_t first, uint32_t second) {
  char text[24];
  snprintf(text, sizeof text, "%x%x", first, second);
  key.Init(ZV_STRING, text);
  memset(text, 0, sizeof text);
}

// Overwrites the key text before its storage goes back to the heap.
void WipeKey(Variable& key) {
  if (char* data = key.GetData()) memset(data, 0, strlen(data));
  key.Clear();
}

}  // namespace

void Processor::CodePassword(Variable& password, Variable& result) {
  EnterCriticalSection();
  char ini[MAX_PATH + 1] = "";
  GetIniFileName(ini);
  Variable key;
  KeyText(key, KeySetting(ini, "CodeKey1", kDefaultKey1), KeySetting(ini, "CodeKey2", kDefaultKey2));
  VarRC5::Rc5Encode(password, result, key, 1);
  WipeKey(key);
  LeaveCriticalSection();
}

void Processor::RP(Variable& result, Variable& enciphered) {
  EnterCriticalSection();
  char ini[MAX_PATH + 1] = "";
  GetIniFileName(ini);
  uint32_t first = KeySetting(ini, "CodeKey1", kDefaultKey1);
  uint32_t second = KeySetting(ini, "CodeKey2", kDefaultKey2);
  Variable key;
  KeyText(key, KeySetting(ini, "DecodeKey1", first), KeySetting(ini, "DecodeKey2", second));
  VarRC5::Rc5Decode(result, enciphered, key);
  WipeKey(key);
  LeaveCriticalSection();
}
