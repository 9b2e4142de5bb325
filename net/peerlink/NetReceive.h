// The staged receiving of NetMessages (NetMessage.h) on a connector's TCP
// link: each step reads only as much as its stage needs, the command word,
// the first six bytes of the block, the rest of its header, then the rest
// of the block, so that one socket event never blocks; the next event
// resumes where the last left off (the node's headerLeft and offset).
//
// The connector's TCPRead calls Advance once per FD_READ and acts on what
// it answers; the bytes come through a NetByteSource (its Receive), so the
// stages are the same over a socket, in the tests and in the fuzz target.
#pragma once

#include <stdint.h>

#include "NetMessage.h"

class NetByteSource {
 public:
  virtual ~NetByteSource() = default;
  // At most n bytes into `into`: their count; 0 when none came now (the
  // peer closed, or nothing waits: incomplete either way); -1 when the
  // receive failed, with the Windows Sockets code in *error.
  virtual int32_t Receive(uint8_t* into, int32_t n, int* error) = 0;
};

// A connected socket (a SOCKET of platform/winsock.h) as the source: would
// block (10035) and a call in progress (10036) are "none came now".
class NetSocketSource : public NetByteSource {
 public:
  explicit NetSocketSource(uint32_t socket) : socket_(socket) {}
  int32_t Receive(uint8_t* into, int32_t n, int* error) override;

 private:
  uint32_t socket_;
};

enum class NetRead {
  Incomplete,  // the message is not complete yet; wait for the next event
  Complete,    // *message, the last node of the queue, holds a whole message
  BadMagic,    // the block is of no known kind: close the link
  TooLarge,    // the header states a size beyond the limit or below itself
  Failed,      // the receive failed (*error): close the link
};

// Advances the reception of the last message of the queue, or of a new one
// when the queue is empty or its last message is complete. On Complete the
// block size is added to *traffic when given. The node of a refused or
// failed message stays in the queue; the caller closes the link and frees
// the queue.
NetRead AdvanceNetRead(sDataList** queue, NetByteSource& source, uint32_t limit, sDataList** message,
                       int* error, uint32_t* traffic = nullptr);

// Whether the node holds a whole message.
bool IsCompleteNetMessage(const sDataList& node);
