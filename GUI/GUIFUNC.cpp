/*
 * Implements the GUI extension's script-callable functions: message boxes, wait cursor, screen and
 * monitor queries, placement modes, bitmaps, system colours and control of the application's main
 * window. A handler reads its argument registers, following references with GUIDesignated where it
 * must inspect the value itself, calls Windows or a helper, and writes any answer through the
 * result register. Errors are reported to the script rather than thrown by the handlers, which
 * then return early. The six styled boxes go through a script function instead of calling Windows
 * here. Placement modes and the close permission are kept in the shared GUIData record, so
 * handlers using it must cope with a null record.
 */
#include "GUIFUNC.h"

#include <ctype.h>
#include <string.h>

#include <string>
#include <vector>

#include "BmpFileGreys.h"
#include "CONTROL.h"
#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "Interpreter.h"
#include "WND.h"
#include "WaitCursor.h"
#include "ZelkError.h"
#include "ZelkExtension.h"

namespace zk::gui {

namespace {

// Either of these two bits makes MessageBoxOwner pass over a window given by the script.
const UINT kSystemModal = 0x1000;
const UINT kTaskModal = 0x2000;
// Milliseconds. Together with the wait below, this also bounds the number of tries in
// BringToForeground.
const DWORD kForegroundTime = 1000;
const DWORD kForegroundWait = 20;
// Must stay in upper case: IsHostWindowClass raises only the window's class name before comparing,
// so a small letter here would never match.
const char kHostWindowPrefix[] = "ZELKWINDOW";

// Answers 0 when there is no main window, when it has no handle yet, or when the handle no longer
// names a live window, so callers need to test only for 0.
HWND MainWindowHandle() {
  CWnd* main = GuiThreadMainWindow();
  return main && main->m_hWnd && ::IsWindow(main->m_hWnd) ? main->m_hWnd : HWND(0);
}

// A boolean argument: anything else is error 73 and false.
bool BooleanArg(VarRegister& arg) {
  const Variable& value = GUIDesignated(arg.GetVar());
  if (value.GetType() == ZV_BOOLEAN) return value.IsTrue() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN);
  return false;
}

void SetBoolResult(VarRegister& result, bool value) { result.GetTemp().SetBool(value ? 1 : 0); }

// A vector of the integers.
void SetIntVector(VarRegister& result, const std::vector<int32_t>& values) {
  // The result is cleared before it becomes a vector of the wanted size. If Init did not give that
  // size, the elements are not touched, since writing them would run past the array.
  Variable& out = result.GetTemp();
  out.Clear();
  out.Init(ZV_VECTOR, static_cast<int32_t>(values.size()));
  if (out.GetDim() != static_cast<int32_t>(values.size())) return;
  for (size_t i = 0; i < values.size(); ++i) out.GetArray()[i] = static_cast<int>(values[i]);
}

// A new RECT object with the rectangle's fields.
void MakeRect(Processor* processor, Variable& target, const RECT& rect) {
  // The object is built without constructor arguments and its fields are filled afterwards. When
  // the instance could not be made, the target is no object and has no fields to set, so it is
  // left as it is.
  processor->MakeInstance(target, "RECT", nullptr, 0);
  if (target.GetType() != ZV_OBJECT) return;
  target("RECT", "left") = static_cast<int>(rect.left);
  target("RECT", "top") = static_cast<int>(rect.top);
  target("RECT", "right") = static_cast<int>(rect.right);
  target("RECT", "bottom") = static_cast<int>(rect.bottom);
}

// Colour depth is planes times bits per pixel, so 1 plane of 32 bits gives 32. A null device
// context gives 0, which lets callers pass on a failed GetDC or CreateDC unchecked.
int DepthOf(HDC dc) { return dc ? ::GetDeviceCaps(dc, PLANES) * ::GetDeviceCaps(dc, BITSPIXEL) : 0; }

int ScreenDepth() {
  HDC screen = ::GetDC(0);
  const int depth = DepthOf(screen);
  if (screen) ::ReleaseDC(0, screen);
  return depth;
}

// The monitors as the system enumerates them, each with its rectangle and
// device name; false when the system has no monitor enumeration.
struct MonitorEntry {
  RECT rect;
  std::string device;
};
typedef BOOL(WINAPI* EnumMonitorsFunction)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
typedef BOOL(WINAPI* MonitorInfoFunction)(HMONITOR, LPMONITORINFO);

// Only gathers handles, so that EnumerateMonitors can query them after the enumeration has ended.
// TRUE asks the system for the next monitor.
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
  return TRUE;
}

