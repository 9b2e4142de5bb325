// What every handler of servicekit shares: the module handle behind its
// error base, the error table of ordinal 4 and the four reporters.
//
// A report goes to the run time as the module's error base plus a local
// code. While the run time gives the module no base (0xFFFF; or 0, which a
// module it does not know gets, where base + code would name a core error)
// the report is written to the debugger output instead and scripts see no
// error. System failures are turned into reports by ShellSystemError, which
// sends the few codes that scripts handle as core errors (memory,
// parameters, paths) to those and every other code to the module's own
// errors with the system's text; network statuses go through ShellNetError
// with the texts of the message service.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <string>

#include "ZelkExtension.h"

// The local codes of the module's error table.
enum SHELL_ERROR : uint16_t {
  NO_SHUTDOWN_PRIVILEGES = 0,
  SERVICE_CONTROL_ERROR = 1,
  NTSHELL_ACCESS_DENIED_ERROR = 2,
  NTSHELL_DIR_WATCH_ERROR = 3,
  NETLIB_ERROR = 4,
  WINAPI_NTSHELL_ERROR = 5,
};

// The handle the loader gave servicekit, the key of its error base.
HMODULE ShellModule();

// The six records of the table, ended by the all-zero record.
const ZkErrorRecord* ShellErrorTable();

// The module's error base + code with the line, the file and the detail
// text (may be null); without a base, "Shell Service Error: <code>, at line
// <line> in file <file>\r\n" goes to the debugger output.
void ShellServiceError(int32_t code, int32_t line, const char* file, const char* text = nullptr);
// The module's error base + code with the detail text; without a base the
// text alone goes to the debugger output.
void ShellServiceErrorText(int32_t code, const char* text);
// The report of a system error code, or of the thread's last error for -1.
void ShellSystemError(int32_t code);
// The report of a network status (2100 and above) as NETLIB_ERROR.
void ShellNetError(uint32_t status);

// The system's text for a code ("#<code>" when it has none), as
// ShellSystemError reports it.
std::string ShellSystemText(uint32_t code);
// The text of a network status, "Undefined error." for one without.
const char* ShellNetText(uint32_t status);

// A report at the handler's own place in the sources.
#define SHELL_SERVICE_ERROR(code, text) ShellServiceError((code), __LINE__, __FILE__, (text))
