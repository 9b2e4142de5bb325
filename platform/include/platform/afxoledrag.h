// afxoledrag.h: the class library's data transfer objects over
// winoledrag.h.
//
// COleDataSource offers global-memory data by clipboard format through
// IDataObject and runs drags (DoDragDrop) with its own drop source.
// COleDataObject is the receiving side's handle on an IDataObject.
// COleDropTarget, registered on a window, turns the IDropTarget callbacks
// into virtual functions with the point in the window's client coordinates.
//
// Sources and targets are members of the objects that use them, not COM
// objects on the heap: the interfaces they hand out count references but
// never delete the object, so the owner must keep it alive while a drag
// that uses it runs. A drop target revokes itself when it is destroyed.
#ifndef ZELK_PLATFORM_AFXOLEDRAG_H
#define ZELK_PLATFORM_AFXOLEDRAG_H

#include <vector>

#include "platform/afxwin.h"
#include "platform/winoledrag.h"

// Ends a drag when Esc is pressed (cancel) or no mouse button is held
// any more (drop); the layer's default cursors.
class COleDropSource {
 public:
  COleDropSource();
  virtual ~COleDropSource();
  COleDropSource(const COleDropSource&) = delete;
  COleDropSource& operator=(const COleDropSource&) = delete;

  virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
  virtual SCODE GiveFeedback(DROPEFFECT dropEffect);
  IDropSource* GetInterface();

 private:
  struct Source;
  Source* source_;
};

class COleDataSource {
 public:
  COleDataSource();
  virtual ~COleDataSource();
  COleDataSource(const COleDataSource&) = delete;
  COleDataSource& operator=(const COleDataSource&) = delete;

  // The source owns hGlobal from now on and frees it once, in Empty, when
  // the same format is cached again, or with the source. lpFormatEtc null:
  // the content aspect, lindex -1, TYMED_HGLOBAL.
  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
  // Frees the data of every format.
  void Empty();
  // Runs a drag of this data; the effect the target took, DROPEFFECT_NONE
  // when the drag was cancelled or nobody took it.
  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);
  // The data object of this source (a reference the caller releases).
  IDataObject* GetDataObject();

 private:
  struct Data;
  Data* data_;
};

class COleDataObject {
 public:
  COleDataObject();
  ~COleDataObject();
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  // With bAutoRelease the object releases lpDataObject when it lets go.
  void Attach(IDataObject* lpDataObject, BOOL bAutoRelease = TRUE);
  IDataObject* Detach();
  void Release();
  BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  // A global block of the caller's own with the data, or 0.
  HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);

 private:
  IDataObject* object_ = nullptr;
  bool autoRelease_ = false;
};

class COleDropTarget {
 public:
  COleDropTarget();
  virtual ~COleDropTarget();
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;

  BOOL Register(CWnd* pWnd);
  virtual void Revoke();

  // The default answers refuse every drop.
  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point);
  virtual void OnDragLeave(CWnd* pWnd);
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, POINT point);
  // (DROPEFFECT)-1 lets OnDrop handle the drop.
  virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                              DROPEFFECT dropList, POINT point);

  IDropTarget* GetInterface();
  HWND GetRegisteredWindow() const;

 private:
  struct Target;
  Target* target_;
};

#endif