// Appends to the list one entry for each monitor that answers. Both functions are looked up by
// name, so the module still loads on a system that lacks them; false then tells the caller to use
// the whole screen instead.
bool EnumerateMonitors(std::vector<MonitorEntry>& monitors) {
  // The module is one every GUI process has loaded: looked up, never held.
  HMODULE user = ::GetModuleHandleA("user32.dll");
  if (!user) return false;
  EnumMonitorsFunction enumerate =
      reinterpret_cast<EnumMonitorsFunction>(::GetProcAddress(user, "EnumDisplayMonitors"));
  MonitorInfoFunction information = reinterpret_cast<MonitorInfoFunction>(::GetProcAddress(user, "GetMonitorInfoA"));
  if (!enumerate || !information) return false;
  std::vector<HMONITOR> handles;
  if (!enumerate(0, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&handles))) return false;
  for (HMONITOR handle : handles) {
    MONITORINFOEXA info;
    memset(&info, 0, sizeof info);
    // The size tells GetMonitorInfoA that this is the extended structure with room for the device
    // name. With the size of the plain MONITORINFO, the name would not be filled in.
    info.cbSize = sizeof info;
    // A monitor that gives no information is left out, so the list can be shorter than the number
    // of handles.
    if (!information(handle, reinterpret_cast<LPMONITORINFO>(&info))) continue;
    info.szDevice[sizeof info.szDevice - 1] = 0;
    monitors.push_back({info.rcMonitor, info.szDevice});
  }
  return true;
}

// The desktop window covers the primary monitor, so this is not the area of all monitors together.
// The rectangle stays all zero if the call fails.
RECT DesktopRect() {
  RECT rect = {0, 0, 0, 0};
  ::GetWindowRect(::GetDesktopWindow(), &rect);
  return rect;
}

// Runs the box text with the style first and the caller's arguments after
// it; a register that designates a variable or a constant is handed on by
// reference, so that the script sees the caller's own value.
void RunBaseBox(VarRegister& result, VarRegister* args, int count, UINT style, bool asking) {
  Processor* processor = GUIProcessor();
  if (!processor) return;
  // One register more than the caller passed, for the style. With style 0x30 and two arguments the
  // script function receives three: 48, the first and the second. The vector gets its full size at
  // once and lives until RunFunction returns, so the registers stay in place during the call.
  std::vector<VarRegister> handed(static_cast<size_t>(count) + 1);
  handed[0] = static_cast<int>(style);
  for (int i = 0; i < count; ++i) {
    VarRegister& from = args[i];
    VarRegister& to = handed[static_cast<size_t>(i) + 1];
    // A value owned by the register has no variable behind it, so it is copied into the new
    // register.
    if (from.GetType() == VarRegister::kOwnValue) {
      to.GetTemp() = from.GetVar();
    } else {
      to.PointTo(&from.GetVar());
      to.SetRef();
    }
  }
  processor->RunFunction(result, BaseBoxSource(asking), handed.data(), count + 1);
}

// The class-name test of the host's main windows.
bool IsHostWindowClass(HWND window) {
  // A class name longer than the buffer is cut off, which does no harm because only its first ten
  // characters are compared.
  char name[64] = {0};
  if (!::GetClassNameA(window, name, sizeof name)) return false;
  const size_t n = strlen(kHostWindowPrefix);
  if (strlen(name) < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (toupper(static_cast<unsigned char>(name[i])) != kHostWindowPrefix[i]) return false;
  return true;
}

struct WindowSearch {
  DWORD processId;
  HWND found;
};

// Called for one top-level window after another. TRUE goes on to the next window; FALSE ends the
// search at the first match, so later windows of the same process are not considered.
BOOL CALLBACK FindHostWindow(HWND window, LPARAM data) {
  WindowSearch& search = *reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner != search.processId || !IsHostWindowClass(window)) return TRUE;
  search.found = window;
  return FALSE;
}

