// The common dialogs' parts and their shared hook.
#include "STDDLG.h"

#include <math.h>
#include <new>
#include <string.h>

#include "CONTROL.h"
#include "GUICORE.h"
#include "GWndBindingSupport.h"
#include "WND.h"
#include "platform/windir.h"

namespace {

// The part whose dialog is being started on this thread: the hook meets
// its window first at WM_INITDIALOG.
thread_local GCommonDialog* tStarting = nullptr;

// The procedure the file dialog's hook window had before the help
// notification was turned into the help command; one dialog at a time.
WNDPROC gKeptProcedure = nullptr;
// The window that gKeptProcedure belongs to, 0 when no procedure is replaced; the two are set and
// cleared together.
HWND gReplacedWindow = 0;

LRESULT CALLBACK HelpNotificationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Copied first, because the WM_NCDESTROY branch clears the global while the old procedure still
  // has to receive that message.
  WNDPROC kept = gKeptProcedure;
  // The file dialog reports its help button as a notification; it is sent back to the same window
  // as a WM_COMMAND, the form Hook recognises. lParam is tested before it is read as a header.
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_HELP) {
    ::SendMessageA(window, WM_COMMAND, GCommonDialog::kHelpCommand, 0);
    return 0;
  }
  // WM_NCDESTROY is the last message a window gets, so the old procedure is put back here and the
  // slot freed for the next dialog.
  if (message == WM_NCDESTROY && window == gReplacedWindow) {
    ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kept));
    gKeptProcedure = nullptr;
    gReplacedWindow = 0;
  }
  return kept ? ::CallWindowProcA(kept, window, message, wParam, lParam) : 0;
}

// Runs the dialog with the part as the one being started.
template <class Run>
BOOL StartDialog(GCommonDialog* part, Run run) {
  // The dialog is modal, so run() returns only after it closes. A handler may open a second dialog
  // meanwhile; saving the outer part lets the nested call restore it.
  GCommonDialog* outer = tStarting;
  tStarting = part;
  const BOOL chosen = run();
  tStarting = outer;
  return chosen;
}

}  // namespace

// ---- the shared part

GCommonDialog::GCommonDialog(HWND owner) : Owner(owner) { SetGType(GZA_DIALOG); }

GCommonDialog::~GCommonDialog() {
  // Keeps the hook from meeting a deleted part.
  if (tStarting == this) tStarting = nullptr;
}

HWND GCommonDialog::OwnerWindow(bool given, HWND window) {
  // An omitted window means the thread's main window. A window that was given but is not open
  // arrives as 0 and is an error, with no fallback to the main one.
  if (!given) {
    CWnd* main = GuiThreadMainWindow();
    window = main ? main->m_hWnd : HWND(0);
  }
  if (!window) GUI_ERROR(GUI_WINDOW_MUST_BE_OPENED, nullptr);
  return window;
}

void GCommonDialog::SetCaption(const char* text) {
  Caption = text ? text : "";
  // Kept apart from the text, so that a caption set to an empty text still counts as set.
  HasCaption = true;
}

bool GCommonDialog::WantsHelp() {
  Variable* object = GetZelkObject();
  Variable* help = object ? GUIMember(*object, "HelpFunc") : nullptr;
  return help && GUIDesignated(*help).GetType() != ZV_EMPTY;
}

// Looks HelpFunc up again instead of relying on WantsHelp, since a script may have emptied it
// while the dialog was open. The function gets the dialog object by reference as its one argument,
// and its result is dropped.
void GCommonDialog::CallHelp() {
  Processor* processor = GUIProcessor();
  Variable* object = GetZelkObject();
  Variable* help = object ? GUIMember(*object, "HelpFunc") : nullptr;
  if (!processor || !help || GUIDesignated(*help).GetType() == ZV_EMPTY) return;
  VarRegister argument(object);
  argument.SetRef();
  VarRegister ignored;
  processor->RunFunction(ignored, GUIDesignated(*help), &argument, 1);
}

void GCommonDialog::Started(HWND) {}

// The hook is a static callback that knows only a window handle, so the part is found by searching
// the live dialog objects for the one that recorded that window.
GCommonDialog* GCommonDialog::Running(HWND window) {
  Variable parts;
  GZelkAss::GetObjectList(parts, GZA_DIALOG);
  for (int32_t i = 0; i < parts.GetDim(); ++i) {
    ZObject* object = parts[i].GetZObject();
    auto* part = dynamic_cast<GCommonDialog*>(object ? ZkPartnerOfObject(object) : nullptr);
    if (part && part->Window == window) return part;
  }
  return nullptr;
}

