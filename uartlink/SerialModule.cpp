// The extension's exports: the numbered calls of the loader (identification
// text, binding table, error table, initialisation hook) and, by name, the
// instance handle. The classes SerialPort and ComStat are declared by the
// library module SerialPort, which loads this extension, so the binding
// table runs no declaration text.
#include "SerialFrame.h"
#include "SerialModuleBindings.h"
#include "SerialPortObject.h"
#include "platform/winlibrary.h"

extern "C" __attribute__((visibility("default"))) HMODULE ZelkSystemGetLibInst() { return SerialModule(); }

// The identification text without a fourth version part, copied as strncpy
// copies.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  SerialModule();
  return ZkCopyIdentification(buffer, size);
}

ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return SerialBindingTable(); }

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return SerialErrorTable(); }

// Every slot is emptied, not only the first ones: a slot left over would
// keep its port busy for good.
ZK_ORDINAL_EXPORT(5)(Processor*) -> int {
  ClearPortTable();
  return 0;
}
