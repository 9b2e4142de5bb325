// Layer-internal: what the socket calls of platform/winsock.h share.
//
// The selections of WSAAsyncSelect live in one table of the socket event
// thread (SocketEvents.cpp), keyed by descriptor. The re-enabling calls
// tell the table what they did, so that the thread posts each event once
// and again only after its re-enabling call, as Windows Sockets does.
#ifndef ZELK_PLATFORM_SRC_SOCK_SOCKETEVENTS_H
#define ZELK_PLATFORM_SRC_SOCK_SOCKETEVENTS_H

namespace zk {
namespace sock {

// The Windows Sockets code of an errno value (0 for 0).
int CodeOfErrno(int err);
// Whether a WSAStartup is still to be ended.
bool Started();

// What a call did, for the selection of its socket (nothing when the
// socket is not selected).
void AfterReceive(int fd);
void AfterWouldBlockSend(int fd);
void AfterAccept(int listening, int accepted);
void AfterListen(int fd);
// The outcome of connect on a selected socket: 0 connected, EINPROGRESS,
// or the error. Answers true when the error is to come as FD_CONNECT
// instead (the call then fails with WSAEWOULDBLOCK, as on Windows).
bool AfterConnect(int fd, int outcome);
void Forget(int fd);

}  // namespace sock
}  // namespace zk

#endif
