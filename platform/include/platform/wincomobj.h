// wincomobj.h: the COM interfaces the layer and its callers implement, as
// abstract classes.
//
// An interface pointer is a pointer to an object whose first word points at
// a table of functions; a client built by any compiler calls slot n of that
// table. The classes below therefore declare their pure virtual functions
// in the slot order of their COM interface and nothing else: no data, no
// virtual destructor (it would take slots). The layer is cdecl throughout,
// so STDMETHODCALLTYPE is empty, as WINAPI is.
#ifndef ZELK_PLATFORM_WINCOMOBJ_H
#define ZELK_PLATFORM_WINCOMOBJ_H

#include "platform/wincomtypes.h"

#define STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT
#define STDMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name
#define PURE = 0

typedef LONG DISPID;
typedef DISPID MEMBERID;

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)

// IDispatch::Invoke's wFlags.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

// The well-known interface ids ({...-0000-0000-C000-000000000046}).
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
#define IID_NULL GUID_NULL

// The arguments of IDispatch::Invoke, last argument first.
typedef struct tagDISPPARAMS {
  VARIANTARG* rgvarg;          // cArgs values, the last argument at index 0
  DISPID* rgdispidNamedArgs;   // DISPIDs of the first cNamedArgs of rgvarg
  UINT cArgs;                  // all arguments, named ones included
  UINT cNamedArgs;             // of which named
} DISPPARAMS;

// What a server tells about an exception it raised (DISP_E_EXCEPTION).
typedef struct tagEXCEPINFO {
  WORD wCode;                  // the server's own error code; 0 when scode is used
  WORD wReserved;
  BSTR bstrSource;             // owned by the caller once Invoke returns
  BSTR bstrDescription;        // owned by the caller once Invoke returns
  BSTR bstrHelpFile;           // owned by the caller once Invoke returns
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);  // fills the rest when not null
  SCODE scode;                 // the error when wCode is 0
} EXCEPINFO, *LPEXCEPINFO;

static_assert(sizeof(DISPPARAMS) == 16, "DISPPARAMS is 16 bytes");
static_assert(sizeof(EXCEPINFO) == 32, "EXCEPINFO is 32 bytes");

struct ITypeInfo;

struct IUnknown {
  STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
  STDMETHOD_(ULONG, AddRef)() PURE;
  STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown* LPUNKNOWN;

struct IDispatch : public IUnknown {
  STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) PURE;
  STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) PURE;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) PURE;
  STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                    VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) PURE;
};
typedef IDispatch* LPDISPATCH;

struct IClassFactory : public IUnknown {
  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) PURE;
  STDMETHOD(LockServer)(BOOL fLock) PURE;
};
typedef IClassFactory* LPCLASSFACTORY;

#endif
