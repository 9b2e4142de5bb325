#include "FONTTAB.h"

#include <vector>

#include "GUICORE.h"

namespace {

// The table; null after error 77 when the record holds no Vector (or
// there is no record at all).
Variable* Table() {
  GUIData* data = GuiData();
  if (!data) return nullptr;
  Variable& table = data->FontTable();
  if (table.GetType() != ZV_VECTOR) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return nullptr;
  }
  return &table;
}

// The three elements of an entry; null after error 77 when it is no
// Vector of three.
Variable* EntryElements(Variable& entry) {
  if (entry.GetType() != ZV_VECTOR || entry.GetDim() < 3) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return nullptr;
  }
  return entry.GetArray();
}

// What the entry's MFont answers to GetID.
HFONT EntryHandle(Variable& entry) {
  Variable* elements = EntryElements(entry);
  Processor* processor = GUIProcessor();
  if (!elements || !processor) return 0;
  VarRegister result;
  processor->RunMethod(result, "GetID", nullptr, 0, elements[2]);
  const HFONT handle = static_cast<HFONT>(static_cast<uint32_t>(result.GetVar().GetLongNumb()));
  result.Clear();
  return handle;
}

// Equality of font values: booleans and ints by payload, chars by byte,
// floats and doubles as numbers, the rest by the value comparison.
bool SameFontValue(const Variable& a, const Variable& b) {
  if (a.GetType() != b.GetType()) return a.Equal(b) != 0;
  switch (a.GetType()) {
    case ZV_BOOLEAN:
    case ZV_INT:
      return a.GetLong() == b.GetLong();
    case ZV_CHAR:
      return a.GetChar() == b.GetChar();
    case ZV_FLOAT:
      return !(a.GetFloat() < b.GetFloat()) && !(a.GetFloat() > b.GetFloat());
    case ZV_DOUBLE:
      return !(a.GetDouble() < b.GetDouble()) && !(a.GetDouble() > b.GetDouble());
    default:
      return a.Equal(b) != 0;
  }
}

// Adds `step` to a count by its own type.
void Count(Variable& count, int32_t step) {
  switch (count.GetType()) {
    case ZV_CHAR:
      count = static_cast<char>(count.GetChar() + step);
      break;
    case ZV_FLOAT:
      count = count.GetFloat() + static_cast<float>(step);
      break;
    case ZV_DOUBLE:
      count = count.GetDouble() + static_cast<double>(step);
      break;
    default:
      count = static_cast<int32_t>(count.GetLongNumb() + step);
      break;
  }
}

// The index of the entry of the handle, -1 when none.
int32_t FindEntry(Variable& table, HFONT font) {
  const ErrorMark mark;
  for (int32_t i = 0; i < table.GetDim(); ++i) {
    if (EntryHandle(table.GetArray()[i]) == font) return i;
    if (mark.Failed()) return -1;
  }
  return -1;
}

}  // namespace

HFONT GFontTable::AddRefFont(Variable& value) {
  Variable* table = Table();
  Processor* processor = GUIProcessor();
  if (!table || !processor) return 0;
  for (int32_t i = 0; i < table->GetDim(); ++i) {
    Variable* elements = EntryElements(table->GetArray()[i]);
    if (!elements) return 0;
    if (SameFontValue(elements[0], value)) {
      Count(elements[1], 1);
      return EntryHandle(table->GetArray()[i]);
    }
  }

  // A new MFont made with a copy of each element of the value.
  const int32_t n = value.GetType() == ZV_VECTOR ? value.GetDim() : 0;
  std::vector<VarRegister> args(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) args[static_cast<size_t>(i)].GetVar() = value.GetArray()[i];
  Variable font;
  // A construction that reported leaves the table as it was, also when a
  // script handler took the error: its object would be half made.
  const ErrorMark mark;
  processor->MakeInstance(font, "MFont", n ? args.data() : nullptr, n);
  for (VarRegister& arg : args) arg.Clear();
  if (mark.Failed() || font.GetType() != ZV_OBJECT) {
    font.Clear();
    return 0;
  }

  Variable entry;
  entry.Init(ZV_VECTOR, 3);
  if (!entry.GetArray() || entry.GetDim() < 3) {
    font.Clear();
    return 0;
  }
  entry.GetArray()[0] = value;
  entry.GetArray()[1] = static_cast<int32_t>(1);
  entry.GetArray()[2].Move(font);  // the object itself, not a copy of it
  const int32_t at = table->GetDim();
  table->SetDim(at + 1);
  if (table->GetDim() != at + 1) {
    entry.Clear();
    return 0;
  }
  table->GetArray()[at].Move(entry);
  return EntryHandle(table->GetArray()[at]);
}

void GFontTable::ReleaseFont(HFONT font) {
  Variable* table = Table();
  if (!table) return;
  const int32_t at = FindEntry(*table, font);
  if (at < 0) return;
  Variable* elements = EntryElements(table->GetArray()[at]);
  if (!elements) return;
  Count(elements[1], -1);
  if (elements[1].GetLongNumb() != 0) return;
  // The entry goes; the ones after it close the gap.
  const int32_t n = table->GetDim();
  Variable* entries = table->GetArray();
  entries[at].Clear();
  for (int32_t i = at; i + 1 < n; ++i) entries[i].Move(entries[i + 1]);
  entries[n - 1].Clear();
  table->SetDim(n - 1);
}

Variable* GFontTable::FindFontDesc(HFONT font, int32_t index) {
  Variable* table = Table();
  if (!table) return nullptr;
  const int32_t at = FindEntry(*table, font);
  if (at < 0) return nullptr;
  Variable* elements = EntryElements(table->GetArray()[at]);
  if (!elements || index < 0 || index >= table->GetArray()[at].GetDim()) return nullptr;
  return &elements[index];
}
