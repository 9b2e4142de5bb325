// The binding records of GWnd that serve the life cycle and the events:
// the constructors (template, parent, library), the shared copy handler
// and the destructor, opening and closing, the event set, events sent and
// posted by scripts, the command map, timers and the window's identity.
// The records of GModalWnd are in GModalWndBindings.cpp; both build their
// windows with MakeScriptWindow.
#include <string>

#include "CONTROL.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "GWndBindingSupport.h"
#include "Token.h"
#include "WND.h"
#include "WndItems.h"
#include "ZObject.h"

namespace {

// The text of an argument, empty for anything else.
std::string TextArg(VarRegister& reg) {
  Variable& value = reg.GetVar();
  // The type is tested first so that a value that is no text gives an empty string without going
  // through GetStrArg.
  if (!IsTextArg(value)) return std::string();
  string_t<char> text;
  const char* got = GetStrArg(text, value);
  // Copied into a std::string, because the characters may lie in the local buffer, which ends with
  // this call.
  return got ? std::string(got) : std::string();
}

// A parent given as a script window, or null.
CWnd* ParentOfObject(VarRegister& reg) {
  Variable& value = reg.GetVar();
  ZObject* object = ZkHandlerObjectQuiet(value);
  if (!object) return nullptr;
  // The cast gives null for an object whose native partner is not a GWnd, so such a parent counts
  // as no parent window.
  return dynamic_cast<GWnd*>(ZkPartnerOfObject(object));
}

}  // namespace

// The script object of a value without reporting, or null.
ZObject* ZkHandlerObjectQuiet(Variable& value) {
  const uint16_t type = value.GetType();
  // ZV_OBJECT is compared as a whole type, while pointer and reference are flag bits that may be
  // combined with others, hence the mask.
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) return value.GetZObject();
  return nullptr;
}

// The order matters: the object is checked, the arguments are read, a former window is removed,
// and only then is the new one built and joined. Under the form "TPL", args[0] is the template,
// args[1] the parent, args[2] the library and args[3] the object itself.
void MakeScriptWindow(VarRegister* args, int count, bool modal, const char* form, void* context) {
  (void)context;
  VarRegister& self = args[count - 1];
  Variable& object = self.GetVar();
  if (!ZkHandlerObjectQuiet(object)) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  // form: T template, P parent object, H parent handle, L library.
  std::string templateName, libName;
  CWnd* parent = nullptr;
  int32_t parentID = 0;
  int at = 0;
  // The letter and the argument index advance together, so the form must have exactly one letter
  // for each script argument. An empty form reads none and leaves both names empty and the parent
  // null.
  for (const char* f = form; *f; ++f, ++at) {
    VarRegister& arg = args[at];
    switch (*f) {
      case 'T': templateName = TextArg(arg); break;
      case 'L': libName = TextArg(arg); break;
      case 'P':
        // The parent object is kept by its ID, never copied: script
        // windows refuse copies, and GetParent answers a pointer to it.
        parent = ParentOfObject(arg);
        // The ID is taken even when the object has no GWnd behind it. In that case the parent
        // window is null, but GetParent can still answer the object.
        if (ZObject* parentObject = ZkHandlerObjectQuiet(arg.GetVar())) parentID = parentObject->GetID();
        break;
      // Only the window is known here, so the parent ID stays 0 and GetParent has no object to
      // answer.
      case 'H': parent = CWnd::FromHandle(static_cast<HWND>(arg.GetVar().GetLongNumb())); break;
    }
  }
  // A constructor can run on an object that already has a window. The old window goes first, so
  // that the object is never joined to two.
  if (ZelkAss* before = ZkPartnerOfObject(ZkHandlerObjectQuiet(object))) {
    if (GWnd* old = dynamic_cast<GWnd*>(before)) old->DeleteFromScript();
  }
  // With nothrow a failed allocation gives null, which is reported as a script error instead of
  // leaving the handler as an exception.
  GWnd* wnd = new (std::nothrow) GWnd(templateName, parent, libName, modal);
  if (!wnd) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  wnd->SetParentObjectID(parentID);
  // From here on the window can be reached through the object, which is how WndDestroy and a
  // second constructor call find it.
  wnd->JoinScript(object);
  if (modal) {
    if (ZObject* z = ZkHandlerObjectQuiet(object)) z->WasConstr(Token::GetNameID("GWnd"));
  }
}

namespace {

// In these forwarders the letters must follow the parameters of the matching record one by one.
// Swapping "TPL" and "TLP", for example, would read the library as the parent.
void WndFromTemplate(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, false, "T", c); }
void WndFromTemplateLib(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, false, "TL", c); }
void WndFromTemplateParent(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, false, "TP", c); }
void WndFromTemplateParentLib(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, false, "TPL", c); }
void WndDefault(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, false, "", c); }
void WndFromParent(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, false, "P", c); }
// H differs from P in taking an integer window handle, which lets a window that has no script
// object be the parent.
void WndFromTemplateHandle(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, false, "TH", c); }
void WndFromTemplateHandleLib(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, false, "THL", c); }

