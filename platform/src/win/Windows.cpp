// Window classes, window creation and destruction, text, longs, extra bytes,
// properties and the parent, owner and z-order trees.
//
// Creation sends what a window procedure expects, in this order:
// WM_GETMINMAXINFO (overlapped and sizing windows), WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY to the
// parent chain, then the messages of showing when WS_VISIBLE was given.
// Destruction destroys owned windows first, notifies the parent, hides the
// window, sends WM_DESTROY parent first and WM_NCDESTROY children first,
// and then drops the windows' timers, queued messages, pending sends (their
// senders answer 0), capture, focus and activation.
#include <string.h>
#include <strings.h>

#include <algorithm>

#include "Painting.h"
#include "controls/StandardControls.h"
#include "WindowSystem.h"
#include "win/ProcessWindows.h"

namespace zk {
namespace win {

// ---------------------------------------------------------------- text forms

WCHAR WidenChar(BYTE c) {
  char in = (char)c;
  // Starts at 0, so a byte for which the conversion writes nothing widens to 0.
  WCHAR out = 0;
  MultiByteToWideChar(CP_ACP, 0, &in, 1, &out, 1);
  return out;
}

BYTE NarrowChar(WCHAR c) {
  // Starts as a question mark, which stands in when the conversion writes nothing into the
  // one-byte buffer.
  char out = '?';
  WideCharToMultiByte(CP_ACP, 0, &c, 1, &out, 1, nullptr, nullptr);
  return (BYTE)out;
}

// Each byte becomes exactly one WCHAR and zeros inside the text are carried along, so lengths and
// positions are the same in both text forms. CallConverted relies on this when it answers
// WM_GETTEXT with the count the procedure gave.
std::u16string Widen(const char* text, size_t length) {
  std::u16string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) out.push_back(WidenChar((BYTE)text[i]));
  return out;
}

// Null gives an empty string, so a caller for whom null and empty differ has to test the pointer
// itself, as the WM_CREATE conversion does.
std::u16string Widen(const char* text) { return text ? Widen(text, strlen(text)) : std::u16string(); }

// Gives one byte per WCHAR, the counterpart of Widen, so a text that fits a buffer of n characters
// in one form also fits in the other.
std::string Narrow(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (WCHAR c : text) out.push_back((char)NarrowChar(c));
  return out;
}

// Folds only the letters a to z (97 becomes 65), so accented letters must match exactly. Class,
// atom and property names are compared this way; window titles are not, see TextMatches.
bool SameText(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    WCHAR x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = (WCHAR)(x - 32);
    if (y >= 'a' && y <= 'z') y = (WCHAR)(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The lock must be held. An atom is the name's position in the list plus 0xC000, so the sixth name
// is 0xC005; entries must therefore not be moved or removed. 0 means the name is not there.
ATOM FindAtom(const std::u16string& name) {
  for (size_t i = 0; i < S().Atoms.size(); ++i)
    if (SameText(S().Atoms[i], name)) return (ATOM)(0xC000 + i);
  return 0;
}

ATOM AddAtom(const std::u16string& name) {
  if (ATOM atom = FindAtom(name)) return atom;
  // With at most 0x3FFF names the last atom is 0xC000 + 0x3FFE = 0xFFFE, so the 16-bit ATOM cannot
  // wrap round to 0, which means failure.
  if (S().Atoms.size() >= 0x3FFF) return 0;
  S().Atoms.push_back(name);
  return (ATOM)(0xC000 + S().Atoms.size() - 1);
}

// -------------------------------------------------------- calling procedures

bool ProcIsWide(WNDPROC proc) {
  // Takes the lock itself, and the mutex is not recursive, so this must not be called with the
  // lock held. A procedure that was not recorded counts as narrow.
  Hold hold(S().Lock);
  auto it = S().ProcWide.find(proc);
  return it != S().ProcWide.end() && it->second;
}

namespace {

// Reached from CallProc only when the two forms differ, so a wide procedure here implies a narrow
// caller and the reverse. Converted texts are locals that live until the procedure returns; a
// procedure that wants to keep one must copy it.
LRESULT CallConverted(WNDPROC proc, bool procWide, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      if (!lParam) return proc(hwnd, message, wParam, lParam);
      if (procWide) {
        std::u16string text = Widen((const char*)(uintptr_t)lParam);
        return proc(hwnd, message, wParam, (LPARAM)(uintptr_t)text.c_str());
      }
      std::string text = Narrow(std::u16string((const WCHAR*)(uintptr_t)lParam));
      return proc(hwnd, message, wParam, (LPARAM)(uintptr_t)text.c_str());
    }
    case WM_GETTEXT: {
      // Without a buffer there is nothing to convert, and the clamping below needs a size of at
      // least 1 for the terminator.
      if (!lParam || wParam == 0) return proc(hwnd, message, wParam, lParam);
      size_t size = wParam;
      if (procWide) {
        std::u16string buffer(size, u'\0');
        LRESULT got = proc(hwnd, message, wParam, (LPARAM)(uintptr_t)buffer.data());
        // Whatever count the procedure answers is brought into 0 to size - 1. With a size of 10 an
        // answer of 50 becomes 9, and the copy below then writes 9 characters and the terminator,
        // just filling the caller's buffer.
        got = std::max<LRESULT>(0, std::min<LRESULT>(got, (LRESULT)size - 1));
        std::string text = Narrow(buffer.substr(0, (size_t)got));
        memcpy((char*)(uintptr_t)lParam, text.c_str(), text.size() + 1);
        return got;
      }
      std::string buffer(size, '\0');
      LRESULT got = proc(hwnd, message, wParam, (LPARAM)(uintptr_t)&buffer[0]);
      got = std::max<LRESULT>(0, std::min<LRESULT>(got, (LRESULT)size - 1));
      std::u16string text = Widen(buffer.data(), (size_t)got);
      // The size in wParam counts characters, not bytes: for 10 this copies at most 9 WCHARs and
      // the terminator, 20 bytes.
      memcpy((WCHAR*)(uintptr_t)lParam, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
      return got;
    }
    case WM_NCCREATE:
    case WM_CREATE: {
      if (!lParam) return proc(hwnd, message, wParam, lParam);
      if (procWide) {
        const CREATESTRUCTA& a = *(const CREATESTRUCTA*)(uintptr_t)lParam;
        std::u16string name = Widen(a.lpszName), cls;
        CREATESTRUCTW w;
        // The A and W structures differ only in the type of their two text pointers, so the whole
        // is copied and the pointers are replaced. What the procedure writes into the structure
        // lands in this copy and not in the caller's.
        memcpy(&w, &a, sizeof w);
        w.lpszName = a.lpszName ? name.c_str() : nullptr;
        // A class given by atom is a number in the pointer's place; it is passed on as copied,
        // because reading it as text would touch an invalid address.
        if (!IS_INTRESOURCE(a.lpszClass)) {
          cls = Widen(a.lpszClass);
          w.lpszClass = cls.c_str();
        }
        return proc(hwnd, message, wParam, (LPARAM)(uintptr_t)&w);
      }
      const CREATESTRUCTW& w = *(const CREATESTRUCTW*)(uintptr_t)lParam;
      // The null test comes first because a string cannot be built from a null pointer; the null
      // itself is handed on below.
      std::string name = w.lpszName ? Narrow(w.lpszName) : std::string(), cls;
      CREATESTRUCTA a;
      memcpy(&a, &w, sizeof a);
      a.lpszName = w.lpszName ? name.c_str() : nullptr;
      if (!IS_INTRESOURCE(w.lpszClass)) {
        cls = Narrow(w.lpszClass);
        a.lpszClass = cls.c_str();
      }
      return proc(hwnd, message, wParam, (LPARAM)(uintptr_t)&a);
    }
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
      // For these messages only wParam holds text, a single character code; lParam goes through as
      // it is.
      return proc(hwnd, message, procWide ? (WPARAM)WidenChar((BYTE)wParam) : (WPARAM)NarrowChar((WCHAR)wParam),
                  lParam);
    default:
      // Other messages keep the sender's parameters, so a further message that carries text needs
      // a case of its own above.
      return proc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CallProc(WNDPROC proc, bool procWide, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                 bool callerWide) {
  // A missing procedure answers 0 to each message, which for WM_NCCREATE means that the creation
  // is refused.
  if (!proc) return 0;
  // With equal forms the procedure sees the caller's own pointers, so it can write into the
  // caller's structures and buffers directly.
  if (procWide == callerWide) return proc(hwnd, message, wParam, lParam);
  return CallConverted(proc, procWide, hwnd, message, wParam, lParam);
}

// ------------------------------------------------------------ tree helpers

std::vector<HWND>* SiblingList(const Window& window) {
  // HWND_MESSAGE is not a real window, so it is tested before the parent is looked up. The answer
  // is null when the parent's record is gone, and the pointer is good only while the lock is held.
  if (window.Parent == HWND_MESSAGE) return &S().MessageOnly;
  if (!window.Parent) return &S().TopLevels;
  Window* parent = FindWindowRecord(window.Parent);
  return parent ? &parent->Children : nullptr;
}

POINT ClientOrigin(const Window& window) {
  // Works in turns with WindowCorner, climbing one parent at a time until a window without a real
  // parent is reached.
  POINT corner = WindowCorner(window);
  return POINT{corner.x + window.Client.left, corner.y + window.Client.top};
}

POINT WindowCorner(const Window& window) {
  // Rect counts from the parent's client origin, so that origin is added. A child at (10, 10) in a
  // parent at (100, 50) whose client area starts at (8, 30) has its corner at (118, 90) on the
  // screen.
  POINT at = {window.Rect.left, window.Rect.top};
  if (window.Parent && window.Parent != HWND_MESSAGE)
    if (Window* parent = FindWindowRecord(window.Parent)) {
      POINT origin = ClientOrigin(*parent);
      at.x += origin.x;
      at.y += origin.y;
    }
  return at;
}

RECT ScreenRect(const Window& window) {
  POINT corner = WindowCorner(window);
  return RECT{corner.x, corner.y, corner.x + window.Rect.right - window.Rect.left,
              corner.y + window.Rect.bottom - window.Rect.top};
}

RECT ScreenClientRect(const Window& window) {
  POINT corner = WindowCorner(window);
  return RECT{corner.x + window.Client.left, corner.y + window.Client.top, corner.x + window.Client.right,
              corner.y + window.Client.bottom};
}

HWND RootOf(HWND hwnd) {
  // Climbs until a window has no parent or belongs to HWND_MESSAGE, and stays at the last window
  // found if a parent's record is missing. An unknown handle gives 0.
  Window* window = FindWindowRecord(hwnd);
  while (window && window->Parent && window->Parent != HWND_MESSAGE) {
    Window* parent = FindWindowRecord(window->Parent);
    if (!parent) break;
    window = parent;
  }
  return window ? window->Handle : 0;
}

bool IsVisibleChain(const Window& window) {
  // The window and each of its ancestors must have WS_VISIBLE; a chain that breaks off at a
  // missing parent counts as not visible.
  const Window* at = &window;
  while (at) {
    if (!(at->Style & WS_VISIBLE)) return false;
    if (!at->Parent || at->Parent == HWND_MESSAGE) return true;
    at = FindWindowRecord(at->Parent);
  }
  return false;
}

namespace {

// ---------------------------------------------------------------- classes

std::u16string ClassKey(const void* name, bool wide) {
  // An atom yields an empty key; the lookups then compare the atom and leave the key alone.
  if (IS_INTRESOURCE(name)) return std::u16string();
  return wide ? std::u16string((const WCHAR*)name) : Widen((const char*)name);
}

std::shared_ptr<ClassRecord> FindClassExact(const void* name, bool wide, HINSTANCE instance) {
  // Null would pass the test for an atom below with the number 0, so it is turned away first.
  if (!name) return nullptr;
  ATOM atom = IS_INTRESOURCE(name) ? (ATOM)(uintptr_t)name : 0;
  std::u16string key = ClassKey(name, wide);
  for (auto& record : S().Classes) {
    // Classes belong to an instance: the same name may be registered once for each, and the lookup
    // answers only for the one given.
    if (record->Instance != instance) continue;
    if (atom ? record->Atom == atom : SameText(record->Name, key)) return record;
  }
  return nullptr;
}

// The class a window of this instance gets: its own, else one of any
// instance (the layer has no separate system classes).
std::shared_ptr<ClassRecord> FindClassForWindow(const void* name, bool wide, HINSTANCE instance) {
  // When the instance has no such class, the first match in order of registration is taken,
  // whichever instance it belongs to.
  if (auto own = FindClassExact(name, wide, instance)) return own;
  if (!name) return nullptr;
  ATOM atom = IS_INTRESOURCE(name) ? (ATOM)(uintptr_t)name : 0;
  std::u16string key = ClassKey(name, wide);
  for (auto& record : S().Classes)
    if (atom ? record->Atom == atom : SameText(record->Name, key)) return record;
  return nullptr;
}

ATOM Register(ClassRecord record, const void* name, bool wide) {
  // Only texts can name a new class, not atoms. The sizes are checked here because a negative one
  // would turn into a huge count when the extra bytes are allocated.
  if (!record.Proc || !name || IS_INTRESOURCE(name) || record.ClsExtra < 0 || record.WndExtra < 0 ||
      record.ClsExtra > 40000 || record.WndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  record.Name = ClassKey(name, wide);
  record.Wide = wide;
  Hold hold(S().Lock);
  // The check and the insertion below happen under one hold of the lock, so two threads cannot
  // both register the same name for the same instance.
  if (FindClassExact(name, wide, record.Instance)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // The same name under another instance gets the same atom, so an atom alone does not identify
  // one record; RegisterExFrom compares the instance as well.
  record.Atom = AddAtom(record.Name);
  if (!record.Atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  record.Extra.assign((size_t)record.ClsExtra, 0);
  // The first registration of a procedure decides its text form for CallWindowProc. Registering it
  // again in the other form leaves this entry alone, while the class record keeps the form of its
  // own registration.
  if (!S().ProcWide.count(record.Proc)) S().ProcWide[record.Proc] = wide;
  // Windows share this record through their own pointers, so changes made by SetClassValue are
  // seen through each window of the class.
  S().Classes.push_back(std::make_shared<ClassRecord>(record));
  return record.Atom;
}

void SetMenuName(ClassRecord& record, const void* menu, bool wide) {
  if (IS_INTRESOURCE(menu)) {
    record.MenuName = (uintptr_t)menu;
    return;
  }
  // A menu given by text is marked with 1 and its text is copied, so the caller's string need not
  // outlive the call.
  record.MenuName = 1;
  record.MenuText = wide ? std::u16string((const WCHAR*)menu) : Widen((const char*)menu);
}

BOOL Unregister(const void* name, bool wide, HINSTANCE instance) {
  Hold hold(S().Lock);
  // Only the exact instance's class is removed; the fallback to other instances applies to
  // creation alone.
  std::shared_ptr<ClassRecord> record = FindClassExact(name, wide, instance);
  if (!record) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // The count goes up when a window's record is made and down in DropWindowRecords, so a window
  // still handling its last messages keeps its class registered.
  if (record->Windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& classes = S().Classes;
  classes.erase(std::remove(classes.begin(), classes.end(), record), classes.end());
  return TRUE;
}

// ---------------------------------------------------------------- creation

struct CreateRequest {
  DWORD ExStyle;
  // ClassName is text or an atom and WindowName is text, both in the form that Wide tells; they
  // remain the caller's pointers.
  const void* ClassName;
  const void* WindowName;
  DWORD Style;
  int X, Y, Width, Height;
  HWND Parent;
  // The control id for a WS_CHILD window, a menu handle for others.
  HMENU Menu;
  HINSTANCE Instance;
  LPVOID Param;
  bool Wide;
};

void Link(Window& window) {
  // The lock must be held. A window whose parent has no record stays out of the lists.
  std::vector<HWND>* list = SiblingList(window);
  if (!list) return;
  if (window.Parent == HWND_MESSAGE) {
    list->push_back(window.Handle);
  } else if (window.Parent) {
    // Children are linked at the bottom: the first created is the first
    // in z-order, which is the order of tab stops.
    list->push_back(window.Handle);
  } else {
    // A new top-level window goes to the front of its group: a topmost one before everything,
    // another one just behind the leading topmost windows. With T1, T2, A in the list, an ordinary
    // B gives T1, T2, B, A.
    auto at = list->begin();
    if (!(window.ExStyle & WS_EX_TOPMOST))
      while (at != list->end()) {
        Window* other = FindWindowRecord(*at);
        if (!other || !(other->ExStyle & WS_EX_TOPMOST)) break;
        ++at;
      }
    list->insert(at, window.Handle);
  }
}

bool OverlappedOrSizing(DWORD style) {
  // These windows are asked for their size limits during creation; a plain popup or child without
  // a sizing frame is not.
  return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD));
}

// Tells each ancestor in turn about the window, with the window's own handle and id throughout.
// Must be called without the lock, since Send runs window procedures.
void NotifyParents(HWND hwnd, UINT event) {
  HWND child = hwnd;
  for (;;) {
    HWND parent;
    UINT_PTR id;
    {
      // The lock is taken anew in every round because the last Send may have destroyed or moved
      // any of the windows.
      Hold hold(S().Lock);
      Window* window = FindWindowRecord(child);
      // Tested for the window reached so far, not just the first one: an ancestor that is no
      // child, or that has WS_EX_NOPARENTNOTIFY, ends the climb.
      if (!window || !(window->Style & WS_CHILD) || (window->ExStyle & WS_EX_NOPARENTNOTIFY)) return;
      if (!window->Parent || window->Parent == HWND_MESSAGE) return;
      parent = window->Parent;
      // The window may be gone by the time a higher ancestor is told; its id is then reported as
      // 0.
      id = FindWindowRecord(hwnd) ? FindWindowRecord(hwnd)->ID : 0;
    }
    Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), (LPARAM)hwnd);
    child = parent;
  }
}

// Declared ahead for the failure path of CreateWindowImpl. It takes the lock itself, so the caller
// must not hold it.
void DropWindowRecords(const std::vector<HWND>& windows);

// One per thread, so that a hook set by one thread cannot catch a window another thread happens to
// create at the same time.
thread_local CreationHook tCreationHook = nullptr;
thread_local void* tCreationData = nullptr;

// Makes and links the record under one hold of the lock, then sends the creation messages with the
// lock released. Each of them may destroy the window or change its procedure, so the record is
// looked up again between them, and 0 is returned once it is gone.
HWND CreateWindowImpl(const CreateRequest& request) {
  zk::controls::EnsureStandardClass(request.ClassName, request.Wide);
  HWND hwnd;
  WNDPROC proc;
  bool procWide;
  DWORD style = request.Style;
  int x = request.X, y = request.Y, cx = request.Width, cy = request.Height;
  {
    Hold hold(S().Lock);
    std::shared_ptr<ClassRecord> record = FindClassForWindow(request.ClassName, request.Wide, request.Instance);
    if (!record) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return 0;
    }
    HWND parent = request.Parent == kDesktop ? 0 : request.Parent;
    HWND owner = 0;
    if (parent && parent != HWND_MESSAGE) {
      Window* parentRecord = CheckedWindow(parent);
      if (!parentRecord) return 0;
      // For a window that is not a child, the given parent is really an owner, and it is raised to
      // its top-level window: naming a button inside a dialog makes the dialog the owner.
      if (!(style & WS_CHILD)) {
        owner = RootOf(parent);
        parent = 0;
      }
    } else if (style & WS_CHILD && parent != HWND_MESSAGE) {
      // A child needs a parent; the desktop was turned into 0 above and does not count as one
      // here.
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return 0;
    }
    // Default places: overlapped windows cascade from a fixed corner with
    // three quarters of the screen; anything else starts at 0 with no size.
    bool overlapped = !(style & (WS_POPUP | WS_CHILD));
    // Only x is tested, and it decides for both: with CW_USEDEFAULT the y passed in is replaced
    // too.
    if (x == CW_USEDEFAULT) {
      x = overlapped ? 26 : 0;
      y = overlapped ? 26 : 0;
    }
    // The width likewise decides for the height. 768 by 576 is three quarters of 1024 by 768.
    if (cx == CW_USEDEFAULT) {
      cx = overlapped ? 768 : 0;
      cy = overlapped ? 576 : 0;
    }
    OwnQueue();
    hwnd = NewWindowHandle();
    std::unique_ptr<Window> window(new Window);
    window->Handle = hwnd;
    window->ThreadID = GetCurrentThreadId();
    window->Class = record;
    // The window takes its own copy of the class's procedure and text form, so subclassing it
    // leaves the class alone, and changing the class's procedure later affects only windows
    // created after that.
    window->Proc = proc = record->Proc;
    window->Wide = procWide = record->Wide;
    // The window starts hidden and in its normal state, so that its procedure meets WM_CREATE
    // before anything is shown; the three bits are dealt with at the end, from the requested
    // style.
    window->Style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    // Overlapped windows always have a caption.
    if (overlapped) window->Style |= WS_CAPTION;
    window->ExStyle = request.ExStyle;
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, hence the comparison: a border
    // alone is no caption.
    if ((window->Style & WS_CAPTION) == WS_CAPTION || (request.ExStyle & WS_EX_DLGMODALFRAME))
      window->ExStyle |= WS_EX_WINDOWEDGE;
    window->Instance = request.Instance;
    window->Parent = parent;
    window->Owner = owner;
    if (style & WS_CHILD)
      window->ID = (UINT_PTR)request.Menu;
    else
      window->Menu = request.Menu;
    window->Extra.assign((size_t)record->WndExtra, 0);
    window->Rect = RECT{x, y, x + cx, y + cy};
    window->Normal = window->Rect;
    // Balanced by DropWindowRecords; without that the class could not be unregistered again.
    record->Windows++;
    // Taken before the pointer is moved into the map. The move leaves the Window itself where it
    // is, so the reference stays good.
    Window& linked = *window;
    S().Windows[hwnd] = std::move(window);
    Link(linked);
  }
  if (tCreationHook) {
    CreationHook hook = tCreationHook;
    // Cleared before the call, so that a window the hook itself creates does not run the hook
    // again.
    tCreationHook = nullptr;
    hook(hwnd, tCreationData);
  }
  // A window refused at WM_NCCREATE has not seen WM_CREATE, so it gets only WM_NCDESTROY and loses
  // its record; after WM_CREATE the full destruction runs. The error is set last, so that the
  // clean-up cannot overwrite it.
  auto fail = [&](bool sendDestroy) -> HWND {
    if (sendDestroy) {
      DestroyWindow(hwnd);
    } else {
      Send(hwnd, WM_NCDESTROY, 0, 0);
      DropWindowRecords({hwnd});
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  };
  if (OverlappedOrSizing(style)) {
    MINMAXINFO info;
    {
      Hold hold(S().Lock);
      DefaultMinMax(*FindWindowRecord(hwnd), &info);
    }
    Send(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)(uintptr_t)&info);
    // The upper limit is applied first and the lower one second, so the lower one wins if they
    // contradict each other. A width of 50 with a minimum of 112 becomes 112.
    cx = std::max<int>(std::min<int>(cx, info.ptMaxTrackSize.x), info.ptMinTrackSize.x);
    cy = std::max<int>(std::min<int>(cy, info.ptMaxTrackSize.y), info.ptMinTrackSize.y);
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    Hold hold(S().Lock);
    if (Window* window = FindWindowRecord(hwnd)) window->Rect = window->Normal = RECT{x, y, x + cx, y + cy};
  }
  // Filled by position, with the height before the width and y before x. The A structure serves
  // both forms: its text pointers are only cast here, and CallProc learns the real form from
  // request.Wide.
  CREATESTRUCTA create = {request.Param,
                          request.Instance,
                          request.Menu,
                          request.Parent == HWND_MESSAGE ? 0 : request.Parent,
                          cy,
                          cx,
                          y,
                          x,
                          (LONG)style,
                          (LPCSTR)request.WindowName,
                          (LPCSTR)request.ClassName,
                          request.ExStyle};
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return 0;
    // Read again because the creation hook or the WM_GETMINMAXINFO handler may have subclassed the
    // window.
    proc = window->Proc;
    procWide = window->Wide;
  }
  // An answer of 0 refuses the window.
  if (!CallProc(proc, procWide, hwnd, WM_NCCREATE, 0, (LPARAM)(uintptr_t)&create, request.Wide)) return fail(false);
  RECT rect;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return 0;
    rect = window->Rect;
  }
  // With FALSE in wParam the message takes one rectangle: the window rectangle goes in, in the
  // parent's client coordinates, and the client rectangle comes back in the same ones.
  RECT client = rect;
  Send(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)(uintptr_t)&client);
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return 0;
    // Made relative to the window's corner. A window at (26, 26) to (794, 602) whose client area
    // is answered as (34, 60) to (786, 594) stores (8, 34) to (760, 568).
    window->Client = RECT{client.left - rect.left, client.top - rect.top, client.right - rect.left,
                          client.bottom - rect.top};
    // A window smaller than its frame can get an inverted answer; it is stored as an empty area,
    // so that width and height are not negative.
    if (window->Client.right < window->Client.left) window->Client.right = window->Client.left;
    if (window->Client.bottom < window->Client.top) window->Client.bottom = window->Client.top;
    proc = window->Proc;
    procWide = window->Wide;
  }
  if (CallProc(proc, procWide, hwnd, WM_CREATE, 0, (LPARAM)(uintptr_t)&create, request.Wide) == -1)
    return fail(true);
  RECT inner;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return 0;
    // WM_MOVE reports the client corner in the parent's coordinates, so the window's corner is
    // added to the relative client corner. Both are read afresh, since WM_CREATE may have moved
    // the window.
    inner = window->Client;
    inner.left += window->Rect.left;
    inner.top += window->Rect.top;
  }
  Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  Send(hwnd, WM_MOVE, 0, MAKELPARAM(inner.left, inner.top));
  NotifyParents(hwnd, WM_CREATE);
  // Any of the messages just sent, including those to the parents, may have destroyed the window.
  if (!IsWindow(hwnd)) return 0;
  if (style & WS_VISIBLE) {
    // The maximised state is tested last and so wins when both bits were given.
    int command = SW_SHOW;
    if (style & WS_MINIMIZE) command = SW_SHOWMINIMIZED;
    if (style & WS_MAXIMIZE) command = SW_SHOWMAXIMIZED;
    ShowWindowImpl(hwnd, command);
  } else if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    Hold hold(S().Lock);
    // A window created hidden only has the state bits noted; its rectangle stays as it is.
    if (Window* window = FindWindowRecord(hwnd)) window->Style |= style & (WS_MINIMIZE | WS_MAXIMIZE);
  }
  return IsWindow(hwnd) ? hwnd : 0;
}

