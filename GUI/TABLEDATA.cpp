// The table's data: lines, columns, entries, column states and titles.
#include <string.h>

#include <algorithm>

#include <vector>

#include "GUICORE.h"
#include "TABLE.h"
#include "ZelkError.h"

namespace {

// The line passed in is the caller's __LINE__, so the error names the place of the check.
// Reporting does not leave the caller, which has to return or go on by itself.
void OutOfTable(int line) { GUIError(GUI_OUT_OF_TABLE, line, GTable::kSourceName, nullptr); }

void WrongParameters(int line) { ZelkError(ERR_WRONG_PARAMETERS, line, GTable::kSourceName, nullptr); }

// The loops over script vectors test this before each element, so the first error ends them, and
// so does an error that was already pending when they began.
bool ErrorPending() { return GetErrorStatus() != 0; }

void EmptyVector(Variable& out) {
  out.Clear();
  out.Init(ZV_VECTOR, 0);
}

// Makes room for `count` empty elements before `at` of a vector.
void OpenGap(Variable& vector, int32_t at, int32_t count) {
  // SetDim puts the empty elements at the end, and the swaps then carry them down to the gap. With
  // A B C D, at 1 and count 2, D goes to slot 5, C to 4 and B to 3, which leaves slots 1 and 2
  // empty. The walk must start at the last old element: going upwards would swap B with D before D
  // had moved away.
  const int32_t old = vector.GetDim();
  vector.SetDim(old + count);
  Variable* a = vector.GetArray();
  for (int32_t i = old - 1; i >= at; --i) a[i + count].Swap(a[i]);
}

// Values of one type compare by value, others by the run time's equality.
bool SameValue(const Variable& a, const Variable& b) {
  if (a.GetType() == b.GetType()) {
    switch (a.GetType()) {
      case ZV_EMPTY: return true;
      case ZV_BOOLEAN:
      case ZV_INT: return a.GetLong() == b.GetLong();
      case ZV_CHAR: return a.GetChar() == b.GetChar();
      case ZV_FLOAT: return a.GetFloat() == b.GetFloat();
      case ZV_DOUBLE: return a.GetDouble() == b.GetDouble();
      default: break;
    }
  }
  // Mixed types end here, and so do strings and vectors of the same type, through the default case
  // above.
  return a.Equal(b) != 0;
}

}  // namespace

// Never returns null. The pointer leads into the value's own string, so it must not be kept once
// that value may change.
const char* GTableText(const Variable& value) {
  const Variable& v = GUIDesignated(value);
  const char* text = v.IsString() ? v.GetData() : nullptr;
  return text ? text : "";
}

// ---------------------------------------------------------------- entries

Variable* GTable::Entry(int32_t line, int32_t column) const {
  // The second check covers a line that is no vector or is too short. Callers that have already
  // checked the range use the result without a null test, so they depend on every line having
  // ColumnCount() entries. The pointer leads into the line's array and must not be kept across an
  // insertion or removal.
  if (!IsCell(line, column)) return nullptr;
  Variable& l = Lines.GetArray()[line];
  if (l.GetType() != ZV_VECTOR || column >= l.GetDim()) return nullptr;
  return &l.GetArray()[column];
}

// The 0 for a column outside the table reads as left-aligned, editable and active, so code that
// needs a real column has to check the range itself, as IsActiveColumn does.
int32_t GTable::ColumnState(int32_t column) const {
  if (column < 0 || column >= ColumnCount()) return 0;
  return Columns.GetArray()[column].GetLongNumb();
}

// Something that is no entry vector, or is too short to have the flag, counts as unselected
// without an error; only a flag of the wrong type is reported.
bool GTable::IsSelected(const Variable& entry) const {
  if (entry.GetType() != ZV_VECTOR || entry.GetDim() <= kEntrySelected) return false;
  const Variable& flag = entry.GetArray()[kEntrySelected];
  if (flag.GetType() == ZV_BOOLEAN) return flag.GetLong() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, kSourceName, nullptr);
  return false;
}

void GTable::NewEntry(Variable& out) const {
  out.Clear();
  out = DefaultEntry;
}

// The line gets as many entries as there are columns now. Without columns it stays an empty
// vector, which InsertColumns widens later.
void GTable::NewLine(Variable& out) const {
  EmptyVector(out);
  const int32_t n = ColumnCount();
  if (n <= 0) return;
  out.SetDim(n);
  Variable* a = out.GetArray();
  for (int32_t c = 0; c < n; ++c) NewEntry(a[c]);
}

