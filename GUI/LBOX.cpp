/*
 * Keeps a Windows list box, its items and its selection in step with script values, and keeps the
 * horizontal scroll extent in step with the item texts. Item changes go out as messages from the
 * table given to the control part, and after each successful change the matching Track method
 * updates the widths, which pass through Consider and Apply to SetHorzExtent. The order of the
 * widths must stay the order of the control's items, so an item change has to be followed by its
 * Track call. The list box on top adds styles, description reading and writing, selection and
 * type-ahead, and finds itself again from the number a script object holds.
 */
#include "LBOX.h"

#include <string.h>

#include <vector>

#include "GUICORE.h"
#include "WndItems.h"
#include "ZelkError.h"
#include "platform/ctllistbox.h"

namespace {

// What every list box has besides the common style: a border, no
// integral height, tab stops and notifications.
const DWORD kListBoxStyle = WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | LBS_NOTIFY;

// Characters typed further apart than this start a new search.
const DWORD kTypeAheadPause = 1000;

// Registered when the extension is linked: list-box descriptions and the
// list boxes of dialog templates become GListBox controls.
struct ListBoxRegistration {
  ListBoxRegistration() {
    RegisterItemMaker("FrmListBox", GListBox::Make);
    RegisterTemplateControlMaker("ListBox", ButtonTypes::kAny, GListBox::Make);
  }
} registration;

}  // namespace

// ---------------------------------------------------------------- shared

bool ListReadFlag(Variable& description, const char* name) {
  // An empty member is turned into FALSE before GUIReadBool sees it, so an unset flag reads as
  // false and the description then holds a real boolean. A missing member goes straight to
  // GUIReadBool.
  Variable* field = GUIMember(description, name);
  if (field && GUIDesignated(*field).GetType() == ZV_EMPTY) field->SetBool(0);
  return GUIReadBool(description, name) != 0;
}

// A description without the member is left as it is; nothing is added to it.
void ListWriteFlag(Variable& description, const char* name, bool value) {
  if (Variable* field = GUIMember(description, name)) {
    field->Clear();
    field->SetBool(value ? 1 : 0);
  }
}

bool ListBoolArg(Variable& value) {
  const Variable& target = GUIDesignated(value);
  if (target.GetType() == ZV_BOOLEAN) return target.GetLong() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, nullptr);
  return false;
}

// Comparing the resulting dimension with the request is what detects a vector that could not be
// made. A length of 0 skips SetDim and is meant to give an empty Vector, not an empty value.
bool ListMakeVector(Variable& result, int32_t length) {
  result.Clear();
  result.Init(ZV_VECTOR, 0);
  if (length > 0) result.SetDim(length);
  return result.GetDim() == length;
}

// ---------------------------------------------------------------- tracker

GListControl::GListControl(const ListMessages& messages)
    : msgs(messages), charWidth(0), widestItem(-1), tracking(false) {}

// The joined script object keeps its association, now naming a control
// that has gone, so that its methods report that instead of reaching
// freed memory.
GListControl::~GListControl() {
  // The number is compared before it is overwritten, because the object may by now name another
  // control, and that link must stay intact.
  Variable* joined = GetZelkObject();
  ZObject* object = joined ? joined->GetZObject() : nullptr;
  if (object && wnd && object->GetAssID() == Association()) object->SetAssID(kGoneControl);
}

int32_t GListControl::Association() const {
  // The number is the address of the CWnd part, not of the GListBox or GListControl part.
  // FromAssociation has to cast back to the same CWnd type, since the parts of an object with
  // several bases lie at different addresses.
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(wnd));
}

HWND GListControl::Hwnd() const { return wnd ? wnd->GetSafeHwnd() : HWND(0); }

LRESULT GListControl::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  // Without a handle the answer is 0, so GetCount gives 0 and ItemText gives an empty text instead
  // of an error.
  HWND hwnd = Hwnd();
  return hwnd ? ::SendMessageA(hwnd, message, wParam, lParam) : 0;
}

void GListControl::AttachWnd(CWnd* window) {
  SetWnd(window);
  InitHorzExtent();
}