// ------------------------------------------------------------- destruction

void CollectSubtree(HWND hwnd, std::vector<HWND>* preorder) {
  // The lock must be held. Each window comes before its children, so walking the list backwards
  // reaches children before their parents; DestroyWindow uses both directions.
  Window* window = FindWindowRecord(hwnd);
  if (!window) return;
  preorder->push_back(hwnd);
  for (HWND child : window->Children) CollectSubtree(child, preorder);
}

void DropWindowRecords(const std::vector<HWND>& windows) {
  // Sends no messages: the windows must have had their last ones already. Handles without a record
  // are skipped, so a window destroyed in the meantime does no harm.
  Hold hold(S().Lock);
  for (HWND hwnd : windows) {
    Window* window = FindWindowRecord(hwnd);
    if (!window) continue;
    // In a list from CollectSubtree the parent comes first and is already erased when its child is
    // reached; the sibling list is then null and there is nothing to unlink.
    if (std::vector<HWND>* list = SiblingList(*window))
      list->erase(std::remove(list->begin(), list->end(), hwnd), list->end());
    if (window->Class) window->Class->Windows--;
    ForgetInputWindow(hwnd);
    // Owned windows of other threads lose their owner.
    for (auto& entry : S().Windows)
      if (entry.second->Owner == hwnd) entry.second->Owner = 0;
    // The thread's queue may be gone already, and then there is nothing to clear.
    if (std::shared_ptr<Queue> queue = FindQueue(window->ThreadID)) {
      auto& timers = queue->Timers;
      timers.erase(std::remove_if(timers.begin(), timers.end(), [hwnd](const Timer& t) { return t.Window == hwnd; }),
                   timers.end());
      auto& posted = queue->Posted;
      posted.erase(std::remove_if(posted.begin(), posted.end(),
                                  [hwnd](const QueuedMessage& m) { return m.Msg.hwnd == hwnd; }),
                   posted.end());
      auto& input = queue->Input;
      // A mouse event that has not been hit-tested yet belongs to no window, so it stays and will
      // find its target when its thread reaches it.
      input.erase(std::remove_if(input.begin(), input.end(), [hwnd](const InputEvent& e) { return (e.Cooked || !e.Mouse) && e.Msg.hwnd == hwnd; }),
                  input.end());
      // Senders waiting for this window answer 0 instead of waiting forever.
      auto& incoming = queue->Incoming;
      for (auto it = incoming.begin(); it != incoming.end();) {
        if ((*it)->Window != hwnd) {
          ++it;
          continue;
        }
        // This copy keeps the message alive once it has left the queue's list.
        std::shared_ptr<SentMessage> sent = *it;
        it = incoming.erase(it);
        if (!sent->Done) {
          sent->Result = 0;
          sent->Done = true;
          // A send that nobody waits for has no sender to wake.
          if (sent->Sender) WakeQueue(*sent->Sender);
        }
      }
    }
    // Frees the record, so it comes last: the window pointer is dangling from here on.
    S().Windows.erase(hwnd);
  }
}

}  // namespace

