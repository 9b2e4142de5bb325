// The extension's numbered exports: its identification text, its error
// table, its binding table and its initialisation hook. The binding table
// is the classes' records in order, ended by a null record, assembled on
// the first call.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "GrammarkitBindings.h"
#include "GrammarkitFrame.h"
#include "platform/winlibrary.h"

namespace {

#pragma pack(push, 1)
// The run time reads 10-byte records: the code, then the two pointers.
struct ExtErrorSpec {
  uint16_t Code;
  const char* Text;
  const char* Name;
};
#pragma pack(pop)
static_assert(sizeof(ExtErrorSpec) == 10, "error records are 10 bytes");

const ExtErrorSpec kErrors[] = {
    {LEX_SCANNER_ERROR, "Lex Scanner error", "LEX_SCANNER_ERROR"},
    {LEX_FILTER_ERROR, "Lex Filter error", "LEX_FILTER_ERROR"},
    {SHIFT_REDUCE_ERROR, "LR Parser error", "SHIFT_REDUCE_ERROR"},
    {SHIFT_REDUCE_ENGINE_ERROR, "LR Parser Engine error", "SHIFT_REDUCE_ENGINE_ERROR"},
    {SYM_TABLE_ERROR, "Symbol Table error", "SYM_TABLE_ERROR"},
    {0, nullptr, nullptr},
};

const int kBindingCount = kLexScannerBindingCount + kLexFilterBindingCount + kSymbolTableBindingCount +
                          kShiftReduceBindingCount + kShiftReduceEngineBindingCount;
static_assert(kBindingCount == 63, "the table binds 63 signatures");
CFuncDef Bindings[kBindingCount + 1];

const CFuncDef* BindingTable() {
  if (!Bindings[0].Handler) {
    CFuncDef* at = Bindings;
    at = std::copy(kLexScannerBindings, kLexScannerBindings + kLexScannerBindingCount, at);
    at = std::copy(kLexFilterBindings, kLexFilterBindings + kLexFilterBindingCount, at);
    at = std::copy(kSymbolTableBindings, kSymbolTableBindings + kSymbolTableBindingCount, at);
    at = std::copy(kShiftReduceBindings, kShiftReduceBindings + kShiftReduceBindingCount, at);
    std::copy(kShiftReduceEngineBindings, kShiftReduceEngineBindings + kShiftReduceEngineBindingCount, at);
    Bindings[kBindingCount] = {nullptr, nullptr};
  }
  return Bindings;
}

}  // namespace

// Copies the identification text as a bounded string copy does: a text that
// fills the length exactly is not terminated, a longer buffer is zero-filled.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  GrammarkitModule();
  char text[256];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d", 4, 62, 12);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

ZK_ORDINAL_EXPORT(4)() -> const ExtErrorSpec* { return kErrors; }

// The classes are declared by the library module that loads the extension,
// so no declaration text runs here.
ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return BindingTable(); }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
