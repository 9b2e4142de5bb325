// LogConnector: the connector through which a logger watches a packaged
// application's processor, registered as "??Log??" under the host's topic.
//
// It answers the few log requests of LogRequests.h for the processor of
// the thread that received them and takes the notifications 109, 112 and
// 116 for that processor only; it never runs script text a peer sends.
#pragma once

#include "HostConnector.h"

class LogConnector : public HostConnector {
 public:
  LogConnector(Processor* processor, const char* topic);

  void ProcessQuery(Variable& answer, Variable& request) override;
  void ReceiveNotify() override;

  static const char SERVICE[];
};
