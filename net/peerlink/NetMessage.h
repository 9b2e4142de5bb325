// NetMessage: one framed value on a connector's TCP link, and the queue
// node (sDataList) that holds one while it is sent or received.
//
// On the wire (little-endian) a message is a 32-bit command word and the
// value block right behind it; nothing else frames it, and the block says
// its own length:
//   offset 0  u32      command word: bits 0-14 the command code; bit 15
//                      SERIALIZED_BY_SEND (the sender's Send serialized the
//                      value under the local channel's rules, the receiver
//                      rebuilds it); bit 31 SERIALIZED_BY_NET (NetSend
//                      serialized it itself); other bits 0
//   offset 4  m bytes  a packed block ("ZS21", "ZKZ2", "ZS22") or a
//                      serialized one ("ZKS20") of the value layer
// The receiver tells m from the block's header, whose length depends on
// its magic: "ZS21" 6 bytes, "ZKZ2" 12, "ZKS20" 9, "ZS22" 8. The first
// four bytes decide (a "ZKZ2" block may go on with '0', as "ZKZ20" does
// inside packed data, which never travels bare).
//
// A header may announce up to 4 GiB. The receiver grows its buffer to the
// announced size before the bytes arrive, so a block above the block limit
// (64 MiB unless set otherwise) is refused at its header and the link
// closed: a peer cannot make this process reserve memory it never sends.
#pragma once

#include <stdint.h>

#include "Variable.h"

// One queued message. The send side keeps the whole NetMessage (command
// word and block) in `value`; the receive side keeps the block there and
// the command word in `command`.
struct sDataList {
  Variable value;           // the bytes as a String value
  uint32_t command = 0;     // the command word (receive side)
  sDataList* next = nullptr;  // the next message of the queue
  int32_t headerLeft = 4;   // command-word bytes still to be received
  int32_t offset = 0;       // bytes of `value` received or sent so far
};

namespace NetMessage {

const uint32_t COMMAND_MASK = 0x7FFFu;
const uint32_t SERIALIZED_BY_SEND = 0x8000u;     // bit 15
const uint32_t SERIALIZED_BY_NET = 0x80000000u;  // bit 31

// The bytes of a block that the receiver needs before it knows the kind.
const int32_t FIRST_BYTES = 6;

// The header bytes a block with these first bytes needs before it states
// its size (6, 12, 9 or 8); 0 for any other magic. Needs FIRST_BYTES.
int32_t HeaderBytes(const uint8_t* first, int32_t n);
// The block size the whole header states; -1 when it is not a block of a
// known kind, shorter than its own header, or beyond `limit`.
int64_t BlockSize(const uint8_t* header, int32_t n, uint32_t limit);

const uint32_t DEFAULT_BLOCK_LIMIT = 64u << 20;
// The largest block a receiver accepts: the value set last, else
// $ZELK_PEERLINK_BLOCK_LIMIT (bytes, at least 16) when set, else
// DEFAULT_BLOCK_LIMIT.
uint32_t GetBlockLimit();
void SetBlockLimit(uint32_t bytes);

// A new send node at the end of the queue, holding the whole message:
// a String that holds a block of one of the four kinds already moves into
// the node (the caller's value is left empty); any other value, a String in
// an older form too, is serialized into it and SERIALIZED_BY_NET set. False (queue unchanged) when the value
// cannot be serialized.
bool Queue(sDataList** queue, uint32_t command, Variable& value);
// Unlinks and frees the head node.
void DropHead(sDataList** queue);
void DropAll(sDataList** queue);

// The value of a received message: with SERIALIZED_BY_NET set (and then
// cleared in *command) the block is unpacked or unserialized by its kind,
// else the value is the block as it came. 0 when the block could not be
// rebuilt (the value layer reported why).
int Rebuild(uint32_t* command, Variable& block, Variable& value);

}  // namespace NetMessage
