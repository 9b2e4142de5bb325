// Dialogs: creation from templates, the dialog class's procedure, the item
// calls, tab and group order, and modal loops.
//
// A dialog is made in the order programs rely on: the dialog window
// (hidden), WM_SETFONT to it when the template names a font, the items in
// template order (each sent WM_SETFONT right after it is made), then
// WM_INITDIALOG and the focus; the template's WS_VISIBLE shows it last. The
// dialog procedure is attached when the dialog window exists, so it sees no
// creation messages, only what follows.
//
// The manager's own state of each dialog is kept in a map beside the
// window (see Dialogs.h); the extra bytes hold what programs read through
// DWLP_*.
#include "Dialogs.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "../res/ResourceTemplates.h"
#include "ModalOwner.h"
#include "ScriptedAnswers.h"
#include "WindowSystem.h"
#include "platform/afxwin.h"
#include "platform/windlg.h"

namespace zk {
namespace win {

namespace {

const char kDialogClass[] = "#32770";

// Dialog base units: the layer's one font has a 6 x 13 average character.
const int kBaseX = 6;
const int kBaseY = 13;

// A template in memory carries no size: it is read up to its own end, never
// past this bound.
const size_t kMemoryTemplateBound = 1u << 20;

struct DialogState {
  bool Wide = false;           // the dialog procedure takes wide text
  DLGPROC Proc = nullptr;      // when the window's extra bytes cannot hold it
  bool ProcInExtra = false;    // DWLP_DLGPROC holds the procedure
  HFONT Font = 0;              // WM_SETFONT's font
  bool OwnsFont = false;       // made from the template: deleted with the dialog
  UINT DefID = 0;              // DM_SETDEFID's id, 0 when none was set
  bool Modal = false;          // run by a modal loop, which destroys it at the end
  bool Ended = false;          // EndDialog was called
  INT_PTR Result = 0;          // its result
  HWND SavedFocus = 0;         // the control that had the focus when the dialog lost it
};

std::mutex& DialogLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<HWND, DialogState>& DialogMap() {
  static auto* map = new std::map<HWND, DialogState>;
  return *map;
}

bool ReadState(HWND hwnd, DialogState* out) {
  std::lock_guard<std::mutex> hold(DialogLock());
  auto it = DialogMap().find(hwnd);
  if (it == DialogMap().end()) return false;
  *out = it->second;
  return true;
}

template <typename F>
bool UpdateState(HWND hwnd, F change) {
  std::lock_guard<std::mutex> hold(DialogLock());
  auto it = DialogMap().find(hwnd);
  if (it == DialogMap().end()) return false;
  change(it->second);
  return true;
}

bool RegisterDialogClass() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    ok = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  });
  return ok;
}

// The dialog procedure of a dialog, from its extra bytes where they hold it.
DLGPROC ProcOf(HWND hwnd, const DialogState& state) {
  if (!state.ProcInExtra) return state.Proc;
  return (DLGPROC)(uintptr_t)GetWindowLongPtrA(hwnd, DWLP_DLGPROC);
}

// Messages whose answer is the dialog procedure's return value itself, not
// DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_QUERYDRAGICON:
      return true;
  }
  return false;
}

UINT DialogCode(HWND control) { return (UINT)SendMessageA(control, WM_GETDLGCODE, 0, 0); }

bool IsInside(HWND dialog, HWND hwnd) { return hwnd && IsChild(dialog, hwnd); }

HWND FirstTabStop(HWND dialog) { return GetNextDlgTabItem(dialog, 0, FALSE); }

// Moves the focus to a control as the dialog manager does.
void FocusControl(HWND control) {
  if (control) SetFocus(control);
}

void RestoreFocus(HWND dialog) {
  DialogState state;
  if (!ReadState(dialog, &state)) return;
  HWND target = IsInside(dialog, state.SavedFocus) && IsWindowEnabled(state.SavedFocus) ? state.SavedFocus
                                                                                          : FirstTabStop(dialog);
  FocusControl(target);
}

void SaveFocus(HWND dialog) {
  HWND focus = GetFocus();
  if (IsInside(dialog, focus)) UpdateState(dialog, [&](DialogState& s) { s.SavedFocus = focus; });
}

