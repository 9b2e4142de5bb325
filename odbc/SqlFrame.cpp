// The frame's side that knows the window layer and the run time's processor.
#include "SqlFrame.h"

#include <windows.h>

#include "Owner.h"
#include "Processor.h"
#include "Token.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkExtension.h"
#include "platform/afxwin.h"

namespace {

HMODULE ModuleHandle = 0;

// Longest pause between two repetitions of a driver call that is still
// executing, in milliseconds; a message arriving ends it early.
constexpr DWORD kExecutingPause = 10;

}  // namespace

void* SqlModule() {
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("sqlconn");
  return reinterpret_cast<void*>(static_cast<uintptr_t>(ModuleHandle));
}

void ReportModuleError(int32_t code, const char* text) {
  Owner* owner = GetOwner();
  if (!owner) return;
  const uint16_t base = owner->GetErrorOffset(static_cast<HMODULE>(reinterpret_cast<uintptr_t>(SqlModule())));
  // 0 is the answer for a module the run time registered no table for: base
  // plus code would name a core error.
  if (base == 0xFFFF || base == 0) return;
  if (text)
    ZelkError(base + code, const_cast<char*>(text));
  else
    ZelkError(base + code);
}

void ReportCoreError(int32_t code, const char* text) {
  if (text)
    ZelkError(code, const_cast<char*>(text));
  else
    ZelkError(code);
}

void ReportCastingError(Variable& value, const char* typeName) { ZelkCastingError(value, typeName); }

int32_t PendingError() {
  Owner* owner = GetOwner();
  return owner ? owner->GetErrorStatus() : 0;
}

void* SqlProcessor(void* context) {
  if (context) return context;
  return dynamic_cast<Processor*>(GetOwner());
}

Variable& Followed(Variable& value) {
  Variable* v = &value;
  for (int depth = 0; depth < 8 && IsIndirectType(v->GetType()); ++depth) {
    Variable* next = v->GetPointer();
    if (!next || next == v) break;
    v = next;
  }
  return *v;
}

ZObject* ObjectOf(VarRegister& reg) {
  Variable& value = reg.GetVar();
  const uint16_t type = value.GetType();
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) return value.GetZObject();
  return nullptr;
}

ZelkAss* JoinedPartner(VarRegister& reg, const char* className) { return ZkJoinedPartner(reg, className); }

ZelkAss* PartnerOfObject(ZObject* object) { return ZkPartnerOfObject(object); }

const char* TextArg(Variable& value) {
  Variable& v = Followed(value);
  const uint16_t type = v.GetType();
  if (type != ZV_STRING && type != ZV_OBJECT) return nullptr;
  return v.GetData();
}

Variable& ResultValue(VarRegister& result) {
  Variable& target = result.GetVar();
  target.Clear();
  return target;
}

void ReturnBool(VarRegister& result, bool flag) { ResultValue(result).SetBool(flag ? 1 : 0); }

void ReturnInt(VarRegister& result, int32_t number) { ResultValue(result) = static_cast<int>(number); }

void ReturnText(VarRegister& result, const char* text) { ResultValue(result).Init(ZV_STRING, text ? text : ""); }

void ReturnBytes(VarRegister& result, const char* bytes, int32_t length) {
  Variable& target = ResultValue(result);
  target.Init(ZV_STRING, length > 0 ? length : 0);
  if (length > 0 && target.GetData() && target.GetLen() == length) memcpy(target.GetData(), bytes, length);
}

bool MakeRecord(void* context, Variable& out, const char* className) {
  Processor* processor = static_cast<Processor*>(SqlProcessor(context));
  if (!processor) return false;
  out.Clear();
  processor->MakeInstance(out, className, nullptr, 0);
  return out.GetType() == ZV_OBJECT;
}

bool IsOfClass(Variable& object, const char* className) {
  Variable& v = Followed(object);
  if (v.GetType() != ZV_OBJECT) return false;
  const uint16_t id = Token::GetNameID(className);
  if (v.GetClassID() == id) return true;
  return v.IsInheritFrom(id) != 0;
}

bool WindowHandleOf(Variable& object, uint32_t* handle) {
  *handle = 0;
  Variable& v = Followed(object);
  if (v.GetType() != ZV_OBJECT) return false;
  ZelkAss* partner = ZkPartnerOfObject(v.GetZObject());
  if (!partner) return false;
  CWnd* window = dynamic_cast<CWnd*>(partner);
  if (!window) return false;
  *handle = static_cast<uint32_t>(window->GetSafeHwnd());
  return true;
}

// A quit message is never dispatched here: it is posted again, to the
// thread's main window when there is one, so that the application's own
// message loop still ends. Other messages pass the processor's message hook
// first, as an idle step of the engine would hand them.
bool PumpMessage() {
  MSG message;
  if (!::PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) {
    CWnd* main = AfxGetMainWnd();
    if (main && main->GetSafeHwnd())
      ::PostMessageA(main->GetSafeHwnd(), WM_QUIT, message.wParam, message.lParam);
    else
      ::PostQuitMessage(static_cast<int>(message.wParam));
    return true;
  }
  Engine* engine = dynamic_cast<Engine*>(GetOwner());
  if (engine && engine->PreTranslateMessage(&message)) return true;
  ::TranslateMessage(&message);
  ::DispatchMessageA(&message);
  return true;
}

bool PauseWhileExecuting() {
  HANDLE end = GetEndZelkEvent();
  if (end && ::WaitForSingleObject(end, 0) == WAIT_OBJECT_0) return false;
  DWORD count = end ? 1 : 0;
  ::MsgWaitForMultipleObjects(count, end ? &end : nullptr, FALSE, kExecutingPause, QS_ALLINPUT);
  return !(end && ::WaitForSingleObject(end, 0) == WAIT_OBJECT_0);
}

void InformationBox(uint32_t window, const char* text, const char* title) {
  ::MessageBoxA(static_cast<HWND>(window), text, title, MB_OK | MB_ICONINFORMATION);
}

const char* ProgramPath() {
  static char path[MAX_PATH + 1];
  DWORD n = ::GetModuleFileNameA(0, path, MAX_PATH);
  path[n < MAX_PATH ? n : MAX_PATH] = 0;
  return path;
}

void ErrorOutputLine(const char* text) {
  if (Owner* owner = GetOwner()) owner->ErrorOutput(text);
}