void WndDestroy(VarRegister&, VarRegister* args, int count, void*) {
  ZObject* object = ZkHandlerObjectQuiet(args[count - 1].GetVar());
  // An object without a GWnd partner is passed over without an error, for instance one whose
  // construction failed.
  if (GWnd* wnd = dynamic_cast<GWnd*>(ZkPartnerOfObject(object))) wnd->DeleteFromScript();
}

void WndOpen(VarRegister& result, VarRegister* args, int count, void*) {
  // GWndOf is used instead of OpenGWndOf because the window normally has no handle yet when it is
  // opened.
  GWnd* wnd = GWndOf(args[count - 1]);
  if (!CheckGUIObject(wnd)) return;
  result = wnd->Open();
}

void WndClose(VarRegister&, VarRegister* args, int count, void*) {
  // The window is asked to close with the code IDCANCEL; it is not destroyed directly here.
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) wnd->CloseRequest(IDCANCEL);
}

void WndIsOpen(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (!CheckGUIObject(wnd)) return;
  // Open means having a window handle. A closed window is a valid question here, so only a missing
  // GUI object is reported.
  result.SetBool(wnd->m_hWnd != 0);
}

void WndGetParent(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (!CheckGUIObject(wnd)) return;
  Processor* processor = GUIProcessor();
  // A parent ID of 0 means that no parent object was given; the result then stays untouched and no
  // error is raised.
  if (!processor || !wnd->ParentObjectID()) return;
  // The parent is looked up by its ID at each call, so no pointer to it is kept. If the processor
  // no longer finds the object, nothing is answered.
  if (Variable* parent = processor->GetObject(wnd->ParentObjectID())) result.GetTemp() = parent;
}

void WndGetID(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) result = static_cast<int>(wnd->m_hWnd);
}

void WndOnCommand(VarRegister& result, VarRegister* args, int count, void*) {
  // The count is cut by one to keep the window's own object out of the command's arguments. Both
  // OnCommand forms come here and differ only in that count.
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) wnd->RunCommandMap(result, args, count - 1);
}

// SendEvent and PostEvent: the code, then the event's arguments.
bool PackEvent(GWnd* wnd, VarRegister* args, int count, UINT& message, WPARAM& wParam, LPARAM& lParam) {
  const ErrorMark mark;
  const uint32_t code = static_cast<uint32_t>(args[0].GetVar().GetLongNumb());
  wParam = 0;
  lParam = 0;
  // Leaves out the code in front and the object at the end. SendEvent(code, a, b) arrives with a
  // count of 4, so two arguments are encoded, starting at args[1].
  message = wnd->EncodeEvent(code, args + 1, count - 2, wParam, lParam);
  // A message of 0 means there is nothing to send, even if no error was raised. Both callers then
  // leave their result alone.
  return !mark.Failed() && message != 0;
}

void WndSendEvent(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // The window is tested first because PackEvent uses it unchecked. The message variables get
  // their values only inside PackEvent, so they may be used only after it answers true.
  if (wnd && PackEvent(wnd, args, count, message, wParam, lParam))
    result = static_cast<int>(wnd->SendMessage(message, wParam, lParam));
}

void WndPostEvent(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Posting only queues the message, so the result says whether it was queued and nothing about
  // how it is handled.
  if (wnd && PackEvent(wnd, args, count, message, wParam, lParam))
    result.SetBool(wnd->PostMessage(message, wParam, lParam) ? 1 : 0);
}

void WndAllowEvent(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  // No open window is needed, so a script can choose its events before it calls Open.
  if (CheckGUIObject(wnd)) wnd->AllowEvent(static_cast<uint32_t>(args[0].GetVar().GetLongNumb()), true);
}

void WndForbidEvent(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (CheckGUIObject(wnd)) wnd->AllowEvent(static_cast<uint32_t>(args[0].GetVar().GetLongNumb()), false);
}

void WndSetTimer(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) {
    const UINT_PTR id = static_cast<UINT_PTR>(args[0].GetVar().GetLongNumb());
    // The script may pass any number; it is read as a whole number before it reaches SetTimer.
    const UINT period = static_cast<UINT>(args[1].GetVar().GetLongNumb());
    result.SetBool(wnd->SetTimer(id, period) != 0);
  }
}

void WndReleaseTimer(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1]))
    result.SetBool(wnd->KillTimer(static_cast<UINT_PTR>(args[0].GetVar().GetLongNumb())) != 0);
}

void WndWantInput(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (CheckGUIObject(wnd)) wnd->SetInputFlags(args[0].GetVar().GetLongNumb());
}

void WndEnableWString(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (!CheckGUIObject(wnd)) return;
  if (!wnd->m_hWnd) {
    // The arguments are queued as they are. The type check below is not reached on this path, so a
    // wrong flag is not reported by this call.
    wnd->QueueCall("EnableWString", args, count);
    return;
  }
  const Variable& flag = args[0].GetVar();
  if (flag.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    // A wrong type is not only reported: it also turns the mode off, whatever it was before.
    wnd->EnableWString(false);
    return;
  }
  wnd->EnableWString(flag.IsTrue() != 0);
}