// DM_SETDEFID: the old default push button becomes a plain one, the new one
// the default.
void SetDefaultId(HWND dialog, UINT id) {
  DialogState state;
  if (!ReadState(dialog, &state)) return;
  UINT old = state.DefID;
  if (!old) {
    for (HWND control : DialogControls(dialog))
      if (DialogCode(control) & DLGC_DEFPUSHBUTTON) old = (UINT)GetDlgCtrlID(control);
  }
  if (old && old != id) {
    HWND previous = GetDlgItem(dialog, (int)old);
    if (previous && (DialogCode(previous) & DLGC_DEFPUSHBUTTON))
      SendMessageA(previous, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  HWND next = GetDlgItem(dialog, (int)id);
  if (next && (DialogCode(next) & DLGC_UNDEFPUSHBUTTON)) SendMessageA(next, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  UpdateState(dialog, [&](DialogState& s) { s.DefID = id; });
}

LRESULT DefaultHandling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  switch (message) {
    case WM_INITDIALOG:
      return 0;
    case WM_SETFONT:
      UpdateState(hwnd, [&](DialogState& s) { s.Font = (HFONT)wParam; });
      return 0;
    case WM_GETFONT: {
      DialogState state;
      return ReadState(hwnd, &state) ? (LRESULT)state.Font : 0;
    }
    case DM_GETDEFID: {
      DialogState state;
      if (!ReadState(hwnd, &state) || state.Ended) return 0;
      if (state.DefID) return MAKELONG(state.DefID, DC_HASDEFID);
      for (HWND control : DialogControls(hwnd))
        if (DialogCode(control) & DLGC_DEFPUSHBUTTON) return MAKELONG(GetDlgCtrlID(control), DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID:
      SetDefaultId(hwnd, (UINT)wParam);
      return TRUE;
    case DM_REPOSITION:
      return 0;
    case WM_CLOSE: {
      // Closing is the Cancel button, unless that button is disabled.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(lParam)) {
        target = (HWND)wParam;
      } else {
        HWND focus = GetFocus();
        target = GetNextDlgTabItem(hwnd, IsInside(hwnd, focus) ? focus : 0, wParam != 0);
      }
      if (IsInside(hwnd, target)) FocusControl(target);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        SaveFocus(hwnd);
      } else {
        RestoreFocus(hwnd);
        // A dialog without a control to focus takes the focus itself, as
        // any activated window does, so that its keys (Esc, Enter) reach
        // it rather than nobody.
        HWND focus = GetFocus();
        if (!HIWORD(wParam) && focus != hwnd && !IsInside(hwnd, focus)) SetFocus(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(hwnd);
      return 0;
    case WM_SHOWWINDOW:
      if (!wParam) SaveFocus(hwnd);
      break;
    case WM_NCDESTROY: {
      HFONT font = 0;
      {
        std::lock_guard<std::mutex> hold(DialogLock());
        auto it = DialogMap().find(hwnd);
        if (it != DialogMap().end()) {
          if (it->second.OwnsFont) font = it->second.Font;
          DialogMap().erase(it);
        }
      }
      if (font) DeleteObject(font);
      break;
    }
  }
  return wide ? DefWindowProcW(hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT DialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  DialogState state;
  if (ReadState(hwnd, &state)) {
    if (DLGPROC proc = ProcOf(hwnd, state)) {
      INT_PTR answer = (INT_PTR)CallProc((WNDPROC)(void*)proc, state.Wide, hwnd, message, wParam, lParam, wide);
      if (answer) {
        if (AnswersDirectly(message) || !IsWindow(hwnd)) return (LRESULT)answer;
        return GetWindowLongPtrA(hwnd, DWLP_MSGRESULT);
      }
      // A dialog procedure that destroyed its window leaves nothing to do.
      if (!IsWindow(hwnd)) return 0;
    }
  }
  return DefaultHandling(hwnd, message, wParam, lParam, wide);
}

std::u16string ItemClassName(const NameOrOrdinal& name) {
  switch (name.Ordinal) {
    case kClassButton: return u"Button";
    case kClassEdit: return u"Edit";
    case kClassStatic: return u"Static";
    case kClassListBox: return u"ListBox";
    case kClassScrollBar: return u"ScrollBar";
    case kClassComboBox: return u"ComboBox";
  }
  return std::u16string();
}

RECT MapUnits(int x, int y, int cx, int cy) {
  RECT rect = {x, y, x + cx, y + cy};
  rect.left = MulDiv(rect.left, kBaseX, 4);
  rect.right = MulDiv(rect.right, kBaseX, 4);
  rect.top = MulDiv(rect.top, kBaseY, 8);
  rect.bottom = MulDiv(rect.bottom, kBaseY, 8);
  return rect;
}

HFONT MakeTemplateFont(const DialogTemplate& dialog) {
  if (!dialog.HasFont || dialog.PointSize == 0x7FFF) return 0;
  LOGFONTW font = {};
  font.lfHeight = -MulDiv(dialog.PointSize, 96, 72);
  font.lfWeight = dialog.Extended && dialog.Weight ? dialog.Weight : FW_NORMAL;
  font.lfItalic = dialog.Extended ? dialog.Italic : 0;
  font.lfCharSet = dialog.Extended ? dialog.CharSet : 0;
  size_t n = std::min<size_t>(dialog.FaceName.size(), LF_FACESIZE - 1);
  memcpy(font.lfFaceName, dialog.FaceName.data(), n * sizeof(WCHAR));
  return CreateFontIndirectW(&font);
}

// The dialog window's rectangle: the template gives the client area and
// its corner in dialog units, relative to the owner's client area (the
// screen with DS_ABSALIGN, the parent's client area for a child dialog).
RECT DialogRect(const DialogTemplate& dialog, DWORD style, DWORD exStyle, HWND owner) {
  RECT client = MapUnits(0, 0, dialog.Width, dialog.Height);
  RECT place = MapUnits(dialog.X, dialog.Y, 0, 0);
  RECT rect = client;
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  int x = place.left + rect.left, y = place.top + rect.top;
  if (style & DS_CENTER) {
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  } else if (!(style & WS_CHILD) && !(style & DS_ABSALIGN) && owner) {
    POINT origin = {0, 0};
    ClientToScreen(owner, &origin);
    x += origin.x;
    y += origin.y;
  }
  return RECT{x, y, x + width, y + height};
}

bool CreateItems(HWND dialog, HINSTANCE instance, const DialogTemplate& tpl, const uint8_t* bytes, HFONT font) {
  for (const DialogItem& item : tpl.Items) {
    std::u16string className = item.Class.IsText() ? item.Class.Text : ItemClassName(item.Class);
    std::u16string title;
    if (item.Title.IsText()) {
      title = item.Title.Text;
    } else if (item.Title.IsOrdinal()) {
      // An ordinal title (an icon or bitmap) reaches the control as the
      // pair 0xFFFF, n.
      title.push_back(u'\xFFFF');
      title.push_back((char16_t)item.Title.Ordinal);
    }
    RECT rect = MapUnits(item.X, item.Y, item.Width, item.Height);
    void* data = item.CreationData.empty() ? nullptr : (void*)(bytes + item.CreationDataOffset);
    UINT_PTR id = tpl.Extended ? item.ID : (UINT_PTR)(uint16_t)item.ID;
    HWND control = className.empty() ? 0
                                     : CreateWindowExW(item.ExStyle | WS_EX_NOPARENTNOTIFY, (LPCWSTR)className.c_str(),
                                                       (LPCWSTR)title.c_str(), (item.Style | WS_CHILD) & ~WS_POPUP,
                                                       rect.left, rect.top, rect.right - rect.left,
                                                       rect.bottom - rect.top, dialog, (HMENU)id, instance, data);
    if (!IsWindow(dialog)) return false;
    if (!control) {
      if (tpl.Style & DS_NOFAILCREATE) continue;
      return false;
    }
    if (font) SendMessageA(control, WM_SETFONT, (WPARAM)font, FALSE);
  }
  return true;
}

HWND CreateFromBytes(HINSTANCE instance, const uint8_t* bytes, size_t size, HWND owner, DLGPROC proc,
                     LPARAM param, bool wide, bool modal = false) {
  DialogTemplate tpl;
  if (!bytes || !ParseDialogTemplate(bytes, size, tpl)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!RegisterDialogClass()) return 0;
  DWORD style = tpl.Style;
  DWORD exStyle = tpl.ExStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) exStyle |= WS_EX_CONTROLPARENT;
  if (style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;
  if ((style & WS_CHILD) && !owner) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return 0;
  }
  RECT rect = DialogRect(tpl, style, exStyle, owner);
  std::u16string className = tpl.Class.IsText() ? tpl.Class.Text : std::u16string(u"#32770");
  HWND dialog = CreateWindowExW(exStyle, (LPCWSTR)className.c_str(), (LPCWSTR)tpl.Title.c_str(),
                                style & ~WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, owner, 0, instance, nullptr);
  if (!dialog) return 0;
  DialogState state;
  state.Wide = wide;
  state.Modal = modal;
  state.Proc = proc;
  state.ProcInExtra = GetClassLongA(dialog, GCL_CBWNDEXTRA) >= DLGWINDOWEXTRA;
  {
    std::lock_guard<std::mutex> hold(DialogLock());
    DialogMap()[dialog] = state;
  }
  if (state.ProcInExtra) SetWindowLongPtrA(dialog, DWLP_DLGPROC, (LONG_PTR)(uintptr_t)proc);
  HFONT font = MakeTemplateFont(tpl);
  if (font) {
    UpdateState(dialog, [&](DialogState& s) { s.OwnsFont = true; });
    SendMessageA(dialog, WM_SETFONT, (WPARAM)font, FALSE);
    // The dialog owns the font it was made with, whatever its procedure did.
    UpdateState(dialog, [&](DialogState& s) { s.Font = font; });
  }
  if (!CreateItems(dialog, instance, tpl, bytes, font)) {
    if (IsWindow(dialog)) DestroyWindow(dialog);
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return 0;
  }
  HWND first = FirstTabStop(dialog);
  LRESULT focus = SendMessageA(dialog, WM_INITDIALOG, (WPARAM)first, param);
  if (!IsWindow(dialog)) return 0;
  if (focus && first && IsWindow(first)) FocusControl(first);
  if (tpl.Style & WS_VISIBLE) {
    DialogState now;
    if (!ReadState(dialog, &now) || !now.Ended) ShowWindow(dialog, SW_SHOWNORMAL);
  }
  return IsWindow(dialog) ? dialog : 0;
}

// A template of a module's resources.
bool ResourceTemplate(HINSTANCE instance, LPCSTR name, const uint8_t** bytes, size_t* size) {
  return FindResourceBytes((HMODULE)instance, name, RT_DIALOG, *bytes, *size);
}

std::string NarrowName(LPCWSTR name) {
  return IS_INTRESOURCE(name) ? std::string() : Narrow(std::u16string((const char16_t*)name));
}

INT_PTR RunModal(HWND dialog, ModalOwner& modal, bool wide) {
  modal.Disable();
  HWND root = modal.Root();
  DialogState state;
  bool endedEarly = ReadState(dialog, &state) && state.Ended;
  DWORD style = (DWORD)GetWindowLongA(dialog, GWL_STYLE);
  if (!endedEarly && IsWindow(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
  bool quit = false;
  int quitCode = 0;
  MSG msg;
  auto ended = [&]() {
    DialogState now;
    return !ReadState(dialog, &now) || now.Ended;
  };
  bool cancelled = false;
  while (!ended()) {
    BOOL have = wide ? PeekMessageW(&msg, 0, 0, 0, PM_REMOVE) : PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
    if (!have) {
      if (root && !(style & DS_NOIDLEMSG)) SendMessageA(root, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)dialog);
      if (ended()) break;
      if (AnswerIdleDialog(dialog, &cancelled)) continue;
      BOOL got = wide ? GetMessageW(&msg, 0, 0, 0) : GetMessageA(&msg, 0, 0, 0);
      if (got == -1) break;
    }
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = (int)msg.wParam;
      break;
    }
    // The thread's message hook (a host's, which offers messages to the GUI
    // library's) sees what this loop takes, as it does in the class
    // library's modal loops.
    if (AFX_PRETRANSLATE_HOOK hook = AfxGetPreTranslateHook()) {
      if (hook(&msg)) continue;
    }
    if (!(wide ? IsDialogMessageW(dialog, &msg) : IsDialogMessageA(dialog, &msg))) {
      TranslateMessage(&msg);
      if (wide)
        DispatchMessageW(&msg);
      else
        DispatchMessageA(&msg);
    }
  }
  INT_PTR result = 0;
  if (ReadState(dialog, &state)) result = state.Result;
  // The owner is enabled before the dialog goes, so that activation moves
  // back to it.
  modal.EnableAgain();
  if (IsWindow(dialog)) DestroyWindow(dialog);
  modal.GiveFocusBack();
  if (quit) PostQuitMessage(quitCode);
  return result;
}

INT_PTR ModalFromBytes(HINSTANCE instance, const uint8_t* bytes, size_t size, HWND owner, DLGPROC proc,
                       LPARAM param, bool wide) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  ModalOwner modal(owner);
  HWND dialog = CreateFromBytes(instance, bytes, size, owner, proc, param, wide, true);
  if (!dialog) return -1;
  return RunModal(dialog, modal, wide);
}

}  // namespace

bool IsDialogWindow(HWND hwnd) {
  std::lock_guard<std::mutex> hold(DialogLock());
  return DialogMap().count(hwnd) != 0;
}

std::vector<HWND> DialogControls(HWND dialog) {
  std::vector<HWND> out;
  // Depth first in z-order: a control parent's controls stand where it stands.
  std::function<void(HWND, int)> walk = [&](HWND parent, int depth) {
    if (depth > 32) return;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if ((DWORD)GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)
        walk(child, depth + 1);
      else
        out.push_back(child);
    }
  };
  walk(dialog, 0);
  return out;
}

bool ControlReachable(HWND dialog, HWND control) {
  for (HWND hwnd = control; hwnd && hwnd != dialog; hwnd = GetParent(hwnd)) {
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) return false;
    if (!(style & WS_CHILD)) return false;
  }
  return true;
}

bool AnswerIdleDialog(HWND dialog, bool* cancelled) {
  if (UserPresent() || !IsWindow(dialog)) return false;
  if (RunIdleStep()) return true;
  char caption[256];
  GetWindowTextA(dialog, caption, sizeof caption);
  ScriptedAnswer answer;
  UINT command;
  if (TakeScriptedAnswer(ScriptedKind::Dialog, &answer)) {
    command = (UINT)answer.Value;
  } else if (!*cancelled) {
    *cancelled = true;
    command = IDCANCEL;
    fprintf(stderr, "%s\n", caption);
    fflush(stderr);
  } else {
    return false;
  }
  LogUi("dialog", Widen(caption), u"", (unsigned)GetWindowLongA(dialog, GWL_STYLE), (int)command);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), (LPARAM)GetDlgItem(dialog, (int)command));
  return true;
}

