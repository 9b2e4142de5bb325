// The extension's numbered exports: its identification text, its empty
// error table, its binding table (after declaring the classes Postbox and
// ZPop3 and the default OnMailEvent) and its initialisation hook.
#include <stdio.h>
#include <string.h>

#include "PostboxBindings.h"
#include "Processor.h"
#include "VarRegister.h"
#include "ZelkExtension.h"
#include "platform/winlibrary.h"

namespace {

const ZkErrorRecord kErrors[] = {
    {0, nullptr, nullptr},
};

// The class prelude, a line each, padded with tabs.
const char kPrelude[] =
    "class Postbox {\t\t\t\t\r\n"
    "};\t\t\t\t\t\t\r\n"
    "new Postbox::OnMailEvent(int, int) = <|\t\r\n"
    "param nStatus, nOpStatus;\t\t\t\r\n"
    "|>;\t\t\t\t\t\t\r\n"
    "class ZPop3 {\t\t\t\t\t\r\n"
    "};\t\t\t\t\t\t\r\n";

}  // namespace

// The identification text with ".a" after the version: the loader takes a
// library only when the version's fourth part begins with "a".
// Copied as strncpy copies.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  char text[96];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d.a", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

ZK_ORDINAL_EXPORT(3)(Processor* processor) -> const CFuncDef* {
  if (processor) {
    VarRegister result;
    processor->RunFunction(result, kPrelude, nullptr, 0);
    result.GetVar().Clear();
  }
  return kPostboxBindings;
}

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
