// TestOleParts.h: pieces the embeddable classes (the control and the
// document) share: the list of advise sinks an IOleObject keeps, the view
// sink of IViewObject, and the colours and windows they draw with.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/wincomole.h"
#include "platform/messages.h"
#include "platform/wincompicture.h"

namespace zktest {

// IOleObject::Advise's sinks, one reference each, by cookie.
class AdviseList {
 public:
  ~AdviseList();
  HRESULT Advise(IAdviseSink* sink, DWORD* cookie);
  HRESULT Unadvise(DWORD cookie);
  void SendOnClose();
  void Clear();

 private:
  std::mutex mutex_;
  std::vector<std::pair<DWORD, IAdviseSink*>> sinks_;
  DWORD next_ = 1;
};

// IViewObject::SetAdvise's one sink.
class ViewAdvise {
 public:
  ~ViewAdvise() { Set(0, 0, nullptr); }
  HRESULT Set(DWORD aspects, DWORD advf, IAdviseSink* sink);
  HRESULT Get(DWORD* aspects, DWORD* advf, IAdviseSink** sink);
  void SendViewChange();

 private:
  std::mutex mutex_;
  DWORD aspects_ = 0, advf_ = 0;
  IAdviseSink* sink_ = nullptr;
};

// The RGB of an OLE_COLOR (a system colour when the high bit is set).
COLORREF ColorOf(OLE_COLOR color);

// Paints a box of colour with text at its top left: what the control and
// the document show, in their windows and through IViewObject::Draw.
void PaintBox(HDC dc, const RECT& box, OLE_COLOR back, const std::u16string& text);

// Replaces *slot by value, with the references that takes.
template <typename T>
void KeepRef(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// The window class of the server's windows; their GWLP_USERDATA holds a
// PaintSource that paints them and takes their clicks.
struct PaintSource {
  virtual void PaintWindow(HDC dc, const RECT& client) = 0;
  virtual void Clicked() {}
};
HWND CreateServerWindow(HWND parent, const RECT& rect, PaintSource* source);

}  // namespace zktest