void SetCreationHook(CreationHook hook, void* data) {
  // Replaces a hook that has not run yet; null takes it away.
  tCreationHook = hook;
  tCreationData = data;
}

// ------------------------------------------------------------- window longs

Window* CheckedWindow(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

namespace {

bool ExtraSlot(const std::vector<uint8_t>& extra, int index, size_t size) {
  // The index is a byte offset, and the whole value must fit: with 16 extra bytes an 8-byte value
  // may start at 8 but not at 9. Negative indexes that a caller's switch does not know end here as
  // well and set ERROR_INVALID_INDEX.
  if (index < 0 || (size_t)index + size > extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  return true;
}

LONG_PTR GetLong(HWND hwnd, int index) {
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return 0;
  switch (index) {
    case GWLP_USERDATA: return window->UserData;
    case GWLP_WNDPROC: return (LONG_PTR)(uintptr_t)window->Proc;
    case GWLP_HINSTANCE: return (LONG_PTR)window->Instance;
    // For a window without a real parent this is the owner.
    case GWLP_HWNDPARENT: return (LONG_PTR)(window->Parent && window->Parent != HWND_MESSAGE ? window->Parent : window->Owner);
    case GWLP_ID: return (LONG_PTR)((window->Style & WS_CHILD) ? window->ID : window->Menu);
    // Passing through LONG extends the sign, so a style with the top bit set, such as WS_POPUP,
    // comes back as a negative number.
    case GWL_STYLE: return (LONG_PTR)(LONG)window->Style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)window->ExStyle;
  }
  if (!ExtraSlot(window->Extra, index, sizeof(LONG_PTR))) return 0;
  LONG_PTR value;
  // Copied by bytes because the offset need not be aligned for a LONG_PTR.
  memcpy(&value, window->Extra.data() + index, sizeof value);
  return value;
}

LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, bool wide) {
  // Styles change in three steps, with the lock released around the two messages. The old style is
  // read before the first message, and that is what the caller gets back.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT change;
    {
      Hold hold(S().Lock);
      Window* window = CheckedWindow(hwnd);
      if (!window) return 0;
      change.styleOld = index == GWL_STYLE ? window->Style : window->ExStyle;
      change.styleNew = (DWORD)value;
    }
    Send(hwnd, WM_STYLECHANGING, (WPARAM)(LONG_PTR)index, (LPARAM)(uintptr_t)&change);
    {
      Hold hold(S().Lock);
      Window* window = CheckedWindow(hwnd);
      if (!window) return 0;
      (index == GWL_STYLE ? window->Style : window->ExStyle) = change.styleNew;
    }
    Send(hwnd, WM_STYLECHANGED, (WPARAM)(LONG_PTR)index, (LPARAM)(uintptr_t)&change);
    return (LONG_PTR)(LONG)change.styleOld;
  }
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return 0;
  LONG_PTR old;
  switch (index) {
    case GWLP_USERDATA:
      old = window->UserData;
      window->UserData = value;
      return old;
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // Only the window's own thread may replace its procedure.
      if (window->ThreadID != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
      }
      old = (LONG_PTR)(uintptr_t)window->Proc;
      window->Proc = (WNDPROC)(uintptr_t)value;
      // The window takes the text form of the call that subclassed it.
      window->Wide = wide;
      // Recorded only if the procedure is new; a form noted earlier, for instance by registration,
      // stays.
      if (!S().ProcWide.count(window->Proc)) S().ProcWide[window->Proc] = wide;
      return old;
    case GWLP_HINSTANCE:
      old = (LONG_PTR)window->Instance;
      window->Instance = (HINSTANCE)value;
      return old;
    case GWLP_ID:
      if (window->Style & WS_CHILD) {
        old = (LONG_PTR)window->ID;
        window->ID = (UINT_PTR)value;
      } else {
        old = (LONG_PTR)window->Menu;
        window->Menu = (HMENU)value;
      }
      return old;
    case GWLP_HWNDPARENT:
      old = (LONG_PTR)window->Owner;
      // Only a window without a parent takes a new owner, stored as the top-level window of the
      // handle given; an unknown handle leaves it without one. Parents are changed by SetParent.
      if (!window->Parent) window->Owner = (HWND)value ? RootOf((HWND)value) : 0;
      return old;
  }
  if (!ExtraSlot(window->Extra, index, sizeof(LONG_PTR))) return 0;
  memcpy(&old, window->Extra.data() + index, sizeof old);
  memcpy(window->Extra.data() + index, &value, sizeof value);
  return old;
}

