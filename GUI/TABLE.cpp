/*
 * Builds a table control from a script's description, handles its window messages, and reads or
 * sets its selection. SetRsc takes the flags from the description and GetRscStyle the window
 * style; InitFromRsc, which needs the window to exist, then creates the header, editors and tool
 * tip and fills in lines and columns, and GetRsc writes the state back in a form these can read.
 * Messages pass through WindowProc to HandleMessage, which tries HandleInput first. BusyCount and
 * Destroyed, shared by WindowProc, PostNcDestroy and the destructor, decide when the object may be
 * deleted. GetValue and SetValue work on the selected flag kept in each cell's entry.
 */
#include "TABLE.h"

#include <string.h>

#include "FrmWND.h"
#include "GUICORE.h"
#include "Processor.h"
#include "WndItems.h"
#include "ZelkError.h"

const char GTable::kSourceName[] = "TABLE";

namespace {

// Registered when the class is linked in: FrmTable items become tables,
// and the window colours those without colours of their own.
struct TableRegistration {
  TableRegistration() {
    RegisterItemMaker("FrmTable", GTable::Make);
    RegisterCtlColorHook(GTable::CtlColor);
  }
} registration;

// A description without the member is left as it is: a null from GUIMember means there is nothing
// to write to, and no member is added.
void WriteBool(Variable& description, const char* name, bool value) {
  if (Variable* field = GUIMember(description, name)) {
    field->Clear();
    field->SetBool(value ? 1 : 0);
  }
}

void WriteInt(Variable& description, const char* name, int32_t value) {
  if (Variable* field = GUIMember(description, name)) {
    field->Clear();
    *field = value;
  }
}

// An empty boolean member gets the default, so that the description says
// what the table does.
void DefaultBool(Variable& description, const char* name, bool value) {
  Variable* field = GUIMember(description, name);
  if (field && GUIDesignated(*field).GetType() == ZV_EMPTY) {
    field->Clear();
    field->SetBool(value ? 1 : 0);
  }
}

// A missing member counts the same as an empty one, so ReadNumber gives 0 for both.
bool IsBlank(Variable* member) { return !member || GUIDesignated(*member).GetType() == ZV_EMPTY; }

// A number member read as GetNumberArg reads it (a text is a whole-number
// expression, never a script); empty is 0.
int32_t ReadNumber(Variable& description, const char* name) {
  Variable* field = GUIMember(description, name);
  return IsBlank(field) ? 0 : GetNumberArg(*field);
}

// Whether dividers may be dragged: a number, or the boolean a read-back
// writes, so that a description written back builds the table again.
int32_t ReadTrack(Variable& description) {
  Variable* field = GUIMember(description, "IsColumnTrack");
  // A boolean gives 0 or 1, while a number keeps its value: true reads as 1, but 2 stays 2 in
  // Header.AllowTrack.
  if (field && GUIDesignated(*field).GetType() == ZV_BOOLEAN) return GUIDesignated(*field).GetLong() != 0;
  return ReadNumber(description, "IsColumnTrack");
}

// With n of 0 or less the result is still a vector, just without elements, so callers may append
// to it or test its type.
void MakeVector(Variable& out, int32_t n) {
  out.Clear();
  out.Init(ZV_VECTOR, 0);
  if (n > 0) out.SetDim(n);
}

}  // namespace

GTable::GTable()
    : Destroyed(0),
      BusyCount(0),
      ImageList(0),
      IsColumnRescale(0),
      HasGrid(1),
      GridColor(-1),
      IsMultiSelect(0),
      IsExSelect(0),
      IsReport(0),
      IsInputReturn(1),
      IsInputTab(0),
      ToStretchImage(1),
      ToDitherSel(0),
      PaintDC(0),
      TextColor(0),
      BackColor(0xFFFFFF),
      LineHeight(10),
      MinCharWidth(10),
      TextMarginLeft(6),
      TextMarginRight(5),
      CaretLine(0),
      CaretColumn(0),
      AnchorLine(0),
      AnchorColumn(0),
      ClickLine(-1),
      ClickColumn(-1),
      NotifyLine(-1),
      NotifyColumn(-1),
      ClickPoint{0, 0},
      TopLine(0),
      ScrollX(0),
      BaseClientWidth(1),
      LastClientWidth(1),
      ButtonDown(0),
      WheelRestX(0),
      WheelRestY(0),
      TipCursorPos{-1, -1},
      TypeAheadText(0, 8),
      LastCharTick(0) {
  memset(&ImageDrawParams, 0, sizeof ImageDrawParams);
  // The parts are members of the table, so these back pointers stay good for as long as the parts
  // exist. They are set here, before InitFromRsc creates any of the windows.
  Header.Owner = this;
  Edit.Owner = this;
  Combo.Owner = this;
  Combo.Field.Owner = this;
  ToolTip.Owner = this;
  MakeVector(Columns, 0);
  MakeVector(Lines, 0);
  MakeVector(BaseWidths, 0);
  MakeVector(Header.TitleTips, 0);
  MakeVector(DefaultEntry, kEntrySlotCount);
  DefaultEntry.GetArray()[kEntryText] = "";
  DefaultEntry.GetArray()[kEntrySelected].SetBool(0);
}

