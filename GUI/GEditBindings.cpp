// The binding records of GEdit: a script object joined to an edit item of
// an open window reads and changes its text, lines, selection and state.
//
// The script object's association names the edit's window object; the
// edit deletes itself with its window and then marks the association of
// its script object as gone, so a handler reports the item as undefined
// instead of reaching freed memory.
#include <vector>

#include "EDIT.h"
#include "EXZEDIT.h"
#include "GUICORE.h"
#include "GWndBindingSupport.h"
#include "GuiBindings.h"
#include "WND.h"
#include "ZelkError.h"
#include "platform/afxwin.h"

namespace {

// The handlers turn script calls into operations on a live edit window. The last argument is the
// script object, and its association id, not a pointer, leads to the GEdit; Self repeats that
// lookup on each call, so an edit that has gone is noticed. Join creates the link and Detach
// undoes it, and Reconstruct runs the two in that order. LineArg, CheckedLine and BoolArg check
// arguments before the edit is touched.
Variable& ObjectVar(VarRegister* args, int count) { return args[count - 1].GetVar(); }

// The edit of the method's object: core error 43 without one, GUI error
// 11 when its window has gone.
GEdit* Self(VarRegister* args, int count) {
  ZObject* object = count > 0 ? ZkHandlerObject(args[count - 1], "GEdit") : nullptr;
  if (!object) return nullptr;
  const int32_t id = object->GetAssID();
  // Zero means that the object is not joined, either because no join succeeded or because Detach
  // or a later join cleared it. A nonzero id without a live edit is the other case, reported below
  // as an undefined item.
  if (!id) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, "GEdit");
    return nullptr;
  }
  GEdit* edit = GEdit::FromAssociation(id);
  // The window handle is tested as well as the pointer, since the handlers pass m_hWnd straight to
  // Windows calls.
  if (!edit || !edit->m_hWnd) {
    GUI_ERROR(GUI_UNDEFINED_ITEM, nullptr);
    return nullptr;
  }
  return edit;
}

// Detaches the script object from the edit it names, if that edit lives.
void Detach(VarRegister* args, int count) {
  ZObject* object = ZkHandlerObjectQuiet(ObjectVar(args, count));
  if (!object || !object->GetAssID()) return;
  GEdit* edit = GEdit::FromAssociation(object->GetAssID());
  if (edit) {
    Variable* joined = edit->GetZelkObject();
    // The joint is broken only if the edit still names this very object. If another object has
    // been joined to the edit since, that newer link must survive.
    if (joined && joined->GetZObject() == object) edit->BreakJoint();
  }
  // The id is cleared even when the edit has already gone, so later calls report a missing
  // association and do not look up a stale id.
  object->SetAssID(0);
}

void Join(VarRegister* args, int count) {
  // Three arguments are needed: the item id, the window, and the script object in last place.
  if (count < 3) return;
  const int32_t id = args[0].GetVar().GetLongNumb();
  GWnd* wnd = OpenGWndOf(args[1]);
  if (!wnd) return;
  HWND child = ::GetDlgItem(wnd->m_hWnd, id);
  if (!child) {
    GUIErrorUndefinedItem(__LINE__, __FILE__, id);
    return;
  }
  // An expand edit is joined through the edit it holds.
  CWnd* item = CWnd::FromHandlePermanent(child);
  // The inner edit is tried first; the plain cast to GEdit is used only when the item yields none.
  // An item that is neither is reported as being of the wrong type.
  GEdit* edit = GExpandEdit::InnerEditOf(item);
  if (!edit) edit = dynamic_cast<GEdit*>(item);
  if (!edit) {
    GUIErrorWrongItemType(__LINE__, __FILE__, id);
    return;
  }
  // The object joined before lets go of the edit: it would keep naming
  // it, and reach freed memory once the edit has gone.
  if (Variable* before = edit->GetZelkObject())
    if (ZObject* object = before->GetZObject())
      if (object->GetAssID() == GEdit::AssociationOf(edit)) object->SetAssID(0);
  edit->JoinScriptObject(&ObjectVar(args, count));
}

void Construct(VarRegister&, VarRegister* args, int count, void*) { Join(args, count); }

void Reconstruct(VarRegister&, VarRegister* args, int count, void*) {
  // The old link must go before the new one is made. If Join then fails, the object stays unjoined
  // and does not fall back to its former edit.
  Detach(args, count);
  Join(args, count);
}

void Destroy(VarRegister&, VarRegister* args, int count, void*) {
  if (count > 0) Detach(args, count);
}

