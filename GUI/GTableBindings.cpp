// The binding records of GTable: a script object joined to a table item of
// an open window reads and changes its lines, columns, entries, widths,
// colours and images, moves the caret and the selection, and edits the
// caret cell in place.
//
// The script object's association names the table's window object; the
// table deletes itself with its window and then marks the association of
// its script object as gone, so a handler reports the item as undefined
// instead of reaching freed memory.
#include "GUICORE.h"
#include "GWndBindingSupport.h"
#include "GuiBindings.h"
#include "TABLE.h"
#include "WND.h"
#include "ZelkError.h"
#include "platform/afxwin.h"

namespace {

// Connects script table objects to the GTable controls of open windows. Construct and Reconstruct
// run Join, which finds the control by item id and ties it to the script object. The other
// handlers defined here get their table from Self, which reports and yields null when it is
// missing or gone, then convert the arguments and pass them on. The object is the last entry of
// args, so count must be at least 1 here. Handlers whose call can run script code keep a
// GTableHold for its duration, as the script may close the window that the table belongs to.
Variable& ObjectVar(VarRegister* args, int count) { return args[count - 1].GetVar(); }

// GUIDesignated is applied first, so the number is taken from the variable that the argument
// designates and not from the argument itself.
int32_t Int(VarRegister& arg) { return GUIDesignated(arg.GetVar()).GetLongNumb(); }

// The table of the method's object: core error 43 without one, GUI error
// 11 when its window has gone.
GTable* Self(VarRegister* args, int count) {
  // The steps depend on their order: the object must exist before its association is read, and the
  // association must be compared with kGoneControl before FromScriptObject turns it into a
  // pointer. The final CheckValid means that a non-null result has passed all the checks.
  ZObject* object = count > 0 ? ZkHandlerObject(args[count - 1], "GTable") : nullptr;
  if (!object) return nullptr;
  const int32_t id = object->GetAssID();
  if (id == GControl::kGoneControl) {
    GUIError(GUI_UNDEFINED_ITEM, __LINE__, GTable::kSourceName, nullptr);
    return nullptr;
  }
  GTable* table = dynamic_cast<GTable*>(GControl::FromScriptObject(object));
  if (!CheckGUIObject(table)) return nullptr;
  return table->CheckValid() ? table : nullptr;
}

// Nothing is changed until the window, the item and its type have been checked, so a failed call
// leaves an earlier joint of the table intact. The count of 3 stands for the id, the window and
// the object itself.
void Join(VarRegister* args, int count) {
  if (count < 3) return;
  const int32_t id = Int(args[0]);
  GWnd* wnd = OpenGWndOf(args[1]);
  if (!wnd) return;
  HWND child = ::GetDlgItem(wnd->m_hWnd, id);
  if (!child) {
    GUIErrorUndefinedItem(__LINE__, GTable::kSourceName, id);
    return;
  }
  // FromHandlePermanent returns only a window object already attached to the handle and makes no
  // temporary one. An item without such an object therefore gives null, as does one of another
  // class, and both are reported as a wrong item type.
  GTable* table = dynamic_cast<GTable*>(CWnd::FromHandlePermanent(child));
  if (!table) {
    GUIErrorWrongItemType(__LINE__, GTable::kSourceName, id);
    return;
  }
  // The object joined before lets go of the table: it would keep naming
  // it, and reach freed memory once the table has gone.
  if (Variable* before = table->GetZelkObject())
    if (ZObject* object = before->GetZObject())
      if (object->GetAssID() == GTable::AssociationOf(table)) object->SetAssID(0);
  // The previous object was released above only if its association still named this table; one
  // that has since been joined to something else keeps its new joint.
  table->JoinScriptObject(&ObjectVar(args, count));
}

void Construct(VarRegister&, VarRegister* args, int count, void*) { Join(args, count); }

void Reconstruct(VarRegister& result, VarRegister* args, int count, void* context) {
  // Detaching comes first, so the object lets go of its old control even when the Join after it
  // fails; it then stays without a table.
  GUIDetachControlHandler(result, args, count, context);
  Join(args, count);
}

// ---------------------------------------------------------------- lines and columns

// Changing the lines or columns closes an open editor or moves it with the
// caret, which runs the script: the table is held meanwhile.

void InsertLines(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  // The hold is built before the null check and so must accept a null table. Being a local, it is
  // released only when the handler returns, after the table's method has finished.
  GTableHold hold(table);
  if (table) table->InsertLines(Int(args[0]), Int(args[1]));
}

void RemoveLines(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  GTableHold hold(table);
  if (table) table->RemoveLines(Int(args[0]), Int(args[1]));
}

void InsertColumns(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  GTableHold hold(table);
  if (table) table->InsertColumns(Int(args[0]), Int(args[1]));
}

void RemoveColumns(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  GTableHold hold(table);
  if (table) table->RemoveColumns(Int(args[0]), Int(args[1]));
}

void GetLineCount(VarRegister& result, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) result = table->LineCount();
}

