// The window system's side of presentation: the loader of the presenter
// module and the calls the presenter makes into the layer.
#include "Presenter.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "../clip/ExternalTextClipboard.h"
#include "WindowSystem.h"
#include "platform/testhooks.h"
#include "platform/zkpresent.h"
#include "platform/zkwindowsurface.h"

namespace zk {
namespace win {

namespace {

// More damaged rectangles than this merge into their union.
const size_t kMaxDamage = 64;

enum PresenterCommand : WPARAM { kActivate = 1, kConfigure = 2 };

std::atomic<const ZkPresenter*> gPresenter{nullptr};
std::atomic<bool> gTestPresenter{false};
std::atomic<bool> gUnattended{false};
std::atomic<SurfaceReader> gReader{nullptr};

// What the layer keeps for the presenter; its own lock, always taken after
// the window system's when both are held.
struct PresentationState {
  std::mutex Lock;
  std::map<HWND, std::vector<RECT>> Damage;
  std::map<HWND, SIZE> Shown;        // windows listed last time, with their sizes
  std::map<HWND, RECT> PendingPlace; // a place the desktop gave, not yet applied
  std::map<HWND, int> GlDrawn;       // top-level windows OpenGL draws on the display, with how many contexts
};

PresentationState& P() {
  static auto* state = new PresentationState;
  return *state;
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

void AddDamage(HWND hwnd, const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  std::vector<RECT>& list = P().Damage[hwnd];
  if (list.size() >= kMaxDamage) {
    RECT all = rect;
    for (const RECT& r : list) all = Union(all, r);
    list.assign(1, all);
    return;
  }
  list.push_back(rect);
}

void CopyUtf8(const std::u16string& text, char* out, size_t room) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); i++) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    char bytes[4];
    size_t n;
    if (c < 0x80) { bytes[0] = (char)c; n = 1; }
    else if (c < 0x800) { bytes[0] = (char)(0xC0 | (c >> 6)); bytes[1] = (char)(0x80 | (c & 0x3F)); n = 2; }
    else if (c < 0x10000) {
      bytes[0] = (char)(0xE0 | (c >> 12)); bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = (char)(0x80 | (c & 0x3F)); n = 3;
    } else {
      bytes[0] = (char)(0xF0 | (c >> 18)); bytes[1] = (char)(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = (char)(0x80 | ((c >> 6) & 0x3F)); bytes[3] = (char)(0x80 | (c & 0x3F)); n = 4;
    }
    // A character that does not fit whole is left out with all after it.
    if (utf8.size() + n >= room) break;
    utf8.append(bytes, n);
  }
  memcpy(out, utf8.c_str(), utf8.size() + 1);
}

// ---------------------------------------------------------------- the display's clipboard

// The process's clipboard meets the display's through the presenter: text
// goes to it when the clipboard is closed after a change and comes from it
// when another program put text there.
class DisplayClipboard : public clip::ExternalTextClipboard {
 public:
  void Publish(const std::u16string& text) override {
    const ZkPresenter* presenter = gPresenter.load();
    if (!presenter || !presenter->PublishText) return;
    std::string utf8;
    if (!text.empty()) {
      int n = WideCharToMultiByte(CP_UTF8, 0, (LPCWSTR)text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
      utf8.resize(n > 0 ? (size_t)n : 0);
      if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, (LPCWSTR)text.data(), (int)text.size(), &utf8[0], n, nullptr, nullptr);
    }
    presenter->PublishText(utf8.c_str());
  }
  bool Fetch(std::u16string* text) override {
    const ZkPresenter* presenter = gPresenter.load();
    if (!presenter || !presenter->FetchText) return false;
    char* utf8 = presenter->FetchText();
    if (!utf8) return false;
    int length = (int)strlen(utf8);
    text->clear();
    if (length > 0) {
      int n = MultiByteToWideChar(CP_UTF8, 0, utf8, length, nullptr, 0);
      text->resize(n > 0 ? (size_t)n : 0);
      if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, length, (LPWSTR)&(*text)[0], n);
    }
    if (presenter->FreeText) presenter->FreeText(utf8);
    return true;
  }
};

// Installs the display's clipboard for a presenter that offers one.
void JoinClipboard(const ZkPresenter* presenter) {
  static auto* clipboard = new DisplayClipboard;
  clip::SetExternalTextClipboard(presenter && presenter->PublishText && presenter->FetchText ? clipboard : nullptr);
}

// ---------------------------------------------------------------- the host calls

