// The sending of queued NetMessages (NetSend.h).
#include "NetSend.h"

#include "platform/winsock.h"

int32_t NetSocketSink::Send(const uint8_t* bytes, int32_t n, int* error) {
  int sent = send((SOCKET)socket_, bytes, (size_t)n, 0);
  if (sent >= 0) return sent;
  *error = WSAGetLastError();
  return -1;
}

// A partly sent head is tried again at once: if 6 of 10 bytes go, the next round offers the other
// 4.
NetWrite DrainNetQueue(sDataList** queue, NetByteSink& sink, int* error) {
  while (*queue) {
    sDataList* head = *queue;
    const int32_t length = head->value.GetLen();
    const uint8_t* bytes = (const uint8_t*)head->value.GetData();
    if (head->offset < length) {
      int32_t sent = sink.Send(bytes + head->offset, length - head->offset, error);
      if (sent < 0) {
        // The node and its offset stay as they are, so the next call resumes at the first unsent
        // byte.
        if (*error == WSAEWOULDBLOCK || *error == WSAENOBUFS) return NetWrite::Waiting;
        return NetWrite::Failed;
      }
      if (sent == 0) return NetWrite::Waiting;
      head->offset += sent;
    }
    // Frees the node, so head and bytes are invalid after this.
    if (head->offset >= length) NetMessage::DropHead(queue);
  }
  return NetWrite::Sent;
}
