// testhooks.h: calls that only tests (and a host's scripted run) make, to
// steer the platform layer or look inside it. Each subsystem keeps its hooks
// in a block of its own below.
//
// Window system: injected input, the virtual clock and pumping.
//
// Injected input enters the one input queue exactly as the presenter's
// does: keys go to the focus window with the Win32 lParam bits, the mouse
// moves the cursor and goes to the capture window or the window under it.
// The virtual clock, once on, holds GetTickCount, message times, timers,
// the caret's blinking and double-click times still; ZkAdvanceClock moves
// it to each due time of the calling thread's timers in turn and pumps
// that thread's messages there, ZkJumpClock moves it at once without
// pumping.
#ifndef ZELK_PLATFORM_TESTHOOKS_H
#define ZELK_PLATFORM_TESTHOOKS_H

#include <windows.h>

extern "C" {

// Key press (down) or release of a virtual key.
void ZkInjectKey(UINT vk, BOOL down);
// The same with the character the presenter's keyboard gives for it (0 for
// the layer's US layout); TranslateMessage then makes that character.
void ZkInjectKeyChar(UINT vk, BOOL down, WCHAR character);
// Moves the cursor to a screen point.
void ZkInjectMouseMove(int x, int y);
// VK_LBUTTON, VK_RBUTTON or VK_MBUTTON at the cursor.
void ZkInjectMouseButton(UINT button, BOOL down);
// A wheel turn of delta (WHEEL_DELTA per notch) to the focus window.
void ZkInjectMouseWheel(int delta);
// Forgets key and button state, pending input and the last click.
void ZkResetInput(void);

// Switches the virtual clock on (starting where GetTickCount stands) or off.
void ZkUseVirtualClock(BOOL on);
// Steps the virtual clock by ms, stopping at each due timer to pump.
void ZkAdvanceClock(DWORD ms);
// Moves the virtual clock by ms at once; nothing is pumped.
void ZkJumpClock(DWORD ms);
// Dispatches every message waiting for the calling thread (translated);
// answers how many. A WM_QUIT found is put back and ends the pumping.
int ZkPumpMessages(void);

// Whether the caret is drawn now: created, shown, in its window's active
// top-level window and in the visible half of its blink.
BOOL ZkCaretShown(void);

// Scripted answers: the next message box answers with the button id, the
// next popup menu chooses the command (0 cancels it).
void ZkQueueBoxAnswer(int answer);
void ZkQueueMenuAnswer(UINT command);
void ZkClearAnswers(void);
// The next modal dialog that runs out of messages without a user gets
// WM_COMMAND with this id (as the UI script's "dialog ID" line does); one
// without such an answer gets IDCANCEL once.
void ZkQueueDialogCommand(UINT command);
// Queues the answer of a common dialog in the UI script's form: "file
// PATH" (several: "file PATH|PATH|..."), "font FACE,POINTS[,bold][,italic]
// [,underline][,strikeout][,#RRGGBB]", "color #RRGGBB", or for any of the
// three "cancel" and "help" (press the help button, then take the next
// answer), and for font and color "ok" (keep the initial choice). FALSE
// for a line of another form.
int ZkQueueDialogAnswer(const char* line);
// Reads a UI script, one step a line: "answer ID" (a number or OK, CANCEL,
// ABORT, RETRY, IGNORE, YES, NO, CLOSE, HELP, TRYAGAIN, CONTINUE) and
// "menu ID" answer the next box and popup, "dialog ID" presses a command of
// the next modal dialog that waits without a user; the input steps "key VK down|up"
// (a number, or a letter or digit), "move X Y", "click X Y" and
// "close [CLASSPREFIX]" (WM_CLOSE to the first top-level window whose class
// starts so, else to the foreground window) run one at a time whenever a
// thread waits in GetMessage with nothing to do; the common
// dialogs' answers "file ...", "font ...", "color ..." and "format ..." are those of
// ZkQueueDialogAnswer. Blank lines and lines
// starting with '#' are skipped. A bad line is reported on standard error as "FILE(LINE):
// message" and skipped. Answers how many bad lines there were, or -1 when
// the file cannot be read. A host's ZELK_UI_SCRIPT is read this way.
int ZkLoadUiScript(const char* path);
// The log of the boxes and menus shown so far, a line each (caption, text,
// style and answer); answers its length and copies as much as fits.
int ZkGetUiLog(char* buffer, int size);
void ZkClearUiLog(void);

}  // extern "C"

// ---- Text log of the drawing layer ----------------------------------------
// While enabled, every TextOut, ExtTextOut and every line DrawText draws
// adds an entry: the call, the text, where it went and in which font. The
// log keeps the first ZK_TEXT_LOG_LIMIT entries; text longer than the entry
// holds is cut (length keeps the full count).
#define ZK_TEXT_LOG_LIMIT 4096
#define ZK_TEXT_LOG_TEXT 256

typedef struct ZkTextLogEntry {
  char call[16];                   // "TextOut", "ExtTextOut" or "DrawText"
  WCHAR text[ZK_TEXT_LOG_TEXT];    // zero-terminated
  int length;                      // characters drawn
  POINT reference;                 // device point the text is aligned to
  RECT box;                        // device box of the cells (before any turn)
  LOGFONTW font;                   // the selected font as created
  int cellHeight;                  // the font's cell, device pixels
  int advance;                     // pixels each character advances
} ZkTextLogEntry;

extern "C" {
// Clears the log and switches it on or off.
void ZkTextLogReset(BOOL enabled);
UINT ZkTextLogCount(void);
// Copies entry `index` (0 first); FALSE when there is none.
BOOL ZkTextLogGet(UINT index, ZkTextLogEntry* entry);
}


// ---- Window surfaces ---------------------------------------------------------
// Top-level windows keep their pixels in a surface of their own (see
// platform/zkwindowsurface.h). With ZELK_DUMP_SURFACES set to a folder,
// each top-level window's surface is written there as a binary PPM when
// the window is destroyed (NNNN-CLASS.ppm).
extern "C" {
// Writes the top-level window's surface to `path` as a binary PPM (P6);
// FALSE for a child or unknown window or when the file cannot be written.
BOOL ZkDumpSurface(HWND hwnd, const char* path);
}

// ---- The notification area ---------------------------------------------------
// The icons Shell_NotifyIcon keeps (platform/winshell.h).
extern "C" {
// How many icons the area holds.
int ZkNotifyIconCount(void);
// Copies the tip of the window's icon `id` (at most size - 1 characters and
// a zero); FALSE when there is no such icon.
BOOL ZkNotifyIconTip(HWND hwnd, UINT id, char* buffer, int size);
// The area's copy of the icon's image; 0 when there is none.
HICON ZkNotifyIconImage(HWND hwnd, UINT id);
// A click of VK_LBUTTON, VK_RBUTTON or VK_MBUTTON on the icon: its callback
// message is posted to its window twice, wParam the id and lParam the
// button's down message, then its up message (with `twice`, down, up,
// double click, up). FALSE when there is no such icon or it has no
// callback message.
BOOL ZkClickNotifyIcon(HWND hwnd, UINT id, UINT button, BOOL twice);
}

#endif

// ---- Scroll bars ---------------------------------------------------------------
extern "C" {
// The ESB_ arrows EnableScrollBar left disabled on the window's bar
// (SB_HORZ, SB_VERT or SB_CTL); FALSE for an unknown window or bar.
BOOL ZkScrollBarDisabled(HWND hwnd, int bar, UINT* arrows);
}
