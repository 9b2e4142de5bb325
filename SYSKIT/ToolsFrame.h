// What every handler of systools shares: the module handle behind its error
// base, the error table of ordinal 4, the declaration text ordinal 3 runs,
// and the reporters.
//
// A report goes to the run time as the module's error base plus a local
// code. While the run time gives the module no base (0xFFFF; or 0, which a
// module it does not know gets, where base + code would name a core error)
// a report with a source position is written to the debugger output
// instead, a report with a text alone is dropped, and scripts see no error.
// System failures all become DIR_WINAPI_ERROR with the system's text: unlike
// servicekit, systools sends none of them to the core's errors.
//
// The names live in a namespace of their own because servicekit, loaded
// into the same process, has reporters of the same names.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <string>

#include "ZelkExtension.h"

class Processor;

namespace systools {

// The local codes of the module's error table. 7, 8 and 9 are not used.
enum TOOLS_ERROR : uint16_t {
  INI_FILE_ERROR = 0,
  REGISTRY_ERROR = 1,
  UNSUPPORTED_REGISTRY_TYPE = 2,
  REGISTRY_CORRUPTED = 3,
  CANT_CONNECT_SHELL = 4,
  TOO_MANY_SHELLS = 5,
  CANT_EXEC_SHELL_COMMAND = 6,
  DIR_ITERATOR_ERROR = 10,
  NO_ASSOC_EXE = 11,
  DIR_INTERNET_ERROR = 12,
  DIR_WINAPI_ERROR = 13,
  ZSYNC_ERROR = 14,
  RAS_CALLBACK_ERROR = 15,
  RAS_DIAL_ERROR = 16,
  RAS_HANGUP_ERROR = 17,
  RAS_UNKNOWN_ERROR = 18,
};

// The handle the loader gave systools, the key of its error base.
HMODULE ToolsModule();

// The sixteen records of the table (ZSYNC_ERROR last), ended by the
// all-zero record.
const ZkErrorRecord* ToolsErrorTable();

// The script declarations of the classes the synchronisation, timer and
// dial-up handlers rely on, guarded so that a second load declares nothing:
// lines joined by CR LF, each padded with tabs at its end.
const std::string& ToolsDeclarationText();

// Runs the declaration text on the processor (nothing for null), its result
// dropped.
void RunToolsDeclarations(Processor* processor);

// The module's error base + code with the line, the file and the detail
// text (may be null); without a base, "Shell Service Error: <code>, at line
// <line> in file <file>\r\n" goes to the debugger output.
void ShellServiceError(int32_t code, int32_t line, const char* file, const char* text = nullptr);
// The module's error base + code with the detail text; nothing without a
// base.
void ShellServiceErrorText(int32_t code, const char* text);
// The thread's last system error as DIR_WINAPI_ERROR with the system's text.
void ShellSystemError(int32_t line, const char* file);

// The system's text for a code, "#<code>" when it has none.
std::string ShellSystemText(uint32_t code);

// The folder GetIniPath answers, ending with '/': the running executable's
// when a zelk.ini lies beside it, else the Windows folder. IniFolderOf
// answers the same for the executable named (null: none).
std::string IniFolder();
std::string IniFolderOf(const char* executable);

}  // namespace systools

// A report at the handler's own place in the sources.
#define SHELL_SERVICE_ERROR(code, text) ::systools::ShellServiceError((code), __LINE__, __FILE__, (text))
#define SHELL_SYSTEM_ERROR() ::systools::ShellSystemError(__LINE__, __FILE__)
