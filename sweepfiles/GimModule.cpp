// The extension's exports: the numbered calls of the loader (identification
// text, binding table, error table, initialisation hook) and, by name, the
// module's instance handle. The classes GimFileIO reads and makes are
// declared by the library module that loads this extension, so the binding
// table runs no declaration text.
#include <stdio.h>
#include <string.h>

#include "GimFileIO.h"
#include "GimFrame.h"
#include "platform/winlibrary.h"

namespace {

const CFuncDef* BindingTable() {
  static CFuncDef table[3 + 1];
  if (!table[0].Handler) ZkAssembleBindings(table, {{kGimBindings, kGimBindingCount}});
  return table;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HMODULE GimIOGetLibInst() { return GimModule(); }

// The identification text with ".a" after the version: the loader takes a
// library only when the version's fourth part begins with "a". Copied as
// strncpy copies.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  GimModule();
  char text[96];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d.a", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return BindingTable(); }

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return GimErrorTable(); }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
