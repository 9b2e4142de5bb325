// The script classes of the connector library as the loader sees them: the
// binding table of ZCom, ZDebCom and ZLogCom (68 records over 55 handlers,
// the three classes in this order, ended by the null record) and the error
// table of the library's 15 codes in the loader's 10-byte records.
//
// Every constructor makes a Connector and joins it to the script object by
// the object's ID; every other handler finds the connector through the
// object's association, so the native side never keeps the object alive.
#pragma once

#include "ZelkBind.h"
#include "ZelkExtension.h"

namespace peerlink {

enum : int {
  ZCOM_RECORDS = 32,
  ZDEBCOM_RECORDS = 28,
  ZLOGCOM_RECORDS = 8,
  BINDING_RECORDS = ZCOM_RECORDS + ZDEBCOM_RECORDS + ZLOGCOM_RECORDS,
};

// BINDING_RECORDS records and the record {null, null}.
const CFuncDef* ConnectorBindingTable();
// The 15 records of codes 0-14 and the record without text.
const ZkErrorRecord* ConnectorErrorTable();

// The identification text with ".a" after the run-time version, copied
// into the buffer as strncpy copies; answers the buffer.
char* CopyConnectorIdentification(char* buffer, int size);

}  // namespace peerlink