ULONG_PTR GetClassValue(HWND hwnd, int index) {
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return 0;
  // The record is shared, so this value is the same for all windows of the class.
  ClassRecord& record = *window->Class;
  switch (index) {
    case GCLP_MENUNAME: return record.MenuName;
    case GCLP_HBRBACKGROUND: return record.Background;
    case GCLP_HCURSOR: return record.Cursor;
    case GCLP_HICON: return record.Icon;
    case GCLP_HICONSM: return record.IconSmall;
    case GCLP_HMODULE: return record.Instance;
    case GCL_CBWNDEXTRA: return (ULONG_PTR)record.WndExtra;
    case GCL_CBCLSEXTRA: return (ULONG_PTR)record.ClsExtra;
    case GCLP_WNDPROC: return (ULONG_PTR)(uintptr_t)record.Proc;
    case GCL_STYLE: return record.Style;
    case GCW_ATOM: return record.Atom;
  }
  if (!ExtraSlot(record.Extra, index, sizeof(LONG_PTR))) return 0;
  ULONG_PTR value;
  memcpy(&value, record.Extra.data() + index, sizeof value);
  return value;
}

ULONG_PTR SetClassValue(HWND hwnd, int index, LONG_PTR value) {
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return 0;
  ClassRecord& record = *window->Class;
  ULONG_PTR old;
  // Stores the value in the field, cast to that field's own type, and answers what was there
  // before.
  auto swap = [&](auto& field) {
    old = (ULONG_PTR)field;
    field = (std::remove_reference_t<decltype(field)>)value;
    return old;
  };
  switch (index) {
    case GCLP_HBRBACKGROUND: return swap(record.Background);
    case GCLP_HCURSOR: return swap(record.Cursor);
    case GCLP_HICON: return swap(record.Icon);
    case GCLP_HICONSM: return swap(record.IconSmall);
    case GCL_STYLE: return swap(record.Style);
    case GCLP_WNDPROC:
      old = (ULONG_PTR)(uintptr_t)record.Proc;
      // Existing windows keep the procedure they copied at creation; only later ones get this one.
      record.Proc = (WNDPROC)(uintptr_t)value;
      return old;
  }
  if (!ExtraSlot(record.Extra, index, sizeof(LONG_PTR))) return 0;
  memcpy(&old, record.Extra.data() + index, sizeof old);
  memcpy(record.Extra.data() + index, &value, sizeof value);
  return old;
}