// ---------------------------------------------------------------- lines

void GTable::InsertLines(int32_t at, int32_t count) {
  if (count <= 0) return;
  // The editor is closed before the line count is read, because the end of an edit can run a
  // script handler, and that may change the table.
  CloseEditor();
  const int32_t lines = LineCount();
  // -1 appends. A position equal to the line count is valid too and means the same.
  if (at == -1) at = lines;
  if (at < 0 || at > lines) {
    OutOfTable(__LINE__);
    return;
  }
  OpenGap(Lines, at, count);
  Variable* a = Lines.GetArray();
  for (int32_t l = at; l < at + count; ++l) NewLine(a[l]);
  // Everything from the insertion point to the new last line is repainted, since the lines below
  // the gap have moved down.
  InvalidateCellFrames(at, 0, LineCount(), ColumnCount());
  AfterLinesChanged(1);
}

void GTable::RemoveLines(int32_t at, int32_t count) {
  if (count <= 0) return;
  const int32_t lines = LineCount();
  if (at < 0 || at >= lines || at + count - 1 >= lines) {
    OutOfTable(__LINE__);
    return;
  }
  // Done before the removal and with the old line count, so that the rows left bare at the bottom
  // are repainted as well.
  InvalidateCellFrames(at, 0, lines, ColumnCount());
  Lines.vRemove(at, count);
  // A caret below the removed block moves up with its line, and one inside goes to the line that
  // takes the block's place. Removing 2 lines at 3 turns caret 7 into 5 and caret 4 into 3; if
  // only 3 lines remain, that 3 is cut to 2. In an emptied table the caret rests at 0, which is
  // then no cell, so users of the caret must check IsCell.
  if (CaretLine >= at) {
    int32_t line = CaretLine >= at + count ? CaretLine - count : at;
    if (line > LineCount() - 1) line = LineCount() - 1;
    if (line < 0) line = 0;
    MoveCaret(line, CaretColumn);
    EnsureVisible(line, CaretColumn);
  }
  AfterLinesChanged(-1);
}

// Only the lines go; the columns keep their states, titles and widths.
void GTable::ResetLines() {
  EmptyVector(Lines);
  InvalidateBody();
  AfterLinesChanged(-1);
}

// ---------------------------------------------------------------- columns

int32_t GTable::DescriptionState() {
  // A State that is absent or empty gives 0: left-aligned, active and editable.
  Variable* state = GUIMember(rsc, "State");
  if (!state || GUIDesignated(*state).GetType() == ZV_EMPTY) return 0;
  return GetNumberArg(*state);
}

void GTable::InsertColumns(int32_t at, int32_t count) {
  if (count < 1) return;
  CloseEditor();
  const int32_t columns = ColumnCount();
  if (at == -1) at = columns;
  if (at < 0 || at > columns) {
    OutOfTable(__LINE__);
    return;
  }
  const int32_t state = DescriptionState();
  // A column lives in several parallel stores: the header items, Columns, TitleTips and the
  // entries of every line. All of them must get the same gap at the same index before the layout
  // is used again. Width 1 is only a placeholder until ApplyColumnWidth sets 20 below.
  for (int32_t i = 0; i < count && Header.m_hWnd; ++i) {
    HDITEMA item;
    memset(&item, 0, sizeof item);
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = 1;
    item.pszText = const_cast<char*>("");
    item.fmt = HDF_LEFT | HDF_STRING;
    Header.InsertItem(at + i, &item);
  }
  OpenGap(Columns, at, count);
  for (int32_t c = at; c < at + count; ++c) Columns.GetArray()[c] = state;
  OpenGap(Header.TitleTips, at, count);
  Variable* lines = Lines.GetArray();
  for (int32_t l = 0; l < LineCount(); ++l) {
    Variable& line = lines[l];
    OpenGap(line, at, count);
    Variable* a = line.GetArray();
    for (int32_t c = at; c < at + count; ++c) NewEntry(a[c]);
  }
  // The edges are rebuilt first because positions are computed from them, and they must hold one
  // value more than there are columns before the new columns are laid out.
  Header.UpdateEdges();
  for (int32_t c = at; c < at + count; ++c) ApplyColumnWidth(c, 20);
  AfterColumnsChanged(1);
}

