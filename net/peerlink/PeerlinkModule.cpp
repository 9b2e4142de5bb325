// The numbered exports of the extension peerlink: identification text,
// binding table (no declaration text: linkmod declares the classes), error
// table and the initialisation hook, which has nothing to do.
#include "ConnectorBindings.h"
#include "platform/winlibrary.h"

class Processor;

ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* { return peerlink::CopyConnectorIdentification(buffer, size); }

ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return peerlink::ConnectorBindingTable(); }

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return peerlink::ConnectorErrorTable(); }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
