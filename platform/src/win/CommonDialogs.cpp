// The common dialogs as hidden modal dialogs answered from the scripted
// queue.
//
// Each call makes a real dialog of the layer, owned by the caller's owner
// (whose top-level window is disabled meanwhile), with no controls: it is
// never shown. A program's hook sees what it would see around a user's
// choice. For file dialogs the hook runs a child dialog of the file dialog
// (so it may subclass that window) and gets WM_INITDIALOG with the
// program's OPENFILENAME, WM_NOTIFY CDN_INITDONE, CDN_HELP for the help
// button and CDN_FILEOK before a choice is taken (a nonzero DWLP_MSGRESULT
// refuses it: the next answer is taken). For font and colour dialogs the
// hook is called for the dialog itself, ahead of the layer's handling:
// WM_INITDIALOG, WM_COMMAND pshHelp for help, WM_COMMAND IDOK before a
// choice is taken (a nonzero answer refuses it).
//
// Answers: "file PATH|PATH...", "font FACE,POINTS,...", "color #RRGGBB",
// each also "cancel" and "help", font and colour "ok" (keep the initial
// choice). No answer left is a cancel. Each dialog is logged ("dialog"
// lines of the UI log): its title, the choice, its flags and 1 (OK) or 2
// (cancel).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CommonDialogError.h"
#include "../res/ResourceTemplates.h"
#include "ModalOwner.h"
#include "ScriptedAnswers.h"
#include "WindowSystem.h"
#include "platform/wincommdlg.h"
#include "platform/winfile.h"

namespace zk {
namespace win {

DWORD& CommonDialogError() {
  static thread_local DWORD error = 0;
  return error;
}

namespace {


// A template with no items, kept 4-byte aligned.
std::vector<uint32_t> EmptyTemplate(uint32_t style, const std::u16string& title) {
  DialogTemplate tpl;
  tpl.Style = style;
  tpl.Width = 200;
  tpl.Height = 120;
  tpl.Title = title;
  std::vector<uint8_t> raw = BuildDialogTemplate(tpl);
  std::vector<uint32_t> words((raw.size() + 3) / 4, 0);
  memcpy(words.data(), raw.data(), raw.size());
  return words;
}

const uint32_t kMainStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
const uint32_t kChildStyle = WS_CHILD | WS_CLIPSIBLINGS | DS_CONTROL;

// The running dialog of the calling thread, for the font and colour
// dialogs' procedure.
struct Running {
  DLGPROC Hook = nullptr;
  bool Wide = false;
};
thread_local Running* tRunning = nullptr;

INT_PTR CALLBACK CommonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Running* running = tRunning;
  if (running && running->Hook) return running->Hook(hwnd, message, wParam, lParam);
  return FALSE;
}

// The modal frame around one dialog: the owner disabled, the hidden dialog
// made and dispatched to, then all of it undone.
class Frame {
 public:
  Frame(HWND owner, const std::u16string& title, DLGPROC proc, LPARAM param, bool wide) : Modal(owner) {
    Modal.Disable();
    Template = EmptyTemplate(kMainStyle, title);
    Dialog = wide ? CreateDialogIndirectParamW(0, (LPCDLGTEMPLATEW)Template.data(), owner, proc, param)
                  : CreateDialogIndirectParamA(0, (LPCDLGTEMPLATEA)Template.data(), owner, proc, param);
  }
  ~Frame() {
    Modal.EnableAgain();
    if (Dialog && IsWindow(Dialog)) DestroyWindow(Dialog);
    Modal.GiveFocusBack();
    if (Quit) PostQuitMessage(QuitCode);
  }
  // Dispatches what waits, as the dialog's loop would before the user acts.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        Quit = true;
        QuitCode = (int)msg.wParam;
        break;
      }
      if (!IsWindow(Dialog) || !IsDialogMessageW(Dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }
  ModalOwner Modal;
  std::vector<uint32_t> Template;
  HWND Dialog = 0;
  bool Quit = false;
  int QuitCode = 0;
};

// ---------------------------------------------------------------- text forms

template <typename C>
std::u16string In(const C* text);
template <>
std::u16string In<char>(const char* text) {
  return text ? Widen(text) : std::u16string();
}
template <>
std::u16string In<WCHAR>(const WCHAR* text) {
  return text ? std::u16string((const char16_t*)text) : std::u16string();
}

// Copies units into a buffer of the caller's form.
void Out(char* out, const std::u16string& text) {
  std::string narrow = Narrow(text);
  memcpy(out, narrow.data(), narrow.size());
}
void Out(WCHAR* out, const std::u16string& text) { memcpy(out, text.data(), text.size() * sizeof(WCHAR)); }

std::vector<std::u16string> SplitPaths(const std::string& text) {
  std::vector<std::u16string> paths;
  size_t start = 0;
  for (;;) {
    size_t bar = text.find('|', start);
    paths.push_back(Widen(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start).c_str()));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return paths;
}

size_t NameStart(const std::u16string& path) {
  size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? 0 : slash + 1;
}

// ---------------------------------------------------------------- files

template <typename OFN, typename C>
class FileDialog {
 public:
  FileDialog(OFN* ofn, bool save, bool wide) : Ofn(ofn), Save(save), Wide(wide) {}