// The joined script object keeps an association that names a table that
// has gone, so that its methods report that instead of reaching freed
// memory.
GTable::~GTable() {
  // Windows destroyed from here must not delete the object a second time.
  ++BusyCount;
  Variable* joined = GetZelkObject();
  ZObject* object = joined ? joined->GetZObject() : nullptr;
  // The association is changed just when it still names this table; an object joined to something
  // else in the meantime keeps its own.
  if (object && object->GetAssID() == AssociationOf(this)) object->SetAssID(kGoneControl);
  FreeImageList();
  Lines.Clear();
  Columns.Clear();
  DefaultEntry.Clear();
  BaseWidths.Clear();
  // The child windows go before the table's own. Each handle is tested because a table may be
  // deleted before InitFromRsc has made any window.
  if (ToolTip.m_hWnd) ToolTip.DestroyWindow();
  if (Combo.m_hWnd) Combo.DestroyWindow();
  if (Edit.m_hWnd) Edit.DestroyWindow();
  if (Header.m_hWnd) Header.DestroyWindow();
  if (m_hWnd) DestroyWindow();
}

GControl* GTable::Make() { return new GTable; }

// Answers 0 for a control that is not a table. The brush is a system brush, so whoever receives it
// must not delete it.
HBRUSH GTable::CtlColor(GControl& part, HDC dc) {
  if (!dynamic_cast<GTable*>(&part)) return 0;
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return GetSysColorBrush(COLOR_WINDOW);
}

bool GTable::CheckValid() const {
  if (m_hWnd && ::IsWindow(m_hWnd)) return true;
  GUIError(GUI_UNDEFINED_ITEM, __LINE__, kSourceName, nullptr);
  return false;
}

// ---------------------------------------------------------------- slots

const char* GTable::GetFrmClassName() { return "FrmTable"; }

void GTable::SetRsc(Variable& description) {
  // The defaults must go in before the reads below, so that an empty member and the flag taken
  // from it agree. A false the script gave is not empty and stays false.
  DefaultBool(description, "IsInputReturn", true);
  DefaultBool(description, "IsInputTab", false);
  DefaultBool(description, "ToStretchImage", true);
  DefaultBool(description, "ToDitherSel", false);
  DefaultBool(description, "IsColumnRescale", false);
  GControl::SetRsc(description);
  IsColumnRescale = GUIReadBool(description, "IsColumnRescale");
  HasGrid = GUIReadBool(description, "HasGrid");
  COLORREF grid = kNoColor;
  // The value -1 stands for no grid colour of its own; GetRsc tests for the same value and then
  // leaves the member empty.
  GridColor = GUIReadColor(description, "GridColor", grid) ? static_cast<int32_t>(grid) : -1;
  IsMultiSelect = GUIReadBool(description, "IsMultiSelect");
  // Extended selection depends on multiple selection: a single-selection table gets 0 here
  // whatever the description says.
  IsExSelect = IsMultiSelect ? GUIReadBool(description, "IsExSelect", 1) : 0;
  IsReport = GUIReadBool(description, "IsReport");
  IsInputReturn = GUIReadBool(description, "IsInputReturn");
  IsInputTab = GUIReadBool(description, "IsInputTab");
  ToStretchImage = GUIReadBool(description, "ToStretchImage");
  ToDitherSel = GUIReadBool(description, "ToDitherSel");
}

const char* GTable::GetRscText(string_t<char>&, Variable&) { return nullptr; }

