// A test extension library. One source builds several libraries that differ
// in their identification text (ZK_EXT_IDENT; none at all when it is not
// defined) and in the tag their script names carry (ZK_EXT_TAG), so that
// several of them can be bound in one process side by side.
//
// Each binds ExtAdd_<tag>(int, int), which answers a + b + 1000, and the
// method ExtBox_<tag>::Twice(int) on a class that its binding table first
// declares through the processor; each hands over the error table
// {5, FIVE}, {1, ONE}; its initialisation hook counts its calls.
#include <stdio.h>
#include <windows.h>

#include "ExtensionAbi.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "platform/winlibrary.h"

#define ZK_STR2(x) #x
#define ZK_STR(x) ZK_STR2(x)
#define ZK_TAG ZK_STR(ZK_EXT_TAG)

namespace {

int HookCalls = 0;

void Add(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 2) return;
  result = args[0].GetVar().GetLongNumb() + args[1].GetVar().GetLongNumb() + 1000;
}

void Twice(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 1) return;
  result = args[0].GetVar().GetLongNumb() * 2;
}

const ExtErrorRecord kErrors[] = {
    {5, "Extension error five", "FIVE_" ZK_TAG},
    {1, "Extension error one", "ONE_" ZK_TAG},
    {0, nullptr, nullptr},
};

const CFuncDef kMethods[] = {
    {Add, "ExtAdd_" ZK_TAG "(int, int)"},
    {Twice, "ExtBox_" ZK_TAG "::Twice(int)"},
    {nullptr, nullptr},
};

}  // namespace

#ifdef ZK_EXT_IDENT
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> void { snprintf(buffer, size, "%s", ZK_EXT_IDENT); }
#endif

ZK_ORDINAL_EXPORT(4)() -> const ExtErrorRecord* { return kErrors; }

ZK_ORDINAL_EXPORT(3)(Processor* processor) -> const CFuncDef* {
  // The class the method binds to is declared by the library itself.
  VarRegister result;
  processor->RunFunction(result, "class ExtBox_" ZK_TAG " { v; };", nullptr, 0);
  result.Clear();
  return kMethods;
}

ZK_ORDINAL_EXPORT(5)(Processor*) -> void { HookCalls++; }

extern "C" __attribute__((visibility("default"))) int ExtHookCalls() { return HookCalls; }
