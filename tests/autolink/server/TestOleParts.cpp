/*
 * Holds the sinks that get an embeddable object's notifications, and draws its box on any device
 * context or in a window. Each stored sink carries one reference and sits behind a mutex; sending
 * first takes further references under the lock and calls out after it is released, so a sink may
 * call back into the same holder. A window gets its PaintSource as creation parameter, and the
 * window procedure hands it paints and clicks until WM_NCDESTROY clears the pointer.
 */
#include "TestOleParts.h"

#include "TestTypeLib.h"
#include "platform/windraw.h"
#include "platform/wingdi.h"
#include "platform/wingditext.h"
#include "platform/winpaint.h"
#include "platform/winuser.h"

namespace zktest {

AdviseList::~AdviseList() { Clear(); }

// Cookies count up from 1, so the 0 written before the sink is checked marks a failed call.
HRESULT AdviseList::Advise(IAdviseSink* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_INVALIDARG;
  sink->AddRef();
  std::lock_guard<std::mutex> lock(mutex_);
  *cookie = next_++;
  sinks_.emplace_back(*cookie, sink);
  return S_OK;
}

HRESULT AdviseList::Unadvise(DWORD cookie) {
  IAdviseSink* gone = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
      if (it->first == cookie) {
        gone = it->second;
        sinks_.erase(it);
        break;
      }
    }
  }
  if (!gone) return OLE_E_NOCONNECTION;
  // Released outside the lock: a last Release runs the sink's own code, which could call this list
  // again, and the mutex is not recursive.
  gone->Release();
  return S_OK;
}

// The extra references keep each sink alive through its call even if it unadvises itself there.
// The list keeps its entries.
void AdviseList::SendOnClose() {
  std::vector<IAdviseSink*> sinks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& s : sinks_) {
      s.second->AddRef();
      sinks.push_back(s.second);
    }
  }
  for (IAdviseSink* s : sinks) {
    s->OnClose();
    s->Release();
  }
}

// The swap empties the list in one step, so each reference is released once and a second call
// finds nothing.
void AdviseList::Clear() {
  std::vector<std::pair<DWORD, IAdviseSink*>> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    gone.swap(sinks_);
  }
  for (auto& s : gone) s.second->Release();
}

HRESULT ViewAdvise::Set(DWORD aspects, DWORD advf, IAdviseSink* sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  KeepRef(sink_, sink);
  aspects_ = aspects;
  advf_ = advf;
  return S_OK;
}

// Each out pointer may be null. A sink handed out carries a reference that the caller must
// release.
HRESULT ViewAdvise::Get(DWORD* aspects, DWORD* advf, IAdviseSink** sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (aspects) *aspects = aspects_;
  if (advf) *advf = advf_;
  if (sink) {
    *sink = sink_;
    if (sink_) sink_->AddRef();
  }
  return S_OK;
}

void ViewAdvise::SendViewChange() {
  IAdviseSink* sink = nullptr;
  Get(nullptr, nullptr, &sink);
  if (!sink) return;
  sink->OnViewChange(DVASPECT_CONTENT, -1);
  sink->Release();
}

// 0x8000000F asks GetSysColor for index 15; 0x02FF0000 loses its top byte and becomes 0x00FF0000.
COLORREF ColorOf(OLE_COLOR color) {
  if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFFu));
  return static_cast<COLORREF>(color & 0x00FFFFFFu);
}

void PaintBox(HDC dc, const RECT& box, OLE_COLOR back, const std::u16string& text) {
  HBRUSH brush = CreateSolidBrush(ColorOf(back));
  FillRect(dc, &box, brush);
  DeleteObject(brush);
  std::string shown = Utf8(text.c_str());
  if (!shown.empty()) {
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, box.left + 2, box.top + 2, shown.c_str(), static_cast<int>(shown.size()));
  }
}

namespace {

const char kWindowClass[] = "ZelkTestServerWindow";

LRESULT CALLBACK ServerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* source = reinterpret_cast<PaintSource*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // Stored this early so that messages sent while CreateWindowExA still runs reach the source.
      // DefWindowProcA must still answer, or creation would stop.
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (source && dc) {
        RECT client;
        GetClientRect(window, &client);
        source->PaintWindow(dc, client);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONUP:
      if (source) source->Clicked();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HWND CreateServerWindow(HWND parent, const RECT& rect, PaintSource* source) {
  // Runs once per load; a failed registration is remembered, and later calls return 0 as well.
  static const bool registered = [] {
    // A class left by an earlier load of this module points into code that
    // is gone: it is replaced.
    UnregisterClassA(kWindowClass, 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = ServerWindowProc;
    wc.lpszClassName = kWindowClass;
    return RegisterClassA(&wc) != 0;
  }();
  if (!registered) return 0;
  HWND window = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent, 0, 0, source);
  if (window) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(source));
  return window;
}

}  // namespace zktest
