/*
 * Supplies the error table, the script declarations and the error reporters that the systools
 * handlers share. Reports funnel downwards: a system failure is turned into text, joined to a
 * local code and raised against the base looked up by module handle. The declarations take a
 * separate path, assembled from an array of lines once and then run on whichever processor is
 * passed in. The module handle and the assembled text are the only state kept between calls.
 */
#include "ToolsFrame.h"
#include "ZelkSystemText.h"

#include <stdio.h>

#include "Owner.h"
#include "Processor.h"
#include "VarRegister.h"
#include "ZVConnect.h"
#include "ZelkExtension.h"
#include "ZelkError.h"

namespace systools {
namespace {

HMODULE ModuleHandle = 0;

// The records stand in the loader's order, which is not the codes' order:
// the constants ERR_<name> take base + code whatever the place.
const ZkErrorRecord kErrors[] = {
    {INI_FILE_ERROR, "INI file error", "INI_FILE_ERROR"},
    {REGISTRY_ERROR, "Registry error", "REGISTRY_ERROR"},
    {UNSUPPORTED_REGISTRY_TYPE, "Unsupported type of registry value", "UNSUPPORTED_REGISTRY_TYPE"},
    {REGISTRY_CORRUPTED, "Registry is corrupted", "REGISTRY_CORRUPTED"},
    {CANT_CONNECT_SHELL, "Can't connect to shell", "CANT_CONNECT_SHELL"},
    {TOO_MANY_SHELLS, "Too many shells", "TOO_MANY_SHELLS"},
    {CANT_EXEC_SHELL_COMMAND, "Can't execute shell command", "CANT_EXEC_SHELL_COMMAND"},
    {DIR_ITERATOR_ERROR, "DirIterator error", "DIR_ITERATOR_ERROR"},
    {NO_ASSOC_EXE, "No EXE associated to document", "NO_ASSOC_EXE"},
    {DIR_INTERNET_ERROR, "WinInet Error", "DIR_INTERNET_ERROR"},
    {DIR_WINAPI_ERROR, "WinAPI Error", "DIR_WINAPI_ERROR"},
    {RAS_CALLBACK_ERROR, "RAS Error", "RAS_CALLBACK_ERROR"},
    {RAS_DIAL_ERROR, "RAS Dial Error ", "RAS_DIAL_ERROR"},
    {RAS_HANGUP_ERROR, "RAS Hangup Error ", "RAS_HANGUP_ERROR"},
    {RAS_UNKNOWN_ERROR, "Unknown RAS Error ", "RAS_UNKNOWN_ERROR"},
    {ZSYNC_ERROR, "ZSYNC Error", "ZSYNC_ERROR"},
    {0, nullptr, nullptr},
};

// The declaration lines without their padding.
const char* const kDeclarationLines[] = {
    "if ( !Zelk->IsClass( \"ZSync\") )",
    "{",
    "\tclass ZSync {",
    "\t\t};",
    "",
    "\tclass Mutex : ZSync {",
    "\t\t};",
    "",
    "\tclass Semaphore : ZSync {",
    "\t\t};",
    "",
    "\tclass CriticalSection : ZSync {",
    "\t\t};",
    "",
    "\tclass PulseTimer {",
    "\t\t};",
    "\tnew PulseTimer::OnTimer( ... ) =",
    "\t<|",
    "\t|>;",
    "",
    "\tclass RasClient{",
    "\t};",
    "",
    "",
    "}",
};

// Lines are padded with tabs out to a common column (tab stops of 4), so
// that the text reads as one block in a listing; at least one tab each.
std::string AssembleDeclarations() {
  const int kColumn = 40;
  std::string text;
  bool first = true;
  for (const char* line : kDeclarationLines) {
    if (!first) text += "\r\n";
    first = false;
    text += line;
    int column = 0;
    // Finds the column where the line's own text ends: "\t\t};" goes 4, 8, 9, 10.
    for (const char* c = line; *c; ++c) column = *c == '\t' ? (column / 4 + 1) * 4 : column + 1;
    // From column 10 the stops are 12, 16 and so on to 40, which makes eight tabs; an empty line
    // gets ten.
    do {
      text += '\t';
      column = (column / 4 + 1) * 4;
    } while (column < kColumn);
  }
  return text;
}

}  // namespace

HMODULE ToolsModule() {
  // A failed lookup leaves the handle null, so the next call tries again.
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("systools");
  return ModuleHandle;
}

const ZkErrorRecord* ToolsErrorTable() { return kErrors; }

const std::string& ToolsDeclarationText() {
  static const std::string text = AssembleDeclarations();
  return text;
}

void RunToolsDeclarations(Processor* processor) {
  if (!processor) return;
  VarRegister result;
  processor->RunFunction(result, ToolsDeclarationText().c_str(), nullptr, 0);
  result.GetVar().Clear();
}

// With a base of 1000, code 13 is raised as 1013. The debugger line has no place for the detail
// text, so that is lost without a base.
void ShellServiceError(int32_t code, int32_t line, const char* file, const char* text) {
  if (const uint16_t base = ZkErrorBase(ToolsModule())) {
    ZelkError(base + code, line, file, text);
    return;
  }
  // A very long file name is cut to fit, and the closing line break goes with it.
  char report[512];
  snprintf(report, sizeof report, "Shell Service Error: %d, at line %d in file %s\r\n", static_cast<int>(code),
           static_cast<int>(line), file ? file : "");
  OutputDebugStringA(report);
}

void ShellServiceErrorText(int32_t code, const char* text) {
  if (const uint16_t base = ZkErrorBase(ToolsModule())) ZelkError(base + code, text);
}

std::string ShellSystemText(uint32_t code) { return ZkSystemText(code); }

void ShellSystemError(int32_t line, const char* file) {
  // The code must be read before any other system call can replace it, which is why callers
  // holding a saved code set it again just before reporting.
  const std::string text = ShellSystemText(GetLastError());
  ShellServiceError(DIR_WINAPI_ERROR, line, file, text.c_str());
}

}  // namespace systools
