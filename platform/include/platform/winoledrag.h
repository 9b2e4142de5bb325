// winoledrag.h: drag and drop between the windows of this process.
//
// A window takes drops once an IDropTarget is registered on it
// (RegisterDragDrop). DoDragDrop runs a modal loop of the window layer that
// follows the mouse: the target under the pointer (the window there or its
// nearest ancestor with a registered target) hears DragEnter, DragOver,
// DragLeave and Drop with the data object, the key state (MK_ bits; Shift
// and Ctrl as pressed) and the pointer in screen coordinates, and answers
// the effect it would take. The source's IDropSource decides after each
// step whether the drag goes on, ends with a drop or is cancelled (Esc).
// Only windows of this process take part: other programs cannot drop here.
#ifndef ZELK_PLATFORM_WINOLEDRAG_H
#define ZELK_PLATFORM_WINOLEDRAG_H

#include "platform/wincomole.h"
#include "platform/winmeta.h"

typedef DWORD DROPEFFECT;
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u

#define DRAGDROP_S_DROP ((HRESULT)0x00040100)
#define DRAGDROP_S_CANCEL ((HRESULT)0x00040101)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT)0x00040102)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102)

#ifndef DATA_S_SAMEFORMATETC
#define DATA_S_SAMEFORMATETC ((HRESULT)0x00040130)
#endif

// IDataObject::EnumFormatEtc directions.
#define DATADIR_GET 1
#define DATADIR_SET 2

struct IEnumFORMATETC : public IUnknown {
  STDMETHOD(Next)(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumFORMATETC** ppenum) PURE;
};

struct IDropSource : public IUnknown {
  // S_OK to go on, DRAGDROP_S_DROP or DRAGDROP_S_CANCEL.
  STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) PURE;
  // DRAGDROP_S_USEDEFAULTCURSORS, or S_OK when the source set the cursor.
  STDMETHOD(GiveFeedback)(DWORD dwEffect) PURE;
};

struct IDropTarget : public IUnknown {
  // *pdwEffect comes in as the effects the source allows and goes out as
  // the one the target would take (DROPEFFECT_NONE: no drop here).
  STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
  STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
  STDMETHOD(DragLeave)() PURE;
  STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
};

#define IID_OLE_(n) {n, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}
inline constexpr IID IID_IEnumFORMATETC = IID_OLE_(0x00000103);
inline constexpr IID IID_IDropSource = IID_OLE_(0x00000121);
inline constexpr IID IID_IDropTarget = IID_OLE_(0x00000122);
#undef IID_OLE_

extern "C" {

// DRAGDROP_E_INVALIDHWND for no window, DRAGDROP_E_ALREADYREGISTERED when
// the window has a target; the target is held until RevokeDragDrop, or,
// for a window destroyed without it, until the next registration or drag
// finds the window gone.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget);
HRESULT RevokeDragDrop(HWND hwnd);
// DRAGDROP_S_DROP with *pdwEffect the effect the target took (NONE when
// the pointer was over no willing target at the release), or
// DRAGDROP_S_CANCEL with DROPEFFECT_NONE. Answers at once (E_UNEXPECTED)
// when a drag runs on this thread already.
HRESULT DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect);

}  // extern "C"

#endif
