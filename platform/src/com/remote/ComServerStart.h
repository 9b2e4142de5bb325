// Starting the program of a local server.
//
// A class's LocalServer32 command is split here, never by a shell, so that
// nothing in it but the program and its arguments is ever run: a path in
// double quotes may hold blanks, the arguments after it are kept (double
// quotes group an argument and are taken off), and "-Embedding" is added as
// the last argument to tell the program that COM started it. The program
// path is made native the way every path the layer takes is.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zk::comremote {

// The program and its arguments, "-Embedding" last; false for a command
// with no program or an unclosed quote.
bool SplitServerCommand(const std::string& command, std::vector<std::string>* argv);
// Starts the program directly; its process id, or -1.
pid_t StartServerProgram(const std::vector<std::string>& argv);
// How long a client waits for a started server to publish its class:
// ZELK_COM_SERVER_WAIT_MS, 30000 by default.
int ServerWaitMilliseconds();

}  // namespace zk::comremote