// The widths are emptied but not refilled, so a caller whose control already holds items must
// measure them afterwards, as CatchUp does. Tracking turns on only here, and only with a window
// handle.
void GListControl::InitHorzExtent() {
  HWND hwnd = Hwnd();
  if (!hwnd) return;
  HDC dc = ::GetDC(hwnd);
  HFONT font = static_cast<HFONT>(::SendMessageA(hwnd, WM_GETFONT, 0, 0));
  // A control that answers 0 to WM_GETFONT draws in the system font, which a fresh DC already has
  // selected, so nothing is selected then. A font that was selected must be swapped out again
  // before the DC is released.
  HGDIOBJ old = font ? ::SelectObject(dc, font) : HGDIOBJ(0);
  INT width = 0;
  if (!::GetCharWidth32A(dc, 'W', 'W', &width)) width = 0;
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(hwnd, dc);
  charWidth = width;
  itemWidths.clear();
  widestItem = -1;
  tracking = true;
  Apply();
}

// Bytes are counted, not glyphs: with a "W" of 11 pixels, "abcd" is taken as 44. A null text
// counts as width 0.
int32_t GListControl::WidthOf(const char* text) const {
  return static_cast<int32_t>(text ? strlen(text) : 0) * charWidth;
}

void GListControl::Consider(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(itemWidths.size())) return;
  // The strict comparison leaves the present widest item in place on a tie, which also spares a
  // needless extent message.
  if (widestItem == -1 || itemWidths[index] > itemWidths[widestItem]) {
    widestItem = index;
    Apply();
  }
}

void GListControl::Apply() {
  const bool known = widestItem >= 0 && widestItem < static_cast<int32_t>(itemWidths.size());
  SetHorzExtent(known ? itemWidths[widestItem] : 0);
}

// Runs after the control has already changed, so the items read here include the new one or lack
// the deleted one. That is why the Track methods return straight after it: recording their own
// change as well would count it twice.
void GListControl::CatchUp() {
  InitHorzExtent();
  if (!tracking) return;
  const int32_t count = GetCount();
  // Widths are read in full before the search for the widest, so every index Consider meets
  // matches an item.
  for (int32_t i = 0; i < count; ++i) itemWidths.push_back(static_cast<int32_t>(ItemText(i).size()) * charWidth);
  for (int32_t i = 0; i < count; ++i) Consider(i);
}

void GListControl::TrackAdd(const char* text, int32_t position) {
  if (!tracking) return CatchUp();
  const int32_t size = static_cast<int32_t>(itemWidths.size());
  if (position < 0 || position > size) position = size;
  // The widest index moves up before the insertion so that it still names the same item. With
  // widths 30, 50 and widest 1, adding 40 at position 0 makes the widest 2 and the widths 40, 30,
  // 50; Consider then compares 40 with 50 and changes nothing.
  if (position < size && widestItem >= position) ++widestItem;
  itemWidths.insert(itemWidths.begin() + position, WidthOf(text));
  Consider(position);
}

void GListControl::TrackInsert(const char* text, int32_t index) {
  if (!tracking) return CatchUp();
  const int32_t size = static_cast<int32_t>(itemWidths.size());
  int32_t position = index;
  // An index of -1 means append, so the widest item keeps its index. An index equal to the size
  // also appends, and the widest is then below it and does not move.
  if (index < 0 || index > size) {
    position = size;
  } else if (widestItem >= index) {
    ++widestItem;
  }
  itemWidths.insert(itemWidths.begin() + position, WidthOf(text));
  Consider(position);
}

void GListControl::TrackRemove(int32_t index) {
  if (!tracking) return CatchUp();
  if (index < 0 || index >= static_cast<int32_t>(itemWidths.size())) return;
  // The comparison must come before the erase, while the index still names the deleted item.
  // Removing item 0 from widths 50, 30, 40 leaves 30, 40, and the rescan sets the extent to 30 and
  // then 40.
  const bool widestGone = index == widestItem;
  if (widestGone) widestItem = -1;
  itemWidths.erase(itemWidths.begin() + index);
  if (widestItem > index) --widestItem;
  if (!widestGone) return;
  for (int32_t i = 0; i < static_cast<int32_t>(itemWidths.size()); ++i) Consider(i);
  // When the last item has gone the loop runs no pass, and this call is what brings the extent
  // back to 0.
  Apply();
}

