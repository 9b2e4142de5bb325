// The one-peer rules of the debug and log connectors (DebugConnectorRules.h).
#include "DebugConnectorRules.h"

#include "Interpreter.h"
#include "ZVConnect.h"

HWND AcceptOnePeer(HWND& peerWnd, HWND caller, HWND own) {
  if (peerWnd) return 0;
  peerWnd = caller;
  return own;
}

int CheckWindowPeer(HWND& peerWnd) {
  if (!peerWnd) return 0;
  if (::IsWindow(peerWnd)) return 1;
  peerWnd = 0;
  return 0;
}

void ForgetCommunicatorOfCallingThread() {
  if (auto* interpreter = dynamic_cast<Interpreter*>(GetOwner())) interpreter->ComIsClosed();
}
