// The binding records of ZEdit: the programmer's edit a script builds on an
// edit item of an open window.
//
// The script object's association names the ZEdit's window object, as a
// GEdit's does, so the GEdit methods serve a ZEdit too. The native object
// belongs to the script object: its destructor deletes it (later when the
// edit is inside its own message processing).
#include <string.h>

#include "GUICORE.h"
#include "GWndBindingSupport.h"
#include "GuiBindings.h"
#include "Processor.h"
#include "WND.h"
#include "ZEDIT.h"
#include "ZelkError.h"
#include "platform/afxwin.h"

namespace {

Variable& ObjectVar(VarRegister* args, int count) { return args[count - 1].GetVar(); }

// The ZEdit of the method's object: core error 43 without one, GUI error
// 11 when its window has gone.
ZEdit* Self(VarRegister* args, int count) {
  ZObject* object = count > 0 ? ZkHandlerObject(args[count - 1], "ZEdit") : nullptr;
  if (!object) return nullptr;
  const int32_t id = object->GetAssID();
  if (!id) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, "ZEdit");
    return nullptr;
  }
  ZEdit* edit = dynamic_cast<ZEdit*>(GEdit::FromAssociation(id));
  if (!edit || !edit->m_hWnd) {
    GUI_ERROR(GUI_UNDEFINED_ITEM, nullptr);
    return nullptr;
  }
  return edit;
}

void SetBool(VarRegister& result, bool value) { result.GetTemp().SetBool(value ? 1 : 0); }

// The clrf of a ColorRef argument.
COLORREF ColorArg(VarRegister& arg) {
  Variable& value = const_cast<Variable&>(GUIDesignated(arg.GetVar()));
  Variable* clrf = GUIMember(value, "clrf");
  return clrf ? static_cast<COLORREF>(GUIDesignated(*clrf).GetLongNumb()) : 0;
}

void Construct(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 3) return;
  const int32_t id = args[0].GetVar().GetLongNumb();
  GWnd* wnd = OpenGWndOf(args[1]);
  if (!wnd) return;
  ZEdit* edit = ZEdit::Build(id, *wnd);
  if (edit) edit->JoinOwner(&ObjectVar(args, count));
}

// Breaks the join and lets the native object go.
void Destroy(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 1) return;
  ZObject* object = ZkHandlerObjectQuiet(ObjectVar(args, count));
  if (!object || !object->GetAssID()) return;
  ZEdit* edit = dynamic_cast<ZEdit*>(GEdit::FromAssociation(object->GetAssID()));
  object->SetAssID(0);
  // The association names the editor only while this object owns it (a
  // GEdit joined to it later takes the association away). The variable
  // the join was made with may already hold another value here.
  if (!edit) return;
  edit->BreakJoint();
  edit->DeleteFromScript();
}

void IsValid(VarRegister& result, VarRegister* args, int count, void*) {
  ZObject* object = count > 0 ? ZkHandlerObject(args[count - 1], "ZEdit") : nullptr;
  if (!object) return;
  if (!object->GetAssID()) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, "ZEdit");
    return;
  }
  ZEdit* edit = dynamic_cast<ZEdit*>(GEdit::FromAssociation(object->GetAssID()));
  SetBool(result, edit && edit->m_hWnd && ::IsWindow(edit->m_hWnd));
}

void DeleteLine(VarRegister& result, VarRegister* args, int count, void*) {
  if (ZEdit* edit = Self(args, count)) SetBool(result, edit->DeleteLine(args[0].GetVar().GetLongNumb()));
}

void DeleteSubText(VarRegister& result, VarRegister* args, int count, void*) {
  ZEdit* edit = Self(args, count);
  if (!edit) return;
  edit->DeleteSubText(args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb());
  SetBool(result, true);
}

void DeleteSelection(VarRegister& result, VarRegister* args, int count, void*) {
  if (ZEdit* edit = Self(args, count)) SetBool(result, edit->DeleteSelection());
}

void GetSubText(VarRegister& result, VarRegister* args, int count, void*) {
  ZEdit* edit = Self(args, count);
  if (!edit) return;
  std::string text;
  if (edit->GetSubText(args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb(), text))
    edit->StoreText(result.GetTemp(), text.c_str());
}

