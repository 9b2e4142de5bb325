// The numbered exports of the extension tcpkit: identification text,
// binding table (no declaration text: tcpmod declares the classes), error
// table and the initialisation hook, which has nothing to do.
//
// The socket layer is started when the loader first asks who the library
// is. A start-up that fails has shown its box by then; the library then
// names itself as nothing the loader knows, so that the load fails.
#include <string.h>

#include "SocketBindings.h"
#include "SocketErrors.h"
#include "SocketLibrary.h"
#include "platform/winlibrary.h"

class Processor;

extern "C" __attribute__((visibility("default"))) HMODULE ZelkSystemGetLibInst() { return SocketModule(); }

ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  SocketModule();
  if (!SocketsStarted()) {
    if (buffer && size > 0) memset(buffer, 0, static_cast<size_t>(size));
    return buffer;
  }
  return CopySocketIdentification(buffer, size);
}

ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return SocketBindingTable(); }

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return SocketErrorTable(); }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}

// The library's unload ends its use of the socket layer.
__attribute__((destructor)) static void EndSockets() { StopSockets(); }
