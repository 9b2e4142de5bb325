// The main host's automation server: the server object, its factory, the
// dispatch objects over script objects and the exposed-object list.
#include "ComServer.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <set>
#include <vector>

#include "ComMarshal.h"
#include "CommandSwitches.h"
#include "CommandWords.h"
#include "HostApp.h"
#include "Processor.h"
#include "Token.h"
#include "ZelkError.h"
#include "platform/wintext.h"

namespace zkhost {

namespace {

// The script class and the member of it that holds the script's server object. GetClassMember
// looks them up when ComServerObject is built, and RunServerMethod does nothing when the result is
// null.
const char kServerClass[] = "ZelkCOMServer";
const char kServerMember[] = "Server";
const char kTraceFunction[] = "COMTraceCallback";
// DirectInvoke returns this text to the client when a method gives no value.
const char kEmptyResult[] = "EMPTY";

// An entry of the exposed list is a pair of key and object. The pair is inserted with 0 as a
// placeholder at the position its key calls for, then the object is moved into slot 1. The lookups
// below compare element 0 in the same way, so the comparisons must change together.
const char kInsertText[] =
    "param v, obj; new i = v->BInsert(<<%ld, 0>>, <|param key, elem; return key[0] <> elem[0];|>); v[i][1] <- obj;";
const char kIndexOfKeyText[] = "param v; return v->BFind(%ld, <|param key, elem; return key <> elem[0];|>); ";
// The test for -1 makes removing an absent key do nothing.
const char kRemoveText[] =
    "param v; new i = v->BFind(%ld, <|param key, elem; return key <> elem[0];|>); if (i != -1) v->Remove(i); ";
const char kFindClassText[] = "param v; return  v->Find(\"%s\");";
// The method list is a list of lists: the inner Find looks for the name within one element, and
// the outer one gives the position of an element that holds it, or -1.
const char kFindMethodText[] = "param v; return v->Find(\"%s\", 0, <|param key, elem; return elem->Find(key) != -1; |>); ";
// Looks the method up by name and returns the second half of its pair, the positions of its
// WString arguments. An unknown method gives an empty list, so DirectInvoke converts no argument
// specially.
const char kWStringParamsText[] =
    "param v;new i = v->BFind(\"%s\", <|param key, elem; return key <> elem[0];|>);if (i == -1)return "
    "<<>>;return v[i][1];";

// Set at the end of ComServerObject's constructor, so only an object whose type library was loaded
// gets here, and cleared by its destructor. RunServerCall compares a record's target with it
// before using the target.
ComServerObject* g_pCurrentServer = nullptr;

// The exposed-object list, and the dispatch objects alive; both only on
// the main thread, but the live set is also asked from other threads when
// a call arrives.
Variable* g_pExposed = nullptr;
std::mutex g_LiveLock;
// Holds bare addresses and owns nothing. Callers take g_LiveLock before they touch the set.
std::set<const void*>& LiveObjects() {
  static std::set<const void*> live;
  return live;
}

void FreeExposedList() {
  delete g_pExposed;
  g_pExposed = nullptr;
}

// The cast to long matches the %ld in the list texts, whatever type int32_t stands for.
std::string WithNumber(const char* format, int32_t key) {
  char text[512];
  snprintf(text, sizeof text, format, static_cast<long>(key));
  return text;
}

// Puts the name in place of the first %s without quoting or escaping it. The name becomes part of
// script source, so callers check it with Token::IsPlainName first.
std::string WithName(const char* format, const char* name) {
  std::string text(format);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

// Runs a list text with the list (by reference) and an optional second
// argument; the result's number, -1 when it gave none.
int32_t RunListText(Processor* processor, const std::string& text, Variable* list, Variable* second) {
  if (!processor || !list) return -1;
  VarRegister args[2];
  // Passing by reference lets the text change the caller's own list; Insert and Remove depend on
  // that.
  args[0].PointTo(list);
  args[0].SetRef();
  if (second) {
    args[1].PointTo(second);
    args[1].SetRef();
  }
  VarRegister result;
  processor->RunFunction(result, text.c_str(), args, second ? 2 : 1);
  Variable& value = result.GetVar();
  // A result that is no number gives -1, the same as "not found", so that callers need a single
  // test.
  int32_t answer = value.IsNumber() ? static_cast<int32_t>(value.GetLongNumb()) : -1;
  result.Clear();
  return answer;
}

// The UTF-16 text of an ANSI text, as a new BSTR.
BSTR ToBstr(const std::string& text) {
  // The size asked for includes the terminating zero. The caller owns the returned BSTR; a failed
  // conversion still gives an empty one.
  int units = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), -1, nullptr, 0);
  if (units <= 0) return SysAllocString(u"");
  std::vector<OLECHAR> wide(static_cast<size_t>(units));
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), -1, wide.data(), units);
  return SysAllocString(wide.data());
}

// The ANSI text of a UTF-16 text; false when a character has no ANSI form.
bool ToAnsi(const OLECHAR* text, std::string& out) {
  out.clear();
  if (!text) return false;
  BOOL lossy = FALSE;
  // The first pass measures and also reports whether a character had to be replaced. A replaced
  // character would make a different name, so the text is refused instead of being looked up.
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, &lossy);
  if (bytes <= 0 || lossy) return false;
  std::vector<char> narrow(static_cast<size_t>(bytes));
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), bytes, nullptr, nullptr);
  out = narrow.data();
  return true;
}