// A line argument: -1 the caret's line; below -1 core error 3.
bool LineArg(VarRegister& arg, int32_t& line) {
  // Only the lower bound is checked here, because the upper bound depends on what the number
  // stands for: CheckedLine compares it with the line count, CharToLine with the text length.
  line = arg.GetVar().GetLongNumb();
  if (line < -1) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return false;
  }
  return true;
}

// The line a line argument names, checked against the line count.
bool CheckedLine(GEdit& edit, VarRegister& arg, int32_t& line) {
  if (!LineArg(arg, line)) return false;
  // The -1 is replaced by a real line number before the upper check, so callers get a concrete
  // line. Lines count from zero: with three lines, 0 to 2 pass and 3 is out of the edit.
  if (line == -1) line = edit.LineFromChar(-1);
  if (line >= edit.GetLineCount()) {
    GUI_ERROR(GUI_OUT_OF_EDIT, nullptr);
    return false;
  }
  return true;
}

// A boolean argument: anything else error 73 and false.
bool BoolArg(VarRegister& arg) {
  // The type must match exactly: a number such as 1 is not taken as true. Callers go on with the
  // false they get after the error, so SetModifyState with a number clears the modified mark.
  const Variable& value = arg.GetVar();
  if (value.GetType() == ZV_BOOLEAN) return value.GetLong() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, nullptr);
  return false;
}

void GetText(VarRegister& result, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) edit->StoreText(result.GetTemp(), edit->WindowText().c_str());
}

void GetTextLength(VarRegister& result, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) result = ::GetWindowTextLengthA(edit->m_hWnd);
}

void SetText(VarRegister&, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) edit->SetScriptText(args[0].GetVar());
}

void Insert(VarRegister&, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) edit->InsertScriptText(args[0].GetVar());
}

void LineToChar(VarRegister& result, VarRegister* args, int count, void*) {
  GEdit* edit = Self(args, count);
  if (!edit) return;
  int32_t line;
  // Failure answers -1 here, while GetLine and GetLineLength leave their result unset for the same
  // bad line.
  if (!CheckedLine(*edit, args[0], line)) {
    result = -1;
    return;
  }
  result = edit->LineIndex(line);
}

void CharToLine(VarRegister& result, VarRegister* args, int count, void*) {
  GEdit* edit = Self(args, count);
  if (!edit) return;
  int32_t index;
  // LineArg serves for a character index too, as the lower limit of -1 is the same.
  if (!LineArg(args[0], index)) {
    result = -1;
    return;
  }
  // An index equal to the length is allowed, as it names the position after the last character:
  // for a text of 5 characters, 5 passes and 6 fails.
  if (index > ::GetWindowTextLengthA(edit->m_hWnd)) {
    GUI_ERROR(GUI_OUT_OF_EDIT, nullptr);
    result = -1;
    return;
  }
  result = edit->LineFromChar(index);
}

void GetLineCount(VarRegister& result, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) result = edit->GetLineCount();
}

void GetLine(VarRegister& result, VarRegister* args, int count, void*) {
  GEdit* edit = Self(args, count);
  int32_t line;
  if (!edit || !CheckedLine(*edit, args[0], line)) return;
  edit->StoreText(result.GetTemp(), edit->GetLine(line).c_str());
}

void GetLineLength(VarRegister& result, VarRegister* args, int count, void*) {
  GEdit* edit = Self(args, count);
  int32_t line;
  if (!edit || !CheckedLine(*edit, args[0], line)) return;
  // The length is asked for by character index, not by line number, so the line is first turned
  // into the index of its first character.
  result = edit->LineLength(edit->LineIndex(line));
}

void GetSel(VarRegister& result, VarRegister* args, int count, void*) {
  GEdit* edit = Self(args, count);
  if (!edit) return;
  int start = 0, end = 0;
  edit->GetSel(start, end);
  Variable& out = result.GetTemp();
  out.Clear();
  out.Init(ZV_VECTOR, 0);
  out.SetDim(2);
  // The elements are written only if the vector really got its two places; otherwise the script
  // receives whatever SetDim left.
  if (out.GetDim() != 2) return;
  out.GetArray()[0] = static_cast<int32_t>(start);
  out.GetArray()[1] = static_cast<int32_t>(end);
}

void SetSel(VarRegister&, VarRegister* args, int count, void*) {
  GEdit* edit = Self(args, count);
  if (!edit) return;
  const int32_t start = args[0].GetVar().GetLongNumb();
  const int32_t end = args[1].GetVar().GetLongNumb();
  // -1 is let through because the Windows edit control gives it a meaning: start 0 with end -1
  // selects the whole text, and start -1 removes the selection.
  if (start < -1 || end < -1) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  // Both SetSel records lead here. The object counts as an argument, so count is 3 for two numbers
  // and 4 with the boolean; the test keeps args[2] from being read as a flag when it is the
  // object.
  const bool noScroll = count > 3 && BoolArg(args[2]);
  edit->SetSel(start, end, noScroll ? TRUE : FALSE);
}

