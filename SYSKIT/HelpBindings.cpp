// The binding records of HtmlHelpFile and HelpFile and the handlers behind
// them.
//
// Both classes keep the help file's path in the member Name; neither has a
// native partner. HtmlHelpFile reaches the HTML Help control, a library
// found through its class key or by its file name and loaded on first use;
// once that failed, no call tries again. HelpFile reaches WinHelpA.
//
// The JumpId macro quotes the file name and the topic. Either one holding a
// double quote would end the quoted text and let the rest run as further
// macros, and the system's macro buffer holds 80 bytes: such texts are
// refused with ERR_WRONG_PARAMETERS before anything is shown.
#include <string.h>

#include <mutex>
#include <string>

#include "ToolsArgs.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "ZelkExtension.h"
#include "platform/afxwin.h"
#include "platform/winhelp.h"
#include "platform/winlibrary.h"
#include "platform/winreg.h"

namespace systools {
namespace {

const char kControlKey[] = "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
const char kControlFile[] = "hhctrl.ocx";
const int kControlOrdinal = 14;
const DWORD kControlPathRoom = 260;
// The macro and the doubled file name each fit 80 bytes with their zero.
const size_t kMacroRoom = 80;

struct HtmlHelpEntry {
  std::mutex Lock;
  bool Tried = false;
  HTMLHELPA_FN Function = nullptr;
};

HtmlHelpEntry& Entry() {
  static HtmlHelpEntry entry;
  return entry;
}

HMODULE LoadControl() {
  HKEY key = 0;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kControlKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char path[kControlPathRoom] = {0};
    DWORD size = sizeof path - 1;
    DWORD type = 0;
    const LSTATUS read = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<LPBYTE>(path), &size);
    RegCloseKey(key);
    if (read == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && path[0]) {
      if (HMODULE library = LoadLibraryA(path)) return library;
    }
  }
  return LoadLibraryA(kControlFile);
}

// The control's function, found on the first call.
HTMLHELPA_FN HtmlHelpFunction() {
  HtmlHelpEntry& entry = Entry();
  std::lock_guard<std::mutex> hold(entry.Lock);
  if (!entry.Tried) {
    entry.Tried = true;
    if (HMODULE library = LoadControl())
      entry.Function = reinterpret_cast<HTMLHELPA_FN>(GetProcAddress(library, ZK_ORDINAL(kControlOrdinal)));
    if (!entry.Function) entry.Function = HtmlHelpA;
  }
  return entry.Function;
}

// The script object, or null after error 40.
Variable* SelfObject(VarRegister* args, int count) {
  Variable& self = Designated(Self(args, count));
  if (self.GetType() == ZV_OBJECT) return &self;
  ZelkError(ERR_NON_OBJECT);
  return nullptr;
}

HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : 0;
}

// The owner of an HtmlHelpFile call whose window argument stands at
// `place`: the main window when the call has none, else the window of a
// GWnd object; false after error 3 with the file text for anything else.
bool OwnerWindow(VarRegister* args, int count, int place, const std::string& file, HWND* owner) {
  *owner = 0;
  if (place >= count - 1) {
    *owner = MainWindow();
    return true;
  }
  Variable& value = Designated(args[place]);
  const uint16_t window = Token::GetNameID("GWnd");
  if (value.GetType() == ZV_OBJECT && (value.GetClassID() == window || value.IsInheritFrom(window))) {
    if (ZelkAss* partner = ZkPartnerOfObject(value.GetZObject()))
      if (CWnd* native = dynamic_cast<CWnd*>(partner)) *owner = native->GetSafeHwnd();
    return true;
  }
  ZelkError(ERR_WRONG_PARAMETERS, file.c_str());
  return false;
}

// One HtmlHelpFile request: the file text, the owner at `place`, the
// command and its datum; 65 with the file text when no help window came.
void AskHtmlHelp(VarRegister* args, int count, int place, const std::string& file, UINT command, DWORD_PTR data) {
  HWND owner = 0;
  if (!OwnerWindow(args, count, place, file, &owner)) return;
  HTMLHELPA_FN function = HtmlHelpFunction();
  const HWND shown = function ? function(owner, file.c_str(), command, data) : 0;
  if (!shown) ZelkError(ERR_FILE_OPEN_ERROR, file.c_str());
}

bool HelpName(VarRegister* args, int count, std::string& name) {
  Variable* self = SelfObject(args, count);
  if (!self) return false;
  name = MemberText(*self, "Name");
  return true;
}

std::string WithTopic(const std::string& name, const std::string& topic) { return name + "::" + topic; }

void HtmlClose(VarRegister&, VarRegister*, int, void*) {
  if (HTMLHELPA_FN function = HtmlHelpFunction()) function(0, nullptr, HH_CLOSE_ALL, 0);
}

void HtmlContents(VarRegister&, VarRegister* args, int count, void*) {
  std::string name;
  if (HelpName(args, count, name)) AskHtmlHelp(args, count, 0, name, HH_DISPLAY_TOC, 0);
}

void HtmlContentsAt(VarRegister&, VarRegister* args, int count, void*) {
  std::string name;
  if (!HelpName(args, count, name)) return;
  const std::string topic = TextArgument(args[0]);
  AskHtmlHelp(args, count, 1, topic.empty() ? name : WithTopic(name, topic), HH_DISPLAY_TOC, 0);
}