int ListWindows(ZkPresentedWindow* out, int max) {
  Hold hold(S().Lock);
  std::lock_guard<std::mutex> own(P().Lock);
  std::map<HWND, SIZE> shown;
  int count = 0;
  if (!gUnattended.load()) {
    for (HWND hwnd : S().TopLevels) {
      Window* window = FindWindowRecord(hwnd);
      if (!window || window->Destroying || !(window->Style & WS_VISIBLE)) continue;
      bool iconic = (window->Style & WS_MINIMIZE) != 0;
      RECT rect = iconic ? window->Normal : window->Rect;
      SIZE size{rect.right - rect.left, rect.bottom - rect.top};
      auto before = P().Shown.find(hwnd);
      if (before == P().Shown.end() || before->second.cx != size.cx || before->second.cy != size.cy) {
        // Newly shown or sized: all of it is to be put on the display.
        P().Damage[hwnd].assign(1, RECT{0, 0, size.cx, size.cy});
      }
      shown[hwnd] = size;
      if (count < max && out) {
        ZkPresentedWindow& entry = out[count];
        entry.Handle = hwnd;
        entry.Rect = rect;
        entry.Iconic = iconic ? TRUE : FALSE;
        entry.Active = S().Active == hwnd ? TRUE : FALSE;
        CopyUtf8(window->Text, entry.Title, sizeof entry.Title);
        CopyUtf8(window->Class ? window->Class->Name : std::u16string(), entry.ClassName, sizeof entry.ClassName);
      }
      count++;
    }
  }
  // What is no longer shown keeps no damage.
  for (auto it = P().Damage.begin(); it != P().Damage.end();)
    it = shown.count(it->first) ? std::next(it) : P().Damage.erase(it);
  P().Shown.swap(shown);
  return count;
}

int TakeDamage(HWND hwnd, RECT* out, int max) {
  if (max <= 0 || !out) return 0;
  Hold hold(S().Lock);
  std::lock_guard<std::mutex> own(P().Lock);
  auto it = P().Damage.find(hwnd);
  Window* window = FindWindowRecord(hwnd);
  if (it == P().Damage.end() || !window) return 0;
  std::vector<RECT> list;
  list.swap(it->second);
  P().Damage.erase(it);
  if ((int)list.size() > max) {
    RECT all = list[0];
    for (const RECT& r : list) all = Union(all, r);
    list.assign(1, all);
  }
  for (size_t i = 0; i < list.size(); i++) out[i] = list[i];
  return (int)list.size();
}

BOOL ReadPixels(HWND hwnd, const RECT* rect, uint32_t* out, int stride) {
  if (!rect || !out) return FALSE;
  int width = rect->right - rect->left, height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0) return TRUE;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window || window->Destroying) return FALSE;
  }
  for (int y = 0; y < height; y++) memset(out + (size_t)y * stride, 0, (size_t)width * sizeof *out);
  // The surface guards its pixels itself (the drawing lock, then the
  // window system's); none of ours is held here.
  SurfaceReader reader = gReader.load();
  if (reader) return reader(hwnd, *rect, out, stride);
  return zk::ReadSurfacePixels(hwnd, *rect, out, stride) ? TRUE : FALSE;
}

// What the painting code reports of a top-level window's surface. Called
// with the drawing and window-system locks held: it only notes the damage.
void OnSurface(HWND topLevel, zk::SurfaceEvent event, const RECT& rect, void*) {
  if (event == zk::SurfaceEvent::Changed || event == zk::SurfaceEvent::Resized) PresenterDamaged(topLevel, rect);
}

void ListenToSurfaces() {
  static std::once_flag listening;
  std::call_once(listening, [] { zk::AddSurfaceListener(OnSurface, nullptr); });
}

// The IDC_* numbers of the shared cursors, with their handles.
struct CursorName {
  UINT Id;
  HCURSOR Handle;
};

const std::vector<CursorName>& SharedCursors() {
  static std::vector<CursorName>* cursors = [] {
    static const UINT ids[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                               32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
    auto* list = new std::vector<CursorName>;
    for (UINT id : ids) list->push_back(CursorName{id, LoadCursorA(0, MAKEINTRESOURCEA(id))});
    return list;
  }();
  return *cursors;
}

UINT CurrentCursor() {
  // Loaded before the lock is taken: loading takes it too.
  const std::vector<CursorName>& cursors = SharedCursors();
  HCURSOR now = GetCursor();
  if (!now) return 0;
  for (const CursorName& c : cursors)
    if (c.Handle == now) return c.Id;
  // A cursor of a module's resources shows as the arrow.
  return 32512;
}

// The screen point of a point in a presented window; false when the window
// takes no mouse input from the display now.
bool ScreenPoint(HWND hwnd, int x, int y, POINT* pt) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window || window->Destroying || (window->Style & WS_MINIMIZE) || gUnattended.load()) return false;
  *pt = POINT{window->Rect.left + x, window->Rect.top + y};
  return true;
}

void Key(UINT vk, BOOL down, WCHAR character) {
  if (!gUnattended.load()) ZkInjectKeyChar(vk, down, character);
}