  BOOL Run();

 private:
  OFN* Ofn;
  bool Save;
  bool Wide;
  HWND Hook = 0;
  HWND Main = 0;
  std::vector<uint32_t> ChildTemplate;

  LRESULT Notify(UINT code, C* file) {
    if (!Hook || !IsWindow(Hook)) return 0;
    struct {
      NMHDR hdr;
      OFN* lpOFN;
      C* pszFile;
    } note = {{Main, 0, code}, Ofn, file};
    return SendMessageW(Hook, WM_NOTIFY, 0, (LPARAM)&note);
  }
  // The choice as the buffer holds it; false with FNERR_BUFFERTOOSMALL.
  bool Fill(const std::vector<std::u16string>& paths);
  // Refusals a user would see as a box: a missing file to open, an
  // existing one to replace.
  bool Confirm(const std::u16string& path);
};

template <typename OFN, typename C>
bool FileDialog<OFN, C>::Confirm(const std::u16string& path) {
  bool exists = GetFileAttributesA(Narrow(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!Save && (Ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
    MessageBoxW(Main, (LPCWSTR)(path + u"\nThe file does not exist.").c_str(), (LPCWSTR)u"Open",
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (Save && (Ofn->Flags & OFN_OVERWRITEPROMPT) && exists) {
    int answer = MessageBoxW(Main, (LPCWSTR)(path + u" exists already.\nReplace it?").c_str(), (LPCWSTR)u"Save As",
                             MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    return answer == IDYES;
  }
  return true;
}

template <typename OFN, typename C>
bool FileDialog<OFN, C>::Fill(const std::vector<std::u16string>& paths) {
  bool several = paths.size() > 1 && (Ofn->Flags & OFN_ALLOWMULTISELECT);
  std::u16string text;
  WORD offset = 0, extension = 0;
  if (several) {
    // "folder\0name\0name\0\0": the folder of the first; each name its last part.
    size_t start = NameStart(paths[0]);
    std::u16string folder = paths[0].substr(0, start ? start - 1 : 0);
    text = folder;
    text.push_back(0);
    offset = (WORD)text.size();
    for (const std::u16string& path : paths) {
      text += path.substr(NameStart(path));
      text.push_back(0);
    }
    text.push_back(0);
  } else {
    const std::u16string& path = paths[0];
    size_t start = NameStart(path);
    size_t dot = path.find_last_of(u'.');
    offset = (WORD)start;
    extension = (WORD)(dot != std::u16string::npos && dot >= start ? dot + 1 : path.size());
    text = path;
    text.push_back(0);
  }
  if (text.size() > Ofn->nMaxFile || text.size() > 0xFFFF) {
    CommonDialogError() = FNERR_BUFFERTOOSMALL;
    // The first two bytes tell the size needed, in characters.
    WORD needed = (WORD)std::min<size_t>(text.size(), 0xFFFF);
    if (Ofn->nMaxFile * sizeof(C) >= sizeof needed) memcpy(Ofn->lpstrFile, &needed, sizeof needed);
    return false;
  }
  Out(Ofn->lpstrFile, text);
  Ofn->nFileOffset = offset;
  Ofn->nFileExtension = extension;
  if (Ofn->lpstrFileTitle && Ofn->nMaxFileTitle && !several) {
    std::u16string title = text.substr(offset, text.size() - 1 - offset);
    title.resize(std::min<size_t>(title.size(), Ofn->nMaxFileTitle - 1));
    title.push_back(0);
    Out(Ofn->lpstrFileTitle, title);
  }
  return true;
}

template <typename OFN, typename C>
BOOL FileDialog<OFN, C>::Run() {
  CommonDialogError() = 0;
  if (!Ofn || (Ofn->lStructSize != sizeof(OFN) && Ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400)) {
    CommonDialogError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!Ofn->lpstrFile || !Ofn->nMaxFile) {
    CommonDialogError() = CDERR_INITIALIZATION;
    return FALSE;
  }
  std::u16string title = Ofn->lpstrTitle ? In<C>(Ofn->lpstrTitle) : std::u16string(Save ? u"Save As" : u"Open");
  Frame frame(Ofn->hwndOwner, title, CommonProc, 0, Wide);
  Main = frame.Dialog;
  if (!Main) {
    CommonDialogError() = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  if ((Ofn->Flags & OFN_ENABLEHOOK) && Ofn->lpfnHook) {
    ChildTemplate = EmptyTemplate(kChildStyle, std::u16string());
    DLGPROC hook = (DLGPROC)Ofn->lpfnHook;
    Hook = Wide ? CreateDialogIndirectParamW(0, (LPCDLGTEMPLATEW)ChildTemplate.data(), Main, hook, (LPARAM)Ofn)
                : CreateDialogIndirectParamA(0, (LPCDLGTEMPLATEA)ChildTemplate.data(), Main, hook, (LPARAM)Ofn);
    if (!Hook) {
      CommonDialogError() = CDERR_NOHOOK;
      return FALSE;
    }
  }
  Notify(CDN_INITDONE, nullptr);
  frame.Pump();
  bool chosen = false;
  std::u16string logged;
  ScriptedAnswer answer;
  while (!chosen && !frame.Quit && IsWindow(Main) && TakeScriptedAnswer(ScriptedKind::File, &answer)) {
    if (answer.Value == kDialogCancel) break;
    if (answer.Value == kDialogHelp) {
      Notify(CDN_HELP, nullptr);
      frame.Pump();
      continue;
    }
    std::vector<std::u16string> paths = SplitPaths(answer.Text);
    if (!(Ofn->Flags & OFN_ALLOWMULTISELECT)) paths.resize(1);
    // A name saved without an extension gets the default one, before it is
    // checked against the files there.
    if (paths.size() == 1 && Save && Ofn->lpstrDefExt && *Ofn->lpstrDefExt &&
        paths[0].find(u'.', NameStart(paths[0])) == std::u16string::npos)
      paths[0] += u"." + In<C>(Ofn->lpstrDefExt);
    bool confirmed = true;
    for (const std::u16string& path : paths) confirmed = confirmed && Confirm(path);
    if (!confirmed) continue;
    std::u16string first = paths[0];
    std::vector<C> file(first.size() + 1, 0);
    Out(file.data(), first);
    // A hook that sets a nonzero result refuses the choice.
    if (Notify(CDN_FILEOK, file.data())) continue;
    if (!Fill(paths)) break;
    logged = Widen(answer.Text.c_str());
    chosen = true;
  }
  LogUi("dialog", title, logged, Ofn->Flags, chosen ? IDOK : IDCANCEL);
  return chosen;
}

// How a font or colour dialog ended.
enum class ChooserEnd { Failed, Cancelled, Chosen };

// The font and colour dialogs on the scripted answers: a cancel ends the
// dialog, a help presses its help button and waits for the next answer, and
// the hook may refuse OK; `take` stores an answer that stands and answers
// the text logged for it. Failed (with the extended error set) when the
// dialog could not be made.
template <typename Take>
ChooserEnd RunChooser(HWND owner, const char16_t* title, LPARAM param, DLGPROC hook, bool wide, ScriptedKind kind,
                      Take take, std::u16string* logged) {
  Running running;
  running.Hook = hook;
  running.Wide = wide;
  Running* outer = tRunning;
  tRunning = &running;
  bool chosen = false;
  {
    Frame frame(owner, title, CommonProc, param, wide);
    if (!frame.Dialog) {
      tRunning = outer;
      CommonDialogError() = CDERR_DIALOGFAILURE;
      return ChooserEnd::Failed;
    }
    frame.Pump();
    ScriptedAnswer answer;
    while (!chosen && !frame.Quit && IsWindow(frame.Dialog) && TakeScriptedAnswer(kind, &answer)) {
      if (answer.Value == kDialogCancel) break;
      if (answer.Value == kDialogHelp) {
        SendMessageW(frame.Dialog, WM_COMMAND, MAKEWPARAM(pshHelp, BN_CLICKED), 0);
        frame.Pump();
        continue;
      }
      // The hook may refuse OK.
      if (running.Hook && running.Hook(frame.Dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0)) continue;
      *logged = take(answer);
      chosen = true;
    }
  }
  tRunning = outer;
  return chosen ? ChooserEnd::Chosen : ChooserEnd::Cancelled;
}

// ---------------------------------------------------------------- fonts

struct FontChoice {
  std::u16string Face;
  int Tenths = 0;  // point size in tenths
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  bool HasColor = false;
  COLORREF Color = 0;
};

COLORREF ParseColor(const std::string& text) {
  unsigned long value = strtoul(text.c_str() + 1, nullptr, 16);
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// "FACE,POINTS,style..." (checked when the line was read).
FontChoice ParseFont(const std::string& text) {
  FontChoice choice;
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t first = part.find_first_not_of(' '), last = part.find_last_not_of(' ');
    parts.push_back(first == std::string::npos ? std::string() : part.substr(first, last - first + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  choice.Face = Widen(parts[0].c_str());
  if (parts.size() > 1) {
    const std::string& size = parts[1];
    size_t dot = size.find('.');
    choice.Tenths = atoi(size.substr(0, dot).c_str()) * 10 + (dot != std::string::npos ? size[dot + 1] - '0' : 0);
  }
  for (size_t i = 2; i < parts.size(); ++i) {
    const std::string& word = parts[i];
    if (!word.empty() && word[0] == '#') {
      choice.HasColor = true;
      choice.Color = ParseColor(word);
    }
    if (strcasecmp(word.c_str(), "bold") == 0) choice.Bold = true;
    if (strcasecmp(word.c_str(), "italic") == 0) choice.Italic = true;
    if (strcasecmp(word.c_str(), "underline") == 0) choice.Underline = true;
    if (strcasecmp(word.c_str(), "strikeout") == 0) choice.StrikeOut = true;
  }
  return choice;
}

template <typename LF>
void FaceInto(LF* font, const std::u16string& face);
template <>
void FaceInto<LOGFONTA>(LOGFONTA* font, const std::u16string& face) {
  std::string narrow = Narrow(face.substr(0, LF_FACESIZE - 1));
  memset(font->lfFaceName, 0, sizeof font->lfFaceName);
  memcpy(font->lfFaceName, narrow.data(), narrow.size());
}
template <>
void FaceInto<LOGFONTW>(LOGFONTW* font, const std::u16string& face) {
  std::u16string part = face.substr(0, LF_FACESIZE - 1);
  memset(font->lfFaceName, 0, sizeof font->lfFaceName);
  memcpy(font->lfFaceName, part.data(), part.size() * sizeof(WCHAR));
}

template <typename CF, typename LF>
BOOL RunFont(CF* cf, bool wide) {
  CommonDialogError() = 0;
  if (!cf || cf->lStructSize != sizeof(CF)) {
    CommonDialogError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!cf->lpLogFont) {
    CommonDialogError() = CDERR_INITIALIZATION;
    return FALSE;
  }
  DLGPROC hook = (cf->Flags & CF_ENABLEHOOK) ? (DLGPROC)cf->lpfnHook : nullptr;
  std::u16string logged;
  ChooserEnd end = RunChooser(cf->hwndOwner, u"Font", (LPARAM)cf, hook, wide, ScriptedKind::Font,
                              [&](const ScriptedAnswer& answer) {
    LF* font = (LF*)cf->lpLogFont;
    if (answer.Value == kDialogKeep) {
      if (!(cf->Flags & CF_INITTOLOGFONTSTRUCT)) {
        LF plain = {};
        plain.lfHeight = -MulDiv(8, 96, 72);
        plain.lfWeight = FW_NORMAL;
        FaceInto(&plain, u"MS Sans Serif");
        *font = plain;
      }
      // The size list offers whole points: a 10-point font made at 13
      // pixels is kept as 10 points, not 9.8.
      int height = font->lfHeight < 0 ? -font->lfHeight : font->lfHeight;
      cf->iPointSize = MulDiv(height, 72, 96) * 10;
    } else {
      FontChoice choice = ParseFont(answer.Text);
      LF made = {};
      made.lfHeight = -MulDiv(choice.Tenths, 96, 720);
      made.lfWeight = choice.Bold ? FW_BOLD : FW_NORMAL;
      made.lfItalic = choice.Italic;
      made.lfUnderline = choice.Underline;
      made.lfStrikeOut = choice.StrikeOut;
      made.lfCharSet = (cf->Flags & CF_INITTOLOGFONTSTRUCT) ? font->lfCharSet : 0;
      FaceInto(&made, choice.Face);
      *font = made;
      cf->iPointSize = choice.Tenths;
      if (choice.HasColor && (cf->Flags & CF_EFFECTS)) cf->rgbColors = choice.Color;
    }
    cf->nFontType = (WORD)(SCREEN_FONTTYPE | (font->lfWeight >= FW_BOLD ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                           (font->lfItalic ? ITALIC_FONTTYPE : 0));
    return answer.Value == kDialogKeep ? std::u16string(u"ok") : Widen(answer.Text.c_str());
  }, &logged);
  if (end == ChooserEnd::Failed) return FALSE;
  bool chosen = end == ChooserEnd::Chosen;
  LogUi("dialog", u"Font", logged, cf->Flags, chosen ? IDOK : IDCANCEL);
  return chosen;
}

// ---------------------------------------------------------------- colours

template <typename CC>
BOOL RunColor(CC* cc, bool wide) {
  CommonDialogError() = 0;
  if (!cc || cc->lStructSize != sizeof(CC)) {
    CommonDialogError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  DLGPROC hook = (cc->Flags & CC_ENABLEHOOK) ? (DLGPROC)cc->lpfnHook : nullptr;
  std::u16string logged;
  ChooserEnd end = RunChooser(cc->hwndOwner, u"Color", (LPARAM)cc, hook, wide, ScriptedKind::Color,
                              [&](const ScriptedAnswer& answer) {
    if (answer.Value == kDialogKeep) {
      if (!(cc->Flags & CC_RGBINIT)) cc->rgbResult = 0;
      return std::u16string(u"ok");
    }
    cc->rgbResult = ParseColor(answer.Text);
    return Widen(answer.Text.c_str());
  }, &logged);
  if (end == ChooserEnd::Failed) return FALSE;
  bool chosen = end == ChooserEnd::Chosen;
  LogUi("dialog", u"Color", logged, cc->Flags, chosen ? IDOK : IDCANCEL);
  return chosen;
}

}  // namespace

int RunScriptedChooser(HWND owner, const char16_t* title, LPARAM param, DLGPROC hook, ScriptedKind kind,
                       const std::function<bool(const ScriptedAnswer&, std::u16string*)>& take,
                       std::u16string* logged) {
  // An answer that `take` refuses is passed over like one the hook refused.
  std::u16string text;
  bool refused;
  ChooserEnd end;
  do {
    refused = false;
    end = RunChooser(owner, title, param, hook, false, kind, [&](const ScriptedAnswer& answer) {
      if (!take(answer, &text)) refused = true;
      return text;
    }, logged);
  } while (end == ChooserEnd::Chosen && refused);
  if (end == ChooserEnd::Failed) return -1;
  return end == ChooserEnd::Chosen ? 1 : 0;
}

}  // namespace win
}  // namespace zk

using namespace zk::win;

extern "C" {

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return FileDialog<OPENFILENAMEA, char>(ofn, false, false).Run(); }
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return FileDialog<OPENFILENAMEW, WCHAR>(ofn, false, true).Run(); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return FileDialog<OPENFILENAMEA, char>(ofn, true, false).Run(); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return FileDialog<OPENFILENAMEW, WCHAR>(ofn, true, true).Run(); }
BOOL ChooseFontA(LPCHOOSEFONTA cf) { return RunFont<CHOOSEFONTA, LOGFONTA>(cf, false); }
BOOL ChooseFontW(LPCHOOSEFONTW cf) { return RunFont<CHOOSEFONTW, LOGFONTW>(cf, true); }
BOOL ChooseColorA(LPCHOOSECOLORA cc) { return RunColor(cc, false); }
BOOL ChooseColorW(LPCHOOSECOLORW cc) { return RunColor(cc, true); }
DWORD CommDlgExtendedError(void) { return zk::win::CommonDialogError(); }

}  // extern "C"