void GTable::RemoveColumns(int32_t at, int32_t count) {
  if (count <= 0) return;
  const int32_t columns = ColumnCount();
  if (at < 0 || at >= columns || at + count - 1 >= columns) {
    OutOfTable(__LINE__);
    return;
  }
  // Invalidated while the edges still describe the old columns, up to the old last one, because
  // everything right of the removed block moves left.
  InvalidateCellFrames(0, at, LineCount(), columns);
  // The index stays the same, since each deletion moves the next item down to it.
  for (int32_t i = 0; i < count && Header.m_hWnd; ++i) Header.DeleteItem(at);
  Columns.vRemove(at, count);
  Header.TitleTips.vRemove(at, count);
  Variable* lines = Lines.GetArray();
  for (int32_t l = 0; l < LineCount(); ++l) lines[l].vRemove(at, count);
  // Must come before the caret moves, as EnsureVisible needs the positions of the remaining
  // columns.
  Header.UpdateEdges();
  // The same rule as for lines in RemoveLines: with 2 columns removed at 1, caret 4 becomes 2 and
  // caret 2 becomes 1, then the result is limited to the columns that remain, or to 0.
  if (CaretColumn >= at) {
    int32_t column = CaretColumn >= at + count ? CaretColumn - count : at;
    if (column > ColumnCount() - 1) column = ColumnCount() - 1;
    if (column < 0) column = 0;
    MoveCaret(CaretLine, column);
    EnsureVisible(CaretLine, column);
  }
  AfterColumnsChanged(-1);
}

// Drops lines and columns together. The header items are deleted from the front until none is
// left, and UpdateEdges then leaves the single edge 0.
void GTable::Reset() {
  while (Header.m_hWnd && Header.GetItemCount() > 0) Header.DeleteItem(0);
  EmptyVector(Columns);
  EmptyVector(Lines);
  EmptyVector(Header.TitleTips);
  Header.UpdateEdges();
  InvalidateBody();
  AfterLinesChanged(-1);
  AfterColumnsChanged(-1);
}

void GTable::SetAllLines(Variable& lines) {
  std::vector<int32_t> widths;
  // The widths are read out first because Reset deletes the header items, their only store.
  for (int32_t c = 0; c < ColumnCount(); ++c) widths.push_back(Header.ItemWidth(c));
  Reset();
  const Variable& all = GUIDesignated(lines);
  const int32_t n = all.GetType() == ZV_VECTOR ? all.GetDim() : 0;
  // At this point there are no columns, so the lines start as empty vectors. They widen as longer
  // ones are met: input lines of 2, 3 and 1 entries add two columns, then one, then none, and the
  // cells that a short line does not fill keep the default entry.
  InsertLines(-1, n);
  for (int32_t l = 0; l < n && !ErrorPending(); ++l) {
    Variable& line = GUIDesignated(all.GetArray()[l]);
    const int32_t k = line.GetType() == ZV_VECTOR ? line.GetDim() : 0;
    if (k > ColumnCount()) InsertColumns(-1, k - ColumnCount());
    SetRuns(l, 0, line, true);
  }
  // Only columns that existed before and exist again get their old width. With 2 old columns and 3
  // new ones, the third keeps the width InsertColumns gave it. This also runs when an error has
  // ended the loop.
  const int32_t kept = std::min<int32_t>(static_cast<int32_t>(widths.size()), ColumnCount());
  for (int32_t c = 0; c < kept; ++c) ApplyColumnWidth(c, widths[c]);
  SaveBaseWidths();
}

// ---------------------------------------------------------------- texts

bool GTable::GetEntryText(int32_t line, int32_t column, Variable& result) {
  Variable* entry = Entry(line, column);
  if (!entry) {
    OutOfTable(__LINE__);
    return false;
  }
  StoreVarText(result, entry->GetArray()[kEntryText]);
  return true;
}

void GTable::SetEntryText(int32_t line, int32_t column, Variable& text) {
  Variable* entry = Entry(line, column);
  if (!entry) {
    OutOfTable(__LINE__);
    return;
  }
  // Only the text slot is written, so selection, colours, image and tip of the cell stay.
  CopyStrArg(entry->GetArray()[kEntryText], text);
  InvalidateCells(line, column, line + 1, column + 1);
}