// Runs a method of the server object with at most one text argument.
void RunServerMethod(Processor* processor, Variable* server, const char* method, const char* argument,
                     VarRegister& result) {
  // Without a processor or a server object the result register is left as the caller made it.
  if (!processor || !server) return;
  if (argument) {
    VarRegister arg;
    arg.GetTemp() = argument;
    processor->RunMethod(result, method, &arg, 1, *server);
    arg.Clear();
  } else {
    processor->RunMethod(result, method, nullptr, 0, *server);
  }
}


}  // namespace

ComServerObject* CurrentComServer() { return g_pCurrentServer; }

// ---------------------------------------------------------------- the type library's path

namespace {

const zkswitch::SwitchRule kProjectSwitch[] = {{"p", zkswitch::ValueForm::Path, 0}};

// Where the project switch's word begins in the line, behind the quote
// that may open it; npos when there is none.
size_t ProjectSwitchAt(const std::string& commandLine) {
  // Positions refer to the raw line, since TypeLibraryPath cuts its text from there. For a line
  // that begins with "/pa b.prj" in quotes the answer is 1, the slash behind the quote.
  for (const CommandWord& word : SplitCommandWords(commandLine.c_str())) {
    if (zkswitch::EndsSwitches(word.Text)) break;
    if (IsProjectWord(word.Text)) return commandLine[word.Start] == '"' ? word.Start + 1 : word.Start;
  }
  return std::string::npos;
}

}  // namespace

bool IsProjectWord(const std::string& word) { return zkswitch::MatchSwitch(word, kProjectSwitch) != nullptr; }

bool NamesProject(const std::string& commandLine) { return ProjectSwitchAt(commandLine) != std::string::npos; }

// One leading hyphen or slash is skipped and the rest must match exactly, case included. So
// -Embedding, /Embedding and Embedding count, and /pEmbedding does not.
bool StartedByCom(const std::string& commandLine) {
  for (const std::string& word : SplitCommandLine(commandLine.c_str())) {
    if (zkswitch::EndsSwitches(word)) break;
    size_t start = !word.empty() && (word[0] == '-' || word[0] == '/') ? 1 : 0;
    if (word.compare(start, std::string::npos, "Embedding") == 0) return true;
  }
  return false;
}

// The rule for a name with an extension: its last three characters become
// "TLB" (an extension shorter than three takes part of the name with it).
static void ReplaceLastThree(std::string& path) {
  if (path.size() >= 3) path.replace(path.size() - 3, 3, "TLB");
}

// Registration, unregistration and ComServerObject all find the library through this rule, so a
// change here separates a running server from libraries registered earlier.
std::string TypeLibraryPath(const std::string& commandLine, const std::string& exePath) {
  std::string path;
  size_t at = ProjectSwitchAt(commandLine);
  if (at != std::string::npos) {
    // Skips the two characters of the switch; a quote that opens behind them is dropped next.
    path = commandLine.substr(at + 2);
    if (!path.empty() && path[0] == '"') path.erase(0, 1);
    // The extension's dot is the first one of the file's name: a dot in a
    // folder name (common on Linux) is followed by a separator before the
    // word ends.
    size_t dot = std::string::npos;
    // For "/my.dir/app.prj /x" the dot at 3 is followed by the separator at 7 with no blank
    // between, so it belongs to a folder. The dot at 11 meets the blank at 15 before the slash at
    // 16 and is taken.
    for (size_t i = path.find('.'); i != std::string::npos; i = path.find('.', i + 1)) {
      size_t separator = path.find_first_of("\\/", i);
      if (separator == std::string::npos || path.find_first_of(" \t\"", i) < separator) {
        dot = i;
        break;
      }
    }
    if (dot != std::string::npos) {
      // Keeps the dot and three characters, which cuts off the rest of the command line:
      // "/my.dir/app.prj /x" becomes /my.dir/app.prj and then /my.dir/app.TLB.
      if (dot + 4 < path.size()) path.resize(dot + 4);
      ReplaceLastThree(path);
    } else {
      // Without an extension the path ends at the first blank or quote, so "demo /x" gives
      // demo.TLB.
      size_t end = path.find_first_of(" \t\"");
      if (end != std::string::npos) path.resize(end);
      path += ".TLB";
    }
  } else {
    path = exePath;
    size_t slash = path.find_last_of("\\/");
    size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: /opt/v1.2/host gets .TLB appended,
    // while /opt/host.exe becomes /opt/host.TLB.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
      path += ".TLB";
    else
      ReplaceLastThree(path);
  }
  // Leaves room for the terminating zero in the MAX_PATH buffers that callers convert the path
  // into.
  if (path.size() > MAX_PATH - 1) path.resize(MAX_PATH - 1);
  return path;
}

// ---------------------------------------------------------------- the exposed-object list