void GetColumnCount(VarRegister& result, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) result = table->ColumnCount();
}

void GetVisLineCount(VarRegister& result, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) result = table->GetVisLineCount();
}

void SetVisLineCount(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->SetVisLineCount(Int(args[0]));
}

void Reset(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->Reset();
}

void ResetLines(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->ResetLines();
}

// ---------------------------------------------------------------- column properties

void GetColumnTitle(VarRegister& result, VarRegister* args, int count, void*) {
  // The table writes straight into the result's temporary, so what the script receives for a bad
  // column is decided by GetColumnTitle.
  if (GTable* table = Self(args, count)) table->GetColumnTitle(Int(args[0]), result.GetTemp());
}

void SetColumnTitle(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->SetColumnTitle(Int(args[0]), args[1].GetVar());
}

void SetColumnTitleImage(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->SetColumnTitleImage(Int(args[0]), Int(args[1]));
}

void SetColumnTitleToolTip(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->SetColumnTitleToolTip(Int(args[0]), args[1].GetVar());
}

void GetColumnWidth(VarRegister& result, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  if (!table) return;
  const int32_t width = table->GetColumnWidth(Int(args[0]));
  // A negative width is turned into 0, so the script never sees a value below zero: -1 becomes 0,
  // while 80 stays 80.
  result = width < 0 ? 0 : width;
}

void SetColumnWidth(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->SetColumnWidth(Int(args[0]), Int(args[1]));
}

void NormalizeColumns(VarRegister&, VarRegister* args, int count, void*) {
  // The signature takes any number of arguments, so the array is passed whole with the object left
  // out of the count: three arguments arrive with count 4 and are passed as 3.
  if (GTable* table = Self(args, count)) table->NormalizeColumns(args, count - 1);
}

void GetColumnState(VarRegister& result, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  if (!table) return;
  const int32_t column = Int(args[0]);
  // The range is checked here, before ColumnState gets the index. With 3 columns, 0 to 2 pass,
  // while -1 and 3 report GUI_OUT_OF_TABLE and return 0.
  if (column < 0 || column >= table->ColumnCount()) {
    GUIError(GUI_OUT_OF_TABLE, __LINE__, GTable::kSourceName, nullptr);
    result = 0;
    return;
  }
  result = table->ColumnState(column);
}

void SetColumnState(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->SetColumnState(Int(args[0]), Int(args[1]));
}

void SetColumnProps(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->SetColumnProps(args[0].GetVar());
}

// ---------------------------------------------------------------- entries

void GetEntry(VarRegister& result, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->GetEntryText(Int(args[0]), Int(args[1]), result.GetTemp());
}

void SetEntry(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->SetEntryText(Int(args[0]), Int(args[1]), args[2].GetVar());
}

void SetLines(VarRegister&, VarRegister* args, int count, void*) {
  // The last flag tells SetRuns the direction: true fills lines, false in SetColumns fills
  // columns. The vector is passed on unconverted.
  if (GTable* table = Self(args, count)) table->SetRuns(Int(args[0]), Int(args[1]), args[2].GetVar(), true);
}

void SetColumns(VarRegister&, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->SetRuns(Int(args[0]), Int(args[1]), args[2].GetVar(), false);
}

