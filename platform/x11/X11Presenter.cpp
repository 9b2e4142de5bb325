// zkx11.so: the presenter that shows the window system's top-level windows
// on an X display.
//
// Each visible top-level window becomes one X window of the same place and
// size, without a frame from the desktop (the layer paints its own caption
// and borders into the window's pixels). The presenter's thread is the only
// one that talks to the X server: it pulls what to show from the layer
// (ListWindows, TakeDamage, ReadPixels, CurrentCursor), copies painted
// rectangles with XPutImage, and hands what the user does back to the
// layer's input calls. It never sends a message to a window: input joins
// the one input queue, and the desktop's requests (close, a new place,
// activation) are posted by the layer's side.
//
// The display's clipboard: text the process's clipboard publishes is offered
// as the CLIPBOARD selection (UTF8_STRING, STRING, TARGETS) from a hidden
// window of the presenter's; a fetch asks the selection's owner, when it is
// another program, for UTF8_STRING and waits (at most a second) for the
// answer. Both are requests that the thread carries out: other threads
// only leave them in the clipboard's record and wake it.
//
// Locks: the thread holds no lock of its own while it calls the layer, and
// the layer takes its lock inside each call. Wake, the one call other
// threads make, writes a byte to a pipe the thread polls, and takes no lock.
// The clipboard's record has a lock of its own, never held while calling
// the layer.
// The platform's types come before X's, whose macros (None, Success, ...)
// would otherwise reach into them.
#include "win/PresenterInterface.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The longest the thread sleeps before it looks at the layer again.
const int kPollMs = 30;
// Top-level windows asked for at once; more are asked for in a second call.
const int kFirstList = 64;
const int kDamageBatch = 32;
// How long a fetch of another program's clipboard text waits for it.
const int kFetchMs = 1000;

// X keysyms and the virtual keys they are.
struct KeyName {
  KeySym Sym;
  UINT Vk;
};

const KeyName kKeys[] = {
    {XK_BackSpace, 0x08}, {XK_Tab, 0x09}, {XK_ISO_Left_Tab, 0x09}, {XK_Return, 0x0D}, {XK_KP_Enter, 0x0D},
    {XK_Shift_L, 0x10}, {XK_Shift_R, 0x10}, {XK_Control_L, 0x11}, {XK_Control_R, 0x11}, {XK_Alt_L, 0x12},
    {XK_Alt_R, 0x12}, {XK_Meta_L, 0x12}, {XK_Meta_R, 0x12}, {XK_Pause, 0x13},
    {XK_Caps_Lock, 0x14}, {XK_Escape, 0x1B}, {XK_space, 0x20}, {XK_Prior, 0x21}, {XK_Next, 0x22},
    {XK_End, 0x23}, {XK_Home, 0x24}, {XK_Left, 0x25}, {XK_Up, 0x26}, {XK_Right, 0x27}, {XK_Down, 0x28},
    {XK_Print, 0x2C}, {XK_Insert, 0x2D}, {XK_Delete, 0x2E}, {XK_Super_L, 0x5B}, {XK_Super_R, 0x5C},
    {XK_Menu, 0x5D}, {XK_KP_0, 0x60}, {XK_KP_1, 0x61}, {XK_KP_2, 0x62}, {XK_KP_3, 0x63}, {XK_KP_4, 0x64},
    {XK_KP_5, 0x65}, {XK_KP_6, 0x66}, {XK_KP_7, 0x67}, {XK_KP_8, 0x68}, {XK_KP_9, 0x69},
    {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B}, {XK_KP_Separator, 0x6C}, {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E}, {XK_KP_Divide, 0x6F}, {XK_KP_Home, 0x24}, {XK_KP_End, 0x23}, {XK_KP_Prior, 0x21},
    {XK_KP_Next, 0x22}, {XK_KP_Left, 0x25}, {XK_KP_Up, 0x26}, {XK_KP_Right, 0x27}, {XK_KP_Down, 0x28},
    {XK_KP_Insert, 0x2D}, {XK_KP_Delete, 0x2E}, {XK_KP_Begin, 0x0C}, {XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, 0x91}, {XK_semicolon, 0xBA}, {XK_equal, 0xBB}, {XK_comma, 0xBC}, {XK_minus, 0xBD},
    {XK_period, 0xBE}, {XK_slash, 0xBF}, {XK_grave, 0xC0}, {XK_bracketleft, 0xDB}, {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE},
};