namespace ExposedObjects {

Variable* List() {
  if (!g_pExposed) {
    g_pExposed = new Variable;
    g_pExposed->Init(ZV_VECTOR, 0);
    static std::once_flag atExit;
    // Registered once per process although Empty replaces the list, because FreeExposedList reads
    // the pointer at exit and so frees whichever list is current.
    std::call_once(atExit, [] { atexit(FreeExposedList); });
  }
  return g_pExposed;
}

void Insert(Processor* processor, int32_t key, Variable& object) {
  RunListText(processor, WithNumber(kInsertText, key), List(), &object);
}

int32_t IndexOfKey(Processor* processor, int32_t key) {
  return RunListText(processor, WithNumber(kIndexOfKeyText, key), List(), nullptr);
}

void Remove(Processor* processor, int32_t key) { RunListText(processor, WithNumber(kRemoveText, key), List(), nullptr); }

// Compared natively: the object is the same heap object as the entry's,
// whether either side holds it directly or through a pointer. (A list text
// would apply `*` to the entry's object itself, which the run time refuses.)
int32_t IndexOfObject(Processor*, Variable& object) {
  Object* wanted = object.FollowIndirect()->GetObject();
  Variable* list = List();
  // Without this test, an empty variable would match an entry that holds no object either.
  if (!wanted) return -1;
  for (int32_t i = 0; i < list->GetDim(); i++) {
    Variable* entry = ObjectAt(i);
    if (entry && entry->FollowIndirect()->GetObject() == wanted) return i;
  }
  return -1;
}

// Answers 0 for an index outside the list or an entry that is no pair. Empty turns that into a
// null pointer, which IsLive does not find.
int32_t KeyAt(int32_t index) {
  Variable* list = List();
  if (index < 0 || index >= list->GetDim()) return 0;
  Variable& entry = list->GetArray()[index];
  if (!entry.IsVector() || entry.GetDim() < 2) return 0;
  return static_cast<int32_t>(entry.GetArray()[0].GetLongNumb());
}

// The pointer leads into the list itself, so it must not be kept across a change of the list. An
// index of -1 from a failed lookup gives null, which lets callers test the object alone.
Variable* ObjectAt(int32_t index) {
  Variable* list = List();
  if (index < 0 || index >= list->GetDim()) return nullptr;
  Variable& entry = list->GetArray()[index];
  if (!entry.IsVector() || entry.GetDim() < 2) return nullptr;
  return &entry.GetArray()[1];
}

void Empty() {
  if (!g_pExposed) return;
  // The addresses are collected first because a disconnection can remove entries, which would
  // shift the indexes of a loop over the list.
  std::vector<IUnknown*> listed;
  for (int32_t i = 0; i < g_pExposed->GetDim(); i++) {
    auto* object = reinterpret_cast<IUnknown*>(static_cast<uintptr_t>(static_cast<uint32_t>(KeyAt(i))));
    if (ScriptDispatch::IsLive(object)) listed.push_back(object);
  }
  // A disconnection may release the last reference of an object, which
  // then leaves the list and the live set: each is looked at again.
  for (IUnknown* object : listed)
    if (ScriptDispatch::IsLive(object)) CoDisconnectObject(object, 0);
  // The new list is in place before the old one is deleted, so code that runs while the old
  // entries are destroyed finds a valid list.
  Variable* old = g_pExposed;
  g_pExposed = new Variable;
  g_pExposed->Init(ZV_VECTOR, 0);
  delete old;
}

}  // namespace ExposedObjects

// ---------------------------------------------------------------- ScriptDispatch

ScriptDispatch::ScriptDispatch(Processor* processor, ITypeInfo* info, const char* className, Variable* server,
                               Variable* existing)
    : m_pTypeInfo(info), m_pProcessor(processor), m_ClassName(className ? className : "") {
  {
    std::lock_guard<std::mutex> hold(g_LiveLock);
    LiveObjects().insert(this);
  }
  // Both lists are fetched once per object and kept until the last release. Without a server
  // object they stay empty, and DirectInvoke then finds no method.
  RunServerMethod(processor, server, "GetMethodList", m_ClassName.c_str(), m_MethodList);
  RunServerMethod(processor, server, "GetMethodsParamsWidthWStringList", m_ClassName.c_str(), m_WStringParams);
  m_bTrace = processor && processor->IsGlobalFunc(kTraceFunction);
  if (m_pTypeInfo) {
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(m_pTypeInfo->GetTypeAttr(&attr)) && attr) {
      // Lets QueryInterface answer for the class's own GUID besides IUnknown and IDispatch.
      m_ClassGuid = attr->guid;
      m_pTypeInfo->ReleaseTypeAttr(attr);
    }
    // The object keeps its own reference, since MakeDispatch releases the one it got from
    // FindName.
    m_pTypeInfo->AddRef();
  }
  // The list takes the object over (the script's move).
  Variable object;
  // An instance is made only when the caller brought none; an existing object goes into the list
  // as it is.
  if (!existing && processor) processor->MakeInstance(object, m_ClassName.c_str(), nullptr, 0);
  ExposedObjects::Insert(processor, KeyOf(this), existing ? *existing : object);
  // This reference belongs to whoever asked for the object. It also takes one on the current
  // server.
  DirectAddRef();
}

ScriptDispatch::~ScriptDispatch() {
  std::lock_guard<std::mutex> hold(g_LiveLock);
  LiveObjects().erase(this);
}

// Looks at the address alone and never at the object, so it can be asked about a pointer whose
// object is already gone.
bool ScriptDispatch::IsLive(const void* object) {
  std::lock_guard<std::mutex> hold(g_LiveLock);
  return LiveObjects().count(object) != 0;
}