// Windows may have no foreground window, for instance while activation is changing. The owner then
// stays 0, and the test of the handle keeps a process id of 0 from matching it.
bool ForegroundIsOfProcess(DWORD processId) {
  HWND foreground = ::GetForegroundWindow();
  DWORD owner = 0;
  if (foreground) ::GetWindowThreadProcessId(foreground, &owner);
  return foreground && owner == processId;
}

}  // namespace

// For example, style 0x30 with a given window answers that window, while style 0x2030 has the
// task-modal bit and answers the main window. The answer can be 0, which gives a box without an
// owner.
HWND MessageBoxOwner(UINT style, HWND mainWindow, HWND given) {
  if (given && !(style & (kSystemModal | kTaskModal))) return given;
  return mainWindow;
}

// Both answers are string literals, so the pointer stays valid and must not be freed.
const char* BaseBoxSource(bool asking) {
  return asking ? "parest p; return _BaseBox2([@p]);" : "parest p; return _BaseBox1([@p]);";
}

bool StorePlacementModes(Variable& table, int32_t mode, VarRegister* names, int count) {
  const ErrorMark mark;
  // A table that is no vector, or has no elements, is rebuilt with a single element 0, the default
  // mode. The code below relies on that element being there.
  if (!table.IsVector() || table.GetDim() == 0) {
    table.Clear();
    table.Init(ZV_VECTOR, 1);
    if (table.GetDim() != 1) return false;
    table[0] = 0;
  }
  if (count <= 0) {
    table[0] = static_cast<int>(mode);
    return true;
  }
  for (int i = 0; i < count && !mark.Failed(); ++i) {
    const Variable& name = GUIDesignated(names[i].GetVar());
    if (!name.IsString()) {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
      return false;
    }
    bool found = false;
    // The search starts at 1 because element 0 holds the default mode, not a pair. Entries that
    // are no pair are skipped. From a table [0], mode 3 with the names "a", "b", "a" gives [0,
    // ["a", 3], ["b", 3]]: the last name finds the pair the first one added, so no duplicate
    // arises.
    for (int32_t at = 1; at < table.GetDim() && !found; ++at) {
      Variable& pair = table[at];
      if (pair.IsVector() && pair.GetDim() >= 2 && pair[0].Equal(name)) {
        pair[1] = static_cast<int>(mode);
        found = true;
      }
    }
    if (found) continue;
    Variable pair;
    pair.Init(ZV_VECTOR, 2);
    if (pair.GetDim() != 2) return false;
    pair[0] = name;
    pair[1] = static_cast<int>(mode);
    table.vMoveAppend(pair);
  }
  return true;
}

bool BringToForeground(HWND window) {
  if (!window || !::IsWindow(window)) return false;
  // The tries are counted as well as timed: a clock that stands still must
  // not keep the loop going.
  const DWORD start = ::GetTickCount();
  // Allows 1000 / 20 = 50 waits, so at most 51 tries. The foreground window is read back after
  // each try because Windows may refuse the request. The calling thread sleeps between tries and
  // handles no messages meanwhile.
  for (DWORD tries = 0; tries <= kForegroundTime / kForegroundWait; ++tries) {
    ::SetForegroundWindow(window);
    if (::GetForegroundWindow() == window) return true;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    if (::GetTickCount() - start >= kForegroundTime) break;
    ::Sleep(kForegroundWait);
  }
  return false;
}