UINT VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return (UINT)('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return (UINT)('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return (UINT)('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F24) return (UINT)(0x70 + (sym - XK_F1));
  for (const KeyName& k : kKeys)
    if (k.Sym == sym) return k.Vk;
  return 0;
}

// The IDC_* cursors and the X font cursors that look like them.
struct CursorLook {
  UINT Id;
  unsigned Shape;
};

const CursorLook kCursors[] = {
    {32512, XC_left_ptr},          {32513, XC_xterm},           {32514, XC_watch},
    {32515, XC_crosshair},         {32516, XC_sb_up_arrow},     {32640, XC_sizing},
    {32641, XC_fleur},             {32642, XC_bottom_right_corner}, {32643, XC_bottom_left_corner},
    {32644, XC_sb_h_double_arrow}, {32645, XC_sb_v_double_arrow}, {32646, XC_fleur},
    {32648, XC_X_cursor},          {32649, XC_hand2},           {32650, XC_watch},
    {32651, XC_question_arrow},
};

struct Shown {
  HWND Handle = 0;
  ::Window Xid = 0;
  RECT Rect = {0, 0, 0, 0};  // as last put on the display
  bool Iconic = false;
  std::string Title;
  bool ExpectMap = true;            // our own mapping is not the desktop's restoring
  unsigned long PlaceSerial = 0;    // request number of our last move or size
};

// X reports protocol errors (a window the desktop destroyed first, say) to
// a handler that would end the process; here they change nothing.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
// A lost connection is reported once by the presenter itself.
int QuietIOError(Display*) { return 0; }

// The X window of each shown window, for a rendering backend that draws
// into it from another thread over a connection of its own: kept beside
// the presenter's own records under a lock of its own. Both live as long
// as the process: the presenter's thread may still forget a window while
// the process runs its exit handlers.
std::mutex& XidLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::map<HWND, unsigned long>& Xids() {
  static auto* xids = new std::map<HWND, unsigned long>;
  return *xids;
}
void RecordXid(HWND hwnd, ::Window xid) {
  std::lock_guard<std::mutex> guard(XidLock());
  if (xid) Xids()[hwnd] = xid;
  else Xids().erase(hwnd);
}

class Presenter {
 public:
  bool Open(const ZkPresenterHost* host, char* error, int size);
  void Wake() {
    char byte = 1;
    ssize_t ignored = write(wake_[1], &byte, 1);
    (void)ignored;
  }
  void Stop() {
    stop_.store(true);
    Wake();
    if (thread_.joinable()) thread_.join();
    // A lost connection is not closed: Xlib must not touch it again.
    if (display_ && !lost_.load()) XCloseDisplay(display_);
    display_ = nullptr;
  }
  // The X server went away (its session ended): the thread ends, the
  // process runs on headless.
  static void ConnectionLost(Display*, void* self) { static_cast<Presenter*>(self)->lost_.store(true); }
  bool Running() const { return display_ && !lost_.load() && !stop_.load(); }
  // The clipboard's text in UTF-8, offered as the CLIPBOARD selection.
  void PublishText(const char* utf8);
  // Another program's clipboard text in UTF-8, when another program owns
  // the selection and answers in time.
  bool FetchText(std::string* out);

 private:
  void Run();
  void Sync();
  void Create(const ZkPresentedWindow& entry);
  void Place(Shown& shown, const RECT& rect);
  void SetTitle(Shown& shown, const std::string& title);
  void Put(Shown& shown, const RECT& rect);
  void PutPart(Shown& shown, RECT rect);
  void Handle(XEvent& event);
  void HandleClipboard(XEvent& event);
  void SyncClipboard();
  void AnswerRequest(const XSelectionRequestEvent& request);
  void FinishFetch(bool ok, const std::string& text);
  void Key(XKeyEvent& event, bool down);
  Shown* Find(::Window xid);
  Cursor CursorFor(UINT id);

  const ZkPresenterHost* host_ = nullptr;
  Display* display_ = nullptr;
  int screen_ = 0;
  ::Window root_ = 0;
  Visual* visual_ = nullptr;
  GC gc_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> lost_{false};
  std::map<HWND, Shown> shown_;
  std::vector<HWND> order_;  // stacking last put on the display, topmost first
  std::map<UINT, Cursor> cursors_;
  UINT cursor_ = 0;
  std::vector<uint32_t> pixels_;
  Atom protocols_ = 0, deleteWindow_ = 0, motifHints_ = 0, netName_ = 0, utf8_ = 0, netPid_ = 0;
  Atom clipboard_ = 0, targets_ = 0, clipProperty_ = 0;
  ::Window clipWindow_ = 0;  // owns the selection, receives conversions

  // The clipboard's record, under clipLock_.
  std::mutex clipLock_;
  std::condition_variable clipDone_;
  std::string published_;      // the text offered while we own the selection
  bool claimPending_ = false;  // published, ownership not yet taken
  bool owned_ = false;         // we own CLIPBOARD
  bool fetchPending_ = false;  // a fetch asked for, not yet sent to the owner
  bool fetchAwaiting_ = false; // sent, the owner has not answered
  unsigned fetchSerial_ = 0;   // counts fetches; a waiter knows its own
  unsigned fetchFinished_ = 0; // the last fetch answered
  bool fetchOk_ = false;
  std::string fetched_;
};

Presenter gPresenter;

bool Presenter::Open(const ZkPresenterHost* host, char* error, int size) {
  host_ = host;
  XInitThreads();
  display_ = XOpenDisplay(nullptr);
  if (!display_) {
    const char* name = XDisplayName(nullptr);
    snprintf(error, size, "cannot open display %s", name ? name : "");
    return false;
  }
  XSetErrorHandler(IgnoreXError);
  XSetIOErrorHandler(QuietIOError);
  XSetIOErrorExitHandler(display_, ConnectionLost, this);
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  // Surfaces are 0x00RRGGBB words; the display takes them as they are.
  XVisualInfo wanted;
  wanted.screen = screen_;
  wanted.depth = 24;
  wanted.c_class = TrueColor;
  int found = 0;
  XVisualInfo* infos = XGetVisualInfo(display_, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &found);
  for (int i = 0; i < found && !visual_; i++)
    if (infos[i].red_mask == 0xFF0000 && infos[i].green_mask == 0xFF00 && infos[i].blue_mask == 0xFF &&
        infos[i].visual == DefaultVisual(display_, screen_))
      visual_ = infos[i].visual;
  if (infos) XFree(infos);
  int formats = 0;
  bool wide = false;
  XPixmapFormatValues* list = XListPixmapFormats(display_, &formats);
  for (int i = 0; i < formats; i++)
    if (list[i].depth == 24 && list[i].bits_per_pixel == 32) wide = true;
  if (list) XFree(list);
  if (!visual_ || !wide || DefaultDepth(display_, screen_) != 24) {
    snprintf(error, size, "display %s has no default 24-bit true-colour visual", XDisplayString(display_));
    XCloseDisplay(display_);
    display_ = nullptr;
    return false;
  }
  if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
    snprintf(error, size, "no pipe for the display thread");
    XCloseDisplay(display_);
    display_ = nullptr;
    return false;
  }
  protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  motifHints_ = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
  netName_ = XInternAtom(display_, "_NET_WM_NAME", False);
  utf8_ = XInternAtom(display_, "UTF8_STRING", False);
  netPid_ = XInternAtom(display_, "_NET_WM_PID", False);
  clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
  targets_ = XInternAtom(display_, "TARGETS", False);
  clipProperty_ = XInternAtom(display_, "ZELK_CLIPBOARD", False);
  XSetWindowAttributes none;
  memset(&none, 0, sizeof none);
  clipWindow_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &none);
  gc_ = XCreateGC(display_, root_, 0, nullptr);
  // A held key repeats as presses only, as the layer's input expects.
  XkbSetDetectableAutoRepeat(display_, True, nullptr);
  XSync(display_, False);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void Presenter::Run() {
  while (!stop_.load() && !lost_.load()) {
    Sync();
    SyncClipboard();
    XFlush(display_);
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (!lost_.load() && !XPending(display_)) poll(fds, 2, kPollMs);
    char drain[64];
    while (read(wake_[0], drain, sizeof drain) > 0) {
    }
    while (!stop_.load() && !lost_.load() && XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      Handle(event);
    }
  }
  FinishFetch(false, std::string());  // nobody waits for a display that is gone
  if (lost_.load()) {
    fprintf(stderr, "zelk: the display closed, windows stay headless\n");
    fflush(stderr);
    return;
  }
  for (auto& entry : shown_) {
    RecordXid(entry.first, 0);
    XDestroyWindow(display_, entry.second.Xid);
  }
  shown_.clear();
  XSync(display_, False);
}