// The line found, unless the search reported since the mark.
void StoreLine(VarRegister& result, const ErrorMark& mark, int32_t line) {
  // Both conditions are needed: a negative line means no match, and an error during the search
  // makes even a found line unreliable. In either case the result stays unset.
  if (line >= 0 && !mark.Failed()) result = line;
}

void FindLineInColumn(VarRegister& result, VarRegister* args, int count, void*) {
  // The mark is taken before the table is looked up and searched, so that errors reported from
  // here on count; taken later, it would miss them.
  const ErrorMark mark;
  if (GTable* table = Self(args, count)) StoreLine(result, mark, table->FindLine(Int(args[0]), args[1].GetVar()));
}

void FindLineByCriteria(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  if (GTable* table = Self(args, count)) StoreLine(result, mark, table->FindLine(args[0].GetVar()));
}

// What a colour argument stands for: the clrf of a ColorRef, or empty for
// the default colour; false after error 3 for anything else.
bool ColourArg(Variable& arg, Variable& out) {
  // The output is cleared before the first return, so an empty argument succeeds with an empty
  // output, and a failed conversion leaves no old value behind. The member is looked up only in
  // objects, and it must itself designate a number.
  Variable& value = GUIDesignated(arg);
  out.Clear();
  if (value.GetType() == ZV_EMPTY) return true;
  Variable* clrf = value.GetType() == ZV_OBJECT ? GUIMember(value, "clrf") : nullptr;
  if (!clrf || !GUIDesignated(*clrf).IsNumber()) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, GTable::kSourceName, nullptr);
    return false;
  }
  out = static_cast<int>(GUIDesignated(*clrf).GetLongNumb());
  return true;
}

bool ImageArg(Variable& arg, Variable& out) {
  Variable& value = GUIDesignated(arg);
  out.Clear();
  if (value.GetType() == ZV_EMPTY) return true;
  // Only the integer type is accepted: unlike in ColourArg, a number of another type is an error
  // and is not converted.
  if (value.GetType() != ZV_INT) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, GTable::kSourceName, nullptr);
    return false;
  }
  out = static_cast<int>(value.GetLong());
  return true;
}

bool TipArg(Variable& arg, Variable& out) {
  Variable& value = GUIDesignated(arg);
  out.Clear();
  if (value.GetType() == ZV_EMPTY) return true;
  if (!IsTextArg(value)) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, GTable::kSourceName, nullptr);
    return false;
  }
  // The text is copied into the output only after IsTextArg has accepted it, so a number given as
  // a tooltip is refused and not turned into text.
  CopyStrArg(out, value);
  return true;
}

// One handler body serves the colours, the image and the tooltip of a cell. Slot says which
// property is written and Convert how the argument is checked; both are fixed at compile time, so
// each use in kRecords is a function of its own with the plain handler signature.
template <int Slot, bool (*Convert)(Variable&, Variable&)>
void SetSlot(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  if (!table) return;
  Variable value;
  // The conversion comes first, and when it fails the cell is not touched. An empty argument
  // passes the converters, so SetSlot then receives an empty value for that slot.
  if (Convert(args[2].GetVar(), value)) table->SetSlot(Int(args[0]), Int(args[1]), Slot, value);
}

void SetImageList(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  if (!table) return;
  string_t<char> text;
  // The count tells the two records apart: the vector and the object make 2, with a library name
  // it is 3. An empty name is treated like a missing one. `text` is declared outside this line
  // because `library` may point into it until SetImageList returns.
  const char* library = count > 2 ? GetStrArg(text, args[1].GetVar()) : nullptr;
  table->SetImageList(args[0].GetVar(), library && *library ? library : nullptr);
}