// An empty run does nothing, even at a position outside the table. Otherwise both ends are checked
// before the first write, so a run that does not fit stores nothing. From (2, 1), three texts fill
// (2, 1) to (2, 3) along the line, or (2, 1) to (4, 1) down the column.
void GTable::SetRun(int32_t line, int32_t column, Variable& run, bool lines) {
  const int32_t k = run.GetDim();
  if (k <= 0) return;
  const int32_t lastLine = lines ? line : line + k - 1;
  const int32_t lastColumn = lines ? column + k - 1 : column;
  if (!IsCell(line, column) || !IsCell(lastLine, lastColumn)) {
    OutOfTable(__LINE__);
    return;
  }
  Variable* values = run.GetArray();
  for (int32_t j = 0; j < k; ++j) {
    Variable& value = GUIDesignated(values[j]);
    if (!IsTextArg(value)) {
      WrongParameters(__LINE__);
      // A value that is no text is reported and its cell left alone, but the rest of the run is
      // still stored.
      continue;
    }
    CopyStrArg(Entry(lines ? line : line + j, lines ? column + j : column)->GetArray()[kEntryText], value);
  }
  InvalidateCells(line, column, lastLine + 1, lastColumn + 1);
}

void GTable::SetRuns(int32_t line, int32_t column, Variable& values, bool lines) {
  Variable& v = GUIDesignated(values);
  if (v.GetType() != ZV_VECTOR) {
    WrongParameters(__LINE__);
    return;
  }
  const int32_t n = v.GetDim();
  // The first element alone decides between a single run and a block.
  if (n == 0 || GUIDesignated(v.GetArray()[0]).GetType() != ZV_VECTOR) {
    SetRun(line, column, v, lines);
    return;
  }
  // Run i starts i lines further down, or i columns further right when runs go down. Each run is
  // checked on its own, so those stored before an error remain.
  for (int32_t i = 0; i < n && !ErrorPending(); ++i) {
    Variable& run = GUIDesignated(v.GetArray()[i]);
    if (run.GetType() != ZV_VECTOR) {
      WrongParameters(__LINE__);
      continue;
    }
    SetRun(lines ? line + i : line, lines ? column : column + i, run, lines);
  }
}

void GTable::SetSlot(int32_t line, int32_t column, int32_t slot, const Variable& value) {
  if ((line != -1 && (line < 0 || line >= LineCount())) || (column != -1 && (column < 0 || column >= ColumnCount()))) {
    OutOfTable(__LINE__);
    return;
  }
  const int32_t l1 = line == -1 ? 0 : line, l2 = line == -1 ? LineCount() : line + 1;
  const int32_t c1 = column == -1 ? 0 : column, c2 = column == -1 ? ColumnCount() : column + 1;
  for (int32_t l = l1; l < l2; ++l)
    for (int32_t c = c1; c < c2; ++c) {
      Variable& target = Entry(l, c)->GetArray()[slot];
      target.Clear();
      target = value;
    }
  InvalidateCells(l1, c1, l2, c2);
}

int32_t GTable::FindLine(int32_t column, Variable& text) {
  if (column < 0 || column >= ColumnCount()) {
    OutOfTable(__LINE__);
    return -1;
  }
  const Variable& wanted = GUIDesignated(text);
  for (int32_t l = 0; l < LineCount(); ++l)
    if (SameValue(Entry(l, column)->GetArray()[kEntryText], wanted)) return l;
  return -1;
}

// All pairs are checked before the search starts, so a bad one gives -1 whatever the lines hold.
// Without pairs, which includes an argument that is no vector, the first line matches: the result
// is 0, or -1 if there are no lines.
int32_t GTable::FindLine(Variable& criteria) {
  const Variable& all = GUIDesignated(criteria);
  const int32_t n = all.GetType() == ZV_VECTOR ? all.GetDim() : 0;
  std::vector<std::pair<int32_t, const Variable*>> pairs;
  for (int32_t i = 0; i < n; ++i) {
    const Variable& pair = GUIDesignated(all.GetArray()[i]);
    if (pair.GetType() != ZV_VECTOR || pair.GetDim() != 2 || !GUIDesignated(pair.GetArray()[0]).IsNumber() ||
        !IsTextArg(GUIDesignated(pair.GetArray()[1]))) {
      WrongParameters(__LINE__);
      return -1;
    }
    const int32_t column = GUIDesignated(pair.GetArray()[0]).GetLongNumb();
    if (column < 0 || column >= ColumnCount()) {
      OutOfTable(__LINE__);
      return -1;
    }
    // The pointer refers to the script's own value, which has to stay unchanged until the search
    // is over.
    pairs.emplace_back(column, &GUIDesignated(pair.GetArray()[1]));
  }
  for (int32_t l = 0; l < LineCount(); ++l) {
    bool all = true;
    for (const auto& p : pairs)
      if (!SameValue(Entry(l, p.first)->GetArray()[kEntryText], *p.second)) {
        all = false;
        break;
      }
    if (all) return l;
  }
  return -1;
}