DWORD GTable::GetRscStyle(Variable& description) {
  DWORD style = GControl::GetRscStyle(description);
  if (GUIReadBool(description, "HasBorder")) style |= WS_BORDER;
  if (GUIReadBool(description, "HasVScroll")) style |= WS_VSCROLL;
  if (GUIReadBool(description, "HasHScroll")) style |= WS_HSCROLL;
  return style;
}

void GTable::InitFromRsc(Variable& description) {
  if (!m_hWnd) return;
  const RECT none = {0, 0, 0, 0};
  // The header window is created even when HasHeader is false, merely without WS_VISIBLE, because
  // the column widths are read from it (see GetRsc).
  DWORD headerStyle = WS_CHILD | HDS_BUTTONS;
  if (GUIReadBool(description, "HasHeader")) headerStyle |= WS_VISIBLE;
  Header.Create(headerStyle, none, this, 1);
  Header.AllowTrack = ReadTrack(description);
  // Both editors start hidden, as WS_VISIBLE is left out, and with an empty rectangle.
  Edit.Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, none, this, 2);
  Combo.Create(WS_CHILD | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, none, this, 3);
  // A drop-down combo box holds its edit field as a child window. Subclassing it lets Combo.Field
  // see the keys and focus changes that the combo box itself does not receive.
  if (Combo.m_hWnd)
    if (HWND field = ::GetWindow(Combo.m_hWnd, GW_CHILD)) Combo.Field.SubclassWindow(field);
  if (ToolTip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX)) {
    // The callback text makes the tip ask for its words each time it is about to show, so one tool
    // can serve every cell.
    ToolTip.AddTool(this, LPSTR_TEXTCALLBACKA);
    TOOLINFOA info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    // The tool's record is read back, changed and set again so that what AddTool stored survives.
    // With the tracking flags the tip appears where and when the table says, not by the system's
    // hover timing.
    if (ToolTip.GetToolInfo(&info, this)) {
      info.uFlags |= TTF_TRACK | TTF_ABSOLUTE;
      ToolTip.SetToolInfo(&info);
    }
  }
  UpdateVScroll();
  UpdateHScroll();
  // Sent to the table itself, so that HandleMessage runs OnSetFont now that the child windows
  // exist.
  SendMessage(WM_SETFONT, static_cast<WPARAM>(GetFontHandle()), 0);
  PlaceHeader();
  InsertLines(-1, ReadNumber(description, "LineCount"));
  InsertColumns(-1, ReadNumber(description, "ColumnCount"));
  // The common state is set once the columns exist and before Props, so that the states given
  // there for single columns come last.
  SetColumnState(-1, DescriptionState());
  if (Variable* props = GUIMember(description, "Props"))
    if (GUIDesignated(*props).GetType() == ZV_VECTOR) SetColumnProps(GUIDesignated(*props));
  Variable* images = GUIMember(description, "ImageList");
  if (images && GUIDesignated(*images).GetType() == ZV_VECTOR) {
    // A parent that is not a GFrmWnd has no library name to offer, and SetImageList gets null
    // instead.
    GFrmWnd* owner = dynamic_cast<GFrmWnd*>(GetParentFrmWnd());
    SetImageList(GUIDesignated(*images), owner ? owner->LibName().c_str() : nullptr);
  }
}