void MouseMove(HWND hwnd, int x, int y) {
  POINT pt;
  if (ScreenPoint(hwnd, x, y, &pt)) ZkInjectMouseMove(pt.x, pt.y);
}

void MouseButton(HWND hwnd, int x, int y, UINT button, BOOL down) {
  POINT pt;
  if (!ScreenPoint(hwnd, x, y, &pt)) return;
  POINT cursor;
  GetCursorPos(&cursor);
  if (cursor.x != pt.x || cursor.y != pt.y) ZkInjectMouseMove(pt.x, pt.y);
  ZkInjectMouseButton(button, down);
}

void MouseWheel(HWND hwnd, int x, int y, int delta) {
  POINT pt;
  if (!ScreenPoint(hwnd, x, y, &pt)) return;
  POINT cursor;
  GetCursorPos(&cursor);
  if (cursor.x != pt.x || cursor.y != pt.y) ZkInjectMouseMove(pt.x, pt.y);
  ZkInjectMouseWheel(delta);
}

void Focus(HWND hwnd, BOOL in) {
  // Taking the focus away from the process changes nothing: the layer's
  // active window stays, as the one the user comes back to.
  if (in && !gUnattended.load()) PostMessageW(hwnd, kPresenterMessage, kActivate, 0);
}

void Configure(HWND hwnd, int x, int y, int width, int height) {
  {
    std::lock_guard<std::mutex> own(P().Lock);
    P().PendingPlace[hwnd] = RECT{x, y, x + width, y + height};
  }
  PostMessageW(hwnd, kPresenterMessage, kConfigure, 0);
}

int PaintedParts(HWND hwnd, const RECT* rect, RECT* out, int max) {
  if (!rect || !out || max <= 0) return 0;
  {
    std::lock_guard<std::mutex> own(P().Lock);
    if (!P().GlDrawn.count(hwnd)) {
      out[0] = *rect;
      return 1;
    }
  }
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  // OpenGL owns the client area: what lies around it (caption, borders)
  // and the child windows, which the layer draws, are the surface's.
  const RECT client = window->Client;
  int count = 0;
  auto add = [&](const RECT& part) {
    RECT clipped;
    if (count < max && IntersectRect(&clipped, &part, rect)) out[count++] = clipped;
  };
  add(RECT{rect->left, rect->top, rect->right, client.top});
  add(RECT{rect->left, client.bottom, rect->right, rect->bottom});
  add(RECT{rect->left, client.top, client.left, client.bottom});
  add(RECT{client.right, client.top, rect->right, client.bottom});
  for (HWND childHandle : window->Children) {
    Window* child = FindWindowRecord(childHandle);
    if (!child || child->Destroying || !(child->Style & WS_VISIBLE)) continue;
    RECT place = child->Rect;
    OffsetRect(&place, client.left, client.top);
    RECT inClient;
    if (IntersectRect(&inClient, &place, &client)) add(inClient);
  }
  return count;
}

void Close(HWND hwnd) { PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }

void Restore(HWND hwnd) {
  if (IsIconic(hwnd)) PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

const ZkPresenterHost kHost = {ZK_PRESENTER_VERSION, ListWindows, TakeDamage, ReadPixels, CurrentCursor,
                               Key, MouseMove, MouseButton, MouseWheel, Focus, Configure, Close, Restore,
                               PaintedParts};

// ---------------------------------------------------------------- the loader

std::string LibraryFolder() {
  Dl_info info;
  if (!dladdr((void*)&PresenterNotify, &info) || !info.dli_fname) return "./";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void StopPresenter() {
  JoinClipboard(nullptr);
  const ZkPresenter* presenter = gPresenter.exchange(nullptr);
  if (presenter && presenter->Stop) presenter->Stop();
}

// OpenGL on the shown windows: the GLX rendering backend beside the
// presenter, given the presenter's module to ask for its X windows. A
// missing module leaves every window to the built-in renderer.
void StartGlxBackend(void* presenterLibrary) {
  void* glx = dlopen((LibraryFolder() + "zkglx.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!glx) return;
  typedef void (*GlxStartFn)(void*);
  GlxStartFn start = (GlxStartFn)dlsym(glx, "ZkGlxStart");
  if (start) start(presenterLibrary);
}

void StartPresenter() {
  std::string module = PresenterModuleFor(getenv("ZELK_DISPLAY"), getenv("DISPLAY"), LibraryFolder());
  if (module.empty()) return;
  std::string reason;
  void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    reason = error ? error : "cannot load " + module;
  } else {
    ZkPresenterStartFn start = (ZkPresenterStartFn)dlsym(library, ZK_PRESENTER_START);
    char error[256] = "";
    const ZkPresenter* presenter = start ? start(&kHost, error, sizeof error) : nullptr;
    if (presenter) {
      ListenToSurfaces();
      gPresenter.store(presenter);
      JoinClipboard(presenter);
      atexit(StopPresenter);
      StartGlxBackend(library);
      return;
    }
    reason = start ? (error[0] ? error : "the display cannot be opened") : module + " starts no presenter";
    // The module stays loaded: a failed start may have left threads of
    // its display library behind.
  }
  // One line; no newline inside it.
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  fprintf(stderr, "zelk: windows stay headless: %s\n", reason.c_str());
  fflush(stderr);
}

}  // namespace

std::string PresenterModuleFor(const char* zelkDisplay, const char* display, const std::string& libraryFolder) {
  if (zelkDisplay && strcmp(zelkDisplay, "headless") == 0) return "";
  if (!display || !*display) return "";
  return libraryFolder + "zkx11.so";
}

std::once_flag& Started() {
  static std::once_flag started;
  return started;
}

void PresenterNotify() {
  // A batch run never opens a display.
  if (!gTestPresenter.load() && !gUnattended.load()) std::call_once(Started(), StartPresenter);
  const ZkPresenter* presenter = gPresenter.load();
  if (presenter && presenter->Wake) presenter->Wake();
}

bool PresenterShowsWindows() {
  if (gUnattended.load()) return false;
  // Asked before any window was shown: the display is reached now, so that
  // the answer is the display's and not the environment's.
  if (!gTestPresenter.load()) std::call_once(Started(), StartPresenter);
  const ZkPresenter* presenter = gPresenter.load();
  return presenter && (!presenter->Running || presenter->Running());
}

void PresenterDamaged(HWND topLevel, const RECT& rect) {
  {
    std::lock_guard<std::mutex> own(P().Lock);
    if (!P().Shown.count(topLevel)) return;
    AddDamage(topLevel, rect);
  }
  const ZkPresenter* presenter = gPresenter.load();
  if (presenter && presenter->Wake) presenter->Wake();
}

void SetPresenterSurfaceReader(SurfaceReader reader) { gReader.store(reader); }

LRESULT HandlePresenterMessage(HWND hwnd, WPARAM wParam, LPARAM) {
  if (wParam == kActivate) {
    // A window that never takes activation (an open popup menu) keeps it so.
    bool activates = !(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    if (activates && GetActiveWindow() != hwnd && IsWindowEnabled(hwnd)) SetActiveWindow(hwnd);
    return 0;
  }
  if (wParam == kConfigure) {
    RECT place;
    {
      std::lock_guard<std::mutex> own(P().Lock);
      auto it = P().PendingPlace.find(hwnd);
      if (it == P().PendingPlace.end()) return 0;
      place = it->second;
      P().PendingPlace.erase(it);
    }
    RECT now;
    if (IsIconic(hwnd) || !GetWindowRect(hwnd, &now)) return 0;
    if (now.left == place.left && now.top == place.top && now.right == place.right && now.bottom == place.bottom)
      return 0;
    SetWindowPos(hwnd, 0, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}

const ZkPresenterHost* PresenterHost() { return &kHost; }

void UsePresenter(const ZkPresenter* presenter) {
  if (presenter) ListenToSurfaces();
  gTestPresenter.store(presenter != nullptr);
  gPresenter.store(presenter);
  JoinClipboard(presenter);
}

}  // namespace win
}  // namespace zk

extern "C" {

void ZkSetUnattended(BOOL unattended) {
  zk::win::gUnattended.store(unattended != FALSE);
  // Only a presenter already running looks again; the next showing starts one.
  const ZkPresenter* presenter = zk::win::gPresenter.load();
  if (presenter && presenter->Wake) presenter->Wake();
}

BOOL ZkIsUnattended(void) { return zk::win::gUnattended.load() ? TRUE : FALSE; }

BOOL ZkIsPresenting(void) {
  const ZkPresenter* presenter = zk::win::gPresenter.load();
  bool running = presenter && (!presenter->Running || presenter->Running());
  return running && !zk::win::gUnattended.load() ? TRUE : FALSE;
}

BOOL ZkRaiseProcessWindows(DWORD processId) {
  if (!processId || !zk::win::PresenterShowsWindows()) return FALSE;
  const ZkPresenter* presenter = zk::win::gPresenter.load();
  return presenter && presenter->RaiseProcessWindows ? presenter->RaiseProcessWindows(processId) : FALSE;
}

void ZkSetGlDrawsWindow(HWND hwnd, BOOL draws) {
  if (!hwnd) return;
  std::lock_guard<std::mutex> own(zk::win::P().Lock);
  auto& drawn = zk::win::P().GlDrawn;
  if (draws) {
    drawn[hwnd]++;
    return;
  }
  auto it = drawn.find(hwnd);
  if (it != drawn.end() && --it->second <= 0) drawn.erase(it);
}

}  // extern "C"