void GListControl::TrackReset() {
  if (!tracking) return CatchUp();
  itemWidths.clear();
  widestItem = -1;
  Apply();
}

// ---------------------------------------------------------------- items

int32_t GListControl::GetCount() const {
  const LRESULT count = Send(msgs.getCount);
  return count > 0 ? static_cast<int32_t>(count) : 0;
}

std::string GListControl::ItemText(int32_t index) const {
  const LRESULT length = Send(msgs.getTextLen, static_cast<WPARAM>(index));
  if (length < 0) return std::string();
  // The reported length leaves out the terminating zero, hence the extra byte.
  std::vector<char> buffer(static_cast<size_t>(length) + 1, 0);
  Send(msgs.getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
  return std::string(buffer.data());
}

void GListControl::GetStr(Variable& result, int32_t index) {
  if (index < 0 || index >= GetCount()) {
    GUI_ERROR(GUI_OUT_OF_LBOX, nullptr);
    return;
  }
  StoreText(result, ItemText(index).c_str());
}

void GListControl::AddText(Variable& text) {
  string_t<char> buffer;
  const char* got = GetStrArg(buffer, text);
  if (!got) got = "";
  const LRESULT placed = Send(msgs.addString, 0, reinterpret_cast<LPARAM>(got));
  if (placed < 0) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  // The position comes from the control's answer, because a sorted list places the text by its
  // order and not at the end.
  TrackAdd(got, static_cast<int32_t>(placed));
}

void GListControl::Add(Variable& value) {
  const ErrorMark mark;
  Variable& target = GUIDesignated(value);
  if (target.GetType() != ZV_VECTOR) {
    AddText(value);
    return;
  }
  const int32_t n = target.GetDim();
  // Texts added before a bad element stay in the control; nothing is rolled back.
  for (int32_t i = 0; i < n; ++i) {
    if (mark.Failed()) break;
    Variable& element = target.GetArray()[i];
    if (!IsTextArg(GUIDesignated(element))) {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
      continue;
    }
    AddText(element);
  }
}

int32_t GListControl::Insert(Variable& text, int32_t index) {
  string_t<char> buffer;
  const char* got = GetStrArg(buffer, text);
  if (!got) got = "";
  const LRESULT placed = Send(msgs.insertString, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(got));
  // Lack of space is tested first, since -2 would also pass the general test for negative answers
  // below and be reported as a bad index.
  if (placed == -2) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return -1;
  }
  if (placed < 0) {
    GUI_ERROR(GUI_OUT_OF_LBOX, nullptr);
    return -1;
  }
  TrackInsert(got, index);
  return static_cast<int32_t>(placed);
}

bool GListControl::Remove(int32_t index) {
  // A negative index is refused before any message is sent, and the tracker changes only after the
  // control has confirmed the deletion.
  if (index < 0 || Send(msgs.deleteString, static_cast<WPARAM>(index)) < 0) {
    GUI_ERROR(GUI_OUT_OF_LBOX, nullptr);
    return false;
  }
  TrackRemove(index);
  return true;
}

void GListControl::Reset() {
  Send(msgs.resetContent);
  TrackReset();
}

int32_t GListControl::FindExact(Variable& text) const {
  string_t<char> buffer;
  const char* got = GetStrArg(buffer, text);
  // A start of -1 searches from the first item, so of several equal texts the topmost is found.
  const LRESULT found = Send(msgs.findStringExact, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(got ? got : ""));
  return found < 0 ? -1 : static_cast<int32_t>(found);
}

// ---------------------------------------------------------------- life

namespace {
// The order must follow the fields of ListMessages. Controls keep a reference to this table, so it
// has to outlive them.
const ListMessages kListBoxMessages = {LB_ADDSTRING,  LB_INSERTSTRING, LB_DELETESTRING, LB_GETCOUNT,
                                       LB_GETTEXT,    LB_GETTEXTLEN,   LB_RESETCONTENT, LB_FINDSTRINGEXACT};
}  // namespace

// The control part is given its window object here, but no handle exists yet, so the tracker stays
// off until InitHorzExtent or the first item change.
GListBox::GListBox() : GListControl(kListBoxMessages), lastCharTick(0), rscStyle(0) { SetWnd(this); }

