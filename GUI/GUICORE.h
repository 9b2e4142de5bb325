// GUICORE: what every native handler of the GUI extension stands on.
//
// The module's own state is small: its instance handle (the key under which
// the run time keeps the module's error base, and the module its default
// window template comes from), the decoration metrics read once from the
// system, the accelerator tables it built itself, and the two script
// functions Frm::GetID and Frm::GetStr, fetched on first use and kept for
// the life of the process. The shared state of the GUI (the Frm object, the
// font table, the placement modes, the wait cursor) lives in the run
// time's GUIData record instead, so that it outlives a reload of the
// module; GuiData() finds it.
//
// Errors: GUI error N is local code N of the module's error table plus the
// module's error base; core errors are reported with ZelkError and no base.
// A module that the run time's loader did not register has no base: its
// errors and warnings then go to the debugger output only.
//
// Arguments: ids and texts of descriptions may be numbers, texts or
// symbolic names (FrmKey objects and the like); the conversions below turn
// them into ids, numbers and narrow texts, resolving names through the Frm
// library module's script functions.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "GuiString.h"
#include "Interpreter.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkExtension.h"

// ---- the error table's local codes
enum GUIErrorCode : int32_t {
  GUI_WINDOW_MUST_BE_OPENED = 0,
  GUI_WINDOW_MUST_BE_CLOSED = 1,
  GUI_CANT_OPEN_WINDOW = 2,
  GUI_CANT_CLOSE_WINDOW = 3,
  GUI_UNKNOWN_EVENT = 4,
  GUI_EVENT_IS_TOO_BIG = 5,
  GUI_CANT_REGISTER_WNDCLASS = 6,
  GUI_CANT_LOAD_RES = 7,
  GUI_CANT_ADD_GLUE_PAIR = 8,
  GUI_CANT_REMOVE_GLUE_PAIR = 9,
  GUI_CANT_ADJUST_GLUE_ITEMS = 10,
  GUI_UNDEFINED_ITEM = 11,
  GUI_WRONG_TYPE_OF_ITEM = 12,
  GUI_CANT_ADD_ITEM = 13,
  GUI_MUST_BE_GROUP_START = 14,
  GUI_OUT_OF_GROUP = 15,
  GUI_UNDEFINED_LBOX_ITEM = 16,
  GUI_OUT_OF_LBOX = 17,
  GUI_LBOX_MUST_BE_MULTISEL = 18,
  GUI_OUT_OF_EDIT = 19,
  GUI_OUT_OF_TABLE = 20,
  GUI_TABLE_MUST_BE_MULTISEL = 21,
  GUI_TOO_WIDE_COLUMNS = 22,
  GUI_OUT_OF_TREE = 23,
  GUI_UNDEFINED_MENU = 24,
  GUI_UNDEFINED_MENU_ITEM = 25,
  GUI_MENU_MAY_BE_INSERTED_ONCE = 26,
  GUI_CARET_MAY_BE_ONLY_ONE = 27,
  GUI_CANT_LOAD_RICHEDIT = 28,
  GUI_TOOLTIP_WND_CLOSED = 29,
  GUI_UNDEFINED_TOOLTIP = 30,
  GUI_ERROR_COUNT = 31,
};

// The module's error table: 31 records in code order and the null record.
const ZkErrorRecord* GUIErrorTable();

// The identification text, copied as strncpy copies: at most `size`
// characters; a buffer no longer than the text gets no terminator.
char* GUICopyIdentification(char* buffer, int size);

// ---- the module

// The library's instance handle ("winkit"); 0 while it is not loaded as a
// library (the tests link its code directly).
HINSTANCE GetGUIInstance();
// Tests set the handle the error base is looked up with.
void SetGUIInstance(HINSTANCE instance);

// The window class of the controls the extension paints itself: global,
// sharing the parent's device context, with double clicks, the arrow
// cursor, no background brush and no icon; registered through the class
// layer's generated-class service on first use.
const char* GUIControlClassName();

// Frame width, frame height, caption height, vertical scroll-bar width and
// horizontal scroll-bar height, read once from the system.
struct GUIDecorMetricsData {
  int32_t FrameWidth;
  int32_t FrameHeight;
  int32_t CaptionHeight;
  int32_t VScrollWidth;
  int32_t HScrollHeight;
};
const GUIDecorMetricsData& GUIDecorMetrics();

// The accelerator tables the library built from AccelList descriptions: a
// window that releases its table removes it here; the rest are destroyed
// when the library is unloaded.
void GUIAddOwnAccel(HACCEL table);
void GUIReleaseOwnAccel(HACCEL table);
void GUIDestroyOwnAccels();

// The run time's shared GUI record; null without a registry.
GUIData* GuiData();

// The processor the GUI calls scripts on: the calling thread's (the
// registry's choice), null without one.
Processor* GUIProcessor();

