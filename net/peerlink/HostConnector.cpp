// The shared part of the host's debug and log connectors (HostConnector.h).
#include "HostConnector.h"

#include "DebugConnectorRules.h"
#include "DebugRequests.h"
#include "Processor.h"
#include "ZVConnect.h"

// Lets a host's connector serve one window peer: GetConnection fills peerWnd, MessageProc empties
// it on disconnect and answers port queries itself, and CheckContact tests the peer. Other
// commands go on to Connector. The processor lookup also gives null when the thread's owner is not
// a Processor.
Processor* ThreadProcessor() { return dynamic_cast<Processor*>(GetOwner()); }

HostConnector::HostConnector(const char* serviceName, const char* topicName, Processor* given)
    : Connector(serviceName, topicName, given) {
  freeConnections = 1;
  if (HWND window = GetLocalHandle()) ::ShowWindow(window, SW_HIDE);
}

HostConnector::~HostConnector() { ForgetCommunicatorOfCallingThread(); }

long HostConnector::GetConnection(unsigned peer, const char*, const char*) {
  return (long)(uintptr_t)AcceptOnePeer(peerWnd, (HWND)(uintptr_t)peer, GetLocalHandle());
}

long HostConnector::MessageProc(unsigned word, unsigned long parameter) {
  switch (word & CMD_CODE_MASK) {
    case CMD_DISCONNECT:
      peerWnd = 0;
      // The buffer goes with its peer, and the null pointer keeps a second disconnect from freeing
      // it twice.
      delete recvBuffer;
      recvBuffer = nullptr;
      return 1;
    case CMD_PORT:
      // The asker waits inside its send for the answer command, which can
      // go only once the send has returned.
      if (InSendMessage()) {
        PostMessageA(GetLocalHandle(), WM_CONNECTOR, CMD_FINISH_PORT, 0);
        return 2;
      }
      [[fallthrough]];
    case CMD_FINISH_PORT: {
      Variable port;
      port = (int)PortForDirectLink();
      Send(CMD_ANSWER, port);
      port.Clear();
      return 2;
    }
    default:
      return Connector::MessageProc(word, parameter);
  }
}

int HostConnector::CheckContact() {
  if (!IsDirectSocket()) return CheckWindowPeer(peerWnd);
  Variable one;
  one = 1;
  if (peerWnd && !waiting && !connecting) NetSend(608, one);
  // With timeOut 3 and a count of 0, three calls return 1; the fourth restarts the count and lets
  // the 605 send decide.
  if (++idleSeconds <= timeOut) return 1;
  idleSeconds = 0;
  return NetSend(605, one);
}
