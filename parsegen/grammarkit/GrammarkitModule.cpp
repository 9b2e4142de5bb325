// The extension's numbered exports: its identification text, its error
// table, its binding table and its initialisation hook. The binding table
// is the classes' records in order, ended by a null record, assembled on
// the first call.
#include "GrammarkitBindings.h"
#include "GrammarkitFrame.h"
#include "ZelkExtension.h"
#include "platform/winlibrary.h"

namespace {

const ZkErrorRecord kErrors[] = {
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
  if (!Bindings[0].Handler)
    ZkAssembleBindings(Bindings, {{kLexScannerBindings, kLexScannerBindingCount},
                                  {kLexFilterBindings, kLexFilterBindingCount},
                                  {kSymbolTableBindings, kSymbolTableBindingCount},
                                  {kShiftReduceBindings, kShiftReduceBindingCount},
                                  {kShiftReduceEngineBindings, kShiftReduceEngineBindingCount}});
  return Bindings;
}

}  // namespace

// Copies the identification text as a bounded string copy does: a text that
// fills the length exactly is not terminated, a longer buffer is zero-filled.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  GrammarkitModule();
  return ZkCopyIdentification(buffer, size);
}

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

// The classes are declared by the library module that loads the extension,
// so no declaration text runs here.
ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return BindingTable(); }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