void GetEntryRect(VarRegister& result, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  if (!table) return;
  const int32_t line = Int(args[0]), column = Int(args[1]);
  // A line or column outside the table is refused before any rectangle is computed, and the result
  // is then left unset.
  if (!table->IsCell(line, column)) {
    GUIError(GUI_OUT_OF_TABLE, __LINE__, GTable::kSourceName, nullptr);
    return;
  }
  const RECT rect = table->GetCellRect(line, column, line + 1, column + 1);
  Processor* processor = GUIProcessor();
  if (!processor) return;
  Variable& target = result.GetTemp();
  processor->MakeInstance(target, "RECT", nullptr, 0);
  // MakeInstance is checked by its outcome: if the target has not become an object, there are no
  // fields to write to.
  if (target.GetType() != ZV_OBJECT) return;
  target("RECT", "left") = static_cast<int>(rect.left);
  target("RECT", "top") = static_cast<int>(rect.top);
  target("RECT", "right") = static_cast<int>(rect.right);
  target("RECT", "bottom") = static_cast<int>(rect.bottom);
}

// ---------------------------------------------------------------- caret, selection and editing

void GetSel(VarRegister& result, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->GetValue(result.GetTemp());
}

// The caret's moves close and reopen an open editor, which runs the
// script: the table is held meanwhile.
void SetSel(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  GTableHold hold(table);
  if (table) table->SetSel(Int(args[0]), Int(args[1]));
}

void SetSelFlag(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  if (!table) return;
  // The flag is checked before the table is called, so a non-boolean changes no selection. It also
  // goes through GUIDesignated, as the numbers do in Int.
  Variable& flag = GUIDesignated(args[2].GetVar());
  if (flag.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, GTable::kSourceName, nullptr);
    return;
  }
  table->SetSel(Int(args[0]), Int(args[1]), flag.GetLong() != 0);
}

void GetCaretPos(VarRegister& result, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) table->GetCaretPos(result.GetTemp());
}

void SetCaretPos(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  GTableHold hold(table);
  if (table) table->SetCaretPos(Int(args[0]), Int(args[1]));
}

void BeginEdit(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  GTableHold hold(table);
  if (!table || !table->CaretIsActive()) return;
  // An editor already open is closed before a new one is opened. Closing can run script code that
  // destroys the window, so the handle and the Destroyed flag are tested again before OpenEditor;
  // the hold is what keeps the table object readable for that test.
  table->CloseEditor();
  if (table->m_hWnd && !table->Destroyed) table->OpenEditor();
}

void EndEdit(VarRegister&, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  GTableHold hold(table);
  // CloseEditor is called without asking whether an editor is open, and the hold covers the script
  // code that closing can run.
  if (table) table->CloseEditor();
}

void IsEdit(VarRegister& result, VarRegister* args, int count, void*) {
  if (GTable* table = Self(args, count)) result.GetTemp().SetBool(table->EditorHasFocus() ? 1 : 0);
}

void GetEditText(VarRegister& result, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  std::string text;
  // The result is stored only when GetEditText succeeds. It goes through the table's own
  // StoreText, so the table decides the form of the string.
  if (table && table->GetEditText(text)) table->StoreText(result.GetTemp(), text.c_str());
}

void GetNotifyPos(VarRegister& result, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  if (!table) return;
  Variable& pair = result.GetTemp();
  pair.Clear();
  // The vector starts with no elements and gets its two by SetDim before they are written: the
  // line at index 0, the column at index 1.
  pair.Init(ZV_VECTOR, 0);
  pair.SetDim(2);
  pair.GetArray()[0] = table->NotifyLine;
  pair.GetArray()[1] = table->NotifyColumn;
}

void GetClickPt(VarRegister& result, VarRegister* args, int count, void*) {
  GTable* table = Self(args, count);
  // The processor is asked for only when there is a table, so the single null check below covers
  // both and table can be used after it.
  Processor* processor = table ? GUIProcessor() : nullptr;
  if (!processor) return;
  // POINT has no constructor of its own: its fields are written as those
  // of the RECT of GetEntryRect.
  Variable& target = result.GetTemp();
  processor->MakeInstance(target, "POINT", nullptr, 0);
  if (target.GetType() != ZV_OBJECT) return;
  target("POINT", "x") = static_cast<int>(table->ClickPoint.x);
  target("POINT", "y") = static_cast<int>(table->ClickPoint.y);
}