void SetTab(VarRegister&, VarRegister* args, int count, void*) {
  GEdit* edit = Self(args, count);
  if (!edit) return;
  const int32_t n = args[0].GetVar().GetLongNumb();
  if (n <= 0) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  // Tab stops are measured in dialog units, four of which make one average character width. A tab
  // of 8 characters becomes 32 units.
  const int each = 4 * n;
  // Setting tab stops does not redraw an edit control, so the window is invalidated afterwards to
  // show the existing text with the new spacing.
  edit->SetTabStops(each);
  ::InvalidateRect(edit->m_hWnd, nullptr, TRUE);
}

void GetModifyState(VarRegister& result, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) result.GetTemp().SetBool(edit->GetModify() ? 1 : 0);
}

void SetModifyState(VarRegister&, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) edit->SetModify(BoolArg(args[0]) ? TRUE : FALSE);
}

void SetReadOnlyState(VarRegister&, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) edit->SetReadOnly(BoolArg(args[0]) ? TRUE : FALSE);
}

void SetOverrideState(VarRegister&, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) edit->SetOverride(BoolArg(args[0]) ? 1 : 0);
}

void GetVisLineIndex(VarRegister& result, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) result = edit->GetFirstVisibleLine();
}

void LimitText(VarRegister&, VarRegister* args, int count, void*) {
  GEdit* edit = Self(args, count);
  if (!edit) return;
  const int32_t n = args[0].GetVar().GetLongNumb();
  // Zero is accepted and passed on; only negative limits are refused.
  if (n < 0) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  edit->LimitText(n);
}

void Scroll(VarRegister&, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count))
    edit->LineScroll(args[0].GetVar().GetLongNumb(), args[1].GetVar().GetLongNumb());
}

void Copy(VarRegister&, VarRegister* args, int count, void*) {
  // The clipboard work is done by the control itself on this message, so it acts on the current
  // selection.
  if (GEdit* edit = Self(args, count)) ::SendMessageA(edit->m_hWnd, WM_COPY, 0, 0);
}

void Paste(VarRegister&, VarRegister* args, int count, void*) {
  if (GEdit* edit = Self(args, count)) ::SendMessageA(edit->m_hWnd, WM_PASTE, 0, 0);
}

// Several records may share a handler, as the two SetSel forms do. GEdit and Constr take the same
// arguments but differ in that Constr first releases an earlier link.
const CFuncDef kRecords[] = {
    {Construct, "GEdit::GEdit(int, refer object GWnd)"},
    {Reconstruct, "GEdit::Constr(int, refer object GWnd)"},
    {GUICopyConstructorHandler, "GEdit::GEdit(copy)"},
    {Destroy, "GEdit::~GEdit(void)"},
    {GetText, "GEdit::GetText(void)"},
    {GetTextLength, "GEdit::GetTextLength(void)"},
    {SetText, "GEdit::SetText(refer object BaseString)"},
    {LineToChar, "GEdit::LineToChar(number)"},
    {CharToLine, "GEdit::CharToLine(number)"},
    {GetLineCount, "GEdit::GetLineCount(void)"},
    {GetLine, "GEdit::GetLine(number)"},
    {GetLineLength, "GEdit::GetLineLength(number)"},
    {GetSel, "GEdit::GetSel(void)"},
    {SetSel, "GEdit::SetSel(number, number)"},
    {SetSel, "GEdit::SetSel(number, number, boolean)"},
    {Insert, "GEdit::Insert(refer object BaseString)"},
    {SetTab, "GEdit::SetTab(int)"},
    {GetModifyState, "GEdit::GetModifyState(void)"},
    {SetModifyState, "GEdit::SetModifyState(boolean)"},
    {SetReadOnlyState, "GEdit::SetReadOnlyState(boolean)"},
    {SetOverrideState, "GEdit::SetOverrideState(boolean)"},
    {GetVisLineIndex, "GEdit::GetVisLineIndex(void)"},
    {LimitText, "GEdit::LimitText(int)"},
    {Scroll, "GEdit::Scroll(number, number)"},
    {Copy, "GEdit::Copy(void)"},
    {Paste, "GEdit::Paste(void)"},
};

}  // namespace

// The size comes from the array itself, so the table can grow without a separate count to keep in
// step.
ZkBindingGroup GEditBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
