// HostConnector: what the debug and the log connector of a host share.
//
// A host gives each of its processors one such connector, named by a fixed
// service ("??Debug??" or "??Log??") and the topic the host chooses. It
// serves one peer at a time over a window link (DebugConnectorRules.h): the
// peer is taken at the connect command without any script callback, since
// the processor behind it may be halted, and the slot frees at the peer's
// disconnect or when a contact test finds its window gone, without
// ConnectionLost. The port query of a direct link is answered with
// PortForDirectLink (0), so that only peers checked by the message layer
// ever reach the code these connectors run.
#pragma once

#include "Connector.h"

class HostConnector : public Connector {
 public:
  HostConnector(const char* service, const char* topic, Processor* processor);
  // The calling thread's processor forgets its communicator on the way.
  ~HostConnector() override;

  long GetConnection(unsigned peer, const char* account, const char* password) override;
  long MessageProc(unsigned command, unsigned long parameter) override;
  int CheckContact() override;
};

// The processor of the calling thread, null when there is none.
Processor* ThreadProcessor();
