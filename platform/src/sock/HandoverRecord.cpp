// The hand-over record and claim (HandoverRecord.h).
#include "sock/HandoverRecord.h"

#include <string.h>
#include <sys/socket.h>
#include <netinet/in.h>

namespace zk {
namespace sock {

// Carries a socket hand-over between processes in two forms: a WSAPROTOCOL_INFOA record naming
// both processes, the token and the kind of socket, and a short claim holding a magic and the same
// kind of token. Each writer has a reader that checks what it gets. This provider ID marks a
// record as ours.
const GUID kHandoverProvider = {0x4F484B5Au, 0x4B53, 0x5448, {'Z', 'E', 'L', 'K', 'S', 'O', 'C', 'K'}};

static_assert(sizeof(WSAPROTOCOL_INFOA) == 372, "the record has the Windows Sockets size");

void WriteHandoverRecord(const HandoverClaim& claim, WSAPROTOCOL_INFOA* record) {
  // Fields not set below stay zero.
  memset(record, 0, sizeof *record);
  record->ProviderId = kHandoverProvider;
  record->dwCatalogEntryId = claim.Source;
  record->dwProviderFlags = claim.Target;
  // The 64-bit token is split: 0x1122334455667788 puts 0x55667788 here and 0x11223344 in the next
  // field.
  record->dwServiceFlags3 = (DWORD)claim.Token;
  record->dwServiceFlags4 = (DWORD)(claim.Token >> 32);
  record->iVersion = 2;
  record->iAddressFamily = claim.Family;
  record->iSocketType = claim.Type;
  record->iProtocol = claim.Protocol;
  record->iMinSockAddr = (int)sizeof(sockaddr_in);
  record->iMaxSockAddr = claim.Family == AF_INET6 ? (int)sizeof(sockaddr_in6) : (int)sizeof(sockaddr_in);
  record->iNetworkByteOrder = 1;
  strcpy(record->szProtocol, claim.Type == SOCK_STREAM ? "Handed-over stream socket" : "Handed-over datagram socket");
}

// `out` is written only after every check has passed.
bool ReadHandoverRecord(const void* bytes, size_t size, HandoverClaim* out) {
  if (!bytes || size < sizeof(WSAPROTOCOL_INFOA)) return false;
  WSAPROTOCOL_INFOA record;
  // Works on a copy, as the bytes may not be aligned for the structure.
  memcpy(&record, bytes, sizeof record);
  if (memcmp(&record.ProviderId, &kHandoverProvider, sizeof(GUID)) != 0) return false;
  if (memchr(record.szProtocol, 0, sizeof record.szProtocol) == nullptr) return false;
  // Process IDs are positive ints on Linux.
  if (record.dwCatalogEntryId == 0 || record.dwCatalogEntryId > 0x7FFFFFFFu) return false;
  if (record.dwProviderFlags == 0 || record.dwProviderFlags > 0x7FFFFFFFu) return false;
  // Widened before the shift, which would otherwise lose the upper half.
  const uint64_t token = (uint64_t)record.dwServiceFlags4 << 32 | record.dwServiceFlags3;
  if (token == 0) return false;
  if (record.iAddressFamily != AF_INET && record.iAddressFamily != AF_INET6) return false;
  if (record.iSocketType != SOCK_STREAM && record.iSocketType != SOCK_DGRAM) return false;
  if (record.iProtocol < 0 || record.iProtocol > 255) return false;
  out->Source = record.dwCatalogEntryId;
  out->Target = record.dwProviderFlags;
  out->Token = token;
  out->Family = record.iAddressFamily;
  out->Type = record.iSocketType;
  out->Protocol = record.iProtocol;
  return true;
}

// Twelve bytes in the host's byte order: the magic, then the token.
void WriteClaim(uint64_t token, unsigned char out[kClaimSize]) {
  memcpy(out, &kClaimMagic, 4);
  memcpy(out + 4, &token, 8);
}

// *token is filled in even when the result is false, so look at the result first.
bool ReadClaim(const unsigned char in[kClaimSize], uint64_t* token) {
  uint32_t magic;
  memcpy(&magic, in, 4);
  memcpy(token, in + 4, 8);
  return magic == kClaimMagic && *token != 0;
}

}  // namespace sock
}  // namespace zk
