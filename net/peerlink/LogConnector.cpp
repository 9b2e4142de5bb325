// The log connector (LogConnector.h).
#include "LogConnector.h"

#include "DebugNotifications.h"
#include "LogRequests.h"
#include "VarRegister.h"

// Passes a logger's queries to AnswerLogRequest and its notifications to ApplyLogNotification,
// both for the calling thread's processor; codes the former does not know go to Connector.
const char LogConnector::SERVICE[] = "??Log??";

LogConnector::LogConnector(Processor* given, const char* topicName) : HostConnector(SERVICE, topicName, given) {}

void LogConnector::ProcessQuery(Variable& answerValue, Variable& request) {
  VarRegister reply;
  if (AnswerLogRequest(ThreadProcessor(), request, reply) == kDebugForJoinedObject) {
    Connector::ProcessQuery(answerValue, request);
    return;
  }
  // A malformed request also gets here, with the register empty.
  answerValue = reply.GetVar();
  reply.ClearVar();
}

void LogConnector::ReceiveNotify() {
  Variable notification;
  if (!Receive(notification)) return;
  ApplyLogNotification(ThreadProcessor(), notification);
  notification.Clear();
}
