// ConnectorStarts: what the script classes ask of the program starts and of
// the connections to a program by its name (starting a program for
// debugging, attaching to its debug or log connector, starting a program
// under the connecting peer's account).
//
// The script classes reach these operations only through the functions
// below, so that the whole of that machinery can be put behind them in one
// place: the program starter (ProgramStart.h) does the work. StartResultText
// turns a start's result into the text scripts receive.
#pragma once

class Connector;
class Variable;

namespace peerlink {

// Starts the program for debugging and connects to its debug connector;
// the start's result (33 and above: started).
unsigned StartUpProgram(Connector& connector, const char* host, const char* account, const char* password,
                        const char* program, const char* project, const char* arguments, const char* remote);
// Connects to the debug (log) connector of a running program; 1 when
// connected.
int ConnectDebug(Connector& connector, const char* host, const char* account, const char* password,
                 const char* program, const char* localHost);
int ConnectLog(Connector& connector, const char* host, const char* account, const char* password,
               const char* program, const char* localHost);
// Starts a program under the account of the peer that is connecting; the
// start's result.
unsigned ExecAtConnectAccount(Connector& connector, const char* program, const char* arguments, int hidden,
                              int waitIdle);

// The account the connecting peer presented (empty outside "OnConnect");
// error 86 on an unnamed connector.
void GetConnectAccount(Connector& connector, Variable& account);

// The text of a program start's result: "OK" from 33 up, the classic text
// of a listed code, "Unknown error" for any other code.
const char* StartResultText(unsigned code);

}  // namespace peerlink
