// zelkwnd: the main-window library of the host programs.
//
// The hosts do not build their main window themselves; they ask this
// library for it and hand it the interpreter. The main window is an
// overlapped window of the platform's window system (shown on a display
// when one is present, headless otherwise), of a class whose name begins
// with "ZELKWINDOW", and the class library's main window of the thread
// that creates it. It ends the application (a quit message on its thread,
// so that the host's loop returns and the host exits with the code the
// script set) when the interpreter reports the application's end with
// message 0x465 or when it is closed; the window itself lives on until
// DestroyMainWindows.
#pragma once

#include <windows.h>

class Interpreter;
class Processor;

// The main window object; opaque to the hosts.
struct ZelkMainWindow;

// The message the interpreter posts to the main window when the
// application ends.
enum : UINT { WM_ZELK_END_APPLICATION = 0x465 };

extern "C" {

// The main window, or null when it cannot be created. The icon name and
// the interpreter may be null.
ZelkMainWindow* CreateMainWindows(HINSTANCE instance, const char* name, const char* iconName,
                                  Interpreter* interpreter);
// Batch mode: no user interaction; the window stays hidden and no window
// of the process is put on a display, so boxes answer unseen.
void SetBatch(ZelkMainWindow* window, int flag);
// Attaches the processor, or detaches it with null.
void SetProcessor(ZelkMainWindow* window, Processor* processor);
// A console for the window's output; the service host asks for it.
void SetConsole(ZelkMainWindow* window, int flag);

// The window handle, for showing, hiding and titling the window.
HWND GetMainWindowHandle(ZelkMainWindow* window);
// Destroys the window and the object.
void DestroyMainWindows(ZelkMainWindow* window);
// Whether batch mode and a console are set, and the attached processor.
int IsMainWindowBatch(ZelkMainWindow* window);
int HasMainWindowConsole(ZelkMainWindow* window);
Processor* GetMainWindowProcessor(ZelkMainWindow* window);
// Whether the instance carried the icon resource CreateMainWindows was given.
int IsMainWindowIconCarried(ZelkMainWindow* window);

}  // extern "C"