void GTable::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  // Without a window only the base class's members are written; the styles, header and column
  // widths below need one.
  if (!m_hWnd) return;
  const DWORD style = GetStyle();
  WriteInt(description, "LineCount", LineCount());
  WriteInt(description, "ColumnCount", ColumnCount());
  WriteBool(description, "HasBorder", (style & WS_BORDER) != 0);
  // The style bit is read rather than the visibility on screen, so a header inside a hidden window
  // still counts as present.
  WriteBool(description, "HasHeader", Header.m_hWnd && (Header.GetStyle() & WS_VISIBLE));
  WriteBool(description, "IsColumnTrack", Header.AllowTrack != 0);
  WriteBool(description, "IsColumnRescale", IsColumnRescale != 0);
  WriteBool(description, "HasGrid", HasGrid != 0);
  if (Variable* field = GUIMember(description, "GridColor")) {
    field->Clear();
    Processor* processor = GUIProcessor();
    // The colour goes out as a ColorRef instance. With no grid colour, or no processor to make the
    // instance, the member stays empty.
    if (GridColor != -1 && processor) {
      VarRegister argument;
      argument = static_cast<int>(GridColor);
      Variable made;
      processor->MakeInstance(made, "ColorRef", &argument, 1);
      field->Move(made);
    }
  }
  WriteBool(description, "IsMultiSelect", IsMultiSelect != 0);
  WriteBool(description, "IsExSelect", IsExSelect != 0);
  // Each column's state goes out in Props, so the common state is written as 0.
  WriteInt(description, "State", 0);
  if (Variable* field = GUIMember(description, "Props")) {
    field->Clear();
    // One element per column, each a vector of title, width and state: a table of two columns
    // gives [[title, width, state], [title, width, state]].
    MakeVector(*field, ColumnCount());
    for (int32_t c = 0; c < ColumnCount(); ++c) {
      Variable& prop = field->GetArray()[c];
      MakeVector(prop, 3);
      GetColumnTitle(c, prop.GetArray()[0]);
      prop.GetArray()[1] = Header.ItemWidth(c);
      prop.GetArray()[2] = ColumnState(c);
    }
  }
  WriteBool(description, "HasVScroll", (style & WS_VSCROLL) != 0);
  WriteBool(description, "HasHScroll", (style & WS_HSCROLL) != 0);
  WriteBool(description, "IsReport", IsReport != 0);
  WriteBool(description, "IsInputReturn", IsInputReturn != 0);
  WriteBool(description, "IsInputTab", IsInputTab != 0);
  // The pictures are not written back. InitFromRsc sets an image list just for a vector, so a
  // table built from this description starts without one.
  if (Variable* field = GUIMember(description, "ImageList")) field->Clear();
  WriteBool(description, "ToStretchImage", ToStretchImage != 0);
  WriteBool(description, "ToDitherSel", ToDitherSel != 0);
}

// ---------------------------------------------------------------- lifetime

void GTable::PostNcDestroy() {
  // A table destroyed while it handles a message is still in use further up the stack, so it is
  // only marked here and WindowProc deletes it. Say a script's handler destroys it during a click:
  // the count is above 0, and the outermost WindowProc finds it back at 0.
  Destroyed = 1;
  if (BusyCount == 0) delete this;
}

LRESULT GTable::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  ++BusyCount;
  RelayMouse(message);
  const LRESULT result = GUIGuardMessage([&]() -> LRESULT { return HandleMessage(message, wParam, lParam); }, 0);
  --BusyCount;
  // After the delete no member may be touched, which is why the result is kept in a local
  // variable.
  if (Destroyed && BusyCount == 0) delete this;
  return result;
}

LRESULT GTable::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT handled = 0;
  if (HandleInput(message, wParam, lParam, handled)) return handled;
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // Painting fills every pixel of the body itself.
      return 1;
    case WM_SETFONT:
      OnSetFont(static_cast<HFONT>(wParam));
      return GUIControl::WindowProc(message, wParam, lParam);
    case WM_SIZE:
      GUIControl::WindowProc(message, wParam, lParam);
      OnSize();
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      OnScroll(message == WM_VSCROLL, wParam);
      return 0;
    case WM_MOUSEWHEEL:
      // The upper word is a signed distance: one notch towards the user arrives as 65416, which
      // the cast to short turns into -120.
      return OnMouseWheel(static_cast<short>(HIWORD(wParam))) ? 1 : 0;
    case WM_ENABLE:
      if (Header.m_hWnd) ::EnableWindow(Header.m_hWnd, wParam ? TRUE : FALSE);
      InvalidateBody();
      return GUIControl::WindowProc(message, wParam, lParam);
    case WM_CTLCOLOREDIT: {
      // The editors take the colours the window gives the table.
      HWND parent = ::GetParent(m_hWnd);
      // The table's handle replaces the editor's, so the parent answers as if asked about the
      // table. Without a parent the base class decides.
      if (parent) return ::SendMessageA(parent, WM_CTLCOLOREDIT, wParam, static_cast<LPARAM>(m_hWnd));
      break;
    }
    case WM_NOTIFY: {
      NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
      LRESULT result = 0;
      // Notifications from other windows, and those OnHeaderNotify declines, go on to the base
      // class.
      if (header && header->hwndFrom == Header.m_hWnd && OnHeaderNotify(*header, result)) return result;
      break;
    }
    default:
      break;
  }
  return GUIControl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- value