void GetRectOfLine(VarRegister& result, VarRegister* args, int count, void*) {
  ZEdit* edit = Self(args, count);
  if (!edit) return;
  RECT rect;
  if (!edit->GetRectOfLine(args[0].GetVar().GetLongNumb(), rect)) return;
  Processor* processor = GUIProcessor();
  if (!processor) return;
  Variable& target = result.GetTemp();
  processor->MakeInstance(target, "RECT", nullptr, 0);
  if (target.GetType() != ZV_OBJECT) return;
  target("RECT", "left") = static_cast<int>(rect.left);
  target("RECT", "top") = static_cast<int>(rect.top);
  target("RECT", "right") = static_cast<int>(rect.right);
  target("RECT", "bottom") = static_cast<int>(rect.bottom);
}

void SetCaretNotify(VarRegister&, VarRegister* args, int count, void*) {
  if (ZEdit* edit = Self(args, count)) edit->SetCaretNotify(args[0].GetVar().GetLong() != 0);
}

// Face, size, style [, colour [, character set]].
void SetFont(VarRegister& result, VarRegister* args, int count, void*) {
  ZEdit* edit = Self(args, count);
  if (!edit) return;
  const int given = count - 1;
  string_t<char> face;
  const char* name = GetStrArg(face, args[0].GetVar());
  const double size = args[1].GetVar().GetDoubleNumb();
  const int style = args[2].GetVar().GetLongNumb();
  const COLORREF color = given > 3 ? ColorArg(args[3]) : RGB(0, 0, 0);
  const int charSet = given > 4 ? args[4].GetVar().GetLongNumb() : 0;
  SetBool(result, edit->SetFont(name, size, style, color, charSet));
}

void SetBgColor(VarRegister&, VarRegister* args, int count, void*) {
  if (ZEdit* edit = Self(args, count)) edit->SetBgColor(ColorArg(args[0]));
}

void Invalidate(VarRegister&, VarRegister* args, int count, void*) {
  ZEdit* edit = Self(args, count);
  if (!edit) return;
  const Variable& value = args[0].GetVar();
  bool erase = false;
  if (value.GetType() == ZV_BOOLEAN)
    erase = value.GetLong() != 0;
  else
    ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, nullptr);
  ::InvalidateRect(edit->m_hWnd, nullptr, erase ? TRUE : FALSE);
}

void Undo(VarRegister& result, VarRegister* args, int count, void*) {
  if (ZEdit* edit = Self(args, count)) SetBool(result, ::SendMessageA(edit->m_hWnd, EM_UNDO, 0, 0) != 0);
}

template <UINT Message>
void Send(VarRegister&, VarRegister* args, int count, void*) {
  if (ZEdit* edit = Self(args, count)) ::SendMessageA(edit->m_hWnd, Message, 0, 0);
}

const CFuncDef kRecords[] = {
    {Construct, "ZEdit::ZEdit(int, refer object GWnd)"},
    {Destroy, "ZEdit::~ZEdit(void)"},
    {IsValid, "ZEdit::IsValid(void)"},
    {DeleteLine, "ZEdit::DeleteLine(number)"},
    {DeleteSubText, "ZEdit::DeleteSubText(number, number)"},
    {DeleteSelection, "ZEdit::DeleteSelection(void)"},
    {GetSubText, "ZEdit::GetSubText(number, number)"},
    {GetRectOfLine, "ZEdit::GetRectOfLine(number)"},
    {SetCaretNotify, "ZEdit::SetCaretNotify(boolean)"},
    {SetFont, "ZEdit::SetFont(object String, number, int)"},
    {SetFont, "ZEdit::SetFont(object String, number, int, refer object ColorRef)"},
    {SetFont, "ZEdit::SetFont(object String, number, int, refer object ColorRef, int)"},
    {SetBgColor, "ZEdit::SetBgColor(refer object ColorRef)"},
    {Invalidate, "ZEdit::Invalidate(boolean)"},
    {Undo, "ZEdit::Undo(void)"},
    {Send<WM_COPY>, "ZEdit::Copy(void)"},
    {Send<WM_PASTE>, "ZEdit::Paste(void)"},
    {Send<WM_CUT>, "ZEdit::Cut(void)"},
    {Send<WM_CLEAR>, "ZEdit::Clear(void)"},
};

}  // namespace

ZkBindingGroup ZEditBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
