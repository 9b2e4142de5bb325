// The extension's numbered exports: its identification text, its error
// table, its binding table (after declaring the class Qnumber) and its
// initialisation hook.
//
// The binding table is the three handler files' records in order, ended by
// a null record, assembled once on the first call.
#include "BigintBindings.h"
#include "BigintFrame.h"
#include "ZelkExtension.h"
#include "platform/winlibrary.h"

namespace {

const ZkErrorRecord kErrors[] = {
    {QNUMBER_BAD_PARAMETERS, "Qnumber : Bad parameters", "QNUMBER_BAD_PARAMETERS"},
    {QNUMBER_MYERROR, " Qnumber : error : ", "QNUMBER_MYERROR"},
    {0, nullptr, nullptr},
};

const char kDeclaration[] = " if (!Zelk->IsClass(\"Qnumber\")) { class Qnumber : Number {}; }";

const int kBindingCount = kQnumberBindingCount + kBitArrayBindingCount + kIntegerBindingCount;
CFuncDef Bindings[kBindingCount + 1];

const CFuncDef* BindingTable() {
  if (!Bindings[0].Handler)
    ZkAssembleBindings(Bindings, {{kQnumberBindings, kQnumberBindingCount},
                                  {kBitArrayBindings, kBitArrayBindingCount},
                                  {kIntegerBindings, kIntegerBindingCount}});
  return Bindings;
}

}  // namespace

// Copies the identification text as strncpy does: a buffer of 43 bytes gets
// no terminator, a larger one is zero-filled after the text.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  BigintModule();
  return ZkCopyIdentification(buffer, size);
}

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

ZK_ORDINAL_EXPORT(3)(Processor* processor) -> const CFuncDef* {
  if (processor) {
    VarRegister result;
    processor->RunFunction(result, kDeclaration, nullptr, 0);
    result.GetVar().Clear();
  }
  return BindingTable();
}

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