void ScriptDispatch::Trace(LONG count) {
  // The class name is pasted into script text, so one that is not a plain identifier is not
  // traced.
  if (!m_bTrace || !m_pProcessor || !Token::IsPlainName(m_ClassName.c_str())) return;
  char text[400];
  snprintf(text, sizeof text, "COMTraceCallback(\"%s\", %d);", m_ClassName.c_str(), static_cast<int>(count));
  VarRegister result;
  m_pProcessor->RunFunction(result, text, nullptr, 0);
  result.Clear();
}

HRESULT ScriptDispatch::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_ClassGuid) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG ScriptDispatch::AddRef() {
  if (IsComMainThread()) return DirectAddRef();
  int32_t count = 0;
  // A call that did not run still answers a nonzero count, because 0 would tell the client that
  // the object is gone.
  if (QueueComCall(kComCallAddRef, this, kSelectorScriptDispatch, {}, count) != S_OK) return 1;
  return static_cast<ULONG>(count);
}

ULONG ScriptDispatch::Release() {
  if (IsComMainThread()) return DirectRelease();
  int32_t count = 0;
  // DirectRelease did not run in this case, so 1 says that the object has not been given up.
  if (QueueComCall(kComCallRelease, this, kSelectorScriptDispatch, {}, count) != S_OK) return 1;
  return static_cast<ULONG>(count);
}

ULONG ScriptDispatch::DirectAddRef() {
  LONG count = InterlockedIncrement(&m_nRef);
  Trace(count);
  // Each reference to a dispatch object is matched by one on the server: two clients that hold one
  // object each add two to the server's count, which so stays above zero while they hold them.
  if (ComServerObject* server = CurrentComServer()) server->AddRef();
  return static_cast<ULONG>(count);
}

ULONG ScriptDispatch::DirectRelease() {
  LONG count = InterlockedDecrement(&m_nRef);
  Trace(count);
  if (ComServerObject* server = CurrentComServer()) server->Release();
  // Tests the local copy of the count, which is also what the function returns, because the member
  // is gone after the deletion.
  if (count == 0) {
    // Leaves the list while the processor pointer and the address that forms the key are still
    // valid; deleting the object comes last.
    ExposedObjects::Remove(m_pProcessor, KeyOf(this));
    m_MethodList.Clear();
    m_WStringParams.Clear();
    if (m_pTypeInfo) m_pTypeInfo->Release();
    m_pTypeInfo = nullptr;
    delete this;
  }
  return static_cast<ULONG>(count);
}

HRESULT ScriptDispatch::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT ScriptDispatch::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  // There is one type description, at index 0.
  if (index != 0 || !m_pTypeInfo) return DISP_E_BADINDEX;
  // The reference added here passes to the caller.
  m_pTypeInfo->AddRef();
  *info = m_pTypeInfo;
  return S_OK;
}

HRESULT ScriptDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!m_pTypeInfo) return E_UNEXPECTED;
  return m_pTypeInfo->GetIDsOfNames(names, count, ids);
}

HRESULT ScriptDispatch::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excep, UINT* argErr) {
  if (IsComMainThread()) return DirectInvoke(id, flags, params, result, excep);
  ComCallRecord record;
  record.Kind = kComCallInvoke;
  record.Target = this;
  record.Selector = kSelectorScriptDispatch;
  // The casts keep a negative DISPID intact: RunServerCall casts the word back to DISPID and gets
  // the same value.
  record.Args[0] = static_cast<uintptr_t>(id);
  record.Args[1] = lcid;
  record.Args[2] = flags;
  // The record carries addresses of the caller's data and no copies, so the main thread reads the
  // arguments and writes the results in the caller's own memory while the caller waits.
  record.Args[3] = reinterpret_cast<uintptr_t>(&riid);
  record.Args[4] = reinterpret_cast<uintptr_t>(params);
  record.Args[5] = reinterpret_cast<uintptr_t>(result);
  record.Args[6] = reinterpret_cast<uintptr_t>(excep);
  record.Args[7] = reinterpret_cast<uintptr_t>(argErr);
  HRESULT hr = QueueComCall(record);
  // Result means something only when the record ran; otherwise the queue's own code goes to the
  // client.
  return hr == S_OK ? static_cast<HRESULT>(record.Result) : hr;
}