// ---------------------------------------------------------------- column states

void GTable::DeselectColumn(int32_t column) {
  for (int32_t l = 0; l < LineCount(); ++l) {
    Variable& flag = Entry(l, column)->GetArray()[kEntrySelected];
    // Only a flag that is already a false boolean is skipped; one of a wrong type is replaced by
    // false too.
    if (flag.GetType() == ZV_BOOLEAN && !flag.GetLong()) continue;
    flag.Clear();
    flag.SetBool(0);
    InvalidateCells(l, column, l + 1, column + 1);
  }
}

bool GTable::ApplyColumnState(int32_t column, int32_t state) {
  // Refused before anything is changed. 0x42 passes, being a right-aligned combo column, while
  // 0x13 has alignment 3 and fails. The column itself is not checked here; that is left to the
  // callers.
  if ((state & kColumnAlignMask) > 2) {
    WrongParameters(__LINE__);
    return false;
  }
  // Has to run before the new state is stored, because it compares the two. Only the change from
  // active to inactive clears the flags, which keeps inactive columns free of selected cells.
  if ((state & kColumnInactive) && !(ColumnState(column) & kColumnInactive)) DeselectColumn(column);
  Columns.GetArray()[column] = state;
  if (Header.m_hWnd) {
    HDITEMA item;
    memset(&item, 0, sizeof item);
    item.mask = HDI_FORMAT;
    // The present format is read first so that its other bits, such as those for text and image,
    // survive the change.
    Header.GetItem(column, &item);
    static const int kAlign[3] = {HDF_LEFT, HDF_CENTER, HDF_RIGHT};
    item.fmt = (item.fmt & ~(HDF_JUSTIFYMASK | HDF_BITMAP_ON_RIGHT)) | kAlign[state & kColumnAlignMask];
    // The header has a flag only for an image on the right, so a centred image position leaves the
    // title image on the left.
    if ((state & kColumnImageMask) == kColumnImageRight) item.fmt |= HDF_BITMAP_ON_RIGHT;
    item.mask = HDI_FORMAT;
    Header.SetItem(column, &item);
  }
  InvalidateCells(0, column, LineCount(), column + 1);
  return true;
}

void GTable::SetColumnState(int32_t column, int32_t state) {
  // In a table without columns, -1 does nothing and reports no error.
  if (column == -1) {
    for (int32_t c = 0; c < ColumnCount(); ++c) ApplyColumnState(c, state);
    return;
  }
  if (column < 0 || column >= ColumnCount()) {
    OutOfTable(__LINE__);
    return;
  }
  ApplyColumnState(column, state);
}

// Element i describes column i as title, width and state, and a part left out or empty leaves that
// property alone: a vector of an empty value and 80 sets only the width. The first error ends the
// work, with the earlier settings kept.
void GTable::SetColumnProps(Variable& props) {
  const Variable& all = GUIDesignated(props);
  const int32_t n = all.GetType() == ZV_VECTOR ? all.GetDim() : 0;
  for (int32_t i = 0; i < n && !ErrorPending(); ++i) {
    Variable& prop = GUIDesignated(all.GetArray()[i]);
    if (prop.GetType() != ZV_VECTOR) {
      WrongParameters(__LINE__);
      continue;
    }
    const int32_t parts = prop.GetDim();
    Variable* part = prop.GetArray();
    // An empty part is one not given.
    auto given = [&](int32_t p) { return p < parts && GUIDesignated(part[p]).GetType() != ZV_EMPTY; };
    if (given(0)) {
      if (!IsTextArg(GUIDesignated(part[0]))) {
        WrongParameters(__LINE__);
        continue;
      }
      SetColumnTitle(i, part[0]);
    }
    if (given(1) && !ErrorPending()) {
      if (!GUIDesignated(part[1]).IsNumber()) {
        WrongParameters(__LINE__);
        continue;
      }
      SetColumnWidth(i, GUIDesignated(part[1]).GetLongNumb());
    }
    if (given(2) && !ErrorPending()) {
      const int32_t state = GetNumberArg(part[2]);
      if (!ErrorPending()) SetColumnState(i, state);
    }
  }
}

// ---------------------------------------------------------------- titles and widths