HWND ProcessMainWindow(DWORD processId) {
  // EnumWindows answers FALSE when the callback stops it as well as when it fails, so its result
  // is ignored and the found handle alone decides.
  WindowSearch search = {processId, 0};
  ::EnumWindows(FindHostWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// ---------------------------------------------------------------- boxes

void MessageBoxHandler(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  if (count != 3 && count != 4) {
    ZelkError(ERR_WRONG_PARAMETER_NUMBER);
    return;
  }
  // These hold the converted texts, to which the pointers below may refer, so they must live until
  // the box has closed.
  string_t<char> caption, text;
  const char* captionText = GetStrArg(caption, args[0].GetVar());
  const char* bodyText = GetStrArg(text, args[1].GetVar());
  // Both texts are converted before this test, so an error in either one stops the handler before
  // a box appears.
  if (mark.Failed()) return;
  const UINT style = static_cast<UINT>(args[2].GetVar().GetLongNumb());
  HWND given = 0;
  if (count == 4) {
    Variable& owner = GUIDesignated(args[3].GetVar());
    if (!GUIIsInstanceOf(owner, "GWnd")) {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
      return;
    }
    // The class test above looks at the script object only. It may have no native window joined to
    // it, or one that is closed, and either case is GUI error 0.
    GWnd* window = dynamic_cast<GWnd*>(ZkPartnerOfObject(owner.GetZObject()));
    if (!window || !window->m_hWnd || !::IsWindow(window->m_hWnd)) {
      GUI_ERROR(GUI_WINDOW_MUST_BE_OPENED, nullptr);
      return;
    }
    given = window->m_hWnd;
  }
  const HWND owner = MessageBoxOwner(style, MainWindowHandle(), given);
  // The script gives the caption first and the text second, while MessageBoxA takes the text
  // first. A text that is absent is shown as empty. The result is the number of the button
  // pressed, or 0 if the box could not be shown.
  result = ::MessageBoxA(owner, bodyText ? bodyText : "", captionText ? captionText : "", style);
}

void ErrorBoxHandler(VarRegister& result, VarRegister* args, int count, void*) {
  RunBaseBox(result, args, count, 0x30, false);
}
void InformationBoxHandler(VarRegister& result, VarRegister* args, int count, void*) {
  RunBaseBox(result, args, count, 0x40, false);
}
void StopBoxHandler(VarRegister& result, VarRegister* args, int count, void*) {
  RunBaseBox(result, args, count, 0x10, false);
}
void ConfirmationBoxHandler(VarRegister& result, VarRegister* args, int count, void*) {
  // In Windows message-box style bits, 0x23 is the question icon (0x20) with Yes, No and Cancel
  // (3); the 0x24 below differs only in offering Yes and No (4).
  RunBaseBox(result, args, count, 0x23, true);
}
void QuestionBoxHandler(VarRegister& result, VarRegister* args, int count, void*) {
  RunBaseBox(result, args, count, 0x24, true);
}
void AbortBoxHandler(VarRegister& result, VarRegister* args, int count, void*) {
  RunBaseBox(result, args, count, 0x02, true);
}

// ---------------------------------------------------------------- windows, cursor, screen

void IsWndOpenHandler(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 1) return;
  const HWND window = static_cast<HWND>(args[0].GetVar().GetLongNumb());
  SetBoolResult(result, window && ::IsWindow(window));
}

void BeepHandler(VarRegister&, VarRegister*, int, void*) { ::MessageBeep(0); }

void BeginWaitCursorHandler(VarRegister&, VarRegister*, int, void*) { BeginWaitCursor(); }
void EndWaitCursorHandler(VarRegister&, VarRegister*, int, void*) { EndWaitCursor(); }
void IsWaitCursorHandler(VarRegister& result, VarRegister*, int, void*) {
  SetBoolResult(result, IsWaitCursorActive());
}

void GetScreenSizeHandler(VarRegister& result, VarRegister*, int, void*) {
  const RECT rect = DesktopRect();
  // Width and height, in that order: a desktop of 1920 by 1080 gives [1920, 1080].
  SetIntVector(result, {static_cast<int32_t>(rect.right - rect.left), static_cast<int32_t>(rect.bottom - rect.top)});
}

void GetScreenDepthHandler(VarRegister& result, VarRegister*, int, void*) { result = ScreenDepth(); }

void GetMonitorRectsHandler(VarRegister& result, VarRegister*, int, void*) {
  Processor* processor = GUIProcessor();
  if (!processor) return;
  std::vector<MonitorEntry> monitors;
  // Without monitor enumeration the desktop stands in as the only monitor, so the script still
  // gets a vector with one rectangle. Rectangles of enumerated monitors may have negative
  // coordinates, as for a monitor to the left of the primary one.
  if (!EnumerateMonitors(monitors)) monitors.assign(1, {DesktopRect(), std::string()});
  Variable& out = result.GetTemp();
  out.Clear();
  out.Init(ZV_VECTOR, static_cast<int32_t>(monitors.size()));
  if (out.GetDim() != static_cast<int32_t>(monitors.size())) return;
  for (size_t i = 0; i < monitors.size(); ++i) MakeRect(processor, out.GetArray()[i], monitors[i].rect);
}

void GetMonitorDepthsHandler(VarRegister& result, VarRegister*, int, void*) {
  std::vector<MonitorEntry> monitors;
  std::vector<int32_t> depths;
  if (!EnumerateMonitors(monitors)) {
    depths.push_back(ScreenDepth());
  } else {
    for (const MonitorEntry& monitor : monitors) {
      HDC dc = ::CreateDCA("DISPLAY", monitor.device.c_str(), nullptr, nullptr);
      // A device whose context cannot be created is entered with depth 0 instead of being skipped,
      // so the depths keep the order and number of the enumerated monitors.
      depths.push_back(DepthOf(dc));
      if (dc) ::DeleteDC(dc);
    }
  }
  SetIntVector(result, depths);
}

void GetKeyStateHandler(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 1) return;
  const int key = args[0].GetVar().GetLongNumb();
  // Only the top bit means that the key is down now. The lowest bit can be set for a key pressed
  // earlier and already released, so 0x8001 gives true and 0x0001 gives false.
  SetBoolResult(result, (static_cast<uint16_t>(::GetAsyncKeyState(key)) & 0x8000) != 0);
}