GListBox::~GListBox() {
  UnsubclassWnd();
  typeAheadText.clear();
}

GControl* GListBox::Make() { return new GListBox; }

GListBox* GListBox::FromAssociation(int32_t association) {
  // Both numbers are filtered out before the cast because dynamic_cast reads the object itself, so
  // the address must belong to a living window object. Going through uint32_t keeps a high address
  // from being sign-extended.
  if (association == 0 || association == kGoneControl) return nullptr;
  return dynamic_cast<GListBox*>(reinterpret_cast<CWnd*>(static_cast<uintptr_t>(static_cast<uint32_t>(association))));
}

// The window's end deletes the object, so it must come from new, as in Make, and must not be
// touched afterwards. The deletion also runs the destructor that marks the joined script object.
void GListBox::PostNcDestroy() { delete this; }

bool GListBox::IsMultiSel() const { return m_hWnd && (GetStyle() & LBS_MULTIPLESEL) != 0; }

// ---------------------------------------------------------------- slots

const char* GListBox::GetWndClassName() { return "ListBox"; }

const char* GListBox::GetFrmClassName() { return "FrmListBox"; }

// A list box has no window text.
const char* GListBox::GetRscText(string_t<char>&, Variable&) { return nullptr; }

DWORD GListBox::GetRscStyle(Variable& description) {
  DWORD style = GControl::GetRscStyle(description) | kListBoxStyle;
  if (ListReadFlag(description, "IsSorted")) style |= LBS_SORT;
  if (ListReadFlag(description, "IsMultiSelect")) {
    style |= LBS_MULTIPLESEL;
    // Extended selection is looked at only within multiple selection, so a description that sets
    // IsExSelect alone gets a single-selection list.
    if (ListReadFlag(description, "IsExSelect")) style |= LBS_EXTENDEDSEL;
  }
  if (ListReadFlag(description, "HasVScroll")) style |= WS_VSCROLL;
  if (ListReadFlag(description, "HasHScroll")) style |= WS_HSCROLL;
  rscStyle = style;
  return style;
}

void GListBox::InitFromRsc(Variable& description) {
  // The tracker starts before the items arrive, so each added item is recorded one by one instead
  // of the whole list being read back at the first.
  InitHorzExtent();
  Variable* items = GUIMember(description, "Items");
  if (items && GUIDesignated(*items).GetType() == ZV_VECTOR) Add(*items);
}

void GListBox::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  if (!m_hWnd) return;
  if (Variable* field = GUIMember(description, "Items")) {
    const int32_t count = GetCount();
    // The vector is built aside and moved into the member when complete; an empty list box writes
    // an empty Vector.
    Variable items;
    if (ListMakeVector(items, count))
      for (int32_t i = 0; i < count; ++i) StoreText(items.GetArray()[i], ItemText(i).c_str());
    field->Clear();
    field->Move(items);
  }
  const DWORD style = GetStyle();
  ListWriteFlag(description, "IsSorted", (style & LBS_SORT) != 0);
  ListWriteFlag(description, "IsMultiSelect", (style & LBS_MULTIPLESEL) != 0);
  ListWriteFlag(description, "IsExSelect", (style & LBS_EXTENDEDSEL) != 0);
  // The list hides a scroll bar its items do not need, and with it the
  // style; the bar asked for is written back all the same.
  ListWriteFlag(description, "HasVScroll", ((style | rscStyle) & WS_VSCROLL) != 0);
  ListWriteFlag(description, "HasHScroll", ((style | rscStyle) & WS_HSCROLL) != 0);
}

void GListBox::GetValue(Variable& result) { GetSel(result); }

void GListBox::SetValue(Variable& value) {
  Variable& target = GUIDesignated(value);
  // Three shapes are accepted, and element 0 is not examined: a Vector second replaces the items,
  // a number second selects, and a Vector followed by a number does both. In an unsorted list, a
  // second element of "a", "b" and a third of 1 leave "b" selected. Anything else is an error and
  // changes nothing.
  const int32_t n = target.GetType() == ZV_VECTOR ? target.GetDim() : 0;
  Variable* element = n ? target.GetArray() : nullptr;
  const bool vectorFirst = n >= 2 && GUIDesignated(element[1]).GetType() == ZV_VECTOR;
  if (n == 2 && vectorFirst) {
    Reset();
    Add(element[1]);
  } else if (n == 2 && GUIDesignated(element[1]).IsNumber()) {
    SetSel(GUIDesignated(element[1]).GetLongNumb());
  } else if (n == 3 && vectorFirst && GUIDesignated(element[2]).IsNumber()) {
    Reset();
    Add(element[1]);
    SetSel(GUIDesignated(element[2]).GetLongNumb());
  } else {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
  }
}

