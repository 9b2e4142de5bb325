// The framing of a value on a TCP link (NetMessage.h).
#include "NetMessage.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "ZelkPack.h"

namespace {

struct BlockKind {
  const char* Magic;
  int32_t MagicLength;
  int32_t Header;      // bytes needed to know the size
  int32_t SizeOffset;  // where the header states it
  int32_t SizeWidth;   // 2 (signed) or 4 bytes
};

// The kinds a message carries, with the header layouts of the value layer.
const BlockKind kKinds[] = {
    {"ZS21", 4, 6, 4, 2},
    {"ZKZ2", 4, 12, 8, 4},
    {"ZKS20", 5, 9, 5, 4},
    {"ZS22", 4, 8, 4, 4},
};

const BlockKind* KindOf(const uint8_t* first, int32_t n) {
  for (const BlockKind& kind : kKinds)
    if (n >= kind.MagicLength && memcmp(first, kind.Magic, kind.MagicLength) == 0) return &kind;
  return nullptr;
}

const uint32_t kUnset = 0;
std::atomic<uint32_t> gLimit{kUnset};

uint32_t LimitFromEnvironment() {
  const char* text = getenv("ZELK_PEERLINK_BLOCK_LIMIT");
  if (!text || !*text) return NetMessage::DEFAULT_BLOCK_LIMIT;
  char* end = nullptr;
  unsigned long long bytes = strtoull(text, &end, 10);
  if (*end || bytes < 16 || bytes > 0xFFFFFFFFull) return NetMessage::DEFAULT_BLOCK_LIMIT;
  return (uint32_t)bytes;
}

void WriteWord(uint8_t* at, uint32_t word) {
  for (int i = 0; i < 4; i++) at[i] = (uint8_t)(word >> (8 * i));
}

}  // namespace

namespace NetMessage {

int32_t HeaderBytes(const uint8_t* first, int32_t n) {
  if (n < FIRST_BYTES) return 0;
  const BlockKind* kind = KindOf(first, n);
  return kind ? kind->Header : 0;
}

int64_t BlockSize(const uint8_t* header, int32_t n, uint32_t limit) {
  const BlockKind* kind = KindOf(header, n);
  if (!kind || n < kind->Header) return -1;
  const uint8_t* at = header + kind->SizeOffset;
  int64_t size;
  if (kind->SizeWidth == 2)
    size = (int16_t)(uint16_t)(at[0] | at[1] << 8);
  else
    size = (int64_t)((uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24);
  if (size < kind->Header || size > (int64_t)limit) return -1;
  return size;
}

uint32_t GetBlockLimit() {
  uint32_t limit = gLimit.load();
  if (limit != kUnset) return limit;
  limit = LimitFromEnvironment();
  uint32_t expected = kUnset;
  gLimit.compare_exchange_strong(expected, limit);
  return gLimit.load();
}

void SetBlockLimit(uint32_t bytes) { gLimit.store(bytes ? bytes : DEFAULT_BLOCK_LIMIT); }

bool Queue(sDataList** queue, uint32_t command, Variable& value) {
  sDataList* node = new sDataList;
  // Only the four kinds a receiver knows travel as they are; a String in an
  // older packed or serialized form ("ZKSER", "ZS20" ...) would be refused
  // at the other end, so it is serialized like any other value.
  if ((value.IsSerialized() || value.IsCompressed()) && value.GetPackType() != PACK_OTHER) {
    node->value.Move(value);
  } else {
    command |= SERIALIZED_BY_NET;
    if (!value.Serialize(node->value) || node->value.GetType() != ZV_STRING) {
      delete node;
      return false;
    }
  }
  const int32_t m = node->value.GetLen();
  if (m < 0 || m > 0x7FFFFFF0 - 4 || !node->value.SetLen(m + 4)) {
    delete node;
    return false;
  }
  uint8_t* bytes = (uint8_t*)node->value.GetData();
  memmove(bytes + 4, bytes, (size_t)m);
  WriteWord(bytes, command);
  node->command = command;
  node->headerLeft = 0;
  sDataList** end = queue;
  while (*end) end = &(*end)->next;
  *end = node;
  return true;
}

void DropHead(sDataList** queue) {
  sDataList* head = *queue;
  if (!head) return;
  *queue = head->next;
  delete head;
}

void DropAll(sDataList** queue) {
  while (*queue) DropHead(queue);
}

int Rebuild(uint32_t* command, Variable& block, Variable& value) {
  if (!(*command & SERIALIZED_BY_NET)) {
    value.Move(block);
    return 1;
  }
  *command &= ~SERIALIZED_BY_NET;
  switch (block.GetPackType()) {
    case PACK_ZS21:
    case PACK_ZKZ2:
    case PACK_ZS22:
      return value.LZWDecomp(block);
    case PACK_ZKS20:
      return value.UnSerialize(block);
    default:
      return 0;
  }
}

}  // namespace NetMessage
