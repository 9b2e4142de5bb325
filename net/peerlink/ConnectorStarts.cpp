// The script classes' program starts and connections by name, carried out
// by the program starter.
#include "ConnectorStarts.h"

#include "ProgramStart.h"

namespace peerlink {

// The starter's number is handed back unchanged, so callers must compare it with 33 and not with
// zero: 2, for example, is non-zero yet means not started.
unsigned StartUpProgram(Connector& connector, const char* host, const char* account, const char* password,
                        const char* program, const char* project, const char* arguments, const char* remote) {
  return ProgramStarter::StartUp(connector, host, account, password, program, project, arguments, remote);
}

// Unlike a start's result this is a plain flag, so 1 is success here, while StartResultText would
// give 1 a failure text.
int ConnectDebug(Connector& connector, const char* host, const char* account, const char* password,
                 const char* program, const char* localHost) {
  return ProgramStarter::Debug(connector, host, account, password, program, localHost);
}

int ConnectLog(Connector& connector, const char* host, const char* account, const char* password,
               const char* program, const char* localHost) {
  return ProgramStarter::ConnectLog(connector, host, account, password, program, localHost);
}

unsigned ExecAtConnectAccount(Connector& connector, const char* program, const char* arguments, int hidden,
                              int waitIdle) {
  // The two ints are adjacent and of one type, so swapping them would still compile.
  return ProgramStarter::ExecAtConnectAccount(connector, program, arguments, hidden, waitIdle);
}

void GetConnectAccount(Connector& connector, Variable& account) { ProgramStarter::GetConnectAccount(connector, account); }

// The leading :: picks the global function; without it the name would find this one and call
// itself without end.
const char* StartResultText(unsigned code) { return ::StartResultText(code); }

}  // namespace peerlink
