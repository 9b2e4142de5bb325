// The extension's numbered exports: its identification text, its error
// table, its binding table (after declaring the class Qnumber) and its
// initialisation hook.
//
// The binding table is the three handler files' records in order, ended by
// a null record, assembled once on the first call.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "BigintBindings.h"
#include "BigintFrame.h"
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
    {QNUMBER_BAD_PARAMETERS, "Qnumber : Bad parameters", "QNUMBER_BAD_PARAMETERS"},
    {QNUMBER_MYERROR, " Qnumber : error : ", "QNUMBER_MYERROR"},
    {0, nullptr, nullptr},
};

const char kDeclaration[] = " if (!Zelk->IsClass(\"Qnumber\")) { class Qnumber : Number {}; }";

const int kBindingCount = kQnumberBindingCount + kBitArrayBindingCount + kIntegerBindingCount;
CFuncDef Bindings[kBindingCount + 1];

const CFuncDef* BindingTable() {
  if (!Bindings[0].Handler) {
    CFuncDef* at = Bindings;
    at = std::copy(kQnumberBindings, kQnumberBindings + kQnumberBindingCount, at);
    at = std::copy(kBitArrayBindings, kBitArrayBindings + kBitArrayBindingCount, at);
    std::copy(kIntegerBindings, kIntegerBindings + kIntegerBindingCount, at);
    Bindings[kBindingCount] = {nullptr, nullptr};
  }
  return Bindings;
}

}  // namespace

// Copies the identification text as strncpy does: a buffer of 43 bytes gets
// no terminator, a larger one is zero-filled after the text.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  BigintModule();
  char text[256];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

ZK_ORDINAL_EXPORT(4)() -> const ExtErrorSpec* { return kErrors; }

ZK_ORDINAL_EXPORT(3)(Processor* processor) -> const CFuncDef* {
  if (processor) {
    VarRegister result;
    processor->RunFunction(result, kDeclaration, nullptr, 0);
    result.GetVar().Clear();
  }
  return BindingTable();
}

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
