// wincomprop.h: the COM interfaces through which a container saves a
// control's properties as named values (IPropertyBag, IPersistPropertyBag,
// IErrorLog), offers a property browser the control's own texts for
// enumerated values (IPerPropertyBrowsing, with its counted arrays) and
// shows a control's property pages in its frame (IPropertyPage and the
// frame's IPropertyPageSite).
//
// Counted arrays (CALPOLESTR, CADWORD) are task-allocator blocks that the
// caller frees with CoTaskMemFree, element texts first, as COM hands them
// out; the layout is the i386 one (a 4-byte count, then a pointer).
#ifndef ZELK_PLATFORM_WINCOMPROP_H
#define ZELK_PLATFORM_WINCOMPROP_H

#include "platform/wincomauto.h"
#include "platform/wincomole.h"

inline constexpr IID IID_IPropertyBag = {0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IErrorLog = {0x3127CA40, 0x446E, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPersistPropertyBag = {
    0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPerPropertyBrowsing = {
    0x376BD3AA, 0x3845, 0x101B, {0x84, 0xED, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};

inline constexpr IID IID_IPropertyPage = {0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IPropertyPageSite = {
    0xB196B28C, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

typedef struct tagCALPOLESTR {
  ULONG cElems;       // entries of pElems
  LPOLESTR* pElems;   // task-allocator texts
} CALPOLESTR;

typedef struct tagCADWORD {
  ULONG cElems;   // entries of pElems
  DWORD* pElems;  // the cookies, one per text
} CADWORD;

struct IErrorLog : public IUnknown {
  STDMETHOD(AddError)(LPCOLESTR pszPropName, EXCEPINFO* pExcepInfo) PURE;
};

struct IPropertyBag : public IUnknown {
  // *pVar comes in with the type wanted (VT_EMPTY: any) and leaves holding
  // the value; a missing name is E_INVALIDARG.
  STDMETHOD(Read)(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) PURE;
  STDMETHOD(Write)(LPCOLESTR pszPropName, VARIANT* pVar) PURE;
};

struct IPersistPropertyBag : public IPersist {
  STDMETHOD(InitNew)() PURE;
  STDMETHOD(Load)(IPropertyBag* pPropBag, IErrorLog* pErrorLog) PURE;
  STDMETHOD(Save)(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) PURE;
};

struct IPerPropertyBrowsing : public IUnknown {
  STDMETHOD(GetDisplayString)(DISPID dispID, BSTR* pBstr) PURE;
  STDMETHOD(MapPropertyToPage)(DISPID dispID, CLSID* pClsid) PURE;
  STDMETHOD(GetPredefinedStrings)(DISPID dispID, CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) PURE;
  STDMETHOD(GetPredefinedValue)(DISPID dispID, DWORD dwCookie, VARIANT* pVarOut) PURE;
};

// What a page tells its frame; the texts are task-allocator blocks the
// frame frees.
typedef struct tagPROPPAGEINFO {
  ULONG cb;               // sizeof(PROPPAGEINFO)
  LPOLESTR pszTitle;      // the page's tab caption
  SIZE size;              // the page's size in pixels
  LPOLESTR pszDocString;  // null when none
  LPOLESTR pszHelpFile;   // null when none
  DWORD dwHelpContext;
} PROPPAGEINFO;

#define PROPPAGESTATUS_DIRTY 0x1
#define PROPPAGESTATUS_VALIDATE 0x2
#define PROPPAGESTATUS_CLEAN 0x4

struct IPropertyPageSite : public IUnknown {
  STDMETHOD(OnStatusChange)(DWORD dwFlags) PURE;
  STDMETHOD(GetLocaleID)(LCID* pLocaleID) PURE;
  STDMETHOD(GetPageContainer)(IUnknown** ppUnk) PURE;
  STDMETHOD(TranslateAccelerator)(MSG* pMsg) PURE;
};

struct IPropertyPage : public IUnknown {
  STDMETHOD(SetPageSite)(IPropertyPageSite* pPageSite) PURE;
  STDMETHOD(Activate)(HWND hWndParent, LPCRECT pRect, BOOL bModal) PURE;
  STDMETHOD(Deactivate)() PURE;
  STDMETHOD(GetPageInfo)(PROPPAGEINFO* pPageInfo) PURE;
  STDMETHOD(SetObjects)(ULONG cObjects, IUnknown** ppUnk) PURE;
  STDMETHOD(Show)(UINT nCmdShow) PURE;
  STDMETHOD(Move)(LPCRECT pRect) PURE;
  STDMETHOD(IsPageDirty)() PURE;
  STDMETHOD(Apply)() PURE;
  STDMETHOD(Help)(LPCOLESTR pszHelpDir) PURE;
  STDMETHOD(TranslateAccelerator)(MSG* pMsg) PURE;
};

#endif