// Turns the DISPID into a name through the type information, checks the name against the method
// list, converts the arguments, runs the script method and copies by-reference arguments back.
// Registers filled on the way are cleared on each exit after the conversion.
HRESULT ScriptDispatch::DirectInvoke(DISPID id, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep) {
  if (!m_pTypeInfo || !m_pProcessor) return E_UNEXPECTED;
  BSTR nameText = nullptr;
  UINT found = 0;
  // A member the type information cannot name is not called, and the
  // client is told so.
  if (FAILED(m_pTypeInfo->GetNames(id, &nameText, 1, &found)) || found == 0) {
    SysFreeString(nameText);
    return DISP_E_MEMBERNOTFOUND;
  }
  std::string name;
  bool converted = ToAnsi(nameText, name);
  SysFreeString(nameText);
  // The name goes into script text: only a plain identifier may.
  if (!converted || !Token::IsPlainName(name.c_str())) return DISP_E_MEMBERNOTFOUND;
  // A name in the type library is not enough: the method must also be in the list the script's
  // server gave for this class.
  if (RunListText(m_pProcessor, WithName(kFindMethodText, name.c_str()), &m_MethodList.GetVar(), nullptr) == -1)
    return DISP_E_MEMBERNOTFOUND;
  const UINT count = params ? params->cArgs : 0;
  if (count && !params->rgvarg) return E_INVALIDARG;
  VarRegister wideList;
  {
    VarRegister arg;
    arg.PointTo(&m_WStringParams.GetVar());
    arg.SetRef();
    m_pProcessor->RunFunction(wideList, WithName(kWStringParamsText, name.c_str()).c_str(), &arg, 1);
  }
  // The script may answer with a pointer to the list, so it is followed before its type is looked
  // at.
  Variable* wide = wideList.GetVar().FollowIndirect();
  const int32_t wideCount = wide->IsVector() ? wide->GetDim() : 0;
  int32_t nextWide = 0;
  std::vector<VarRegister> regs(count);
  for (UINT j = 0; j < count; j++) {
    // COM stores arguments in reverse. With three of them, j = 0 reads rgvarg[2] and j = 2 reads
    // rgvarg[0], so the registers end up in script order.
    VARIANT* argument = &params->rgvarg[count - 1 - j];
    // One cursor walks the positions, so they must be zero-based and ascending. With <<0, 2>> and
    // three arguments, j = 0 matches and moves the cursor on, j = 1 does not, and j = 2 does.
    if (nextWide < wideCount && wide->GetArray()[nextWide].GetLongNumb() == static_cast<int32_t>(j)) {
      // The WString must be in the register before ArgumentToRegister fills it.
      m_pProcessor->MakeInstance(regs[j].GetTemp(), "WString", nullptr, 0);
      nextWide++;
    }
    ArgumentToRegister(regs[j], argument, m_pProcessor);
    // An argument that came out as a pointer is passed as a reference to its target, so the method
    // works on the variable and not on the pointer.
    if (regs[j].GetType() == VarRegister::kOwnValue && regs[j].GetVar().IsPointer()) {
      Variable* target = regs[j].GetVar().GetPointer();
      regs[j].PointTo(target);
      regs[j].SetRef();
    }
  }
  wideList.Clear();
  // Looked up after the conversions and right before the call, because ObjectAt's pointer does not
  // outlast a change of the list.
  int32_t index = ExposedObjects::IndexOfKey(m_pProcessor, KeyOf(this));
  Variable* object = ExposedObjects::ObjectAt(index);
  if (!object) {
    for (VarRegister& reg : regs) reg.Clear();
    return DISP_E_MEMBERNOTFOUND;
  }
  VarRegister answer;
  int code = m_pProcessor->RunMethod(answer, name.c_str(), regs.data(), static_cast<int>(count), *object);
  if (code != 0) {
    // The description is the error's name, a blank and then the details if there are any.
    std::string text = m_pProcessor->GetErrorName(static_cast<uint16_t>(code));
    text += ' ';
    if (const char* detail = m_pProcessor->GetErrorEx()) text += detail;
    if (excep) {
      // Cleared first so that the fields not set here read as zero or null to the client.
      memset(excep, 0, sizeof *excep);
      excep->wCode = static_cast<WORD>(code);
      excep->bstrDescription = ToBstr(text);
    }
    answer.Clear();
    for (VarRegister& reg : regs) reg.Clear();
    return DISP_E_EXCEPTION;
  }
  // Reached only when the method succeeded, so a failed call leaves the client's by-reference
  // arguments unwritten. The index is reversed as in the conversion above.
  for (UINT j = 0; j < count; j++) {
    VARIANT* argument = &params->rgvarg[count - 1 - j];
    if (argument->vt & VT_BYREF) WriteBack(argument, regs[j].GetVar(), m_pProcessor);
  }
  if (result) {
    if (answer.GetVar().GetType() != ZV_EMPTY) {
      ResultToVariant(result, answer.GetVar(), m_pProcessor, answer.GetType() == VarRegister::kByRef);
    } else {
      Variable empty(ZV_STRING, kEmptyResult);
      ResultToVariant(result, empty, m_pProcessor, false);
    }
  }
  answer.Clear();
  for (VarRegister& reg : regs) reg.Clear();
  return S_OK;
}

// ---------------------------------------------------------------- ComServerObject

