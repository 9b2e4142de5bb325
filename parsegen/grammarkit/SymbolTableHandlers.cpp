// The SymbolTable handlers.
#include <new>

#include "GrammarkitBindings.h"
#include "SymbolTablePartner.h"
#include "lex_action.h"

namespace {

// Answers null when no partner is found; every caller tests for that and leaves its result as it
// was.
SymbolTablePartner* Table(VarRegister* args, int count) {
  return PartnerOf<SymbolTablePartner>(This(args, count), kSymbolTableWord);
}

void Create(VarRegister&, VarRegister* args, int count, void* context) {
  // A failed allocation answers null here instead of throwing, and the script object is then left
  // unjoined.
  if (SymbolTablePartner* partner = new (std::nothrow) SymbolTablePartner())
    JoinPartner(This(args, count), partner, context);
}

void Destroy(VarRegister&, VarRegister* args, int count, void*) { DestroyPartner(This(args, count), kSymbolTableWord); }

void Size(VarRegister& result, VarRegister* args, int count, void*) {
  if (SymbolTablePartner* t = Table(args, count)) SetInt(result, t->table.ItemCount());
}

void Clear(VarRegister&, VarRegister* args, int count, void*) {
  // Numbers handed out earlier lose their meaning here, since numbering starts again at 0.
  if (SymbolTablePartner* t = Table(args, count)) t->table.Clear();
}

void Insert(VarRegister& result, VarRegister* args, int count, void*) {
  SymbolTablePartner* t = Table(args, count);
  if (!t) return;
  // Inserting "a", "b", "a" into an empty table answers 0, 1, 0: a known text gets its old number
  // back.
  GrammarkitFrame(SYM_TABLE_ERROR, [&] { SetInt(result, EnterSymbol(t->table, TextArgument(args[0]))); });
}

void LookupText(VarRegister& result, VarRegister* args, int count, void*) {
  SymbolTablePartner* t = Table(args, count);
  if (!t) return;
  string_t<char> text = TextArgument(args[0]);
  // Keys hold their terminator, as the scanner enters them.
  CHashTableItem* item = t->table.LookStr(text.CStr(), text.Length() + 1);
  // Absence has to be an empty value, because 0 is the number of the first text.
  if (item)
    SetInt(result, item->value);
  else
    result.GetVar().Clear();
}

// An index past the count answers empty; a negative one is the item list's
// range error, reported under the table's code instead of escaping.
void LookupIndex(VarRegister& result, VarRegister* args, int count, void*) {
  SymbolTablePartner* t = Table(args, count);
  if (!t) return;
  int32_t index = args[0].GetVar().GetLongNumb();
  // Indexes start at 0, so with three items 2 is the last valid one and 3 answers empty.
  if (index >= t->table.ItemCount()) {
    result.GetVar().Clear();
    return;
  }
  GrammarkitFrame(SYM_TABLE_ERROR, [&] {
    const CHashTableItem* item = t->table.ItemAt(index);
    // The stored length counts the terminator, which the script must not see: "abc" is kept with
    // length 4 and answers 3 characters.
    int32_t length = item->Key && item->KeyLength > 0 ? item->KeyLength - 1 : 0;
    SetText(result, item->Key ? item->Key : "", length);
  });
}

}  // namespace

// The two Lookup entries are told apart by parameter type alone: a String is turned into its
// number, an int into its text.
const CFuncDef kSymbolTableBindings[kSymbolTableBindingCount] = {
    {Create, "SymbolTable::SymbolTable(void)"},
    {Destroy, "SymbolTable::~SymbolTable(void)"},
    {Size, "SymbolTable::Size(void)"},
    {Clear, "SymbolTable::Clear(void)"},
    {Insert, "SymbolTable::Insert(refer object String)"},
    {LookupText, "SymbolTable::Lookup(refer object String)"},
    {LookupIndex, "SymbolTable::Lookup(int)"},
};
