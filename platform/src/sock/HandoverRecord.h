// Layer-internal: the WSAPROTOCOL_INFOA record that describes a socket
// duplicated for another process, and the claim by which the target fetches
// it from the source.
//
// The record is the only thing that travels through the hands of the
// programs (the socket extension passes it in a named mapping), so the
// target reads it as untrusted bytes: the magic, two live-looking process
// IDs, a token that is not zero, a family and type that the layer hands
// over, a terminated protocol text. Everything else about the exchange is
// checked again by the source when the claim arrives.
#ifndef ZELK_PLATFORM_SRC_SOCK_HANDOVERRECORD_H
#define ZELK_PLATFORM_SRC_SOCK_HANDOVERRECORD_H

#include <stddef.h>
#include <stdint.h>

#include "platform/winsock.h"

namespace zk {
namespace sock {

// ProviderId of every record of the layer.
extern const GUID kHandoverProvider;

struct HandoverClaim {
  uint32_t Source = 0;  // the process that holds the duplicate
  uint32_t Target = 0;  // the only process that may fetch it
  uint64_t Token = 0;
  int Family = 0, Type = 0, Protocol = 0;
};

// Fills the record for a claim (every other field zero but the protocol
// text and the address sizes).
void WriteHandoverRecord(const HandoverClaim& claim, WSAPROTOCOL_INFOA* record);
// Whether the bytes hold a record of the layer; the claim in *out.
bool ReadHandoverRecord(const void* bytes, size_t size, HandoverClaim* out);

// The claim's request on the wire: the magic word, then the token, both in
// the machine's order (the peers share it).
const uint32_t kClaimMagic = 0x4F484B5Au;
const size_t kClaimSize = 12;
void WriteClaim(uint64_t token, unsigned char out[kClaimSize]);
bool ReadClaim(const unsigned char in[kClaimSize], uint64_t* token);

}  // namespace sock
}  // namespace zk

#endif
