// The sending of queued NetMessages (NetMessage.h) on a connector's TCP
// link: the head message goes out from its offset on, as much as the
// socket takes, and leaves the queue once all of it has gone. The
// connector's OnWrite runs DrainNetQueue and acts on what it answers; when
// the socket would block, FD_WRITE comes back once it can take more.
#pragma once

#include <stdint.h>

#include "NetMessage.h"

class NetByteSink {
 public:
  virtual ~NetByteSink() = default;
  // Sends at most n bytes: their count (0 when none went), or -1 with the
  // Windows Sockets code in *error.
  virtual int32_t Send(const uint8_t* bytes, int32_t n, int* error) = 0;
};

// A connected socket (a SOCKET of platform/winsock.h) as the sink; a send
// never raises SIGPIPE.
class NetSocketSink : public NetByteSink {
 public:
  explicit NetSocketSink(uint32_t socket) : socket_(socket) {}
  int32_t Send(const uint8_t* bytes, int32_t n, int* error) override;

 private:
  uint32_t socket_;
};

enum class NetWrite {
  Sent,     // the queue is empty: everything went out
  Waiting,  // the socket takes no more now (10035, 10055, or nothing sent)
  Failed,   // the send failed (*error): the link is lost
};

NetWrite DrainNetQueue(sDataList** queue, NetByteSink& sink, int* error);