void StoreWndPlacementHandler(VarRegister&, VarRegister* args, int count, void*) {
  GUIData* data = GuiData();
  if (!data || count < 1) return;
  // The first argument is the mode and the rest are names. With the mode alone the count passed on
  // is 0, which sets the default mode.
  StorePlacementModes(data->PlacementModes(), args[0].GetVar().GetLongNumb(), args + 1, count - 1);
}

void BmpFromResourceHandler(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  if (count < 1) return;
  COLORREF background = ::GetSysColor(COLOR_BTNFACE);
  int rest = count - 1;
  // The colour is optional and comes last, so it is recognised by its class and taken off the
  // count. With a name and a colour, rest goes from 1 to 0; with a name, a library and a colour,
  // from 2 to 1. Requiring rest above 0 keeps the first argument from being taken as the colour.
  if (rest > 0 && GUIIsInstanceOf(args[count - 1].GetVar(), "ColorRef")) {
    Variable& colour = GUIDesignated(args[count - 1].GetVar());
    if (Variable* clrf = GUIMember(colour, "clrf")) background = static_cast<COLORREF>(clrf->GetLongNumb());
    --rest;
  }
  if (rest > 1) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  std::string library;
  if (rest == 1) {
    Variable& given = GUIDesignated(args[1].GetVar());
    if (!given.IsString()) {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
      return;
    }
    library = given.GetData() ? given.GetData() : "";
  }
  Variable& nameValue = GUIDesignated(args[0].GetVar());
  const std::string name = nameValue.IsString() && nameValue.GetData() ? nameValue.GetData() : "";
  Variable made;
  if (!GetBmpFromList(made, name, library, background) || made.GetType() == ZV_EMPTY) {
    // Reported only when no error was raised since the mark, so that a more exact error from the
    // loading is not followed by this general one.
    if (!mark.Failed()) GUI_ERROR(GUI_CANT_LOAD_RES, name.c_str());
    return;
  }
  result.GetTemp().Move(made);
}

// A null window handle makes Windows invalidate and redraw all windows, not only those of this
// process.
void InvalidateScreenHandler(VarRegister&, VarRegister*, int, void*) { ::InvalidateRect(0, nullptr, TRUE); }

void GetSysColorHandler(VarRegister& result, VarRegister* args, int count, void*) {
  Processor* processor = GUIProcessor();
  if (!processor || count < 1) return;
  VarRegister colour;
  // The colour number is handed to the script class ColorRef as its constructor's one argument,
  // and the finished object is then moved into the result.
  colour = static_cast<int>(::GetSysColor(args[0].GetVar().GetLongNumb()));
  Variable made;
  processor->MakeInstance(made, "ColorRef", &colour, 1);
  result.GetTemp().Move(made);
}

// ---------------------------------------------------------------- the main window