Cursor Presenter::CursorFor(UINT id) {
  if (!id) return None;
  auto it = cursors_.find(id);
  if (it != cursors_.end()) return it->second;
  unsigned shape = XC_left_ptr;
  for (const CursorLook& c : kCursors)
    if (c.Id == id) shape = c.Shape;
  Cursor cursor = XCreateFontCursor(display_, shape);
  cursors_[id] = cursor;
  return cursor;
}

void Presenter::Sync() {
  std::vector<ZkPresentedWindow> list(kFirstList);
  int count = host_->ListWindows(list.data(), (int)list.size());
  if (count > (int)list.size()) {
    list.resize(count);
    count = std::min<int>(host_->ListWindows(list.data(), (int)list.size()), (int)list.size());
  }
  list.resize(count);

  std::vector<HWND> order;
  for (const ZkPresentedWindow& entry : list) {
    order.push_back(entry.Handle);
    auto it = shown_.find(entry.Handle);
    if (it == shown_.end()) {
      Create(entry);
      continue;
    }
    Shown& shown = it->second;
    RECT r = entry.Rect;
    if (memcmp(&r, &shown.Rect, sizeof r) != 0) Place(shown, r);
    if (shown.Title != entry.Title) SetTitle(shown, entry.Title);
    if (entry.Iconic && !shown.Iconic) XIconifyWindow(display_, shown.Xid, screen_);
    if (!entry.Iconic && shown.Iconic) {
      shown.ExpectMap = true;
      XMapRaised(display_, shown.Xid);
    }
    shown.Iconic = entry.Iconic != FALSE;
  }
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (std::find(order.begin(), order.end(), it->first) == order.end()) {
      RecordXid(it->first, 0);
      XDestroyWindow(display_, it->second.Xid);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  if (order != order_ && order.size() > 1) {
    std::vector<::Window> stack;
    for (HWND hwnd : order) stack.push_back(shown_[hwnd].Xid);
    XRestackWindows(display_, stack.data(), (int)stack.size());
  }
  order_ = order;

  UINT cursor = host_->CurrentCursor();
  if (cursor != cursor_) {
    cursor_ = cursor;
    for (auto& entry : shown_) XDefineCursor(display_, entry.second.Xid, CursorFor(cursor));
  }

  RECT damage[kDamageBatch];
  for (auto& entry : shown_) {
    int n = host_->TakeDamage(entry.first, damage, kDamageBatch);
    for (int i = 0; i < n; i++) Put(entry.second, damage[i]);
  }
}

void Presenter::Create(const ZkPresentedWindow& entry) {
  Shown shown;
  shown.Handle = entry.Handle;
  shown.Rect = entry.Rect;
  shown.Iconic = entry.Iconic != FALSE;
  int width = std::max<int>(1, entry.Rect.right - entry.Rect.left);
  int height = std::max<int>(1, entry.Rect.bottom - entry.Rect.top);
  XSetWindowAttributes attributes = {};
  attributes.background_pixel = 0xC0C0C0;
  attributes.bit_gravity = NorthWestGravity;
  // An open popup menu is the program's own transient window: the desktop
  // neither frames, places nor focuses it.
  attributes.override_redirect = strcmp(entry.ClassName, "#32768") == 0 ? True : False;
  attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          PointerMotionMask | EnterWindowMask | FocusChangeMask | StructureNotifyMask |
                          ExposureMask;
  shown.Xid = XCreateWindow(display_, root_, entry.Rect.left, entry.Rect.top, width, height, 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWBitGravity | CWOverrideRedirect | CWEventMask, &attributes);
  // Where the layer put it, as the program asked.
  XSizeHints* sizes = XAllocSizeHints();
  sizes->flags = USPosition | USSize | PPosition | PSize;
  sizes->x = entry.Rect.left;
  sizes->y = entry.Rect.top;
  sizes->width = width;
  sizes->height = height;
  XSetWMNormalHints(display_, shown.Xid, sizes);
  XFree(sizes);
  XWMHints* hints = XAllocWMHints();
  hints->flags = InputHint | StateHint;
  hints->input = True;
  hints->initial_state = shown.Iconic ? IconicState : NormalState;
  XSetWMHints(display_, shown.Xid, hints);
  XFree(hints);
  XClassHint* names = XAllocClassHint();
  std::string className = entry.ClassName;
  names->res_name = (char*)"zelk";
  names->res_class = (char*)className.c_str();
  XSetClassHint(display_, shown.Xid, names);
  XFree(names);
  XSetWMProtocols(display_, shown.Xid, &deleteWindow_, 1);
  // No frame from the desktop: the window paints its own.
  long motif[5] = {2, 0, 0, 0, 0};
  XChangeProperty(display_, shown.Xid, motifHints_, motifHints_, 32, PropModeReplace, (unsigned char*)motif, 5);
  long pid = (long)getpid();
  XChangeProperty(display_, shown.Xid, netPid_, XA_CARDINAL, 32, PropModeReplace, (unsigned char*)&pid, 1);
  SetTitle(shown, entry.Title);
  if (cursor_) XDefineCursor(display_, shown.Xid, CursorFor(cursor_));
  shown.ExpectMap = true;
  XMapWindow(display_, shown.Xid);
  shown_[entry.Handle] = shown;
  RecordXid(entry.Handle, shown.Xid);
}

void Presenter::Place(Shown& shown, const RECT& rect) {
  shown.Rect = rect;
  shown.PlaceSerial = NextRequest(display_);
  XMoveResizeWindow(display_, shown.Xid, rect.left, rect.top, std::max<int>(1, rect.right - rect.left),
                    std::max<int>(1, rect.bottom - rect.top));
}

void Presenter::SetTitle(Shown& shown, const std::string& title) {
  shown.Title = title;
  XChangeProperty(display_, shown.Xid, netName_, utf8_, 8, PropModeReplace, (const unsigned char*)title.c_str(),
                  (int)title.size());
  XTextProperty text;
  char* value = (char*)title.c_str();
  if (Xutf8TextListToTextProperty(display_, &value, 1, XStdICCTextStyle, &text) >= 0) {
    XSetWMName(display_, shown.Xid, &text);
    XFree(text.value);
  }
}

// Only the parts the layer paints: where OpenGL draws the window itself,
// its client area stays as GL left it.
void Presenter::Put(Shown& shown, const RECT& rect) {
  RECT parts[kDamageBatch];
  int n = host_->PaintedParts(shown.Handle, &rect, parts, kDamageBatch);
  for (int i = 0; i < n; i++) PutPart(shown, parts[i]);
}

void Presenter::PutPart(Shown& shown, RECT rect) {
  int width = shown.Rect.right - shown.Rect.left, height = shown.Rect.bottom - shown.Rect.top;
  rect.left = std::max<LONG>(rect.left, 0);
  rect.top = std::max<LONG>(rect.top, 0);
  rect.right = std::min<LONG>(rect.right, width);
  rect.bottom = std::min<LONG>(rect.bottom, height);
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  pixels_.assign((size_t)w * h, 0);
  if (!host_->ReadPixels(shown.Handle, &rect, pixels_.data(), w)) return;
  XImage* image = XCreateImage(display_, visual_, 24, ZPixmap, 0, (char*)pixels_.data(), w, h, 32, w * 4);
  if (!image) return;
  // The words are in this machine's order; Xlib turns them for the server.
  image->byte_order = LSBFirst;
  XPutImage(display_, shown.Xid, gc_, image, 0, 0, rect.left, rect.top, w, h);
  image->data = nullptr;  // the pixels stay ours
  XDestroyImage(image);
}

Shown* Presenter::Find(::Window xid) {
  for (auto& entry : shown_)
    if (entry.second.Xid == xid) return &entry.second;
  return nullptr;
}

void Presenter::Key(XKeyEvent& event, bool down) {
  char text[16];
  KeySym sym = 0;
  int n = XLookupString(&event, text, sizeof text, &sym, nullptr);
  // The key is named by its unshifted symbol, so that Shift+1 is the key
  // '1'; the keypad follows Num Lock.
  KeySym base = XLookupKeysym(&event, 0);
  bool keypad = base >= XK_KP_Space && base <= XK_KP_Equal;
  UINT vk = VirtualKeyOf(keypad ? sym : base);
  if (!vk) vk = VirtualKeyOf(sym);
  if (!vk) return;
  WCHAR character = 0;
  if (n == 1) character = (unsigned char)text[0];  // Latin-1, as Unicode's first 256
  else if ((sym & 0xFF000000u) == 0x01000000u && (sym & 0xFFFFFFu) < 0x10000u) character = (WCHAR)(sym & 0xFFFF);
  // Delete brings no character on the layer's keyboard.
  if (character == 0x7F) character = 0;
  host_->Key(vk, down ? TRUE : FALSE, character);
}

void Presenter::Handle(XEvent& event) {
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  if (event.xany.window == clipWindow_ || event.type == SelectionRequest || event.type == SelectionClear) {
    HandleClipboard(event);
    return;
  }
  Shown* shown = Find(event.xany.window);
  if (!shown) return;
  HWND hwnd = shown->Handle;
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      Key(event.xkey, event.type == KeyPress);
      break;
    case MotionNotify: {
      // Only the latest of a run of moves counts.
      XEvent next;
      while (XCheckTypedWindowEvent(display_, event.xany.window, MotionNotify, &next)) event = next;
      host_->MouseMove(hwnd, event.xmotion.x, event.xmotion.y);
      break;
    }
    case EnterNotify:
      host_->MouseMove(hwnd, event.xcrossing.x, event.xcrossing.y);
      break;
    case ButtonPress:
    case ButtonRelease: {
      bool down = event.type == ButtonPress;
      int x = event.xbutton.x, y = event.xbutton.y;
      switch (event.xbutton.button) {
        case Button1: host_->MouseButton(hwnd, x, y, 0x01, down); break;
        case Button2: host_->MouseButton(hwnd, x, y, 0x04, down); break;
        case Button3: host_->MouseButton(hwnd, x, y, 0x02, down); break;
        case Button4: if (down) host_->MouseWheel(hwnd, x, y, 120); break;
        case Button5: if (down) host_->MouseWheel(hwnd, x, y, -120); break;
        default: break;
      }
      break;
    }
    case FocusIn:
      if (event.xfocus.detail != NotifyPointer) host_->Focus(hwnd, TRUE);
      break;
    case FocusOut:
      if (event.xfocus.detail != NotifyPointer) host_->Focus(hwnd, FALSE);
      break;
    case ConfigureNotify: {
      // An echo of a place we asked for before our last one is stale.
      if (!event.xconfigure.send_event && event.xconfigure.serial < shown->PlaceSerial) break;
      int x = event.xconfigure.x, y = event.xconfigure.y;
      ::Window child;
      if (!event.xconfigure.send_event) XTranslateCoordinates(display_, shown->Xid, root_, 0, 0, &x, &y, &child);
      RECT now = {x, y, x + event.xconfigure.width, y + event.xconfigure.height};
      if (!shown->Iconic && memcmp(&now, &shown->Rect, sizeof now) != 0) {
        shown->Rect = now;
        host_->Configure(hwnd, x, y, event.xconfigure.width, event.xconfigure.height);
      }
      break;
    }
    case ClientMessage:
      if (event.xclient.message_type == protocols_ && (Atom)event.xclient.data.l[0] == deleteWindow_)
        host_->Close(hwnd);
      break;
    case MapNotify:
      // Mapped by the desktop, not by us: an icon was opened.
      if (!shown->ExpectMap && shown->Iconic) host_->Restore(hwnd);
      shown->ExpectMap = false;
      break;
    case Expose: {
      RECT r = {event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                event.xexpose.y + event.xexpose.height};
      Put(*shown, r);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- clipboard

void Presenter::PublishText(const char* utf8) {
  {
    std::lock_guard<std::mutex> hold(clipLock_);
    published_ = utf8 ? utf8 : "";
    claimPending_ = true;
  }
  Wake();
}

bool Presenter::FetchText(std::string* out) {
  if (!Running()) return false;
  std::unique_lock<std::mutex> hold(clipLock_);
  // Our own text, just published, is the process's clipboard already. The
  // server, not owned_, tells whether another program took the selection
  // since (its SelectionClear may still be on its way).
  if (claimPending_) return false;
  unsigned serial = ++fetchSerial_;
  fetchPending_ = true;
  hold.unlock();
  Wake();
  hold.lock();
  bool answered = clipDone_.wait_for(hold, std::chrono::milliseconds(kFetchMs),
                                     [&] { return fetchFinished_ >= serial || !Running(); });
  if (!answered || fetchFinished_ < serial || !fetchOk_) return false;
  *out = fetched_;
  return true;
}

void Presenter::FinishFetch(bool ok, const std::string& text) {
  {
    std::lock_guard<std::mutex> hold(clipLock_);
    fetchAwaiting_ = false;
    fetchPending_ = false;
    fetchOk_ = ok;
    fetched_ = text;
    fetchFinished_ = fetchSerial_;
  }
  clipDone_.notify_all();
}

// Carries out what other threads asked for: taking the selection for newly
// published text, sending a fetch to the selection's owner.
void Presenter::SyncClipboard() {
  bool claim, fetch;
  {
    std::lock_guard<std::mutex> hold(clipLock_);
    claim = claimPending_;
    fetch = fetchPending_ && !fetchAwaiting_;
    claimPending_ = false;
    if (fetch) {
      fetchPending_ = false;
      fetchAwaiting_ = true;
    }
  }
  if (claim) {
    XSetSelectionOwner(display_, clipboard_, clipWindow_, CurrentTime);
    bool owned = XGetSelectionOwner(display_, clipboard_) == clipWindow_;
    std::lock_guard<std::mutex> hold(clipLock_);
    owned_ = owned;
  }
  if (fetch) {
    ::Window owner = XGetSelectionOwner(display_, clipboard_);
    if (owner == None || owner == clipWindow_) {
      FinishFetch(false, std::string());
    } else {
      XDeleteProperty(display_, clipWindow_, clipProperty_);
      XConvertSelection(display_, clipboard_, utf8_, clipProperty_, clipWindow_, CurrentTime);
    }
  }
}

std::string Latin1ToUtf8(const unsigned char* bytes, unsigned long n) {
  std::string out;
  for (unsigned long i = 0; i < n; i++) {
    unsigned char c = bytes[i];
    if (c < 0x80) {
      out += (char)c;
    } else {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// STRING is Latin-1: characters beyond it become '?'.
std::string Utf8ToLatin1(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = (unsigned char)text[i];
    uint32_t code = c;
    size_t n = 1;
    if (c >= 0xF0) { code = c & 0x07; n = 4; }
    else if (c >= 0xE0) { code = c & 0x0F; n = 3; }
    else if (c >= 0xC0) { code = c & 0x1F; n = 2; }
    for (size_t k = 1; k < n && i + k < text.size(); k++) code = (code << 6) | ((unsigned char)text[i + k] & 0x3F);
    i += n;
    out += code <= 0xFF ? (char)code : '?';
  }
  return out;
}

void Presenter::AnswerRequest(const XSelectionRequestEvent& request) {
  XSelectionEvent reply;
  memset(&reply, 0, sizeof reply);
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // An obsolete requestor names no property: the target is the property.
  Atom property = request.property != None ? request.property : request.target;
  std::string text;
  bool owned;
  {
    std::lock_guard<std::mutex> hold(clipLock_);
    owned = owned_;
    text = published_;
  }
  if (owned && request.selection == clipboard_) {
    if (request.target == targets_) {
      Atom list[] = {targets_, utf8_, XA_STRING};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      (const unsigned char*)list, 3);
      reply.property = property;
    } else if (request.target == utf8_ || request.target == XA_STRING) {
      std::string bytes = request.target == utf8_ ? text : Utf8ToLatin1(text);
      XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                      (const unsigned char*)bytes.data(), (int)bytes.size());
      reply.property = property;
    }
  }
  XSendEvent(display_, request.requestor, False, 0, (XEvent*)&reply);
}

void Presenter::HandleClipboard(XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      AnswerRequest(event.xselectionrequest);
      break;
    case SelectionClear:
      if (event.xselectionclear.selection == clipboard_) {
        std::lock_guard<std::mutex> hold(clipLock_);
        owned_ = false;
      }
      break;
    case SelectionNotify: {
      if (event.xselection.selection != clipboard_) break;
      if (event.xselection.property == None) {
        FinishFetch(false, std::string());
        break;
      }
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // At most 16 MiB of text; larger answers (sent in pieces) are refused.
      int got = XGetWindowProperty(display_, clipWindow_, clipProperty_, 0, 4 * 1024 * 1024, True, AnyPropertyType,
                                   &type, &format, &count, &after, &data);
      bool ok = got == Success && data && format == 8 && after == 0 && (type == utf8_ || type == XA_STRING);
      std::string text;
      if (ok) text = type == utf8_ ? std::string((const char*)data, count) : Latin1ToUtf8(data, count);
      if (data) XFree(data);
      FinishFetch(ok, text);
      break;
    }
    default:
      break;
  }
}

void WakePresenter() { gPresenter.Wake(); }
void StopPresenter() { gPresenter.Stop(); }
BOOL PresenterRunning() { return gPresenter.Running() ? TRUE : FALSE; }
void PublishClipboardText(const char* utf8) { gPresenter.PublishText(utf8); }
char* FetchClipboardText() {
  std::string text;
  if (!gPresenter.FetchText(&text)) return nullptr;
  char* copy = (char*)malloc(text.size() + 1);
  if (!copy) return nullptr;
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  return copy;
}
void FreeClipboardText(char* text) { free(text); }

// The windows of the process below `window`, to the depth a window manager
// nests a client in its frame.
void WindowsOfProcess(Display* display, Window window, Atom pidAtom, DWORD processId, int depth,
                      std::vector<Window>* found) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1 && DWORD(*reinterpret_cast<unsigned long*>(data)) == processId)
      found->push_back(window);
    XFree(data);
  }
  if (depth == 0) return;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; ++i) WindowsOfProcess(display, children[i], pidAtom, processId, depth - 1, found);
  if (children) XFree(children);
}