ComServerObject::ComServerObject(Processor* processor, ComServerFactory* factory, const std::string& commandLine,
                                 const std::string& exePath)
    : m_pProcessor(processor), m_pFactory(factory) {
  // A word, not any text: a project in a folder named "Embedding" is not
  // a start by COM.
  m_bEmbedded = StartedByCom(commandLine);
  std::string path = TypeLibraryPath(commandLine, exePath);
  OLECHAR widePath[MAX_PATH] = {0};
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, path.c_str(), -1, widePath, MAX_PATH);
  widePath[MAX_PATH - 1] = 0;
  // Returning here leaves the object without a library and not loaded; the factory checks Loaded()
  // and deletes it.
  if (FAILED(LoadTypeLib(widePath, &m_pTypeLib)) || !m_pTypeLib) {
    m_pTypeLib = nullptr;
    return;
  }
  // FindName takes a writable text, so the name is copied first, up to 63 units. On success the
  // caller owns the reference in *info.
  auto find = [&](const char16_t* name, ITypeInfo** info) {
    OLECHAR text[64];
    size_t n = 0;
    for (; name[n] && n < 63; n++) text[n] = name[n];
    text[n] = 0;
    MEMBERID member = 0;
    USHORT found = 1;
    *info = nullptr;
    return SUCCEEDED(m_pTypeLib->FindName(text, 0, info, &member, &found)) && found == 1 && *info;
  };
  ITypeInfo* info = nullptr;
  // The application interface is required. The coclass further down is optional, because m_bLoaded
  // is already set by then.
  if (!find(u"IZelkApplication", &info)) return;
  m_pTypeInfo = info;
  TYPEATTR* attr = nullptr;
  if (SUCCEEDED(m_pTypeInfo->GetTypeAttr(&attr)) && attr) {
    m_Interface = attr->guid;
    m_pTypeInfo->ReleaseTypeAttr(attr);
  }
  m_bLoaded = true;
  ITypeInfo* coclass = nullptr;
  if (find(u"ZelkApplication", &coclass)) {
    if (SUCCEEDED(coclass->GetTypeAttr(&attr)) && attr) {
      m_CoClass = attr->guid;
      coclass->ReleaseTypeAttr(attr);
    }
    coclass->Release();
  }
  // The server holds one lock on its own factory, which keeps LockServer's count from reaching
  // zero when clients give back theirs. DirectRelease returns it when the script agrees to end.
  m_pFactory->LockServer(TRUE);
  if (m_pProcessor) m_pServer = m_pProcessor->GetClassMember(kServerClass, kServerMember);
  // Last, so that calls find this object as the current server only once it is complete.
  g_pCurrentServer = this;
}

ComServerObject::~ComServerObject() {
  // An object that failed to load was never the current one, so the comparison keeps its deletion
  // from clearing another's entry.
  if (g_pCurrentServer == this) g_pCurrentServer = nullptr;
  if (m_pTypeInfo) m_pTypeInfo->Release();
  m_pTypeInfo = nullptr;
  if (m_pTypeLib) m_pTypeLib->Release();
  m_pTypeLib = nullptr;
}

void ComServerObject::Cleanup() {
  // The dispatch objects go first, while this server still reports counts, since each of their
  // releases also releases the server.
  ExposedObjects::Empty();
  // From here on, releases caused by the disconnections no longer call the script, neither
  // SetRefCount nor AutoKill.
  m_bClosing = true;
  CoDisconnectObject(static_cast<IUnknown*>(static_cast<IDispatch*>(this)), 0);
  if (m_pTypeInfo) {
    CoDisconnectObject(m_pTypeInfo, 0);
    m_pTypeInfo->Release();
    // Set to null so that the destructor, which runs after Cleanup, does not release it again.
    m_pTypeInfo = nullptr;
  }
  // Only the one reference this object took goes back: others may still
  // hold the library.
  if (m_pTypeLib) m_pTypeLib->Release();
  m_pTypeLib = nullptr;
}

void ComServerObject::ReportRefCount(LONG count) {
  // Also keeps counts from being reported before the constructor has found the script's server
  // object.
  if (!m_pProcessor || !m_pServer || m_bClosing) return;
  VarRegister arg;
  arg = static_cast<int>(count);
  VarRegister result;
  m_pProcessor->RunMethod(result, "SetRefCount", &arg, 1, *m_pServer);
  result.Clear();
}

HRESULT ComServerObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The coclass GUID is accepted as well as the interface's, and all four answers are the same
  // pointer.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_Interface || riid == m_CoClass) {
    *object = static_cast<IZelkApplication*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG ComServerObject::AddRef() {
  if (IsComMainThread()) return DirectAddRef();
  int32_t count = 0;
  if (QueueComCall(kComCallAddRef, this, kSelectorComServerObject, {}, count) != S_OK) return 1;
  return static_cast<ULONG>(count);
}

ULONG ComServerObject::Release() {
  if (IsComMainThread()) return DirectRelease();
  int32_t count = 0;
  if (QueueComCall(kComCallRelease, this, kSelectorComServerObject, {}, count) != S_OK) return 1;
  return static_cast<ULONG>(count);
}

ULONG ComServerObject::DirectAddRef() {
  LONG count = InterlockedIncrement(&m_nRef);
  ReportRefCount(count);
  return static_cast<ULONG>(count);
}

// Reaching zero does not delete the object: the factory owns it and deletes it in its own
// destructor.
ULONG ComServerObject::DirectRelease() {
  LONG count = InterlockedDecrement(&m_nRef);
  if (count == 0) {
    ReportRefCount(0);
    // The script is asked only when COM started the program, so a host that a user started goes on
    // running after its last client leaves.
    if (m_bEmbedded && m_pProcessor && m_pServer && !m_bClosing) {
      VarRegister answer;
      m_pProcessor->RunMethod(answer, "AutoKill", nullptr, 0, *m_pServer);
      Variable& value = answer.GetVar();
      bool kill = false;
      // An answer that is not a boolean raises a script error and counts as a refusal to end.
      if (value.FollowIndirect()->GetType() == ZV_BOOLEAN) kill = value.FollowIndirect()->GetLong() != 0;
      else ZelkError(ERR_MUST_BE_BOOLEAN);
      answer.Clear();
      if (kill) {
        // Gives back the lock taken in the constructor. If no client holds another, the count
        // reaches zero and the main thread's message loop ends.
        m_pFactory->LockServer(FALSE);
        return 0;
      }
    }
  }
  ReportRefCount(count);
  return static_cast<ULONG>(count);
}