void GListBox::SetHorzExtent(int32_t pixels) { Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(pixels)); }

// ---------------------------------------------------------------- items

void GListBox::SetStr(Variable& text, int32_t index) {
  const int32_t count = GetCount();
  if (index < 0 || index >= count) {
    GUI_ERROR(GUI_OUT_OF_LBOX, nullptr);
    return;
  }
  string_t<char> buffer;
  const char* got = GetStrArg(buffer, text);
  const std::string replacement = got ? got : "";
  // The list box has no message to change a text, so the item is deleted and inserted again. Its
  // selection must be read first, as the deletion loses it.
  const bool multi = IsMultiSel();
  const bool selected = multi ? Send(LB_GETSEL, static_cast<WPARAM>(index)) > 0
                              : Send(LB_GETCURSEL) == static_cast<LRESULT>(index);
  if (!Remove(index)) return;
  Variable again;
  again = replacement.c_str();
  // The count is now one lower: replacing item 2 of 3 leaves 2 items, so -1 appends and the item
  // gets index 2 again. Insertion ignores LBS_SORT, so the position is kept in a sorted list too.
  if (Insert(again, index < GetCount() ? index : -1) < 0 || !selected) return;
  if (multi)
    SetSelState(index, true);
  else
    SetSel(index);
}

void GListBox::RemoveStr(Variable& text) {
  const int32_t index = Find(text);
  if (index < 0) {
    GUI_ERROR(GUI_UNDEFINED_LBOX_ITEM, nullptr);
    return;
  }
  Remove(index);
}

// ---------------------------------------------------------------- selection

void GListBox::GetSel(Variable& result) {
  // The result has three shapes, on which GetStrSel relies: empty for no selection, a number in a
  // single-selection list, a Vector of indices in a multiple-selection one.
  result.Clear();
  if (!IsMultiSel()) {
    const LRESULT current = Send(LB_GETCURSEL);
    if (current != LB_ERR) result = static_cast<int32_t>(current);
    return;
  }
  const LRESULT count = Send(LB_GETSELCOUNT);
  if (count <= 0) return;
  std::vector<INT> indices(static_cast<size_t>(count), 0);
  const LRESULT got = Send(LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(indices.data()));
  if (got <= 0 || !ListMakeVector(result, static_cast<int32_t>(got))) {
    result.Clear();
    return;
  }
  for (LRESULT i = 0; i < got; ++i) result.GetArray()[i] = static_cast<int32_t>(indices[static_cast<size_t>(i)]);
}

void GListBox::SetSel(int32_t index) {
  // An index that is no item is refused before anything changes: the
  // control itself would drop the selection it has.
  if (index != -1 && (index < 0 || index >= GetCount())) {
    GUI_ERROR(GUI_OUT_OF_LBOX, nullptr);
    return;
  }
  if (!IsMultiSel()) {
    // The answer is not checked: LB_SETCURSEL returns LB_ERR for -1 even though it clears the
    // selection as asked.
    Send(LB_SETCURSEL, static_cast<WPARAM>(index));
    return;
  }
  if (index == -1) {
    SetSelState(-1, false);
    return;
  }
  // An item index of -1 addresses all items, so everything is deselected first and the chosen item
  // ends up as the sole selection.
  Send(LB_SETSEL, FALSE, -1);
  SetSelState(index, true);
}

void GListBox::SetSelState(int32_t index, bool state) {
  if (!IsMultiSel()) {
    GUI_ERROR(GUI_LBOX_MUST_BE_MULTISEL, nullptr);
    return;
  }
  if (Send(LB_SETSEL, state ? TRUE : FALSE, static_cast<LPARAM>(index)) == LB_ERR) GUI_ERROR(GUI_OUT_OF_LBOX, nullptr);
}