// A connection of its own, so that the presenter's thread and its display
// are not touched from the caller's thread.
BOOL RaiseProcessWindows(DWORD processId) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return FALSE;
  const Window root = DefaultRootWindow(display);
  std::vector<Window> found;
  WindowsOfProcess(display, root, XInternAtom(display, "_NET_WM_PID", False), processId, 3, &found);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  for (Window window : found) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) continue;
    // A window manager moves the window on this request; without one the
    // raise itself does.
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = active;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 2;  // from a pager: the manager obeys
    request.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XRaiseWindow(display, window);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return found.empty() ? FALSE : TRUE;
}

const ZkPresenter kPresenter = {WakePresenter,      StopPresenter,     PresenterRunning,   PublishClipboardText,
                                FetchClipboardText, FreeClipboardText, RaiseProcessWindows};

}  // namespace

// The X window showing a top-level window, 0 while it has none.
extern "C" __attribute__((visibility("default"))) unsigned long ZkX11WindowOf(HWND hwnd) {
  std::lock_guard<std::mutex> guard(XidLock());
  auto it = Xids().find(hwnd);
  return it == Xids().end() ? 0 : it->second;
}

extern "C" __attribute__((visibility("default"))) const ZkPresenter* ZkPresenterStart(const ZkPresenterHost* host,
                                                                                      char* error, int size) {
  if (!host || host->Version != ZK_PRESENTER_VERSION) {
    snprintf(error, size, "zkx11.so does not fit this platform library");
    return nullptr;
  }
  if (!gPresenter.Open(host, error, size)) return nullptr;
  return &kPresenter;
}