// EnableWString(int, any): the item's own wide-string mode; an empty value
// makes it follow the window again.
void WndEnableItemWString(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (!CheckGUIObject(wnd)) return;
  if (!wnd->m_hWnd) {
    // Queued under the same name as the window's own form. The two differ in their arguments: the
    // count is 3 here and 2 there, the object included.
    wnd->QueueCall("EnableWString", args, count);
    return;
  }
  const int32_t id = args[0].GetVar().GetLongNumb();
  HWND child = GetDlgItem(wnd->m_hWnd, id);
  if (!child) {
    GUIErrorUndefinedItem(__LINE__, __FILE__, id);
    return;
  }
  GControl* part = GetControlPartChecked(*wnd, CWnd::FromHandle(child));
  if (!part) return;
  // The parameter is declared as any, so it may be a reference; its type can be judged only after
  // following it.
  const Variable& mode = *args[1].GetVar().FollowIndirect();
  if (mode.GetType() == ZV_EMPTY) {
    // The part knows three modes: 0 is off, 1 is on and 2 follows the window.
    part->SetWideMode(2);
  } else if (mode.GetType() == ZV_BOOLEAN) {
    part->SetWideMode(mode.IsTrue() ? 1 : 0);
  } else {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    // As in the window's form, a wrong type ends with the mode off.
    part->SetWideMode(0);
  }
}

// The script object of the custom control made for the item, as a
// pointer.
void WndGetCustomControl(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  const int32_t id = args[0].GetVar().GetLongNumb();
  HWND child = ::GetDlgItem(wnd->m_hWnd, id);
  if (!child) {
    GUIErrorUndefinedItem(__LINE__, __FILE__, id);
    return;
  }
  GCustomControlPart* part = wnd->CustomControls().Find(CWnd::FromHandle(child));
  Object* object = part ? part->ScriptObject().GetObject() : nullptr;
  // One error covers two cases: the child is no custom control, or it is one without a script
  // object.
  if (!object) {
    GUIErrorWrongItemType(__LINE__, __FILE__, id);
    return;
  }
  Variable pointer(object);
  result.GetVar().Move(pointer);
}

// The ID member of the item's description as the description holds it;
// nothing for a closed window or an item that is no GUI control.
void WndGetIDFromFrm(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  // The handle is tested after the object check, and a closed window ends here without an error,
  // unlike in the handlers that use OpenGWndOf.
  if (!CheckGUIObject(wnd) || !wnd->m_hWnd) return;
  Variable id;
  if (GetItemID(*wnd, id, args[0].GetVar().GetLongNumb())) result.GetVar().Move(id);
}

// Several forms may share one handler, as with OnCommand, which then relies on the count. The
// "..." forms take any number of further arguments, so their handlers must work from the count
// too.
const CFuncDef kRecords[] = {
    {WndFromTemplate, "GWnd::GWnd(object String)"},
    {WndFromTemplateLib, "GWnd::GWnd(object String, object String)"},
    {WndFromTemplateParent, "GWnd::GWnd(object String, refer object GWnd)"},
    {WndFromTemplateParentLib, "GWnd::GWnd(object String, refer object GWnd, object String)"},
    {WndDefault, "GWnd::GWnd(void)"},
    {WndFromParent, "GWnd::GWnd(refer object GWnd)"},
    {WndFromTemplateHandle, "GWnd::GWnd(object String, int)"},
    {WndFromTemplateHandleLib, "GWnd::GWnd(object String, int, object String)"},
    {GUICopyConstructorHandler, "GWnd::GWnd(copy)"},
    {WndDestroy, "GWnd::~GWnd(void)"},
    {WndOpen, "GWnd::Open(void)"},
    {WndClose, "GWnd::Close(void)"},
    {WndIsOpen, "GWnd::IsOpen(void)"},
    {WndGetParent, "GWnd::GetParent(void)"},
    {WndGetID, "GWnd::GetID(void)"},
    {WndOnCommand, "GWnd::OnCommand(int, int)"},
    {WndOnCommand, "GWnd::OnCommand(int, int, int)"},
    {WndSendEvent, "GWnd::SendEvent(int, ...)"},
    {WndPostEvent, "GWnd::PostEvent(int, ...)"},
    {WndAllowEvent, "GWnd::AllowEvent(int)"},
    {WndForbidEvent, "GWnd::ForbidEvent(int)"},
    {WndSetTimer, "GWnd::SetTimer(int, number)"},
    {WndReleaseTimer, "GWnd::ReleaseTimer(int)"},
    {WndWantInput, "GWnd::WantInput(int)"},
    {WndEnableWString, "GWnd::EnableWString(boolean)"},
    {WndEnableItemWString, "GWnd::EnableWString(int, any)"},
    {WndGetCustomControl, "GWnd::GetCustomControl(int)"},
    {WndGetIDFromFrm, "GWnd::_GetIDFromFrm(int)"},
};

}  // namespace

// Returns a view of the static table, not a copy; the size is worked out from the array and
// follows new records by itself.
ZkBindingGroup GWndLifeBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
