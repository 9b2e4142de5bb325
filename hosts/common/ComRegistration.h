// ComRegistration: the main host's automation server in the registry.
//
// Registering writes the application's type library beside the project
// (or the executable) and the keys under HKEY_CLASSES_ROOT that let COM
// find and start the server: the class under the coclass GUID of
// `ZelkApplication`, with the command that starts it, and the ProgIDs
// "N.Application" and "N.Application1" of the server name N. An earlier
// library of the application is kept as "...TL1" while the new one is
// generated from it, so that every GUID stays the same across
// registrations; the earlier registration is removed first.
//
// The start command names the executable in quotes, so that a path with
// blanks cannot be read as another program, followed by the project
// switch alone: a switch given only for the registering run (a log file,
// batch mode) does not become part of every start by COM. COM starts the
// server in a folder of its own choosing, so a project path given relative
// to the registering run's folder is registered (command and library) by
// its full path.
#pragma once

#include <string>

#include <windows.h>

#include "platform/wincomtypes.h"
#include "platform/winreg.h"

class Processor;

namespace zkhost {

// 1 when the library was written and every key and the library were
// registered, 0 otherwise.
int RegisterServer(Processor* processor, const std::string& commandLine, const std::string& exePath);
void UnregisterServer(const std::string& commandLine, const std::string& exePath);

// The command line with a project path that is relative made full against
// the folder (a native path); the line unchanged when it names no project,
// a full path, or the folder is empty.
std::string WithFullProjectPath(const std::string& commandLine, const std::string& folder);

// The LocalServer32 text for a registering command line.
std::string ServerCommand(const std::string& commandLine, const std::string& exePath);

// Deletes the key and everything below it, depth first; the error code of
// the key's own deletion (0 for success) or of its opening.
LONG DeleteKeyTree(HKEY parent, const char* name);

// The braced upper-case text of a GUID.
std::string GuidText(const GUID& guid);

}  // namespace zkhost
