// The broker's asynchronous host-name look-up, in the form of the socket
// layer's WSAAsyncGetHostByName: a worker thread resolves the name
// (getaddrinfo, IPv4) and posts the reply message to the window with the
// task handle in wParam and WSAMAKEASYNCREPLY(bytes used, error) in lParam;
// the caller's buffer then holds a hostent whose pointers lead into the
// buffer itself (name, one alias list ended by null, the IPv4 addresses).
//
// The result is copied into the caller's buffer only while the task is not
// cancelled, under the look-ups' lock, so a caller that cancels before it
// frees the buffer never has it written afterwards. Errors: 11001 (host not
// found), 11002 (try again), 11003 (no recovery), 11004 (no address),
// 10055 (the buffer is too small).
#pragma once

#include <windows.h>

namespace zkbrok {

// The task handle (nonzero), or 0 when the look-up could not be started.
HANDLE StartHostLookup(HWND window, UINT message, const char* name, char* buffer, int length);
// After this the task writes nothing and posts nothing; 0 when the task
// was unknown or had finished already.
int CancelHostLookup(HANDLE task);

}  // namespace zkbrok

#ifndef WSAMAKEASYNCREPLY
#define WSAMAKEASYNCREPLY(buflen, error) ((LPARAM)MAKELONG(buflen, error))
#endif
#ifndef WSAGETASYNCERROR
#define WSAGETASYNCERROR(lParam) HIWORD(lParam)
#endif
