// Shutting the machine down or restarting it: InitiateSystemShutdownA and
// ExitWindowsEx reach one backend.
//
// A request is refused unless the process token has SeShutdownPrivilege
// enabled, or SeRemoteShutdownPrivilege for a request that names the
// machine (ERROR_PRIVILEGE_NOT_HELD); only this machine can be asked (its
// name, "." or none, with or without "\\\\"), another gives
// ERROR_BAD_NETPATH. When the environment variable ZELK_SHUTDOWN_RECORD
// names a file, an accepted request is appended to it as one line and
// nothing acts; that is how the tests run. Otherwise the request runs the
// system's `shutdown` command (-h or -r, the time-out rounded up to whole
// minutes, the message as its wall text), with no shell between; a machine
// without that command gives ERROR_NOT_SUPPORTED.
//
// Include it on its own, after <windows.h>.
#ifndef ZELK_PLATFORM_WINSHUTDOWN_H
#define ZELK_PLATFORM_WINSHUTDOWN_H

#include "platform/wintypes.h"

#include <string>
#include <vector>

#ifndef ERROR_BAD_NETPATH
#define ERROR_BAD_NETPATH 53u
#endif

#define EWX_LOGOFF 0x00000000u
#define EWX_SHUTDOWN 0x00000001u
#define EWX_REBOOT 0x00000002u
#define EWX_FORCE 0x00000004u
#define EWX_POWEROFF 0x00000008u
#define EWX_FORCEIFHUNG 0x00000010u

#ifdef __cplusplus
extern "C" {
#endif

BOOL InitiateSystemShutdownA(LPSTR lpMachineName, LPSTR lpMessage, DWORD dwTimeout, BOOL bForceAppsClosed,
                             BOOL bRebootAfterShutdown);
// Shutdown, power-off and restart at once; a logoff has no session here to
// end and gives ERROR_NOT_SUPPORTED.
BOOL ExitWindowsEx(UINT uFlags, DWORD dwReason);

#ifdef __cplusplus
}

// One request as the backend takes it.
struct ZkShutdownRequest {
  std::string Machine;  // empty: this machine
  std::string Message;
  DWORD TimeoutSeconds = 0;
  bool Force = false;
  bool Reboot = false;
};

// The command line the backend runs for a request: "shutdown", "-h" or
// "-r", "--", "+<minutes>" and the message when there is one.
std::vector<std::string> ZkShutdownCommand(const ZkShutdownRequest& request);

// The line appended to the record file: "shutdown reboot=<0|1> force=<0|1>
// timeout=<seconds> machine=<name> message=<text>", the machine "." for
// this one, CR, LF and backslash in the message escaped as \r, \n and \\.
std::string ZkShutdownRecordLine(const ZkShutdownRequest& request);
#endif

#endif