// The destructor record detaches the control instead of deleting it, because the table belongs to
// its window and may outlive the script object. Overloads such as the two SetSel forms have
// records of their own, and the position of an argument in a signature is the index its handler
// reads.
const CFuncDef kRecords[] = {
    {Construct, "GTable::GTable(int, refer object GWnd)"},
    {Reconstruct, "GTable::Constr(int, refer object GWnd)"},
    {GUICopyConstructorHandler, "GTable::GTable(copy)"},
    {GUIDetachControlHandler, "GTable::~GTable(void)"},
    {InsertLines, "GTable::InsertLines(number, number)"},
    {RemoveLines, "GTable::RemoveLines(number, number)"},
    {InsertColumns, "GTable::InsertColumns(number, number)"},
    {RemoveColumns, "GTable::RemoveColumns(number, number)"},
    {GetLineCount, "GTable::GetLineCount(void)"},
    {GetColumnCount, "GTable::GetColumnCount(void)"},
    {GetVisLineCount, "GTable::GetVisLineCount(void)"},
    {SetVisLineCount, "GTable::SetVisLineCount(number)"},
    {GetColumnTitle, "GTable::GetColumnTitle(number)"},
    {SetColumnTitle, "GTable::SetColumnTitle(number, refer object BaseString)"},
    {SetColumnTitleImage, "GTable::SetColumnTitleImage(number, int)"},
    {SetColumnTitleToolTip, "GTable::SetColumnTitleToolTip(number, refer any)"},
    {GetColumnWidth, "GTable::GetColumnWidth(number)"},
    {SetColumnWidth, "GTable::SetColumnWidth(number, number)"},
    {NormalizeColumns, "GTable::NormalizeColumns(...)"},
    {GetColumnState, "GTable::GetColumnState(number)"},
    {SetColumnState, "GTable::SetColumnState(number, int)"},
    {SetColumnProps, "GTable::SetColumnProps(refer object Vector)"},
    {GetEntry, "GTable::GetEntry(number, number)"},
    {SetEntry, "GTable::SetEntry(number, number, refer object BaseString)"},
    {SetLines, "GTable::SetLines(number, number, refer object Vector)"},
    {SetColumns, "GTable::SetColumns(number, number, refer object Vector)"},
    {FindLineInColumn, "GTable::FindLine(number, refer object BaseString)"},
    {FindLineByCriteria, "GTable::FindLine(refer object Vector)"},
    {Reset, "GTable::Reset(void)"},
    {ResetLines, "GTable::ResetLines(void)"},
    {GetSel, "GTable::GetSel(void)"},
    {SetSel, "GTable::SetSel(number, number)"},
    {SetSelFlag, "GTable::SetSel(number, number, boolean)"},
    {SetSlot<kEntryFgColor, ColourArg>, "GTable::SetFgColor(number, number, any)"},
    {SetSlot<kEntryBgColor, ColourArg>, "GTable::SetBgColor(number, number, any)"},
    {SetImageList, "GTable::SetImageList(object Vector)"},
    {SetImageList, "GTable::SetImageList(object Vector, object String)"},
    {SetSlot<kEntryImage, ImageArg>, "GTable::SetImage(number, number, any)"},
    {SetSlot<kEntryToolTip, TipArg>, "GTable::SetToolTip(number, number, any)"},
    {GetCaretPos, "GTable::GetCaretPos(void)"},
    {SetCaretPos, "GTable::SetCaretPos(number, number)"},
    {BeginEdit, "GTable::BeginEdit(void)"},
    {EndEdit, "GTable::EndEdit(void)"},
    {IsEdit, "GTable::IsEdit(void)"},
    {GetEditText, "GTable::GetEditText(void)"},
    {GetNotifyPos, "GTable::GetNotifyPos(void)"},
    {GetClickPt, "GTable::GetClickPt(void)"},
    {GetEntryRect, "GTable::GetEntryRect(int, int)"},
};

}  // namespace

// The count is computed from the table, so a new record needs no other change here; the pointer
// stays valid because kRecords has static storage.
ZkBindingGroup GTableBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