void BringProcessToTopHandler(VarRegister&, VarRegister* args, int count, void*) {
  if (count == 0) {
    // Nothing is done when any window of the process is already in front, so a dialog of the
    // application keeps the focus instead of losing it to the main window.
    if (ForegroundIsOfProcess(::GetCurrentProcessId())) return;
    BringToForeground(MainWindowHandle());
    return;
  }
  if (count != 1 || !GUIDesignated(args[0].GetVar()).IsNumber()) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  const DWORD processId = static_cast<DWORD>(GUIDesignated(args[0].GetVar()).GetLongNumb());
  if (ForegroundIsOfProcess(processId)) return;
  // A process without a host window gives 0, which BringToForeground turns down at once. Whether
  // the window came to the front is not reported to the script.
  BringToForeground(ProcessMainWindow(processId));
}

void SetProcessTitleHandler(VarRegister&, VarRegister* args, int count, void*) {
  const HWND main = MainWindowHandle();
  if (count < 1 || !main) return;
  string_t<char> title;
  // When the argument yields no text, the title stays as it was.
  if (const char* text = GetStrArg(title, args[0].GetVar())) ::SetWindowTextA(main, text);
}

void ShowProcessButtonHandler(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 1) return;
  const bool show = BooleanArg(args[0]);
  // This shows or hides the main window itself; its taskbar button comes and goes with it.
  if (const HWND main = MainWindowHandle()) ::ShowWindow(main, show ? SW_SHOW : SW_HIDE);
}

void EnableProcessCloseHandler(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 1) return;
  const bool enabled = BooleanArg(args[0]);
  if (GUIData* data = GuiData()) data->SetProcessCloseEnabled(enabled ? 1 : 0);
}

// ---------------------------------------------------------------- description methods

void GetDecorSizeHandler(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 1) return;
  // The description object is the last argument, after any the script passed.
  Variable& description = args[count - 1].GetVar();
  const GUIDecorMetricsData& metrics = GUIDecorMetrics();
  int32_t width = 0, height = 0;
  // An empty flag is false, as the window reads it; another value that is
  // no boolean is error 73.
  if (GUIReadBool(description, "HasBorder")) {
    width = 2 * metrics.FrameWidth;
    height = 2 * metrics.FrameHeight;
    Variable* caption = GUIMember(description, "Caption");
    const Variable* shown = caption ? &GUIDesignated(*caption) : nullptr;
    // An empty value or an empty text is no caption. A value of another type, such as a number,
    // counts as one without being resolved to its text.
    const bool hasCaption =
        shown && shown->GetType() != ZV_EMPTY && !(shown->IsString() && (!shown->GetData() || !*shown->GetData()));
    if (hasCaption) height += metrics.CaptionHeight;
  }
  if (GUIReadBool(description, "HasVScroll")) width += metrics.VScrollWidth;
  if (GUIReadBool(description, "HasHScroll")) height += metrics.HScrollHeight;
  SetIntVector(result, {width, height});
}

void MapBmpDataHandler(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 1) return;
  Variable& description = args[count - 1].GetVar();
  COLORREF colour = ::GetSysColor(COLOR_BTNFACE);
  // With two or more arguments the first is the colour. If it has no "clrf" member, the
  // button-face colour stays in use.
  if (count >= 2) {
    Variable& given = GUIDesignated(args[0].GetVar());
    if (Variable* clrf = GUIMember(given, "clrf")) colour = static_cast<COLORREF>(clrf->GetLongNumb());
  }
  Variable* field = GUIMember(description, "Data");
  if (!field) return;
  const Variable& data = GUIDesignated(*field);
  Variable& out = result.GetTemp();
  out.Clear();
  // Data that is no string is handed back unchanged, since there are no bytes here to recolour.
  if (!data.IsString()) {
    out = data;
    return;
  }
  // A copy of its own: the description keeps its bytes.
  const int32_t length = data.GetLen();
  out.Init(ZV_STRING, length);
  // Checks that the new string really has the full length before copying. Empty data ends here
  // too, with an empty string as the result.
  if (length <= 0 || !out.GetData() || out.GetLen() != length || !data.GetData()) return;
  // Copied by length, because bitmap bytes may include zeros that would end a text copy early. The
  // recolouring then works in place on this copy.
  memcpy(out.GetData(), data.GetData(), static_cast<size_t>(length));
  RecolourBmpFileGreys(reinterpret_cast<uint8_t*>(out.GetData()), static_cast<size_t>(length), colour);
}

}  // namespace zk::gui