UINT DefaultCommand(HWND dialog) {
  LRESULT id = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(id) == DC_HASDEFID ? LOWORD(id) : IDOK;
}

}  // namespace win
}  // namespace zk

using namespace zk;
using namespace zk::win;

extern "C" {

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tpl, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateFromBytes(instance, (const uint8_t*)tpl, kMemoryTemplateBound, owner, proc, param, false);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tpl, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateFromBytes(instance, (const uint8_t*)tpl, kMemoryTemplateBound, owner, proc, param, true);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const uint8_t* bytes;
  size_t size;
  if (!ResourceTemplate(instance, name, &bytes, &size)) return 0;
  return CreateFromBytes(instance, bytes, size, owner, proc, param, false);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  std::string narrow = NarrowName(name);
  const uint8_t* bytes;
  size_t size;
  if (!ResourceTemplate(instance, IS_INTRESOURCE(name) ? (LPCSTR)name : narrow.c_str(), &bytes, &size)) return 0;
  return CreateFromBytes(instance, bytes, size, owner, proc, param, true);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tpl, HWND owner, DLGPROC proc, LPARAM param) {
  return ModalFromBytes(instance, (const uint8_t*)tpl, kMemoryTemplateBound, owner, proc, param, false);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tpl, HWND owner, DLGPROC proc, LPARAM param) {
  return ModalFromBytes(instance, (const uint8_t*)tpl, kMemoryTemplateBound, owner, proc, param, true);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const uint8_t* bytes;
  size_t size;
  if (!ResourceTemplate(instance, name, &bytes, &size)) return -1;
  return ModalFromBytes(instance, bytes, size, owner, proc, param, false);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  std::string narrow = NarrowName(name);
  const uint8_t* bytes;
  size_t size;
  if (!ResourceTemplate(instance, IS_INTRESOURCE(name) ? (LPCSTR)name : narrow.c_str(), &bytes, &size)) return -1;
  return ModalFromBytes(instance, bytes, size, owner, proc, param, true);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  bool modal = false;
  if (!UpdateState(dialog, [&](DialogState& s) {
        s.Ended = true;
        s.Result = result;
        modal = s.Modal;
      })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!modal) {
    // A modeless dialog only hides; its owner destroys it.
    ShowWindow(dialog, SW_HIDE);
  } else {
    // A modal loop waiting for messages (EndDialog was called from a send
    // it served, or from another thread) wakes to see the end; the message
    // goes with the dialog.
    PostMessageA(dialog, WM_NULL, 0, 0);
  }
  return TRUE;
}

