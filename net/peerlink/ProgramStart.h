// Starting Zelk programs and connecting to them by name: what a debugger
// or a controlling program does with a Connector to start a program for
// debugging and attach to its debug connector, to attach to a running
// program's debug or log connector, and what a server does to start a
// program for the peer that is connecting.
//
// A host registers its debug connector as "??Debug??" and its log
// connector as "??Log??", each under the topic of its application name, so
// a program is found by the service and the topic made from its path.
//
// Programs start from an argument vector, never through a shell: the
// command line built here is split by the run time's rules (blanks
// separate, double quotes group), so a part a peer supplies can add
// arguments but never commands. Every part that holds a blank is enclosed
// in double quotes for that reason (the program path as well as the
// project).
//
// Start results follow the classic program-start convention: 33 and above
// succeed (a process ID), 32 and below are error codes with the texts of
// StartResultText.
#pragma once

#include <stdint.h>

#include <string>

class Connector;
class Variable;

// The text of a start result: "OK" from 33 on.
const char* StartResultText(uint32_t code);

// The command line of a debugging start: the program, " /DEBUG ", the
// arguments, " ", and with a project " /P" and the project (two blanks
// before "/P").
std::string DebugCommandLine(const char* program, const char* project, const char* arguments);

// The topic of a program: its path's file name without folder (cut after
// the last '\', '/' or ':') and without extension (cut at the first '.'),
// as a new String value the caller deletes; null when the path leaves no
// name (an empty topic would match any program's connector).
Variable* GetTopicFromAppName(const char* program);

class ProgramStarter {
 public:
  // Starts the program for debugging and connects to its debug connector
  // within the connector's time-out: the process ID, 31 when the program
  // runs but its connector was not found, else the start's error code.
  // With a host the program starts there through the brokers (the last
  // argument belongs to that path): 33 when connected to it, else 0.
  static uint32_t StartUp(Connector& connector, const char* host, const char* account, const char* password,
                          const char* program, const char* project, const char* arguments, const char* remote);
  // Connects to the debug (log) connector of a running program; 1 when
  // connected.
  static int Debug(Connector& connector, const char* host, const char* account, const char* password,
                   const char* program, const char* localHost);
  static int ConnectLog(Connector& connector, const char* host, const char* account, const char* password,
                        const char* program, const char* localHost);
  // On a server, while "OnConnect" runs: starts the program with the
  // arguments under the account the connecting peer presented (as the
  // caller's own user when it presented none). Error 86 and result 32 on an
  // unnamed connector.
  static uint32_t ExecAtConnectAccount(Connector& connector, const char* program, const char* arguments, int hidden,
                                       int waitIdle);
  // The account the connecting peer presented (empty outside
  // "OnConnect"); error 86 on an unnamed connector.
  static void GetConnectAccount(Connector& connector, Variable& account);

  // The polls of StartUp's search, in milliseconds.
  enum : unsigned { POLL_MS = 50 };
  // The creation flag of every start: normal priority.
  enum : uint32_t { NORMAL_PRIORITY = 0x20 };

 private:
  static int ConnectByName(Connector& connector, const char* host, const char* account, const char* password,
                           const char* service, const char* program, const char* localHost);
};
