/*
 * Turns failures into script errors by two routes. ShellSystemError and ShellNetError first find a
 * text for the code, then hand it on; ShellServiceError and ShellServiceErrorText add the module's
 * error base to a local code. Both of these ask for the base anew on each call, through the handle
 * that ShellModule keeps, so no base is stored here.
 */
#include "ShellFrame.h"
#include "ZelkSystemText.h"

#include <stdio.h>

#include "Owner.h"
#include "ZVConnect.h"
#include "ZelkExtension.h"
#include "ZelkError.h"
#include "platform/winreg.h"

namespace {

// Zero until a lookup succeeds, so a failed lookup is tried again at the next call.
HMODULE ModuleHandle = 0;

// NO_SHUTDOWN_PRIVILEGES is itself 0, so a zero code alone does not mark the end; the null texts
// do.
const ZkErrorRecord kErrors[] = {
    {NO_SHUTDOWN_PRIVILEGES, "No shutdown privileges for process", "NO_SHUTDOWN_PRIVILEGES"},
    {SERVICE_CONTROL_ERROR, "Service control error", "SERVICE_CONTROL_ERROR"},
    {NTSHELL_ACCESS_DENIED_ERROR, "Access denied error", "NTSHELL_ACCESS_DENIED_ERROR"},
    {NTSHELL_DIR_WATCH_ERROR, "Directory watcher error.", "NTSHELL_DIR_WATCH_ERROR"},
    {NETLIB_ERROR, "NetLIB error.", "NETLIB_ERROR"},
    {WINAPI_NTSHELL_ERROR, "WINAPI error.", "WINAPI_NTSHELL_ERROR"},
    {0, nullptr, nullptr},
};

struct NetText {
  uint32_t Status;
  const char* Text;
};

const NetText kNetTexts[] = {
    {2136, "A general failure occurred in the network hardware."},
    {2273, "The user name could not be found."},
    {2277, "The maximum number of message aliases has been exceeded."},
    {2278, "A message alias that is also a computer name cannot be deleted."},
    {2283, "The message alias is currently in use. Try again later."},
    {2285, "The message alias is not on the local computer."},
    {2297, "The name specified is already in use as a message alias on the network."},
    {2299, "The message alias was not successfully deleted from all networks."},
};

}  // namespace

HMODULE ShellModule() {
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("servicekit");
  return ModuleHandle;
}

const ZkErrorRecord* ShellErrorTable() { return kErrors; }

void ShellServiceError(int32_t code, int32_t line, const char* file, const char* text) {
  if (const uint16_t base = ZkErrorBase(ShellModule())) {
    ZelkError(base + code, line, file, text);
    return;
  }
  // A longer report is cut to 511 characters and its zero; the detail text is not part of it.
  char report[512];
  snprintf(report, sizeof report, "Shell Service Error: %d, at line %d in file %s\r\n", static_cast<int>(code),
           static_cast<int>(line), file ? file : "");
  OutputDebugStringA(report);
}

void ShellServiceErrorText(int32_t code, const char* text) {
  if (const uint16_t base = ZkErrorBase(ShellModule())) {
    ZelkError(base + code, text);
    return;
  }
  if (text) OutputDebugStringA(text);
}

std::string ShellSystemText(uint32_t code) { return ZkSystemText(code); }

void ShellSystemError(int32_t code) {
  // The last error is read before the text is fetched, since calls made for the text could replace
  // it.
  const uint32_t system = code == -1 ? GetLastError() : static_cast<uint32_t>(code);
  const std::string text = ShellSystemText(system);
  switch (system) {
    case ERROR_OUTOFMEMORY:
      ZelkError(ERR_OUT_OF_MEMORY, text.c_str());
      break;
    case ERROR_INVALID_PARAMETER:
      ZelkError(ERR_WRONG_PARAMETERS, text.c_str());
      break;
    case ERROR_BAD_PATHNAME:
      ZelkError(ERR_FILE_OPEN_ERROR, text.c_str());
      break;
    case ERROR_ACCESS_DENIED:
      ShellServiceErrorText(NTSHELL_ACCESS_DENIED_ERROR, text.c_str());
      break;
    default:
      ShellServiceErrorText(WINAPI_NTSHELL_ERROR, text.c_str());
      break;
  }
}

const char* ShellNetText(uint32_t status) {
  // Only exact matches count: 2273 gives "The user name could not be found.", while 2274 runs
  // through the table to the fallback.
  for (const NetText& t : kNetTexts)
    if (t.Status == status) return t.Text;
  return "Undefined error.";
}

void ShellNetError(uint32_t status) { ShellServiceErrorText(NETLIB_ERROR, ShellNetText(status)); }