// --------------------------------------------------------------- properties

bool PropertyMatches(const Property& property, const void* name, bool wide) {
  // An empty Name marks a property set by atom. The two kinds are kept apart: one set by text is
  // not found by an atom, even one made from the same text.
  if (IS_INTRESOURCE(name)) return property.Name.empty() && property.Atom == (ATOM)(uintptr_t)name;
  std::u16string key = wide ? std::u16string((const WCHAR*)name) : Widen((const char*)name);
  return !property.Name.empty() && SameText(property.Name, key);
}

BOOL SetProperty(HWND hwnd, const void* name, HANDLE data, bool wide) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return FALSE;
  for (Property& property : window->Props)
    if (PropertyMatches(property, name, wide)) {
      // A name occurs once in the list: setting it again replaces the data in place. The old
      // handle is neither returned nor freed.
      property.Data = data;
      return TRUE;
    }
  Property property;
  if (IS_INTRESOURCE(name))
    property.Atom = (ATOM)(uintptr_t)name;
  else
    property.Name = wide ? std::u16string((const WCHAR*)name) : Widen((const char*)name);
  property.Data = data;
  window->Props.push_back(property);
  return TRUE;
}

// Serves both GetProp and RemoveProp. Removing takes the entry away and hands its data back; the
// handle itself is not freed, so that remains with the caller.
HANDLE GetProperty(HWND hwnd, const void* name, bool wide, bool remove) {
  if (!name) return 0;
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  for (auto it = window->Props.begin(); it != window->Props.end(); ++it)
    if (PropertyMatches(*it, name, wide)) {
      HANDLE data = it->Data;
      if (remove) window->Props.erase(it);
      return data;
    }
  return 0;
}

// ------------------------------------------------------------------- search

bool TextMatches(const Window& window, const char* className, const char* title) {
  // The lock must be held. A null class or title matches everything. Class names are compared
  // without regard to case, titles exactly, and the title is read from the record without asking
  // the window procedure.
  if (className) {
    if (IS_INTRESOURCE(className)) {
      if (window.Class->Atom != (ATOM)(uintptr_t)className) return false;
    } else if (!SameText(window.Class->Name, Widen(className))) {
      return false;
    }
  }
  if (title && window.Text != Widen(title)) return false;
  return true;
}

