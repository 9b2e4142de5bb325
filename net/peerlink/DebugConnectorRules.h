// What sets the debug and log connectors apart from a plain connector on a
// window link, written over the connector's peer window so that the
// connector classes only hand their field in.
//
// Such a connector serves one peer at a time: a second debugger that
// connects while one is attached is refused (answer 0) and stays
// unconnected, and the slot frees when the peer disconnects or when a
// contact test finds its window gone. No script callback runs for either:
// the processor behind a host's connector may be halted.
#pragma once

#include <windows.h>

// The connect command: takes the caller as the peer and answers the own
// window, or answers 0 while a peer is attached.
HWND AcceptOnePeer(HWND& peerWnd, HWND caller, HWND own);
// The contact test of a window link: 1 while the peer's window lives; 0
// without a peer, and 0 with the slot freed when its window has gone.
int CheckWindowPeer(HWND& peerWnd);
// The calling thread's processor forgets its communicator, as a dying
// connector leaves it.
void ForgetCommunicatorOfCallingThread();