void GListBox::GetStrSel(Variable& result) {
  Variable indices;
  // The indices are fetched into a separate variable, because result is cleared and rebuilt while
  // they are still being read.
  GetSel(indices);
  result.Clear();
  if (indices.GetType() == ZV_EMPTY) return;
  if (indices.GetType() != ZV_VECTOR) {
    StoreText(result, ItemText(indices.GetLongNumb()).c_str());
    return;
  }
  const int32_t n = indices.GetDim();
  if (!ListMakeVector(result, n)) {
    result.Clear();
    return;
  }
  for (int32_t i = 0; i < n; ++i) StoreText(result.GetArray()[i], ItemText(indices.GetArray()[i].GetLongNumb()).c_str());
}

void GListBox::SetStrSel(Variable& text) {
  const int32_t index = Find(text);
  if (index < 0) {
    GUI_ERROR(GUI_UNDEFINED_LBOX_ITEM, nullptr);
    return;
  }
  SetSel(index);
}

void GListBox::SetStrSelState(Variable& text, bool state) {
  const int32_t index = Find(text);
  if (index < 0) {
    GUI_ERROR(GUI_UNDEFINED_LBOX_ITEM, nullptr);
    return;
  }
  SetSelState(index, state);
}

int32_t GListBox::GetCaretPos() { return static_cast<int32_t>(Send(LB_GETCARETINDEX)); }

void GListBox::SetCaretPos(int32_t index) {
  if (index < 0 || index >= GetCount()) {
    GUI_ERROR(GUI_OUT_OF_LBOX, nullptr);
    return;
  }
  // In a single-selection list the caret goes with the selection, so moving it there selects the
  // item.
  if (IsMultiSel())
    Send(LB_SETCARETINDEX, static_cast<WPARAM>(index), TRUE);
  else
    Send(LB_SETCURSEL, static_cast<WPARAM>(index));
}

int32_t GListBox::GetVisIndex() { return static_cast<int32_t>(Send(LB_GETTOPINDEX)); }

// ---------------------------------------------------------------- messages

void GListBox::TypeAhead(unsigned char character) {
  const DWORD now = ::GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 milliseconds.
  if (!typeAheadText.empty() && static_cast<DWORD>(now - lastCharTick) > kTypeAheadPause) typeAheadText.clear();
  typeAheadText += static_cast<char>(character);
  lastCharTick = now;
  // A key typed again and again searches for that one character again.
  std::string search = typeAheadText;
  // Three presses of "a" shrink "aaa" to "a", while the typed text itself keeps all three
  // characters.
  while (search.size() > 1 && static_cast<unsigned char>(search[search.size() - 2]) == character)
    search.erase(search.size() - 1);
  const int32_t caret = GetCaretPos();
  // LB_FINDSTRING begins after the given item and wraps round at the end. With the caret on 3, one
  // character is searched from item 4, which moves on, while a longer text starts at 3 so that the
  // present item may still match.
  const int32_t start = search.size() > 1 ? caret - 1 : caret;
  const LRESULT found = Send(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(search.c_str()));
  if (found == LB_ERR) {
    // The character that matched nothing is dropped, so the next key extends the text as it was
    // before.
    typeAheadText.erase(typeAheadText.size() - 1);
    return;
  }
  const int32_t index = static_cast<int32_t>(found);
  const DWORD style = GetStyle();
  // Here selection is toggled item by item, so typing moves just the caret and leaves the
  // selection alone.
  if ((style & LBS_MULTIPLESEL) && !(style & LBS_EXTENDEDSEL)) {
    Send(LB_SETCARETINDEX, static_cast<WPARAM>(index), TRUE);
    return;
  }
  SetSel(index);
  // A selection set by message sends no LBN_SELCHANGE, so the parent has to be told explicitly.
  NotifyParent(LBN_SELCHANGE);
}

LRESULT GListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // WM_CHAR does not reach the base class, or the list's own search would run as well.
    // WM_SETFOCUS clears the typed text and is then passed on.
    case WM_CHAR:
      return GUIGuardMessage(
          [&]() -> LRESULT {
            TypeAhead(static_cast<unsigned char>(wParam));
            return 0;
          },
          0);
    case WM_SETFOCUS:
      typeAheadText.clear();
      break;
    default:
      break;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}
