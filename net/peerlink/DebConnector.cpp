// The debug connector (DebConnector.h).
#include "DebConnector.h"

#include "DebugNotifications.h"
#include "DebugRequests.h"
#include "VarRegister.h"

const char DebConnector::SERVICE[] = "??Debug??";

DebConnector::DebConnector(Processor* given, const char* topicName) : HostConnector(SERVICE, topicName, given) {}

// The executor puts its answer in the register. Only the result kDebugForJoinedObject hands the
// request on to the plain Connector handler, and the register is then left unread.
void DebConnector::ProcessQuery(Variable& answerValue, Variable& request) {
  VarRegister reply;
  // Only a window link has had its peer checked by the message layer.
  const DebugPeer peer = {!IsDirectSocket()};
  if (ExecuteDebugRequest(ThreadProcessor(), request, peer, reply) == kDebugForJoinedObject) {
    Connector::ProcessQuery(answerValue, request);
    return;
  }
  answerValue = reply.GetVar();
  reply.ClearVar();
}

void DebConnector::ReceiveNotify(int code) { ApplyStepCommand(ThreadProcessor(), (int32_t)code); }

// One queued value is taken per call; when Receive yields none, no processor is touched.
void DebConnector::ReceiveNotify() {
  Variable notification;
  if (!Receive(notification)) return;
  ApplyDebugNotification(ThreadProcessor(), notification);
  notification.Clear();
}

int DebConnector::OwnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Any other message returns 0 with result left as the caller set it; 1 marks the message as
  // handled here.
  if (message != WM_DEBUG_REQUEST) return 0;
  result = HandleCarriedDebugRequest(ThreadProcessor(), wParam, lParam);
  return 1;
}