bool GTable::GetColumnTitle(int32_t column, Variable& result) {
  if (column < 0 || column >= ColumnCount()) {
    OutOfTable(__LINE__);
    return false;
  }
  // The buffer holds 511 characters and the terminator. Without a header window the result is an
  // empty text.
  char text[512] = {0};
  if (Header.m_hWnd) {
    HDITEMA item;
    memset(&item, 0, sizeof item);
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    Header.GetItem(column, &item);
  }
  StoreText(result, text);
  return true;
}

void GTable::SetColumnTitle(int32_t column, Variable& title) {
  if (column < 0 || column >= ColumnCount()) {
    OutOfTable(__LINE__);
    return;
  }
  // This buffer must live until SetItem has run, since the text returned by GetStrArg may lie in
  // it.
  string_t<char> text;
  const char* got = GetStrArg(text, title);
  if (!Header.m_hWnd) return;
  HDITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = HDI_TEXT;
  item.pszText = const_cast<char*>(got ? got : "");
  Header.SetItem(column, &item);
}

void GTable::SetColumnTitleImage(int32_t column, int32_t image) {
  if (column < 0 || column >= ColumnCount()) {
    OutOfTable(__LINE__);
    return;
  }
  if (!Header.m_hWnd) return;
  HDITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = HDI_FORMAT;
  // Reads the format so that the alignment and text bits are written back unchanged with the image
  // bit.
  Header.GetItem(column, &item);
  item.mask = HDI_FORMAT | HDI_IMAGE;
  item.iImage = image;
  // The index is kept, but an image shows only when the list has it.
  if (ImageList && image >= 0 && image < ImageCount())
    item.fmt |= HDF_IMAGE;
  else
    item.fmt &= ~HDF_IMAGE;
  Header.SetItem(column, &item);
}

void GTable::SetColumnTitleToolTip(int32_t column, Variable& tip) {
  Variable& value = GUIDesignated(tip);
  const bool empty = value.GetType() == ZV_EMPTY;
  if (!empty && !IsTextArg(value)) {
    WrongParameters(__LINE__);
    return;
  }
  // The range is that of TitleTips, which grows and shrinks with the columns, and a miss is
  // reported as a vector error, not as a table error.
  if (column < 0 || column >= Header.TitleTips.GetDim()) {
    ZelkError(ERR_OUT_OF_VECTOR, __LINE__, kSourceName, nullptr);
    return;
  }
  Variable& slot = Header.TitleTips.GetArray()[column];
  // The cleared slot is itself the mark for no tip, so an empty argument needs nothing more.
  slot.Clear();
  if (!empty) CopyStrArg(slot, value);
}

int32_t GTable::GetColumnWidth(int32_t column) {
  if (column < 0 || column >= ColumnCount()) {
    OutOfTable(__LINE__);
    return -1;
  }
  return Header.ItemWidth(column);
}

void GTable::SetColumnWidth(int32_t column, int32_t width) {
  if (column < 0 || column >= ColumnCount()) {
    OutOfTable(__LINE__);
    return;
  }
  ApplyColumnWidth(column, width);
  // Taken after the change, so that the saved widths include the new one.
  SaveBaseWidths();
}

// ---------------------------------------------------------------- the header's store

void GTableHeader::UpdateEdges() {
  // Widths 50, 30 and 20 give the edges 0, 50, 80 and 100. Without a window or items the 0
  // remains, so taking the last edge as the total width always works. To be called after items are
  // added, removed or resized.
  const int32_t n = m_hWnd ? GetItemCount() : 0;
  ColumnEdges.assign(1, 0);
  for (int32_t c = 0; c < n; ++c) ColumnEdges.push_back(ColumnEdges.back() + ItemWidth(c));
}

// 0 stands both for a missing window and for an item that cannot be read, so the sum in
// UpdateEdges needs no special case.
int32_t GTableHeader::ItemWidth(int32_t column) const {
  if (!m_hWnd) return 0;
  HDITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = HDI_WIDTH;
  if (!GetItem(column, &item)) return 0;
  return item.cxy;
}

void GTableHeader::SetItemWidth(int32_t column, int32_t width) {
  if (!m_hWnd) return;
  HDITEMA item;
  memset(&item, 0, sizeof item);
  // The mask limits the change to the width; title, format and image stay. ColumnEdges is out of
  // date until UpdateEdges runs, so several widths can be set with one rebuild at the end.
  item.mask = HDI_WIDTH;
  item.cxy = width;
  SetItem(column, &item);
}