LRESULT DefDlgProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DialogProcedure(hwnd, message, wParam, lParam, false);
}

LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DialogProcedure(hwnd, message, wParam, lParam, true);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect || !IsDialogWindow(dialog)) {
    SetLastError(rect ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = MapUnits(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  return TRUE;
}

LONG GetDialogBaseUnits(void) { return MAKELONG(kBaseX, kBaseY); }

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR out, int size) {
  if (out && size > 0) out[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? (UINT)GetWindowTextA(item, out, size) : 0;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR out, int size) {
  if (out && size > 0) out[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? (UINT)GetWindowTextW(item, out, size) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  char text[64];
  int length = GetWindowTextA(item, text, sizeof text);
  if (length >= (int)sizeof text - 1) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (isSigned && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (uint64_t)(*p - '0');
    if (value > 0xFFFFFFFFull) return 0;
  }
  if (*p) return 0;
  if (isSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  return negative ? (UINT)(0u - (uint32_t)value) : (UINT)value;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char text[16];
  if (isSigned)
    snprintf(text, sizeof text, "%d", (int)value);
  else
    snprintf(text, sizeof text, "%u", value);
  return SetDlgItemTextA(dialog, id, text);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) { return (UINT)SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0); }

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  bool any = false;
  for (int id = first; id <= last; ++id) {
    if (HWND item = GetDlgItem(dialog, id)) {
      SendMessageA(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
      any = true;
    }
    if (id == last) break;
  }
  return any;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> controls = DialogControls(dialog);
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  int n = (int)controls.size();
  if (!n) return control;
  int at = (int)(std::find(controls.begin(), controls.end(), control) - controls.begin());
  if (at == n) at = previous ? n : -1;  // start before the first or after the last
  for (int step = 1; step <= n; ++step) {
    int i = ((at + (previous ? -step : step)) % n + n) % n;
    HWND candidate = controls[(size_t)i];
    if (candidate == control) break;
    if (((DWORD)GetWindowLongA(candidate, GWL_STYLE) & WS_TABSTOP) && ControlReachable(dialog, candidate))
      return candidate;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> controls = DialogControls(dialog);
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  int n = (int)controls.size();
  if (!n) return control;
  int at = (int)(std::find(controls.begin(), controls.end(), control) - controls.begin());
  if (at == n) at = 0;
  // The group: from the nearest WS_GROUP control at or before `at` up to the
  // control before the next WS_GROUP one.
  auto starts = [&](int i) { return ((DWORD)GetWindowLongA(controls[(size_t)i], GWL_STYLE) & WS_GROUP) != 0; };
  int first = at;
  while (first > 0 && !starts(first)) --first;
  int last = at;
  while (last + 1 < n && !starts(last + 1)) ++last;
  int size = last - first + 1;
  for (int step = 1; step < size + 1; ++step) {
    int i = first + (((at - first) + (previous ? -step : step)) % size + size) % size;
    HWND candidate = controls[(size_t)i];
    if (candidate == controls[(size_t)at]) break;
    if (ControlReachable(dialog, candidate)) return candidate;
  }
  return control ? control : controls[(size_t)at];
}

}  // extern "C"