// ---- errors

// Reports GUI error `code` with the reporting site and the text (may be
// null). Without a module error base: "GUI Error: %d, at line %d in file
// %s\r\n" to the debugger output and nothing to the script.
void GUIError(int32_t code, int32_t line, const char* file, const char* text);
// Reports GUI warning `code`; without a base "GUI Warning: %d\r\n" to the
// debugger output.
void GUIWarning(int32_t code, const char* text);
// The errors that name an item: the text is "ID = <id>".
void GUIErrorUndefinedItem(int32_t line, const char* file, int32_t id);     // 11
void GUIErrorWrongItemType(int32_t line, const char* file, int32_t id);     // 12
void GUIErrorCantAddItem(int32_t line, const char* file, int32_t id);       // 13
void GUIErrorMustBeGroupStart(int32_t line, const char* file, int32_t id);  // 14
void GUIErrorToolTipWndClosed(int32_t line, const char* file, int32_t id);  // 29
void GUIErrorUndefinedToolTip(int32_t line, const char* file, int32_t id);  // 30

#define GUI_ERROR(code, text) GUIError((code), __LINE__, __FILE__, (text))

// ---- checks

class CWnd;

// True when the native object exists; else core error 43 and false.
bool CheckGUIObject(const void* native);
// CheckGUIObject, then true when the window object has a window handle;
// else GUI error 0 and false.
bool CheckGUIWindow(const CWnd* window);
// True when the value can serve as a text argument: it has text data, its
// class is or directly derives from WString, or from FrmKey.
bool IsTextArg(const Variable& value);
// True when the value is or designates an object of the class or of a
// class derived from it at any depth (compared by the name's name id).
bool GUIIsInstanceOf(const Variable& value, const char* className);

// ---- conversions

// A number gives its integer value; anything else is resolved by the script
// function Frm::GetID.
int32_t GetIDArg(Variable& value);
// A number gives its integer value; a text is read as a whole-number
// expression (see GUICORE.cpp); anything else is core error 3 and 0.
int32_t GetNumberArg(Variable& value);
// The text of a string, of a WString, or of a text id (Frm::GetStr), left
// in `out`; null when there is none.
const char* GetStrArg(string_t<char>& out, Variable& value);
// The destination becomes a String with the ANSI text of the source;
// answers the destination's text.
const char* CopyStrArg(Variable& destination, Variable& source);
// The destination becomes a String holding the text, or, when wide, a new
// WString holding it as UTF-16.
void SetStrResult(Variable& destination, const char* text, bool wide);
// The same from a String value.
void SetVarStrResult(Variable& destination, Variable& source, bool wide);

// The value a pointer or reference designates, followed to its end; the
// value itself when it is neither.
const Variable& GUIDesignated(const Variable& value);
inline Variable& GUIDesignated(Variable& value) {
  return const_cast<Variable&>(GUIDesignated(static_cast<const Variable&>(value)));
}

// The cached Frm::GetID and Frm::GetStr are fetched again after this (tests
// build a processor each).
void GUIForgetCachedFunctions();

// ---- the window-procedure boundary

// Runs a window message's handling and answers its result. An exception of
// the GUI's string or set templates (or a failed allocation) must not leave
// a window procedure, where no guard of the run time stands: it is reported
// as core error 81 with its message, and the message answers `fallback`.
// Core error 81 with the text.
void GUIReportException(const char* text);
template <class Handling>
LRESULT GUIGuardMessage(Handling handling, LRESULT fallback) {
  try {
    return handling();
  } catch (const exception_base& e) {
    GUIReportException(e.message());
  } catch (...) {
    GUIReportException(nullptr);
  }
  return fallback;
}

// Paints a window between BeginPaint and EndPaint with the painting
// guarded as above: EndPaint runs even when the painting throws, so the
// update region is validated and the window is not sent WM_PAINT forever.
template <class Painting>
LRESULT GUIPaintGuarded(HWND hwnd, Painting painting) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd, &ps);
  GUIGuardMessage(
      [&]() -> LRESULT {
        painting(dc);
        return 0;
      },
      0);
  ::EndPaint(hwnd, &ps);
  return 0;
}
// ---- shared handlers of the binding table

// Every GUI class's copy constructor: core error 41, GUI objects cannot be
// passed by value.
void GUICopyConstructorHandler(VarRegister& result, VarRegister* args, int count, void* context);
// The destructor of the list, combo, edit, table and tree classes: the
// script object lets go of its control, which its window owns.
void GUIDetachControlHandler(VarRegister& result, VarRegister* args, int count, void* context);
// The destructor of the classes whose script object owns its native object
// (radio group, taskbar icon, the file, font and colour dialogs): breaks
// the join and deletes the native object.
void GUIDeleteJoinedHandler(VarRegister& result, VarRegister* args, int count, void* context);
