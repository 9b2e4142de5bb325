// The extension's exports: the numbered calls of the loader (identification
// text, binding table after the declaration text, error table,
// initialisation hook) and, by name, the instance handle. The classes the
// handlers work on by their members are declared by the library module
// SysKit, which loads this extension; the few the native handlers create
// state for are declared here, once per processor.
#include <stdio.h>
#include <string.h>

#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "platform/winlibrary.h"

extern "C" __attribute__((visibility("default"))) HMODULE ZelkSystemGetLibInst() { return systools::ToolsModule(); }

// The identification text with ".a" after the version: the loader takes a
// library only when the version's fourth part begins with "a". Copied as
// strncpy copies.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  systools::ToolsModule();
  char text[96];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d.a", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

ZK_ORDINAL_EXPORT(3)(Processor* processor) -> const CFuncDef* {
  systools::RunToolsDeclarations(processor);
  return ToolsBindingTable();
}

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return systools::ToolsErrorTable(); }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
