// Layer-internal: the records of the window system and their one lock.
//
// One process-wide mutex (Lock()) guards every queue, window, class and the
// input state; each queue has a condition variable its thread sleeps on.
// Window procedures, hooks and timer procedures are always called with the
// mutex released, so that they may post, send, create and destroy freely:
// code that holds the lock never calls out, and code that calls out looks
// its records up again afterwards (a window may be gone by then).
//
// Rectangles: a window keeps its window rectangle in its parent's client
// coordinates (the screen's for top-level windows) and its client
// rectangle relative to its own window rectangle, so moving a parent
// moves its children with it without touching them.
#ifndef ZELK_PLATFORM_SRC_WIN_WINDOWSYSTEM_H
#define ZELK_PLATFORM_SRC_WIN_WINDOWSYSTEM_H

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VirtualClock.h"

namespace zk {
namespace win {

typedef std::unique_lock<std::mutex> Hold;

// A message sent across threads, alive until the sender has read the result.
struct SentMessage {
  HWND Window;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
  bool CallerWide = false;  // the text form the sender used
  LRESULT Result = 0;
  bool Done = false;        // the sender may return (answered or replied)
  bool Notify = false;      // SendNotifyMessage: nobody waits
  struct Queue* Sender = nullptr;  // valid while !Done and !Notify
  // Between processes (ProcessWindows.cpp): the connection and id of the
  // send; Foreign when it came from another process, whose answer goes back
  // there; Ending how a send to another process ended (ReplyStatus).
  std::shared_ptr<struct ProcessLink> Link;
  uint32_t LinkId = 0;
  bool Foreign = false;
  uint32_t Ending = 0;
};

struct Timer {
  HWND Window;
  UINT_PTR ID;
  UINT Period;
  TIMERPROC Proc;
  uint64_t Due;    // on the layer's clock (NowMs)
  uint64_t Order;  // when it was set: ties of Due go in this order
};

// A message in the posted list; Wide tells the text form of WM_CHAR's code.
struct QueuedMessage {
  MSG Msg;
  bool Wide = false;
};

// A key or mouse event waiting in a thread's share of the input queue.
// Mouse events are hit-tested ("cooked") by their thread when it reaches
// them: then Msg becomes the client or non-client message.
struct InputEvent {
  MSG Msg;             // for the mouse before cooking: the client message, pt set
  bool Mouse = false;
  bool Cooked = false;
  bool Dropped = false;  // eaten by activation or hit nothing
  UINT Vk = 0;           // key or button whose state the event changes
  bool Down = false;
  WCHAR Char = 0;        // the presenter's character for a key, 0 for the layout's
  uint64_t Serial = 0;   // finds the event again after the lock was released
};

struct Queue {
  DWORD ThreadID = 0;
  bool Alive = true;
  std::deque<QueuedMessage> Posted;
  std::deque<InputEvent> Input;
  std::deque<std::shared_ptr<SentMessage>> Incoming;
  std::vector<std::shared_ptr<SentMessage>> Running;  // sends being run now, innermost last
  std::vector<Timer> Timers;
  bool QuitPending = false;
  int QuitCode = 0;
  int InSend = 0;  // nesting of sends from other threads being run now
  DWORD LastTime = 0;
  POINT LastPos = {0, 0};
  std::condition_variable Wake;
  std::atomic<uint32_t> Generation{0};  // grows with everything that arrives
};

struct ClassRecord {
  std::u16string Name;
  ATOM Atom = 0;
  UINT Style = 0;
  WNDPROC Proc = nullptr;
  bool Wide = false;
  int ClsExtra = 0;
  int WndExtra = 0;
  HINSTANCE Instance = 0;
  HICON Icon = 0;
  HICON IconSmall = 0;
  HCURSOR Cursor = 0;
  HBRUSH Background = 0;
  uintptr_t MenuName = 0;  // an id, or (with MenuText) 1
  std::u16string MenuText;
  std::vector<uint8_t> Extra;
  int Windows = 0;  // windows of the class alive
};

struct Property {
  std::u16string Name;  // empty for an atom
  ATOM Atom = 0;
  HANDLE Data = 0;
};

struct PaintState;  // Painting.h

struct Window {
  HWND Handle = 0;
  DWORD ThreadID = 0;
  std::shared_ptr<ClassRecord> Class;
  WNDPROC Proc = nullptr;
  bool Wide = false;
  std::u16string Text;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  HINSTANCE Instance = 0;
  HWND Parent = 0;  // 0 for top-level windows, HWND_MESSAGE for message-only ones
  HWND Owner = 0;   // top-level windows only
  std::vector<HWND> Children;  // z-order, topmost first
  UINT_PTR ID = 0;             // children: the control id
  HMENU Menu = 0;              // top-level windows: the menu bar
  HMENU SystemMenu = 0;        // the window menu, once GetSystemMenu made it
  RECT Rect = {0, 0, 0, 0};    // window rectangle, parent client coordinates
  RECT Client = {0, 0, 0, 0};  // client rectangle, relative to Rect's corner
  RECT Normal = {0, 0, 0, 0};  // restored rectangle while minimised or maximised
  POINT MinPos = {-1, -1};
  POINT MaxPos = {-1, -1};
  bool RestoreToMaximized = false;
  std::vector<uint8_t> Extra;
  LONG_PTR UserData = 0;
  std::vector<Property> Props;
  HICON IconBig = 0;
  HICON IconSmall = 0;
  bool Destroying = false;
  bool PaintPending = false;  // a WM_PAINT is due (set by the painting code)
  std::shared_ptr<PaintState> Paint;  // update region, surface, DCs (Painting.h)
};

struct CaretState {
  HWND Owner = 0;
  HBITMAP Bitmap = 0;
  int Width = 0;
  int Height = 0;
  POINT Pos = {0, 0};
  int HideCount = 1;  // a new caret is hidden
  uint64_t PhaseStart = 0;
};

struct ClickState {
  HWND Window = 0;
  UINT Vk = 0;
  DWORD Time = 0;
  POINT Pt = {0, 0};
  bool Armed = false;  // the last down can pair with the next
};

struct State {
  std::mutex Lock;
  std::map<DWORD, std::shared_ptr<Queue>> Queues;
  std::map<HWND, std::unique_ptr<Window>> Windows;
  std::vector<std::shared_ptr<ClassRecord>> Classes;
  std::vector<HWND> TopLevels;    // z-order, topmost first
  std::vector<HWND> MessageOnly;  // children of HWND_MESSAGE
  std::map<WNDPROC, bool> ProcWide;  // procedures known to take wide text
  std::vector<std::u16string> Atoms;  // atom 0xC000 + i
  HWND NextWindow = 0x40000000u;
  UINT_PTR NextThreadTimer = 0x7F00;
  uint64_t NextTimerOrder = 1;
  uint64_t NextInputSerial = 1;
  // Input state of the one input queue.
  HWND Active = 0;
  HWND Focus = 0;
  HWND Capture = 0;
  DWORD LastMouseThread = 0;  // where a mouse event outside every window goes
  POINT Cursor = {512, 384};
  BYTE AsyncKeys[256] = {};  // as injected
  BYTE SyncKeys[256] = {};   // as of the input messages taken so far
  HCURSOR CurrentCursor = 0;
  int CursorCount = 0;
  UINT DoubleClickTime = 500;
  UINT CaretBlink = 530;
  CaretState Caret;
  ClickState LastClick;
};

// Never destroyed: threads may still end after static destruction began.
State& S();

// Constant handles of the desktop window and of the one monitor.
const HWND kDesktop = 0x3FFFFFF0u;
const HMONITOR kMonitor = 0x3FFFFFF1u;

// Lock held for all of these.
Window* FindWindowRecord(HWND hwnd);
// The same, with ERROR_INVALID_WINDOW_HANDLE set when there is no such window.
Window* CheckedWindow(HWND hwnd);
std::shared_ptr<Queue> FindQueue(DWORD threadID);
std::shared_ptr<Queue> OwnQueue();
// Notes an arrival: wakes the queue's thread and any MsgWaitForMultipleObjects.
void WakeQueue(Queue& queue);
bool PostTo(DWORD threadID, const MSG& msg, bool wide);
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
std::vector<HWND>* SiblingList(const Window& window);
// Screen position of the window's client origin and window corner.
POINT ClientOrigin(const Window& window);
POINT WindowCorner(const Window& window);
RECT ScreenRect(const Window& window);
RECT ScreenClientRect(const Window& window);
HWND RootOf(HWND hwnd);
bool IsVisibleChain(const Window& window);
ATOM AddAtom(const std::u16string& name);
ATOM FindAtom(const std::u16string& name);

// Lock not held for these: they call window procedures.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool wide = false);
LRESULT CallProc(WNDPROC proc, bool procWide, HWND hwnd, UINT message, WPARAM wParam,
                 LPARAM lParam, bool callerWide);
// Whether a procedure takes wide text (registered through a W call).
bool ProcIsWide(WNDPROC proc);


// Text forms.
std::u16string Widen(const char* text);
std::u16string Widen(const char* text, size_t length);
std::string Narrow(const std::u16string& text);
WCHAR WidenChar(BYTE c);
BYTE NarrowChar(WCHAR c);
bool SameText(const std::u16string& a, const std::u16string& b);

// Geometry (WindowGeometry.cpp). Lock held.
RECT ClientFromWindow(DWORD style, DWORD exStyle, bool menu, RECT rect);
int HitTest(const Window& window, POINT screen);
void DefaultMinMax(const Window& window, MINMAXINFO* info);

// Input (Input.cpp). Lock held; may release it to hit-test (hold is the
// caller's lock). Answers false when the event was dropped.
bool CookMouse(Hold& hold, const std::shared_ptr<Queue>& queue, InputEvent& event);
// Applies a taken input message to the synchronous key state.
void TakeInput(const InputEvent& event);
// Removes every trace of a window that is going away from the input state.
void ForgetInputWindow(HWND hwnd);
// Activation for the window system (Input.cpp); lock not held.
void Activate(HWND hwnd, int how);
void ActivateNextAfter(HWND hwnd);

// Placement (WindowPlacement.cpp); lock not held.
BOOL ShowWindowImpl(HWND hwnd, int command);
BOOL SetWindowPosImpl(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);

// Called once for the next window the calling thread creates, before its
// first message, so that a class library can join its object and subclass
// the window (the class library's CreateEx).
typedef void (*CreationHook)(HWND hwnd, void* data);
void SetCreationHook(CreationHook hook, void* data);

// A window's menu bar goes with the window (Menus.cpp); lock not held.
void DestroyWindowMenu(HMENU menu);
// The window menu goes with the window (MenuTemplates.cpp); lock not held.
void DestroySystemMenuOf(HWND hwnd);

// The caret's pixels (Caret.cpp). CaretVisibleNow (lock held): whether the
// caret should be seen now: created, not hidden, in the active window and
// in the shown half of its blink. RefreshCaret (lock not held) makes the
// window's pixels agree, inverting the caret's rectangle on or off; the
// message calls run it, so that the blink follows the clock.
bool CaretVisibleNow();
void RefreshCaret();
// When the caret's blink next flips for a thread's window (the layer's
// clock), UINT64_MAX when it does not blink there. Lock held.
uint64_t NextCaretFlip(DWORD threadID);

// Move and size loops of DefWindowProc (DefWindowProc.cpp); lock not held.
void RunSizeMoveLoop(HWND hwnd, UINT command, POINT start);

}  // namespace win
}  // namespace zk

#endif
