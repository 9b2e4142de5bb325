// The services of SocketServices.h that this build does not offer yet:
// each reports "not offered" under the library's code 0 and gives no
// result; nothing is ever pending, so there is nothing to complete or free.
#include "SocketErrors.h"
#include "SocketObject.h"
#include "SocketServices.h"

namespace {

void NotOffered() {
  WSASetLastError(0);
  ZSError(ZSC_TCPIP_ERROR, "not offered");
}

}  // namespace

bool PingHost(const char*, int, int32_t*) {
  NotOffered();
  return false;
}

void LookupHostByName(SocketObject&, VarRegister&, const char*) { NotOffered(); }
void LookupHostByAddress(SocketObject&, VarRegister&, uint32_t) { NotOffered(); }
void LookupServiceByName(SocketObject&, VarRegister&, const char*, const char*) { NotOffered(); }
void LookupServiceByPort(SocketObject&, VarRegister&, uint16_t, const char*) { NotOffered(); }
void CancelLookup(SocketObject&, int32_t) { NotOffered(); }
LRESULT CompleteLookup(SocketObject&, int, WPARAM, LPARAM) { return 0; }
void DropPendingLookup(SocketObject&, WPARAM) {}
void FreePendingLookups(PendingLookup*& head) { head = nullptr; }
