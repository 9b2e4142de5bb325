// The global functions of the GUI extension and the native methods of two
// description classes: message boxes, the wait cursor, the screen and its
// monitors, key state, placement modes, bitmaps, system colours and the
// application's main window.
//
// Each handler takes its arguments as the binding table hands them over
// (the argument registers and their count); the decisions that need no
// script are separate functions, so that they can be checked on their own.
// What the functions keep between calls (the wait-cursor count, the
// placement modes, the close permission) lives in the run time's shared
// GUI record, one for the process.
#pragma once

#include <stdint.h>

#include <windows.h>

#include "VarRegister.h"
#include "Variable.h"

namespace zk::gui {

// The owner of a message box: a window given by the script when the style
// is neither system- nor task-modal (0x1000, 0x2000), else the main window.
HWND MessageBoxOwner(UINT style, HWND mainWindow, HWND given);

// The script text the six boxes run: _BaseBox1 for the ones that inform,
// _BaseBox2 for the ones that ask.
const char* BaseBoxSource(bool asking);

// Sets a placement mode in the table (element 0 the default mode, then
// [name, mode] pairs): with no names the default, else each name's pair,
// appended when it has none. False after error 3 for a name that is no
// text (the names before it are set).
bool StorePlacementModes(Variable& table, int32_t mode, VarRegister* names, int count);

// Tries for at most 1000 ms to make the window the foreground window,
// waiting 20 ms after each try that failed; true when it became it.
bool BringToForeground(HWND window);
// The first top-level window of the process whose class name starts with
// "ZELKWINDOW" (any case); 0 when it has none.
HWND ProcessMainWindow(DWORD processId);

// The handlers of the binding records.
void MessageBoxHandler(VarRegister& result, VarRegister* args, int count, void* context);
void ErrorBoxHandler(VarRegister& result, VarRegister* args, int count, void* context);
void InformationBoxHandler(VarRegister& result, VarRegister* args, int count, void* context);
void StopBoxHandler(VarRegister& result, VarRegister* args, int count, void* context);
void ConfirmationBoxHandler(VarRegister& result, VarRegister* args, int count, void* context);
void QuestionBoxHandler(VarRegister& result, VarRegister* args, int count, void* context);
void AbortBoxHandler(VarRegister& result, VarRegister* args, int count, void* context);
void IsWndOpenHandler(VarRegister& result, VarRegister* args, int count, void* context);
void BeepHandler(VarRegister& result, VarRegister* args, int count, void* context);
void BeginWaitCursorHandler(VarRegister& result, VarRegister* args, int count, void* context);
void EndWaitCursorHandler(VarRegister& result, VarRegister* args, int count, void* context);
void IsWaitCursorHandler(VarRegister& result, VarRegister* args, int count, void* context);
void GetScreenSizeHandler(VarRegister& result, VarRegister* args, int count, void* context);
void GetScreenDepthHandler(VarRegister& result, VarRegister* args, int count, void* context);
void GetMonitorRectsHandler(VarRegister& result, VarRegister* args, int count, void* context);
void GetMonitorDepthsHandler(VarRegister& result, VarRegister* args, int count, void* context);
void GetKeyStateHandler(VarRegister& result, VarRegister* args, int count, void* context);
void StoreWndPlacementHandler(VarRegister& result, VarRegister* args, int count, void* context);
void BmpFromResourceHandler(VarRegister& result, VarRegister* args, int count, void* context);
void InvalidateScreenHandler(VarRegister& result, VarRegister* args, int count, void* context);
void GetSysColorHandler(VarRegister& result, VarRegister* args, int count, void* context);
void BringProcessToTopHandler(VarRegister& result, VarRegister* args, int count, void* context);
void SetProcessTitleHandler(VarRegister& result, VarRegister* args, int count, void* context);
void ShowProcessButtonHandler(VarRegister& result, VarRegister* args, int count, void* context);
void EnableProcessCloseHandler(VarRegister& result, VarRegister* args, int count, void* context);

// FrmWnd::GetDecorSize and FrmFile::MapBmpData (with or without a colour).
void GetDecorSizeHandler(VarRegister& result, VarRegister* args, int count, void* context);
void MapBmpDataHandler(VarRegister& result, VarRegister* args, int count, void* context);

}  // namespace zk::gui