UINT_PTR CALLBACK GCommonDialog::Hook(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    GCommonDialog* part = tStarting;
    if (!part) return 0;
    // Recorded before anything else, since Running finds the part by this handle when the help
    // command arrives.
    part->Window = window;
    if (part->HasCaption) ::SetWindowTextA(part->CaptionWindow(window), part->Caption.c_str());
    part->Started(window);
    return 0;
  }
  if (message == WM_COMMAND) {
    // The font and colour dialogs press their help button as pshHelp.
    const WORD command = LOWORD(wParam);
    if (command != kHelpCommand && command != pshHelp) return 0;
    if (GCommonDialog* part = Running(window)) part->CallHelp();
  }
  // Zero leaves the message to the dialog's own processing, even after the help function has run.
  return 0;
}

// ---- file dialogs

std::string GFileDialog::ScriptFilter(const std::string& filter) {
  // Trailing bars are trimmed first so that exactly two end the result: "Text|*.txt" and
  // "Text|*.txt|" both give "Text|*.txt||". A filter of bars alone becomes the one for all files.
  std::string text = filter;
  while (!text.empty() && text.back() == '|') text.pop_back();
  if (text.empty()) text = "(*.*)|*.*";
  return text + "||";
}

std::string GFileDialog::ShownName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown)
    if (c == '/') c = '\\';
  return shown;
}

GFileDialog::GFileDialog(bool save, HWND owner, const std::string& extension, const std::string& name,
                         const std::string& filter)
    : GCommonDialog(owner), Save(save), Extension(extension), InitialName(name), File(MAX_PATH, 0) {
  memset(&Record, 0, sizeof Record);
  // The record stays all zero without an owner; when the part comes from ConstructFileDialog,
  // OwnerWindow has already reported the error.
  if (!owner) return;
  // The system's filter: the bars become the zeros that end each text.
  Filter = ScriptFilter(filter);
  // The two closing bars turn into the double zero that ends the system's filter list.
  for (char& c : Filter)
    if (c == '|') c = 0;
  const std::string shown = ShownName(name);
  // string::copy writes no closing zero; the buffer is zero-filled and its last byte is left
  // alone, so a name of more than 259 characters is cut and still ends properly.
  shown.copy(File.data(), File.size() - 1);
  Record.lStructSize = sizeof Record;
  Record.hwndOwner = owner;
  // The record points into this object's own Filter, File and Extension, so these must stay
  // unchanged in place until the dialog has run.
  Record.lpstrFilter = Filter.c_str();
  Record.nFilterIndex = 1;
  Record.lpstrFile = File.data();
  Record.nMaxFile = static_cast<DWORD>(File.size());
  Record.lpstrDefExt = Extension.empty() ? nullptr : Extension.c_str();
  Record.Flags = kFlags;
  Record.lpfnHook = Hook;
  Record.lCustData = reinterpret_cast<LPARAM>(this);
}

void GFileDialog::AllowMultiSelect() {
  if (!HasDialog()) return;
  // Assigning clears the buffer and may move it, so the initial name is copied again and the
  // record's pointer and size are renewed.
  File.assign(kMultiBufferSize, 0);
  ShownName(InitialName).copy(File.data(), File.size() - 1);
  Record.lpstrFile = File.data();
  Record.nMaxFile = static_cast<DWORD>(File.size());
  Record.Flags |= OFN_ALLOWMULTISELECT;
}

void GFileDialog::SelectFilter(int32_t index) {
  if (HasDialog()) Record.nFilterIndex = static_cast<DWORD>(index);
}

void GFileDialog::Started(HWND window) {
  // There is one slot for a kept procedure, so a window still holding it gets its own procedure
  // back before the new one takes the slot.
  if (gReplacedWindow && ::IsWindow(gReplacedWindow))
    ::SetWindowLongPtrA(gReplacedWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gKeptProcedure));
  gKeptProcedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HelpNotificationProc)));
  gReplacedWindow = window;
}