HRESULT ComServerObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT ComServerObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0 || !m_pTypeInfo) return DISP_E_BADINDEX;
  m_pTypeInfo->AddRef();
  *info = m_pTypeInfo;
  return S_OK;
}

HRESULT ComServerObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!m_pTypeInfo) return E_UNEXPECTED;
  return DispGetIDsOfNames(m_pTypeInfo, names, count, ids);
}

HRESULT ComServerObject::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* excep, UINT* argErr) {
  if (IsComMainThread()) return DirectInvoke(id, flags, params, result, excep, argErr);
  ComCallRecord record;
  record.Kind = kComCallInvoke;
  record.Target = this;
  record.Selector = kSelectorComServerObject;
  record.Args[0] = static_cast<uintptr_t>(id);
  record.Args[1] = lcid;
  record.Args[2] = flags;
  record.Args[3] = reinterpret_cast<uintptr_t>(&riid);
  record.Args[4] = reinterpret_cast<uintptr_t>(params);
  record.Args[5] = reinterpret_cast<uintptr_t>(result);
  record.Args[6] = reinterpret_cast<uintptr_t>(excep);
  record.Args[7] = reinterpret_cast<uintptr_t>(argErr);
  HRESULT hr = QueueComCall(record);
  return hr == S_OK ? static_cast<HRESULT>(record.Result) : hr;
}

HRESULT ComServerObject::DirectInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                      UINT* argErr) {
  if (!m_pTypeInfo) return E_UNEXPECTED;
  // DispInvoke reads the type information and calls the matching member of this object, so a
  // client's late-bound call ends in get_Application or get_Instance.
  return DispInvoke(static_cast<IZelkApplication*>(this), m_pTypeInfo, id, flags, params, result, excep, argErr);
}

HRESULT ComServerObject::get_Application(IZelkApplication** application) {
  if (!application) return E_POINTER;
  *application = nullptr;
  // Going through QueryInterface gives the client a reference of its own.
  return QueryInterface(m_Interface, reinterpret_cast<void**>(application));
}

HRESULT ComServerObject::get_Instance(BSTR className, IDispatch** object) {
  if (IsComMainThread()) return DirectInstance(className, object);
  ComCallRecord record;
  // No selector is set, because RunServerCall tests this kind before it looks at the selector.
  record.Kind = kComCallInstance;
  record.Target = this;
  record.Args[0] = reinterpret_cast<uintptr_t>(className);
  record.Args[1] = reinterpret_cast<uintptr_t>(object);
  HRESULT hr = QueueComCall(record);
  return hr == S_OK ? static_cast<HRESULT>(record.Result) : hr;
}

HRESULT ComServerObject::DirectInstance(BSTR className, IDispatch** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  std::string name;
  // A missing name, one without an ANSI form and a class that MakeDispatch refuses all get the
  // same answer, and the out pointer stays null.
  if (!className || !className[0] || !ToAnsi(className, name)) return CLASS_E_NOAGGREGATION;
  IDispatch* made = MakeDispatch(name.c_str(), nullptr);
  if (!made) return CLASS_E_NOAGGREGATION;
  *object = made;
  return S_OK;
}

// A class is exposed only if it passes each test: a plain name, an entry in the type library, an
// entry in the script server's class list and a class the processor knows. With an existing object
// the new dispatch wraps it; with null it makes an instance.
IDispatch* ComServerObject::MakeDispatch(const char* className, Variable* existing) {
  if (!m_pTypeLib || !m_pProcessor || !className || !*className) return nullptr;
  // The name goes into script text: only a plain identifier may.
  if (!Token::IsPlainName(className)) return nullptr;
  OLECHAR wide[MAX_PATH] = {0};
  if (!MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, className, -1, wide, MAX_PATH)) return nullptr;
  ITypeInfo* info = nullptr;
  MEMBERID member = 0;
  USHORT found = 1;
  if (FAILED(m_pTypeLib->FindName(wide, 0, &info, &member, &found)) || found != 1 || !info) return nullptr;
  VarRegister list;
  RunServerMethod(m_pProcessor, m_pServer, "GetClassListNames", nullptr, list);
  int32_t listed = RunListText(m_pProcessor, WithName(kFindClassText, className), &list.GetVar(), nullptr);
  list.Clear();
  IDispatch* made = nullptr;
  if (m_pProcessor->IsClass(className) && listed != -1)
    made = new ScriptDispatch(m_pProcessor, info, className, m_pServer, existing);
  // Released whether or not an object was made, since ScriptDispatch has taken its own reference.
  info->Release();
  return made;
}

// ---------------------------------------------------------------- ComServerFactory

ComServerFactory::ComServerFactory(Processor* processor, const std::string& commandLine, const std::string& exePath)
    : m_pProcessor(processor) {
  m_pServerObject = new ComServerObject(processor, this, commandLine, exePath);
  m_bLoaded = m_pServerObject->Loaded();
  if (m_bLoaded) {
    m_ClassGuid = m_pServerObject->ClassGuid();
  } else {
    // Afterwards a non-null m_pServerObject means a loaded one, and the other methods test just
    // the pointer.
    delete m_pServerObject;
    m_pServerObject = nullptr;
  }
  // Set even when loading failed: RunServerCall then finds no current server and answers false.
  SetComCallHandler(RunServerCall);
}

