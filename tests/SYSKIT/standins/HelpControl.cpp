// A help control for the tests, loaded as "hhctrl.ocx" from the test's
// private Windows folder (or from the path its class key names). Its
// ordinal 14 answers HTML Help requests; loading it also installs the
// WinHelpA hook. Every request is appended to "help.log" there; a file
// whose name holds "missing" gets no help window. An owner is logged by
// its title.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>

#include "platform/winhelp.h"
#include "platform/winlibrary.h"
#include "platform/winuser.h"

namespace {

std::string Folder() {
  const char* folder = getenv("ZELK_WINDIR");
  return folder ? std::string(folder) + "/" : std::string("./");
}

void Log(const std::string& line) { std::ofstream(Folder() + "help.log", std::ios::app) << line << "\n"; }

// The owner by its title: "none" for no window, "untitled" for one without.
std::string OwnerName(HWND owner) {
  if (!owner) return "none";
  char title[64] = {0};
  GetWindowTextA(owner, title, sizeof title);
  return title[0] ? title : "untitled";
}

bool Shown(LPCSTR file) { return !file || !strstr(file, "missing"); }

BOOL Windows(HWND owner, LPCSTR file, UINT command, ULONG_PTR data) {
  std::string line = "winhelp " + std::to_string(command) + " owner=" + OwnerName(owner) +
                     " file=" + (file ? file : "(none)");
  if (command == HELP_COMMAND || command == HELP_PARTIALKEY)
    line += std::string(" text=") + reinterpret_cast<const char*>(data);
  else
    line += " data=" + std::to_string(data);
  Log(line);
  return Shown(file) ? TRUE : FALSE;
}

__attribute__((constructor)) void InstallHook() { ZkSetWinHelpHook(Windows); }

}  // namespace

ZK_ORDINAL_EXPORT(14)(HWND owner, LPCSTR file, UINT command, DWORD_PTR data) -> HWND {
  std::string line = "html " + std::to_string(command) + " owner=" + OwnerName(owner) +
                     " file=" + (file ? file : "(none)");
  if (command == HH_HELP_CONTEXT) line += " context=" + std::to_string(data);
  if (command == HH_DISPLAY_INDEX) line += std::string(" keyword=") + reinterpret_cast<const char*>(data);
  if (command == HH_DISPLAY_SEARCH) {
    const HH_FTS_QUERY* query = reinterpret_cast<const HH_FTS_QUERY*>(data);
    char fields[200];
    snprintf(fields, sizeof fields, " query=%d,%d,%s,%d,%d,%d,%d,%s", query->cbStruct, query->fUniCodeStrings,
             query->pszSearchQuery, static_cast<int>(query->iProximity), query->fStemmedSearch, query->fTitleOnly,
             query->fExecute, query->pszWindow);
    line += fields;
  }
  Log(line);
  return Shown(file) ? HWND(1) : HWND(0);
}