// Copied under the lock, so that the enumeration can call back with the lock released while
// windows come and go.
std::vector<HWND> Snapshot(const std::vector<HWND>& list) { return list; }

void CollectDescendants(HWND hwnd, std::vector<HWND>* out) {
  // Like CollectSubtree but without the window itself: each child is followed at once by its own
  // descendants, in z-order. The lock must be held.
  Window* window = FindWindowRecord(hwnd);
  if (!window) return;
  for (HWND child : window->Children) {
    out->push_back(child);
    CollectDescendants(child, out);
  }
}

int TextOf(HWND hwnd, void* out, int size, bool wide) {
  if (!out || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The buffer is emptied first, so the caller gets an empty string if the handle is bad or the
  // procedure writes nothing.
  if (wide)
    ((WCHAR*)out)[0] = 0;
  else
    ((char*)out)[0] = 0;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return (int)Send(hwnd, WM_GETTEXT, (WPARAM)size, (LPARAM)(uintptr_t)out, wide);
}

}  // namespace

}  // namespace win
}  // namespace zk

using namespace zk::win;

namespace {

// The A and W forms differ only in their text types; the menu name keeps
// the pointer or resource number it was registered with.
template <typename Info, typename Text>
BOOL FillClassInfo(HINSTANCE instance, Text name, Info* out, bool wide) {
  if (!instance) zk::controls::EnsureStandardClass(name, wide);
  Hold hold(S().Lock);
  // Only the exact instance is searched, so a class that window creation would find through its
  // fallback is not reported here.
  std::shared_ptr<ClassRecord> record = FindClassExact(name, wide, instance);
  if (!record || !out) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  out->style = record->Style;
  out->lpfnWndProc = record->Proc;
  out->cbClsExtra = record->ClsExtra;
  out->cbWndExtra = record->WndExtra;
  out->hInstance = record->Instance;
  out->hIcon = record->Icon;
  out->hCursor = record->Cursor;
  out->hbrBackground = record->Background;
  // A menu named by text is stored as 1 with its text apart, and null is reported for it; a
  // resource number comes back as registered.
  out->lpszMenuName = record->MenuName == 1 ? nullptr : (Text)record->MenuName;
  // This is the caller's own name pointer, not a copy, so it is good only as long as the caller
  // keeps that text.
  out->lpszClassName = name;
  return TRUE;
}

// RegisterClass: the A and W forms differ only in their text types.
template <typename Class>
ATOM RegisterFrom(const Class* wc, bool wide) {
  if (!wc) return 0;
  ClassRecord record;
  record.Style = wc->style;
  record.Proc = wc->lpfnWndProc;
  record.ClsExtra = wc->cbClsExtra;
  record.WndExtra = wc->cbWndExtra;
  record.Instance = wc->hInstance;
  record.Icon = wc->hIcon;
  record.Cursor = wc->hCursor;
  record.Background = wc->hbrBackground;
  if (wc->lpszMenuName) SetMenuName(record, wc->lpszMenuName, wide);
  return Register(record, wc->lpszClassName, wide);
}

// RegisterClassEx: the plain registration of its form, then the small icon
// on the record that registration made.
template <typename ClassEx, typename Class>
ATOM RegisterExFrom(const ClassEx* wc, ATOM (*registerPlain)(const Class*)) {
  // The size must match this form of the structure exactly; a caller that left cbSize unset is
  // refused.
  if (!wc || wc->cbSize != sizeof(ClassEx)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Filled by position, so the order must follow the fields of the plain structure.
  Class plain = {wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor,     wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName};
  ATOM atom = registerPlain(&plain);
  if (atom) {
    // Taken only now, because the plain registration locks the same mutex.
    Hold hold(S().Lock);
    for (auto& record : S().Classes)
      if (record->Atom == atom && record->Instance == wc->hInstance) record->IconSmall = wc->hIconSm;
  }
  return atom;
}

}  // namespace

extern "C" {

ATOM RegisterClassA(const WNDCLASSA* wc) { return RegisterFrom(wc, false); }

ATOM RegisterClassW(const WNDCLASSW* wc) { return RegisterFrom(wc, true); }

ATOM RegisterClassExA(const WNDCLASSEXA* wc) { return RegisterExFrom<WNDCLASSEXA, WNDCLASSA>(wc, RegisterClassA); }

ATOM RegisterClassExW(const WNDCLASSEXW* wc) { return RegisterExFrom<WNDCLASSEXW, WNDCLASSW>(wc, RegisterClassW); }

BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance) { return Unregister(name, false, instance); }

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance) { return Unregister(name, true, instance); }

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, LPWNDCLASSA out) {
  return FillClassInfo(instance, name, out, false);
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW out) {
  return FillClassInfo(instance, name, out, true);
}

BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR name, LPWNDCLASSEXA out) {
  WNDCLASSA plain;
  if (!out || !GetClassInfoA(instance, name, &plain)) return FALSE;
  out->cbSize = sizeof *out;
  out->style = plain.style;
  out->lpfnWndProc = plain.lpfnWndProc;
  out->cbClsExtra = plain.cbClsExtra;
  out->cbWndExtra = plain.cbWndExtra;
  out->hInstance = plain.hInstance;
  out->hIcon = plain.hIcon;
  out->hCursor = plain.hCursor;
  out->hbrBackground = plain.hbrBackground;
  out->lpszMenuName = plain.lpszMenuName;
  out->lpszClassName = name;
  Hold hold(S().Lock);
  // The lock was released after the first lookup, so the class may have been unregistered since;
  // the small icon is then reported as 0.
  std::shared_ptr<ClassRecord> record = FindClassExact(name, false, instance);
  out->hIconSm = record ? record->IconSmall : 0;
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR out, int size) {
  Hold hold(S().Lock);
  if (!FindWindowRecord(hwnd) && IsForeignWindow(hwnd)) {
    // The question to the other process must not be asked with the lock held, or every window call
    // of this process would wait for the answer.
    hold.unlock();
    std::string name;
    if (!ForeignClassName(hwnd, &name)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (!out || size <= 0) return 0;
    // One place is kept for the terminator: a name of 9 characters with a size of 8 gives 7
    // characters, and 7 is returned.
    int n = std::min<int>((int)name.size(), size - 1);
    memcpy(out, name.data(), (size_t)n);
    out[n] = 0;
    return n;
  }
  Window* window = CheckedWindow(hwnd);
  if (!window || !out || size <= 0) return 0;
  std::string name = Narrow(window->Class->Name);
  int n = std::min<int>((int)name.size(), size - 1);
  memcpy(out, name.data(), (size_t)n);
  out[n] = 0;
  return n;
}

int GetClassNameW(HWND hwnd, LPWSTR out, int size) {
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window || !out || size <= 0) return 0;
  int n = std::min<int>((int)window->Class->Name.size(), size - 1);
  memcpy(out, window->Class->Name.data(), (size_t)n * sizeof(WCHAR));
  out[n] = 0;
  return n;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) { return GetClassValue(hwnd, index); }
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) { return SetClassValue(hwnd, index, value); }
DWORD GetClassLongA(HWND hwnd, int index) { return (DWORD)GetClassValue(hwnd, index); }
DWORD SetClassLongA(HWND hwnd, int index, LONG value) { return (DWORD)SetClassValue(hwnd, index, value); }
WORD GetClassWord(HWND hwnd, int index) { return (WORD)GetClassValue(hwnd, index); }

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  CreateRequest request = {exStyle, className, windowName, style, x, y, width, height, parent, menu,
                           instance, param, false};
  return CreateWindowImpl(request);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  CreateRequest request = {exStyle, className, windowName, style, x, y, width, height, parent, menu,
                           instance, param, true};
  return CreateWindowImpl(request);
}