void HtmlTopic(VarRegister&, VarRegister* args, int count, void*) {
  std::string name;
  if (HelpName(args, count, name)) AskHtmlHelp(args, count, 1, WithTopic(name, TextArgument(args[0])), HH_DISPLAY_TOPIC, 0);
}

void HtmlContext(VarRegister&, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  std::string name;
  if (!HelpName(args, count, name)) return;
  const int32_t context = Designated(args[0]).GetLongNumb();
  if (mark.Failed()) return;
  AskHtmlHelp(args, count, 1, name, HH_HELP_CONTEXT, static_cast<DWORD_PTR>(static_cast<uint32_t>(context)));
}

void HtmlSearch(VarRegister&, VarRegister* args, int count, void*) {
  std::string name;
  if (!HelpName(args, count, name)) return;
  const std::string text = TextArgument(args[0]);
  HH_FTS_QUERY query;
  memset(&query, 0, sizeof query);
  query.cbStruct = sizeof query;
  query.fUniCodeStrings = TRUE;
  query.pszSearchQuery = text.c_str();
  query.iProximity = 0;
  query.fStemmedSearch = FALSE;
  query.fTitleOnly = TRUE;
  query.fExecute = TRUE;
  query.pszWindow = "Search result";
  AskHtmlHelp(args, count, 1, name, HH_DISPLAY_SEARCH, reinterpret_cast<DWORD_PTR>(&query));
}

void HtmlIndex(VarRegister&, VarRegister* args, int count, void*) {
  std::string name;
  if (!HelpName(args, count, name)) return;
  const std::string keyword = TextArgument(args[0]);
  AskHtmlHelp(args, count, 1, name, HH_DISPLAY_INDEX, reinterpret_cast<DWORD_PTR>(keyword.c_str()));
}

// One WinHelpA request owned by the main window; 65 with the file name
// when it fails.
bool AskWinHelp(const std::string& name, UINT command, ULONG_PTR data) {
  if (WinHelpA(MainWindow(), name.c_str(), command, data)) return true;
  ZelkError(ERR_FILE_OPEN_ERROR, name.c_str());
  return false;
}

void WinClose(VarRegister&, VarRegister* args, int count, void*) {
  std::string name;
  if (HelpName(args, count, name)) AskWinHelp(name, HELP_QUIT, 0);
}

void WinContents(VarRegister&, VarRegister* args, int count, void*) {
  std::string name;
  if (HelpName(args, count, name)) AskWinHelp(name, HELP_CONTENTS, 0);
}

void WinContext(VarRegister&, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  std::string name;
  if (!HelpName(args, count, name)) return;
  const int32_t context = Designated(args[0]).GetLongNumb();
  if (mark.Failed()) return;
  AskWinHelp(name, HELP_CONTEXT, static_cast<ULONG_PTR>(static_cast<uint32_t>(context)));
}

std::string DoubledBackslashes(const std::string& text) {
  std::string doubled;
  for (char c : text) {
    doubled += c;
    if (c == '\\') doubled += '\\';
  }
  return doubled;
}

bool Quotable(const std::string& text) { return text.find_first_of(std::string("\"\0", 2)) == std::string::npos; }

void WinTopic(VarRegister&, VarRegister* args, int count, void*) {
  std::string name;
  if (!HelpName(args, count, name)) return;
  const std::string topic = TextArgument(args[0]);
  const std::string file = DoubledBackslashes(name);
  const std::string macro = "JumpId(\"" + file + "\", \"" + topic + "\")";
  if (!Quotable(name) || !Quotable(topic) || file.size() >= kMacroRoom || macro.size() >= kMacroRoom) {
    ZelkError(ERR_WRONG_PARAMETERS, name.c_str());
    return;
  }
  if (!AskWinHelp(name, HELP_CONTENTS, 0)) return;
  AskWinHelp(name, HELP_COMMAND, reinterpret_cast<ULONG_PTR>(macro.c_str()));
}

void WinSearch(VarRegister&, VarRegister* args, int count, void*) {
  std::string name;
  if (!HelpName(args, count, name)) return;
  const std::string keyword = TextArgument(args[0]);
  AskWinHelp(name, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(keyword.c_str()));
}

const CFuncDef kRecords[] = {
    {HtmlClose, "HtmlHelpFile::Close( void )"},
    {HtmlContents, "HtmlHelpFile::DisplayContents( refer ... )"},
    {HtmlContentsAt, "HtmlHelpFile::DisplayContents( refer object String , refer ... )"},
    {HtmlTopic, "HtmlHelpFile::DisplayTopic( refer object String, refer ... )"},
    {HtmlContext, "HtmlHelpFile::DisplayTopic( int, refer ... )"},
    {HtmlSearch, "HtmlHelpFile::SearchTopic( refer object String, refer ... )"},
    {HtmlIndex, "HtmlHelpFile::DisplayIndex( refer object String, refer ... )"},
    {WinClose, "HelpFile::Close(void)"},
    {WinContents, "HelpFile::DisplayContents(void)"},
    {WinContext, "HelpFile::DisplayTopic(int)"},
    {WinTopic, "HelpFile::DisplayTopic(object String)"},
    {WinSearch, "HelpFile::SearchTopic(object String)"},
};

}  // namespace
}  // namespace systools

ZkBindingGroup HelpBindings() {
  return ZkBindingGroup{systools::kRecords, static_cast<int>(sizeof systools::kRecords / sizeof systools::kRecords[0])};
}
