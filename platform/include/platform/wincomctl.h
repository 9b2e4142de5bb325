// wincomctl.h: the further interfaces an embeddable control offers its
// container: the extended view (IViewObjectEx), quick activation, the
// windowless in-place object, persistence into a memory block, property
// pages and links.
//
// Like the other COM headers these are abstract classes with their
// functions in slot order; the structures have their i386 layouts, which
// cross to containers of any compiler as they are.
#ifndef ZELK_PLATFORM_WINCOMCTL_H
#define ZELK_PLATFORM_WINCOMCTL_H

#include "platform/wincomauto.h"
#include "platform/wincomole.h"
#include "platform/wincompicture.h"

struct IDropTarget;
struct IPropertyNotifySink;

inline constexpr IID IID_IViewObjectEx = {0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};
inline constexpr IID IID_IQuickActivate = {0xCF51ED10, 0x62FE, 0x11CF, {0xBF, 0x86, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0x36}};
inline constexpr IID IID_IOleInPlaceObjectWindowless = {
    0x1C2056CC, 0x5EF4, 0x101B, {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
inline constexpr IID IID_IPersistMemory = {0xBD1AE5E0, 0xA6AE, 0x11CE, {0xBD, 0x37, 0x50, 0x42, 0x00, 0xC1, 0x00, 0x00}};
inline constexpr IID IID_ISpecifyPropertyPages = {
    0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IOleLink = {0x0000011D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// IViewObjectEx::GetViewStatus and the hit tests.
#define VIEWSTATUS_OPAQUE 1
#define HITRESULT_OUTSIDE 0
#define HITRESULT_TRANSPARENT 1
#define HITRESULT_CLOSE 2
#define HITRESULT_HIT 3
// IViewObject aspects beyond the four of DVASPECT.
#define DVASPECT_OPAQUE 16
#define DVASPECT_TRANSPARENT 32

typedef struct tagExtentInfo {
  ULONG cb;
  DWORD dwExtentMode;
  SIZEL sizelProposed;
} DVEXTENTINFO;

struct IViewObjectEx : public IViewObject2 {
  STDMETHOD(GetRect)(DWORD dwAspect, LPRECTL pRect) PURE;
  STDMETHOD(GetViewStatus)(DWORD* pdwStatus) PURE;
  STDMETHOD(QueryHitPoint)(DWORD dwAspect, LPCRECT pRectBounds, POINT ptlLoc, LONG lCloseHint,
                           DWORD* pHitResult) PURE;
  STDMETHOD(QueryHitRect)(DWORD dwAspect, LPCRECT pRectBounds, LPCRECT pRectLoc, LONG lCloseHint,
                          DWORD* pHitResult) PURE;
  STDMETHOD(GetNaturalExtent)(DWORD dwAspect, LONG lindex, DVTARGETDEVICE* ptd, HDC hicTargetDev,
                              DVEXTENTINFO* pExtentInfo, LPSIZEL pSizel) PURE;
};

// What a container hands over in one call instead of a dozen (64 bytes),
// and what the control answers (24 bytes).
typedef struct tagQACONTAINER {
  ULONG cbSize;
  IOleClientSite* pClientSite;
  IAdviseSink* pAdviseSink;
  IPropertyNotifySink* pPropertyNotifySink;
  IUnknown* pUnkEventSink;
  DWORD dwAmbientFlags;
  OLE_COLOR colorFore;
  OLE_COLOR colorBack;
  IFont* pFont;
  IUnknown* pUndoMgr;
  DWORD dwAppearance;
  LONG lcid;
  HPALETTE hpal;
  IUnknown* pBindHost;
  IUnknown* pOleControlSite;
  IUnknown* pServiceProvider;
} QACONTAINER;

typedef struct tagQACONTROL {
  ULONG cbSize;
  DWORD dwMiscStatus;
  DWORD dwViewStatus;
  DWORD dwEventCookie;
  DWORD dwPropNotifyCookie;
  DWORD dwPointerActivationPolicy;
} QACONTROL;

static_assert(sizeof(QACONTAINER) == 64, "QACONTAINER is 64 bytes");
static_assert(sizeof(QACONTROL) == 24, "QACONTROL is 24 bytes");

struct IQuickActivate : public IUnknown {
  STDMETHOD(QuickActivate)(QACONTAINER* pQaContainer, QACONTROL* pQaControl) PURE;
  STDMETHOD(SetContentExtent)(LPSIZEL pSizel) PURE;
  STDMETHOD(GetContentExtent)(LPSIZEL pSizel) PURE;
};

struct IOleInPlaceObjectWindowless : public IOleInPlaceObject {
  STDMETHOD(OnWindowMessage)(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) PURE;
  STDMETHOD(GetDropTarget)(IDropTarget** ppDropTarget) PURE;
};

struct IPersistMemory : public IPersist {
  STDMETHOD(IsDirty)() PURE;
  STDMETHOD(Load)(LPVOID pMem, ULONG cbSize) PURE;
  STDMETHOD(Save)(LPVOID pMem, BOOL fClearDirty, ULONG cbSize) PURE;
  STDMETHOD(GetSizeMax)(ULONG* pCbSize) PURE;
  STDMETHOD(InitNew)() PURE;
};

typedef struct tagCAUUID {
  ULONG cElems;
  GUID* pElems;
} CAUUID;

struct ISpecifyPropertyPages : public IUnknown {
  STDMETHOD(GetPages)(CAUUID* pPages) PURE;
};

struct IOleLink : public IUnknown {
  STDMETHOD(SetUpdateOptions)(DWORD dwUpdateOpt) PURE;
  STDMETHOD(GetUpdateOptions)(DWORD* pdwUpdateOpt) PURE;
  STDMETHOD(SetSourceMoniker)(IMoniker* pmk, REFCLSID rclsid) PURE;
  STDMETHOD(GetSourceMoniker)(IMoniker** ppmk) PURE;
  STDMETHOD(SetSourceDisplayName)(LPCOLESTR pszStatusText) PURE;
  STDMETHOD(GetSourceDisplayName)(LPOLESTR* ppszDisplayName) PURE;
  STDMETHOD(BindToSource)(DWORD bindflags, IBindCtx* pbc) PURE;
  STDMETHOD(BindIfRunning)() PURE;
  STDMETHOD(GetBoundSource)(IUnknown** ppunk) PURE;
  STDMETHOD(UnbindSource)() PURE;
  STDMETHOD(Update)(IBindCtx* pbc) PURE;
};

#endif