// Runs in separate steps, each taking the lock anew, because the messages in between may destroy
// windows or change the tree. The records stay until the end, so the window is still valid for its
// procedure in WM_DESTROY and WM_NCDESTROY.
BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  bool child;
  {
    Hold hold(S().Lock);
    Window* window = CheckedWindow(hwnd);
    if (!window) return FALSE;
    if (window->ThreadID != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that destroys its window again while it is going away gets success at once instead
    // of starting over.
    if (window->Destroying) return TRUE;
    child = (window->Style & WS_CHILD) && window->Parent && window->Parent != HWND_MESSAGE;
    for (HWND top : S().TopLevels) {
      Window* other = FindWindowRecord(top);
      // Only windows of this thread are destroyed along with their owner, since a thread may
      // destroy only its own; those of other threads lose the owner in DropWindowRecords.
      if (other && other->Owner == hwnd && other->ThreadID == window->ThreadID) owned.push_back(top);
    }
  }
  for (HWND other : owned) DestroyWindow(other);
  if (child) NotifyParents(hwnd, WM_DESTROY);
  // A child with WS_VISIBLE inside a hidden parent is not visible on the screen, but its style bit
  // still has to be cleared, hence the second test.
  if (IsWindowVisible(hwnd) || (IsWindow(hwnd) && (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE)))
    SetWindowPosImpl(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  bool wasActive;
  {
    Hold hold(S().Lock);
    wasActive = S().Active == hwnd;
  }
  if (wasActive) ActivateNextAfter(hwnd);
  std::vector<HWND> tree;
  {
    Hold hold(S().Lock);
    // One of the calls above may have led to the window's destruction already, which counts as
    // success.
    if (!FindWindowRecord(hwnd)) return TRUE;
    CollectSubtree(hwnd, &tree);
    // The marks are set under the same hold that collected the tree, so each record is sure to
    // exist.
    for (HWND each : tree) FindWindowRecord(each)->Destroying = true;
    // The focus and capture leave the windows before they hear of it.
    for (HWND each : tree) ForgetInputWindow(each);
  }
  for (HWND each : tree)
    if (IsWindow(each)) Send(each, WM_DESTROY, 0, 0);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it)
    if (IsWindow(*it)) Send(*it, WM_NCDESTROY, 0, 0);
  HMENU menuBar = 0;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    // Read after the last messages, because a handler may have exchanged or detached the menu, and
    // before the record that holds it is dropped.
    if (window && !(window->Style & WS_CHILD)) menuBar = window->Menu;
  }
  for (HWND each : tree) DestroySystemMenuOf(each);
  BeforeWindowsGo(tree);
  DropWindowRecords(tree);
  if (menuBar) DestroyWindowMenu(menuBar);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  // Stays true during destruction until the record is dropped. The lock is released before another
  // process is asked.
  Hold hold(S().Lock);
  if (FindWindowRecord(hwnd)) return TRUE;
  if (!IsForeignWindow(hwnd)) return FALSE;
  hold.unlock();
  return ForeignIsWindow(hwnd);
}

BOOL IsWindowUnicode(HWND hwnd) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  return window && window->Wide;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  Hold hold(S().Lock);
  if (!FindWindowRecord(hwnd) && IsForeignWindow(hwnd)) {
    hold.unlock();
    DWORD thread = ForeignThreadProcess(hwnd, processId);
    if (!thread) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return thread;
  }
  Window* window = CheckedWindow(hwnd);
  if (!window) return 0;
  if (processId) *processId = GetCurrentProcessId();
  return window->ThreadID;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The form comes from what was recorded for the procedure, not from the window: this call
  // usually reaches a procedure saved before subclassing, whose form may differ from the window's
  // present one.
  return CallProc(proc, ProcIsWide(proc), hwnd, msg, wParam, lParam, false);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallProc(proc, ProcIsWide(proc), hwnd, msg, wParam, lParam, true);
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A null text is sent as an empty one.
  return Send(hwnd, WM_SETTEXT, 0, (LPARAM)(uintptr_t)(text ? text : ""), false) != 0;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Send(hwnd, WM_SETTEXT, 0, (LPARAM)(uintptr_t)(text ? text : u""), true) != 0;
}

int GetWindowTextA(HWND hwnd, LPSTR out, int size) { return TextOf(hwnd, out, size, false); }
int GetWindowTextW(HWND hwnd, LPWSTR out, int size) { return TextOf(hwnd, out, size, true); }

int GetWindowTextLengthA(HWND hwnd) { return (int)Send(hwnd, WM_GETTEXTLENGTH, 0, 0, false); }
int GetWindowTextLengthW(HWND hwnd) { return (int)Send(hwnd, WM_GETTEXTLENGTH, 0, 0, true); }

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) { return SetLong(hwnd, index, value, false); }
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return SetLong(hwnd, index, value, true); }
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return GetLong(hwnd, index); }
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetLong(hwnd, index); }
// The LONG forms run through the same code and cut the result to 32 bits, so a pointer should go
// through the LongPtr forms.
LONG SetWindowLongA(HWND hwnd, int index, LONG value) { return (LONG)SetLong(hwnd, index, value, false); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) { return (LONG)SetLong(hwnd, index, value, true); }
LONG GetWindowLongA(HWND hwnd, int index) { return (LONG)GetLong(hwnd, index); }
LONG GetWindowLongW(HWND hwnd, int index) { return (LONG)GetLong(hwnd, index); }

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  // Words reach only the extra bytes; negative indexes have no meaning here and fail.
  if (!window || !ExtraSlot(window->Extra, index, sizeof(WORD))) return 0;
  WORD old;
  memcpy(&old, window->Extra.data() + index, sizeof old);
  memcpy(window->Extra.data() + index, &value, sizeof value);
  return old;
}

WORD GetWindowWord(HWND hwnd, int index) {
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window || !ExtraSlot(window->Extra, index, sizeof(WORD))) return 0;
  WORD value;
  memcpy(&value, window->Extra.data() + index, sizeof value);
  return value;
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) { return SetProperty(hwnd, name, data, false); }
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) { return SetProperty(hwnd, name, data, true); }
HANDLE GetPropA(HWND hwnd, LPCSTR name) { return GetProperty(hwnd, name, false, false); }
HANDLE GetPropW(HWND hwnd, LPCWSTR name) { return GetProperty(hwnd, name, true, false); }
HANDLE RemovePropA(HWND hwnd, LPCSTR name) { return GetProperty(hwnd, name, false, true); }
HANDLE RemovePropW(HWND hwnd, LPCWSTR name) { return GetProperty(hwnd, name, true, true); }

int EnumPropsExA(HWND hwnd, PROPENUMPROCEXA proc, LPARAM param) {
  std::vector<Property> props;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window || !proc) return -1;
    // Works on a copy, so the callback may set or remove properties while the listing runs.
    props = window->Props;
  }
  // Stays -1 when the window has no properties; otherwise the last callback's answer is returned,
  // and 0 ends the listing.
  int last = -1;
  for (const Property& property : props) {
    std::string name = Narrow(property.Name);
    // A property set by atom passes the atom in the pointer's place. A text points into a local
    // string and is good only during the callback.
    LPSTR text = property.Name.empty() ? (LPSTR)(uintptr_t)property.Atom : &name[0];
    last = proc(hwnd, text, property.Data, (ULONG_PTR)param);
    if (!last) break;
  }
  return last;
}

ATOM GlobalAddAtomA(LPCSTR name) {
  if (!name) return 0;
  // A number stands for itself and does not enter the table.
  if (IS_INTRESOURCE(name)) return (ATOM)(uintptr_t)name;
  Hold hold(S().Lock);
  return AddAtom(Widen(name));
}

ATOM GlobalFindAtomA(LPCSTR name) {
  if (!name) return 0;
  if (IS_INTRESOURCE(name)) return (ATOM)(uintptr_t)name;
  Hold hold(S().Lock);
  return FindAtom(Widen(name));
}