std::vector<std::string> GFileDialog::Chosen() const {
  std::vector<std::string> paths;
  const char* first = File.data();
  const size_t firstLength = strnlen(first, File.size());
  // With multiple selection the dialog returns a lone file as one full path, and several as a
  // folder followed by names. A non-empty text after the first zero tells the two apart.
  const bool several = (Record.Flags & OFN_ALLOWMULTISELECT) && firstLength + 1 < File.size() &&
                       File[firstLength + 1] != 0;
  if (!several) {
    paths.emplace_back(first, firstLength);
    return paths;
  }
  // "folder\0name\0name\0\0": each name joined to the folder with the
  // separator the folder uses.
  const std::string folder(first, firstLength);
  const size_t slash = folder.find_last_of("/\\");
  const char separator = slash != std::string::npos ? folder[slash] : '\\';
  const bool ends = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  size_t at = firstLength + 1;
  // Ends at the empty name that closes the list, or at the end of the buffer if that comes first.
  while (at < File.size() && File[at]) {
    const size_t length = strnlen(File.data() + at, File.size() - at);
    std::string path = folder;
    if (!ends) path += separator;
    path.append(File.data() + at, length);
    paths.push_back(path);
    at += length + 1;
  }
  return paths;
}

bool GFileDialog::Open(Variable& result) {
  if (!HasDialog()) return false;
  // The record is used again by each Open, so the help bit is cleared and then set from the
  // present state of HelpFunc.
  Record.Flags = (Record.Flags & ~static_cast<DWORD>(OFN_SHOWHELP)) | (WantsHelp() ? OFN_SHOWHELP : 0);
  // The dialog's title is the caption the script set.
  Record.lpstrTitle = HasCaption ? Caption.c_str() : nullptr;
  // A name without a drive starts in the current directory.
  Record.lpstrInitialDir = nullptr;
  if (InitialName.size() < 2 || InitialName[1] != ':') {
    char directory[MAX_PATH + 1] = "";
    const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, directory);
    // When the buffer is too small the call returns the size it needs, which is above MAX_PATH;
    // that case gives an empty directory. Directory is a member, so the pointer stays valid while
    // the dialog runs.
    Directory.assign(directory, length <= MAX_PATH ? length : 0);
    Record.lpstrInitialDir = Directory.c_str();
  }
  const BOOL chosen = StartDialog(this, [this] {
    return Save ? ::GetSaveFileNameA(&Record) : ::GetOpenFileNameA(&Record);
  });
  // Cancelling leaves the result variable untouched.
  if (!chosen) return false;
  // Paths keep their case: names differing in case are different files here.
  const std::vector<std::string> paths = Chosen();
  result.Clear();
  // Multiple selection gives a vector even for a single file, so a script can treat both cases
  // alike.
  if (Record.Flags & OFN_ALLOWMULTISELECT) {
    result.Init(ZV_VECTOR, static_cast<int32_t>(paths.size()));
    // Checks that the vector got its full size before its elements are written.
    if (result.GetDim() != static_cast<int32_t>(paths.size())) return false;
    for (size_t i = 0; i < paths.size(); ++i) SetStrResult(result.GetArray()[i], paths[i].c_str(), Wide);
  } else {
    SetStrResult(result, paths.empty() ? "" : paths[0].c_str(), Wide);
  }
  return true;
}

// ---- font dialogs

GFontDialog::GFontDialog(HWND owner, const std::string& face, double points, int32_t style) : GCommonDialog(owner) {
  memset(&Logical, 0, sizeof Logical);
  memset(&Record, 0, sizeof Record);
  // At most 31 characters are copied into the zeroed record, so the face name keeps its closing
  // zero.
  face.copy(Logical.lfFaceName, LF_FACESIZE - 1);
  HDC screen = ::GetDC(0);
  const int perInch = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(0, screen);
  // A point is 1/72 inch, and adding 0.5 before floor rounds to the nearest pixel: 10 points at 96
  // per inch is 13.33, giving -13. The negative sign asks for the height of the characters, not of
  // the whole cell.
  Logical.lfHeight = -static_cast<LONG>(floor(points * perInch / 72.0 + 0.5));
  Logical.lfWeight = (style & kBold) ? FW_BOLD : 0;
  Logical.lfItalic = (style & kItalic) ? 1 : 0;
  Logical.lfUnderline = (style & kUnderline) ? 1 : 0;
  Logical.lfStrikeOut = (style & kStrikeOut) ? 1 : 0;
  Record.lStructSize = sizeof Record;
  Record.hwndOwner = owner;
  Record.lpLogFont = &Logical;
  Record.Flags = kFlags;
  Record.lpfnHook = Hook;
  Record.lCustData = reinterpret_cast<LPARAM>(this);
}

