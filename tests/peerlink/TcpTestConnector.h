// What the TCP link's tests and their peer program (tcp_peer) share: a
// connector that answers the two questions a broker answers on the way to
// a direct link, where the server is (606) and which address it binds
// (610), both with the loopback address, and answers each request with
// "answer to <text>".
#pragma once

#include <arpa/inet.h>

#include <string>

#include "ConnectorTestSupport.h"

class TcpTestConnector : public RecordingConnector {
 public:
  using RecordingConnector::RecordingConnector;
  using Connector::AllocatePort;
  using Connector::LinkSecret;

  long MessageProc(unsigned command, unsigned long parameter) override {
    const unsigned code = command & CMD_CODE_MASK;
    if (code == CMD_REMOTE_ADDRESS || code == CMD_BIND_ADDRESS) return (long)htonl(INADDR_LOOPBACK);
    return Connector::MessageProc(command, parameter);
  }
  void ProcessQuery(Variable& answer, Variable& request) override {
    Note("asked " + Describe(request));
    std::string text = "answer to ";
    if (request.GetType() == ZV_STRING) text.append(request.GetData(), (size_t)request.GetLen());
    answer = text.c_str();
  }
};