UINT GlobalGetAtomNameA(ATOM atom, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  Hold hold(S().Lock);
  if (atom < 0xC000 || (size_t)(atom - 0xC000) >= S().Atoms.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = Narrow(S().Atoms[atom - 0xC000]);
  int n = std::min<int>((int)name.size(), size - 1);
  memcpy(out, name.data(), (size_t)n);
  out[n] = 0;
  return (UINT)n;
}

HWND GetDesktopWindow(void) { return kDesktop; }

HWND GetParent(HWND hwnd) {
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return 0;
  if ((window->Style & WS_CHILD) && window->Parent != HWND_MESSAGE) return window->Parent;
  // An overlapped window with an owner answers 0 here; GetWindow with GW_OWNER tells its owner.
  if (window->Style & WS_POPUP) return window->Owner;
  return 0;
}

HWND SetParent(HWND hwnd, HWND parent) {
  // Only relinks the window: no message is sent, and neither its styles nor its rectangle change.
  // The rectangle's numbers now count from the new parent, so a window at (10, 10) in the old one
  // stands at (10, 10) in the new one.
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return 0;
  if (parent == kDesktop) parent = 0;
  if (parent && parent != HWND_MESSAGE) {
    // A window may not become its own descendant.
    for (Window* at = FindWindowRecord(parent); at; at = at->Parent && at->Parent != HWND_MESSAGE ? FindWindowRecord(at->Parent) : nullptr)
      if (at->Handle == hwnd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
    if (!FindWindowRecord(parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  HWND old = window->Parent ? window->Parent : kDesktop;
  // Must come before Parent changes, because SiblingList finds the list through it.
  if (std::vector<HWND>* list = SiblingList(*window)) list->erase(std::remove(list->begin(), list->end(), hwnd), list->end());
  window->Parent = parent;
  // Only top-level windows have an owner.
  if (parent) window->Owner = 0;
  std::vector<HWND>* list = SiblingList(*window);
  // The window becomes the topmost of its new siblings, whereas a newly created child is linked at
  // the bottom.
  if (list) list->insert(list->begin(), hwnd);
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  switch (flags) {
    case GA_PARENT:
      if (window->Parent == HWND_MESSAGE) return 0;
      return window->Parent ? window->Parent : kDesktop;
    case GA_ROOT:
      return RootOf(hwnd);
    case GA_ROOTOWNER: {
      HWND root = RootOf(hwnd);
      // Goes on from owner to owner, so a message box owned by a dialog that the main window owns
      // leads to the main window.
      for (Window* at = FindWindowRecord(root); at && at->Owner; at = FindWindowRecord(at->Owner)) root = at->Owner;
      return root;
    }
  }
  return 0;
}

HWND GetWindow(HWND hwnd, UINT command) {
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return 0;
  if (command == GW_OWNER) return window->Owner;
  if (command == GW_CHILD) return window->Children.empty() ? 0 : window->Children.front();
  if (command == GW_ENABLEDPOPUP) {
    // The first match in z-order is the topmost visible and enabled window owned directly by this
    // one.
    for (HWND top : S().TopLevels) {
      Window* other = FindWindowRecord(top);
      if (other && other->Owner == hwnd && (other->Style & WS_VISIBLE) && !(other->Style & WS_DISABLED)) return top;
    }
    return 0;
  }
  std::vector<HWND>* list = SiblingList(*window);
  if (!list || list->empty()) return 0;
  auto at = std::find(list->begin(), list->end(), hwnd);
  switch (command) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    // The ends of the list have no neighbour and answer 0, as the previous window does for the
    // first one.
    case GW_HWNDNEXT: return at == list->end() || at + 1 == list->end() ? 0 : *(at + 1);
    case GW_HWNDPREV: return at == list->begin() || at == list->end() ? 0 : *(at - 1);
  }
  return 0;
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd || hwnd == kDesktop) {
    Hold hold(S().Lock);
    return S().TopLevels.empty() ? 0 : S().TopLevels.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT command) { return GetWindow(hwnd, command); }

HWND GetLastActivePopup(HWND hwnd) {
  Hold hold(S().Lock);
  HWND active = S().Active;
  Window* window = FindWindowRecord(active);
  // Only the window active now counts, and only if this one owns it directly; otherwise the handle
  // passed in comes back.
  if (window && window->Owner == hwnd) return active;
  return hwnd;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  // Starts at the window's parent, so a window is not its own child, and stops at the first one
  // without WS_CHILD.
  while (window && (window->Style & WS_CHILD) && window->Parent && window->Parent != HWND_MESSAGE) {
    if (window->Parent == parent) return TRUE;
    window = FindWindowRecord(window->Parent);
  }
  return FALSE;
}

}  // extern "C"

namespace zk {
namespace win {

BOOL EnumProcessWindows(WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    Hold hold(S().Lock);
    list = Snapshot(S().TopLevels);
  }
  // The callback runs without the lock and may destroy windows further down the copied list; those
  // are passed over.
  for (HWND hwnd : list)
    if (IsWindow(hwnd) && !proc(hwnd, param)) return FALSE;
  return TRUE;
}

}  // namespace win
}  // namespace zk

extern "C" {

// The process's own windows first, then those of the other processes of the user.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  // A callback that stops at one of this process's windows ends the whole enumeration, so the
  // other processes are not asked.
  if (!EnumProcessWindows(proc, param)) return FALSE;
  for (HWND hwnd : ForeignTopLevels())
    if (!proc(hwnd, param)) return FALSE;
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  if (!parent || parent == kDesktop) return EnumWindows(proc, param);
  std::vector<HWND> list;
  {
    Hold hold(S().Lock);
    CollectDescendants(parent, &list);
  }
  for (HWND hwnd : list)
    if (IsWindow(hwnd) && !proc(hwnd, param)) return FALSE;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    Hold hold(S().Lock);
    for (HWND top : S().TopLevels)
      if (FindWindowRecord(top)->ThreadID == thread) list.push_back(top);
  }
  for (HWND hwnd : list)
    if (IsWindow(hwnd) && !proc(hwnd, param)) return FALSE;
  return TRUE;
}

// Windows of this process first, then those of the other processes.
HWND FindWindowA(LPCSTR className, LPCSTR title) {
  if (HWND found = FindWindowExA(0, 0, className, title)) return found;
  return ForeignFind(className, title);
}

HWND FindWindowExA(HWND parent, HWND after, LPCSTR className, LPCSTR title) {
  Hold hold(S().Lock);
  const std::vector<HWND>* list;
  if (!parent || parent == kDesktop) {
    list = &S().TopLevels;
  } else if (parent == HWND_MESSAGE) {
    list = &S().MessageOnly;
  } else {
    Window* window = CheckedWindow(parent);
    if (!window) return 0;
    list = &window->Children;
  }
  auto at = list->begin();
  if (after) {
    // The search goes on behind this window, so passing the last result back in walks through all
    // matches. A handle that is not in the list finds nothing.
    at = std::find(list->begin(), list->end(), after);
    if (at == list->end()) return 0;
    ++at;
  }
  for (; at != list->end(); ++at) {
    Window* window = FindWindowRecord(*at);
    // Windows already being destroyed are passed over, so that no caller is handed a handle about
    // to become invalid.
    if (window && !window->Destroying && TextMatches(*window, className, title)) return *at;
  }
  return 0;
}

HWND GetDlgItem(HWND dialog, int id) {
  Hold hold(S().Lock);
  Window* window = CheckedWindow(dialog);
  if (!window) return 0;
  // Looks at direct children only, and the first in z-order wins if an id occurs twice. The id is
  // sign-extended, so -1 matches a control whose id was stored as a pointer-sized -1.
  for (HWND child : window->Children)
    if (FindWindowRecord(child)->ID == (UINT_PTR)(LONG_PTR)id) return child;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  return window && (window->Style & WS_CHILD) ? (int)window->ID : 0;
}

}  // extern "C"
