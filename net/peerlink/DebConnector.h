// DebConnector: the connector through which a debugger reaches one
// processor of a host, registered as "??Debug??" under the host's topic.
//
// Its requests are the debugger requests of DebugRequests.h, run on the
// active thread (carried there by message 0x498 when it is another one);
// its notifications stop, resume, step and break script threads
// (DebugNotifications.h), a step command for another thread arriving by
// message 0x499 on the active thread's own connector window. The run
// time's error, trace and stop reports leave through Transmit unchanged.
#pragma once

#include "HostConnector.h"

class DebConnector : public HostConnector {
 public:
  DebConnector(Processor* processor, const char* topic);

  void ProcessQuery(Variable& answer, Variable& request) override;
  void ReceiveNotify(int code) override;
  void ReceiveNotify() override;
  int OwnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  static const char SERVICE[];
};