void GFontDialog::SelectColor(COLORREF color) {
  if (HasDialog()) Record.rgbColors = color;
}

void GFontDialog::SelectCharSet(int32_t charSet) {
  // The field is one byte wide, so only the low byte counts: 260 becomes 4.
  if (HasDialog()) Logical.lfCharSet = static_cast<BYTE>(charSet & 0xFF);
}

bool GFontDialog::Open() {
  if (!HasDialog()) return false;
  Record.Flags = (Record.Flags & ~static_cast<DWORD>(CF_SHOWHELP)) | (WantsHelp() ? CF_SHOWHELP : 0);
  return StartDialog(this, [this] { return ::ChooseFontA(&Record); }) != FALSE;
}

int32_t GFontDialog::StyleBits() const {
  // Bold means exactly FW_BOLD (700); a face chosen with weight 600 or 900 does not set the bit.
  return (Logical.lfWeight == FW_BOLD ? kBold : 0) | (Logical.lfItalic ? kItalic : 0) |
         (Logical.lfUnderline ? kUnderline : 0) | (Logical.lfStrikeOut ? kStrikeOut : 0);
}

// ---- colour dialogs

GColorDialog::GColorDialog(HWND owner) : GCommonDialog(owner) {
  // The dialog writes the user's custom colours back into this array, so they last from one Open
  // to the next on the same part.
  for (COLORREF& c : Custom) c = RGB(255, 255, 255);
  memset(&Record, 0, sizeof Record);
  Record.lStructSize = sizeof Record;
  Record.hwndOwner = owner;
  Record.rgbResult = 0;
  Record.lpCustColors = Custom;
  Record.Flags = kFlags;
  Record.lpfnHook = Hook;
  Record.lCustData = reinterpret_cast<LPARAM>(this);
}

bool GColorDialog::Open() {
  if (!HasDialog()) return false;
  Record.Flags = (Record.Flags & ~static_cast<DWORD>(CC_SHOWHELP)) | (WantsHelp() ? CC_SHOWHELP : 0);
  return StartDialog(this, [this] { return ::ChooseColorA(&Record); }) != FALSE;
}

// ---- what the constructors share

HWND DialogOwnerArgument(VarRegister* window) {
  // A null argument means that the script gave no window. A given object without a live window
  // partner passes on 0, which OwnerWindow reports.
  if (!window) return GCommonDialog::OwnerWindow(false, 0);
  ZObject* object = ZkHandlerObjectQuiet(window->GetVar());
  auto* wnd = dynamic_cast<GWnd*>(object ? ZkPartnerOfObject(object) : nullptr);
  return GCommonDialog::OwnerWindow(true, wnd ? wnd->m_hWnd : HWND(0));
}

void JoinDialogPart(GCommonDialog* part, VarRegister& object) {
  if (ZObject* target = ZkHandlerObjectQuiet(object.GetVar())) {
    // Constructing again on the same object must not leave two partners, so the earlier one is
    // unjoined and deleted before the new part joins.
    if (ZelkAss* before = ZkPartnerOfObject(target)) {
      before->BreakJoint();
      delete before;
    }
  }
  part->Join(&object.GetVar(), part);
}

// The arguments are extension, name and filter, with the object under construction last, so count
// must be at least 4 for them not to overlap.
void ConstructFileDialog(bool save, VarRegister* args, int count, VarRegister* window) {
  const HWND owner = DialogOwnerArgument(window);
  GFileDialog* part = new (std::nothrow) GFileDialog(save, owner, DialogTextArgument(args[0]),
                                                     DialogTextArgument(args[1]), DialogTextArgument(args[2]));
  if (!part) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  JoinDialogPart(part, args[count - 1]);
}

std::string DialogTextArgument(VarRegister& argument) {
  string_t<char> text;
  const char* got = GetStrArg(text, argument.GetVar());
  // The text is copied out because the pointer may lead into the local buffer, which ends with
  // this call. An argument that gives no text becomes an empty string.
  return got ? std::string(got) : std::string();
}
