// The shutdown backend behind InitiateSystemShutdownA and ExitWindowsEx.
//
// The privilege is checked the way the system checks it: enabled in the
// process token, not merely held, so a caller must have asked for it with
// AdjustTokenPrivileges first. The command is started without a shell and
// its arguments end their options with "--", so no message text can become
// an option or a command of its own.
#include <windows.h>
#include "platform/winsecurity.h"
#include "platform/zkfreshsignals.h"
#include "platform/winshutdown.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LastError.h"

extern char** environ;

namespace {

// Whether the process token has the privilege enabled.
bool PrivilegeEnabled(const char* name) {
  LUID wanted = {};
  if (!LookupPrivilegeValueA(nullptr, name, &wanted)) return false;
  HANDLE token = 0;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  std::vector<BYTE> block(size ? size : sizeof(TOKEN_PRIVILEGES));
  bool enabled = false;
  if (GetTokenInformation(token, TokenPrivileges, block.data(), static_cast<DWORD>(block.size()), &size)) {
    const auto* list = reinterpret_cast<const TOKEN_PRIVILEGES*>(block.data());
    for (DWORD i = 0; i < list->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& p = list->Privileges[i];
      if (p.Luid.LowPart == wanted.LowPart && p.Luid.HighPart == wanted.HighPart &&
          (p.Attributes & SE_PRIVILEGE_ENABLED))
        enabled = true;
    }
  }
  CloseHandle(token);
  return enabled;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

BOOL Record(const char* path, const ZkShutdownRequest& request) {
  const std::string line = ZkShutdownRecordLine(request) + "\n";
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return zk::Fail(zk::Win32ErrorFromErrno(errno), FALSE);
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  const int err = errno;
  close(fd);
  if (!written) return zk::Fail(zk::Win32ErrorFromErrno(err), FALSE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL RunCommand(const ZkShutdownRequest& request) {
  const std::vector<std::string> command = ZkShutdownCommand(request);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const zk::FreshSignals signals;
  const int spawned = posix_spawnp(&child, argv[0], nullptr, signals.Attributes(), argv.data(), environ);
  if (spawned == ENOENT) return zk::Fail(ERROR_NOT_SUPPORTED, FALSE);
  if (spawned != 0) return zk::Fail(zk::Win32ErrorFromErrno(spawned), FALSE);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The command itself refuses what the caller may not do (not root, no
  // system manager to ask).
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return zk::Fail(ERROR_ACCESS_DENIED, FALSE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL RequestShutdown(const ZkShutdownRequest& request) {
  if (!ZkIsLocalMachineName(request.Machine)) return zk::Fail(ERROR_BAD_NETPATH, FALSE);
  // A request that names this machine is what a remote caller would send,
  // so the remote privilege serves as well.
  const bool allowed = PrivilegeEnabled("SeShutdownPrivilege") ||
                       (!request.Machine.empty() && PrivilegeEnabled("SeRemoteShutdownPrivilege"));
  if (!allowed) return zk::Fail(ERROR_PRIVILEGE_NOT_HELD, FALSE);
  const char* record = getenv("ZELK_SHUTDOWN_RECORD");
  if (record && *record) return Record(record, request);
  return RunCommand(request);
}

}  // namespace

std::vector<std::string> ZkShutdownCommand(const ZkShutdownRequest& request) {
  const DWORD minutes = request.TimeoutSeconds / 60 + (request.TimeoutSeconds % 60 ? 1 : 0);
  std::vector<std::string> command = {"shutdown", request.Reboot ? "-r" : "-h", "--", "+" + std::to_string(minutes)};
  if (!request.Message.empty()) command.push_back(request.Message);
  return command;
}

std::string ZkShutdownRecordLine(const ZkShutdownRequest& request) {
  return std::string("shutdown reboot=") + (request.Reboot ? "1" : "0") + " force=" + (request.Force ? "1" : "0") +
         " timeout=" + std::to_string(request.TimeoutSeconds) +
         " machine=" + (request.Machine.empty() ? std::string(".") : request.Machine) +
         " message=" + Escaped(request.Message);
}

extern "C" {

BOOL InitiateSystemShutdownA(LPSTR lpMachineName, LPSTR lpMessage, DWORD dwTimeout, BOOL bForceAppsClosed,
                             BOOL bRebootAfterShutdown) {
  ZkShutdownRequest request;
  if (lpMachineName) request.Machine = lpMachineName;
  if (lpMessage) request.Message = lpMessage;
  request.TimeoutSeconds = dwTimeout;
  request.Force = bForceAppsClosed != FALSE;
  request.Reboot = bRebootAfterShutdown != FALSE;
  return RequestShutdown(request);
}

BOOL ExitWindowsEx(UINT uFlags, DWORD) {
  const UINT action = uFlags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF);
  if (action == EWX_LOGOFF) return zk::Fail(ERROR_NOT_SUPPORTED, FALSE);
  ZkShutdownRequest request;
  request.Force = (uFlags & (EWX_FORCE | EWX_FORCEIFHUNG)) != 0;
  request.Reboot = (action & EWX_REBOOT) != 0;
  return RequestShutdown(request);
}

}  // extern "C"
