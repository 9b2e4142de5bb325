// The staged receiving of NetMessages (NetReceive.h).
#include "NetReceive.h"

#include "platform/winsock.h"

namespace {

// A String of exactly the bytes the stages have room for so far.
bool Room(Variable& value, int32_t n) {
  if (value.GetType() != ZV_STRING) {
    value.Init(ZV_STRING, n);
    return value.GetType() == ZV_STRING && value.GetLen() == n;
  }
  // On a resumed message the buffer already has this length, so it is left untouched.
  if (value.GetLen() == n) return true;
  return value.SetLen(n) && value.GetLen() == n;
}

// One receive of the bytes still missing up to `want`; true when they are
// all there now.
bool Fill(sDataList& node, NetByteSource& source, int32_t want, bool* failed, int* error) {
  // A stage that finished in an earlier call passes here without a receive, which lets a resumed
  // read run through all the stages again.
  if (node.offset >= want) return true;
  uint8_t* data = (uint8_t*)node.value.GetData();
  // Asking for just the missing bytes leaves those of the next message in the source.
  int32_t got = source.Receive(data + node.offset, want - node.offset, error);
  if (got < 0) {
    *failed = true;
    return false;
  }
  node.offset += got;
  return node.offset >= want;
}

}  // namespace

int32_t NetSocketSource::Receive(uint8_t* into, int32_t n, int* error) {
  int got = recv((SOCKET)socket_, into, (size_t)n, 0);
  if (got > 0) return got;
  if (got == 0) return 0;
  const int code = WSAGetLastError();
  if (code == WSAEWOULDBLOCK || code == WSAEINPROGRESS) return 0;
  *error = code;
  return -1;
}

bool IsCompleteNetMessage(const sDataList& node) {
  if (node.headerLeft > 0 || node.offset < NetMessage::FIRST_BYTES || node.value.GetType() != ZV_STRING) return false;
  const uint8_t* data = (const uint8_t*)node.value.GetData();
  const int32_t header = NetMessage::HeaderBytes(data, node.offset);
  if (!header || node.offset < header) return false;
  // The highest possible limit is passed because size was judged during reception; here only
  // completeness counts. A block stating 20 bytes is complete at offset 20 and not at 19.
  return NetMessage::BlockSize(data, node.offset, 0xFFFFFFFFu) == node.offset;
}

NetRead AdvanceNetRead(sDataList** queue, NetByteSource& source, uint32_t limit, sDataList** message, int* error,
                       uint32_t* traffic) {
  *message = nullptr;
  // Ends at the link that holds the last node, or at the queue's own null link when it is empty,
  // so a new node can be attached from there.
  sDataList** end = queue;
  while (*end && (*end)->next) end = &(*end)->next;
  sDataList* node = *end;
  if (!node || IsCompleteNetMessage(*node)) {
    node = new sDataList;
    if (*end) (*end)->next = node;
    else *queue = node;
  }
  bool failed = false;
  if (node->headerLeft > 0) {
    uint8_t word[4];
    int32_t got = source.Receive(word, node->headerLeft, error);
    if (got < 0) return NetRead::Failed;
    for (int32_t i = 0; i < got; i++) {
      // The shift follows from the bytes still missing: with headerLeft 4 the byte lands in bits
      // 0-7, with headerLeft 2 in bits 16-23, so a command word split over several events is still
      // put together in order.
      node->command |= (uint32_t)word[i] << (8 * (4 - node->headerLeft));
      node->headerLeft--;
    }
    if (node->headerLeft > 0) return NetRead::Incomplete;
  }
  // Room for the longest header; the block's own size follows from it.
  if (node->value.GetType() != ZV_STRING && !Room(node->value, 12)) return NetRead::TooLarge;
  if (!Fill(*node, source, NetMessage::FIRST_BYTES, &failed, error))
    return failed ? NetRead::Failed : NetRead::Incomplete;
  const uint8_t* data = (const uint8_t*)node->value.GetData();
  const int32_t header = NetMessage::HeaderBytes(data, node->offset);
  if (!header) return NetRead::BadMagic;
  // A "ZS21" header is 6 bytes, already there, so this receives nothing; a "ZKZ2" header needs 6
  // more.
  if (!Fill(*node, source, header, &failed, error)) return failed ? NetRead::Failed : NetRead::Incomplete;
  const int64_t size = NetMessage::BlockSize((const uint8_t*)node->value.GetData(), header, limit);
  if (size < 0) return NetRead::TooLarge;
  // This may also shrink the buffer, say from 12 to 8 bytes for a small "ZS21" block. No received
  // byte is lost, since size is at least the header and no more than the header has been read.
  if (!Room(node->value, (int32_t)size)) return NetRead::TooLarge;
  if (!Fill(*node, source, (int32_t)size, &failed, error)) return failed ? NetRead::Failed : NetRead::Incomplete;
  if (traffic) *traffic += (uint32_t)size;
  *message = node;
  return NetRead::Complete;
}