ComServerFactory::~ComServerFactory() {
  if (m_pServerObject) {
    // Cleanup disconnects the clients while the object still exists, so it has to come before the
    // deletion.
    m_pServerObject->Cleanup();
    delete m_pServerObject;
    m_pServerObject = nullptr;
  }
  CoDisconnectObject(this, 0);
  if (m_dwCookie) CoRevokeClassObject(m_dwCookie);
  m_dwCookie = 0;
  // Kept until the disconnections are over, so that a record run meanwhile still reaches
  // RunServerCall.
  SetComCallHandler(nullptr);
  // Comes last because the disconnection and the revocation above still need COM.
  OleUninitialize();
}

HRESULT ComServerFactory::RegisterClassObject() {
  if (!m_pServerObject) return E_UNEXPECTED;
  // The script can choose other flags through GetTypeObject; an answer that is no number leaves
  // single use in force.
  DWORD flags = REGCLS_SINGLEUSE;
  if (Variable* server = m_pServerObject->ServerVariable()) {
    VarRegister answer;
    m_pProcessor->RunMethod(answer, "GetTypeObject", nullptr, 0, *server);
    Variable* value = answer.GetVar().FollowIndirect();
    if (value->IsNumber()) flags = static_cast<DWORD>(value->GetLongNumb());
    answer.Clear();
  }
  // The cookie kept here is what the destructor revokes.
  return CoRegisterClassObject(m_ClassGuid, this, CLSCTX_LOCAL_SERVER, flags, &m_dwCookie);
}

HRESULT ComServerFactory::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG ComServerFactory::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRef)); }

// Counts without the queue, as no script runs here, and deletes nothing at zero.
ULONG ComServerFactory::Release() { return static_cast<ULONG>(InterlockedDecrement(&m_nRef)); }

HRESULT ComServerFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!m_pServerObject) return E_UNEXPECTED;
  // Every client gets the same server object with one more reference; nothing new is made per
  // call.
  return m_pServerObject->QueryInterface(riid, object);
}

HRESULT ComServerFactory::LockServer(BOOL lock) {
  LONG count = lock ? InterlockedIncrement(&m_nLock) : InterlockedDecrement(&m_nLock);
  // The message loop to end is the main thread's, whichever thread the
  // client's call arrived on.
  if (count == 0) PostThreadMessageA(g_dwMainThreadID ? g_dwMainThreadID : GetCurrentThreadId(), WM_QUIT, 0, 0);
  return S_OK;
}

// ---------------------------------------------------------------- records

bool RunServerCall(ComCallRecord& record) {
  if (record.Kind == kComCallInstance) {
    auto* server = static_cast<ComServerObject*>(record.Target);
    // The target is compared before it is used, so a record for a server that is no longer current
    // is not run.
    if (!server || server != CurrentComServer()) return false;
    record.Result = server->DirectInstance(reinterpret_cast<BSTR>(record.Args[0]),
                                           reinterpret_cast<IDispatch**>(record.Args[1]));
    return true;
  }
  if (record.Selector == kSelectorComServerObject) {
    auto* server = static_cast<ComServerObject*>(record.Target);
    if (!server || server != CurrentComServer()) return false;
    switch (record.Kind) {
      case kComCallAddRef: record.Result = static_cast<int32_t>(server->DirectAddRef()); return true;
      case kComCallRelease: record.Result = static_cast<int32_t>(server->DirectRelease()); return true;
      case kComCallInvoke:
        // The locale and the interface ID in Args[1] and Args[3] are not passed on, because
        // DirectInvoke takes neither.
        record.Result = server->DirectInvoke(
            static_cast<DISPID>(record.Args[0]), static_cast<WORD>(record.Args[2]),
            reinterpret_cast<DISPPARAMS*>(record.Args[4]), reinterpret_cast<VARIANT*>(record.Args[5]),
            reinterpret_cast<EXCEPINFO*>(record.Args[6]), reinterpret_cast<UINT*>(record.Args[7]));
        return true;
    }
    return false;
  }
  if (record.Selector == kSelectorScriptDispatch) {
    auto* object = static_cast<ScriptDispatch*>(record.Target);
    // A record may outlive its object when a client releases it twice.
    if (!ScriptDispatch::IsLive(object)) return false;
    switch (record.Kind) {
      case kComCallAddRef: record.Result = static_cast<int32_t>(object->DirectAddRef()); return true;
      case kComCallRelease: record.Result = static_cast<int32_t>(object->DirectRelease()); return true;
      case kComCallInvoke:
        // Args[7], the argument error pointer, is left out too: this DirectInvoke has no such
        // parameter.
        record.Result = object->DirectInvoke(
            static_cast<DISPID>(record.Args[0]), static_cast<WORD>(record.Args[2]),
            reinterpret_cast<DISPPARAMS*>(record.Args[4]), reinterpret_cast<VARIANT*>(record.Args[5]),
            reinterpret_cast<EXCEPINFO*>(record.Args[6]));
        return true;
    }
  }
  return false;
}

}  // namespace zkhost