// The selection as a single-selection table answers it: the first
// selected cell ([line, -1] in report mode), or empty; a multiple-selection
// table answers the vector of them all.
void GTable::GetValue(Variable& result) {
  result.Clear();
  Variable pairs;
  MakeVector(pairs, 0);
  // In report mode one cell stands for its line: the one in the first active column. If no column
  // is active, `first` equals the column count, the inner loop does not run and the result is
  // empty.
  int32_t first = 0;
  while (first < ColumnCount() && !IsActiveColumn(first)) ++first;
  for (int32_t l = 0; l < LineCount(); ++l) {
    for (int32_t c = IsReport ? first : 0; c < ColumnCount(); ++c) {
      Variable* entry = Entry(l, c);
      if (IsActiveColumn(c) && entry && IsSelected(*entry)) {
        Variable pair;
        MakeVector(pair, 2);
        pair.GetArray()[0] = l;
        pair.GetArray()[1] = IsReport ? -1 : c;
        if (!IsMultiSelect) {
          result.Move(pair);
          return;
        }
        pairs.vMoveAppend(pair);
      }
      if (IsReport) break;
    }
  }
  // With nothing selected the result stays empty; it is not a vector of length 0.
  if (pairs.GetDim() > 0) result.Move(pairs);
}

void GTable::SetValue(Variable& value) {
  // Element 0 is not looked at. The forms taken are [x, lines], [x, line, column] and [x, lines,
  // line, column]. `at` is null for anything but a filled vector, so the length must be tested
  // before isVector or isNumber.
  const Variable& target = GUIDesignated(value);
  const int32_t n = target.GetType() == ZV_VECTOR ? target.GetDim() : 0;
  Variable* at = n ? target.GetArray() : nullptr;
  auto isVector = [&](int i) { return GUIDesignated(at[i]).GetType() == ZV_VECTOR; };
  auto isNumber = [&](int i) { return GUIDesignated(at[i]).IsNumber() != 0; };
  // Only the cell (its line in report mode) stays selected.
  auto selectOnly = [&](int32_t line, int32_t column) {
    for (int32_t l = 0; l < LineCount(); ++l)
      for (int32_t c = 0; c < ColumnCount(); ++c) {
        // Cells in inactive columns keep their flag, matching GetValue, which passes over them.
        if (!IsActiveColumn(c)) continue;
        const bool on = l == line && (IsReport || c == column);
        // Cells already in the wanted state are skipped, so just the changed ones are repainted.
        if (IsSelected(*Entry(l, c)) == on) continue;
        Variable& flag = Entry(l, c)->GetArray()[kEntrySelected];
        flag.Clear();
        flag.SetBool(on ? 1 : 0);
        InvalidateCells(l, c, l + 1, c + 1);
      }
  };
  auto select = [&](int i) {
    int32_t line = GUIDesignated(at[i]).GetLongNumb(), column = GUIDesignated(at[i + 1]).GetLongNumb();
    // [-1, -1], or line -1 with any column in report mode, clears the selection: no line equals
    // -1, so selectOnly turns each active cell off.
    if (line == -1 && (column == -1 || IsReport)) {
      selectOnly(-1, -1);
      return;
    }
    if (IsReport && column == -1) column = 0;
    // A cell outside the table is reported before anything is changed, so the old selection stays.
    if (!IsCell(line, column)) {
      GUIError(GUI_OUT_OF_TABLE, __LINE__, kSourceName, nullptr);
      return;
    }
    selectOnly(line, column);
    EnsureVisible(line, column);
    // The caret follows in single-selection tables, and just when it is elsewhere; in report mode
    // being on the same line is enough.
    if (!IsMultiSelect && !(CaretLine == line && (IsReport || CaretColumn == column))) MoveCaret(line, column);
  };
  if (n == 2 && isVector(1)) {
    SetAllLines(GUIDesignated(at[1]));
  } else if (n == 3 && isNumber(1)) {
    select(1);
  } else if (n == 4 && isVector(1) && isNumber(2)) {
    SetAllLines(GUIDesignated(at[1]));
    // The selection comes after the new lines, because IsCell must judge the cell by the new
    // contents.
    select(2);
  } else {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, kSourceName, nullptr);
  }
}
