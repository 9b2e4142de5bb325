// wincomauto.h: type information and type libraries, their builders,
// connection points and the dispatch helpers of COM automation.
//
// A type library is a set of type descriptions (interfaces, dispatch
// interfaces, coclasses, enumerations, records, aliases) under a library
// GUID and version. The layer keeps it as an in-memory model behind
// ITypeLib/ITypeInfo, built through ICreateTypeLib/ICreateTypeInfo and saved
// in a file format of its own; LoadTypeLib reads such a file, or one carried
// as a resource of one of our modules. The description records below
// (TYPEATTR, FUNCDESC, VARDESC, ...) have their i386 layouts because callers
// read them field by field and DispInvoke calls through the virtual-table
// slot a FUNCDESC names.
#ifndef ZELK_PLATFORM_WINCOMAUTO_H
#define ZELK_PLATFORM_WINCOMAUTO_H

#include "platform/wincomobj.h"

typedef DWORD HREFTYPE;
#define MEMBERID_NIL DISPID_UNKNOWN

typedef enum tagTYPEKIND {
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
  TKIND_ALIAS = 6,
  TKIND_UNION = 7,
  TKIND_MAX = 8
} TYPEKIND;

typedef enum tagFUNCKIND {
  FUNC_VIRTUAL = 0,
  FUNC_PUREVIRTUAL = 1,
  FUNC_NONVIRTUAL = 2,
  FUNC_STATIC = 3,
  FUNC_DISPATCH = 4
} FUNCKIND;

typedef enum tagINVOKEKIND {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8
} INVOKEKIND;

typedef enum tagCALLCONV {
  CC_FASTCALL = 0,
  CC_CDECL = 1,
  CC_MSCPASCAL = 2,
  CC_PASCAL = 2,
  CC_MACPASCAL = 3,
  CC_STDCALL = 4,
  CC_FPFASTCALL = 5,
  CC_SYSCALL = 6,
  CC_MPWCDECL = 7,
  CC_MPWPASCAL = 8,
  CC_MAX = 9
} CALLCONV;

typedef enum tagVARKIND {
  VAR_PERINSTANCE = 0,
  VAR_STATIC = 1,
  VAR_CONST = 2,
  VAR_DISPATCH = 3
} VARKIND;

typedef enum tagSYSKIND {
  SYS_WIN16 = 0,
  SYS_WIN32 = 1,
  SYS_MAC = 2,
  SYS_WIN64 = 3
} SYSKIND;

typedef enum tagREGKIND {
  REGKIND_DEFAULT = 0,
  REGKIND_REGISTER = 1,
  REGKIND_NONE = 2
} REGKIND;

// Parameter flags (PARAMDESC::wParamFlags).
#define PARAMFLAG_NONE 0x00
#define PARAMFLAG_FIN 0x01
#define PARAMFLAG_FOUT 0x02
#define PARAMFLAG_FLCID 0x04
#define PARAMFLAG_FRETVAL 0x08
#define PARAMFLAG_FOPT 0x10
#define PARAMFLAG_FHASDEFAULT 0x20
#define PARAMFLAG_FHASCUSTDATA 0x40

// Implemented-type flags of a coclass (GetImplTypeFlags).
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
#define IMPLTYPEFLAG_FRESTRICTED 0x4
#define IMPLTYPEFLAG_FDEFAULTVTABLE 0x8

// Type flags (TYPEATTR::wTypeFlags).
#define TYPEFLAG_FAPPOBJECT 0x0001
#define TYPEFLAG_FCANCREATE 0x0002
#define TYPEFLAG_FLICENSED 0x0004
#define TYPEFLAG_FPREDECLID 0x0008
#define TYPEFLAG_FHIDDEN 0x0010
#define TYPEFLAG_FCONTROL 0x0020
#define TYPEFLAG_FDUAL 0x0040
#define TYPEFLAG_FNONEXTENSIBLE 0x0080
#define TYPEFLAG_FOLEAUTOMATION 0x0100
#define TYPEFLAG_FRESTRICTED 0x0200
#define TYPEFLAG_FAGGREGATABLE 0x0400
#define TYPEFLAG_FREPLACEABLE 0x0800
#define TYPEFLAG_FDISPATCHABLE 0x1000
#define TYPEFLAG_FREVERSEBIND 0x2000
#define TYPEFLAG_FPROXY 0x4000

// Function flags (FUNCDESC::wFuncFlags).
#define FUNCFLAG_FRESTRICTED 0x0001
#define FUNCFLAG_FSOURCE 0x0002
#define FUNCFLAG_FBINDABLE 0x0004
#define FUNCFLAG_FREQUESTEDIT 0x0008
#define FUNCFLAG_FDISPLAYBIND 0x0010
#define FUNCFLAG_FDEFAULTBIND 0x0020
#define FUNCFLAG_FHIDDEN 0x0040
#define FUNCFLAG_FUSESGETLASTERROR 0x0080
#define FUNCFLAG_FDEFAULTCOLLELEM 0x0100
#define FUNCFLAG_FUIDEFAULT 0x0200
#define FUNCFLAG_FNONBROWSABLE 0x0400
#define FUNCFLAG_FREPLACEABLE 0x0800
#define FUNCFLAG_FIMMEDIATEBIND 0x1000

// Variable flags (VARDESC::wVarFlags).
#define VARFLAG_FREADONLY 0x0001
#define VARFLAG_FSOURCE 0x0002
#define VARFLAG_FBINDABLE 0x0004
#define VARFLAG_FREQUESTEDIT 0x0008
#define VARFLAG_FDISPLAYBIND 0x0010
#define VARFLAG_FDEFAULTBIND 0x0020
#define VARFLAG_FHIDDEN 0x0040
#define VARFLAG_FRESTRICTED 0x0080
#define VARFLAG_FDEFAULTCOLLELEM 0x0100
#define VARFLAG_FUIDEFAULT 0x0200
#define VARFLAG_FNONBROWSABLE 0x0400
#define VARFLAG_FREPLACEABLE 0x0800
#define VARFLAG_FIMMEDIATEBIND 0x1000

// Library flags (TLIBATTR::wLibFlags).
#define LIBFLAG_FRESTRICTED 0x1
#define LIBFLAG_FCONTROL 0x2
#define LIBFLAG_FHIDDEN 0x4
#define LIBFLAG_FHASDISKIMAGE 0x8

// Type-library errors beyond those of wincomtypes.h.
#define TYPE_E_UNSUPFORMAT ((HRESULT)0x80028019)
#define TYPE_E_REGISTRYACCESS ((HRESULT)0x8002801C)
#define TYPE_E_LIBNOTREGISTERED ((HRESULT)0x8002801D)
#define TYPE_E_UNDEFINEDTYPE ((HRESULT)0x80028027)
#define TYPE_E_QUALIFIEDNAMEDISALLOWED ((HRESULT)0x80028028)
#define TYPE_E_INVALIDSTATE ((HRESULT)0x80028029)
#define TYPE_E_WRONGTYPEKIND ((HRESULT)0x8002802A)
#define TYPE_E_AMBIGUOUSNAME ((HRESULT)0x8002802C)
#define TYPE_E_NAMECONFLICT ((HRESULT)0x8002802D)
#define TYPE_E_UNKNOWNLCID ((HRESULT)0x8002802E)
#define TYPE_E_BADMODULEKIND ((HRESULT)0x800288BD)
#define TYPE_E_SIZETOOBIG ((HRESULT)0x800288C5)
#define TYPE_E_DUPLICATEID ((HRESULT)0x800288C6)
#define TYPE_E_INVALIDID ((HRESULT)0x800288CF)
#define TYPE_E_TYPEMISMATCH ((HRESULT)0x80028CA0)
#define TYPE_E_OUTOFBOUNDS ((HRESULT)0x80028CA1)
#define TYPE_E_IOERROR ((HRESULT)0x80028CA2)
#define TYPE_E_CANTCREATETMPFILE ((HRESULT)0x80028CA3)
#define TYPE_E_CANTLOADLIBRARY ((HRESULT)0x80029C4A)
#define TYPE_E_INCONSISTENTPROPFUNCS ((HRESULT)0x80029C83)
#define TYPE_E_CIRCULARTYPE ((HRESULT)0x80029C84)

struct tagTYPEDESC;
struct tagARRAYDESC;

// A type: a VARTYPE, with the pointed-to type of VT_PTR/VT_SAFEARRAY, the
// array description of VT_CARRAY or the referenced type of VT_USERDEFINED.
typedef struct tagTYPEDESC {
  union {
    struct tagTYPEDESC* lptdesc;  // VT_PTR, VT_SAFEARRAY
    struct tagARRAYDESC* lpadesc; // VT_CARRAY
    HREFTYPE hreftype;            // VT_USERDEFINED
  };
  VARTYPE vt;
} TYPEDESC;

typedef struct tagARRAYDESC {
  TYPEDESC tdescElem;
  USHORT cDims;
  SAFEARRAYBOUND rgbounds[1];  // cDims of them
} ARRAYDESC;

typedef struct tagIDLDESC {
  ULONG_PTR dwReserved;
  USHORT wIDLFlags;
} IDLDESC, *LPIDLDESC;

typedef struct tagPARAMDESCEX {
  ULONG cBytes;              // size of this record
  VARIANTARG varDefaultValue;
} PARAMDESCEX, *LPPARAMDESCEX;

typedef struct tagPARAMDESC {
  LPPARAMDESCEX pparamdescex;  // set when PARAMFLAG_FHASDEFAULT
  USHORT wParamFlags;
} PARAMDESC, *LPPARAMDESC;

// A parameter, a result or a variable: its type and its flags.
typedef struct tagELEMDESC {
  TYPEDESC tdesc;
  union {
    IDLDESC idldesc;
    PARAMDESC paramdesc;
  };
} ELEMDESC, *LPELEMDESC;

typedef struct tagTYPEATTR {
  GUID guid;
  LCID lcid;
  DWORD dwReserved;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  LPOLESTR lpstrSchema;
  ULONG cbSizeInstance;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD cbSizeVft;    // bytes of the virtual table: 4 per slot
  WORD cbAlignment;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  TYPEDESC tdescAlias;  // TKIND_ALIAS: the aliased type
  IDLDESC idldescType;
} TYPEATTR, *LPTYPEATTR;

typedef struct tagFUNCDESC {
  MEMBERID memid;
  SCODE* lprgscode;
  ELEMDESC* lprgelemdescParam;  // cParams of them
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  SHORT cParams;
  SHORT cParamsOpt;   // -1: the last parameter is a SAFEARRAY of the rest
  SHORT oVft;         // byte offset of the function's slot in the virtual table
  SHORT cScodes;
  ELEMDESC elemdescFunc;  // the result
  WORD wFuncFlags;
} FUNCDESC, *LPFUNCDESC;

typedef struct tagVARDESC {
  MEMBERID memid;
  LPOLESTR lpstrSchema;
  union {
    ULONG oInst;          // VAR_PERINSTANCE, VAR_DISPATCH
    VARIANT* lpvarValue;  // VAR_CONST
  };
  ELEMDESC elemdescVar;
  WORD wVarFlags;
  VARKIND varkind;
} VARDESC, *LPVARDESC;

typedef struct tagTLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
} TLIBATTR, *LPTLIBATTR;

static_assert(sizeof(TYPEDESC) == 8, "TYPEDESC is 8 bytes");
static_assert(sizeof(ELEMDESC) == 16, "ELEMDESC is 16 bytes");
static_assert(sizeof(TYPEATTR) == 76, "TYPEATTR is 76 bytes");
static_assert(sizeof(FUNCDESC) == 52, "FUNCDESC is 52 bytes");
static_assert(sizeof(VARDESC) == 36, "VARDESC is 36 bytes");
static_assert(sizeof(TLIBATTR) == 32, "TLIBATTR is 32 bytes");

inline constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeComp = {0x00020403, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ICreateTypeInfo = {0x00020405, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ICreateTypeLib = {0x00020406, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The standard OLE library ("stdole32.tlb"): IUnknown, IDispatch.
inline constexpr GUID LIBID_stdole = {0x00020430, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

inline constexpr IID IID_IProvideClassInfo = {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints = {0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections = {0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IProvideClassInfo2 = {0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

struct ITypeLib;
struct ITypeComp;
struct ICreateTypeInfo;

struct ITypeInfo : public IUnknown {
  STDMETHOD(GetTypeAttr)(TYPEATTR** ppTypeAttr) PURE;
  STDMETHOD(GetTypeComp)(ITypeComp** ppTComp) PURE;
  STDMETHOD(GetFuncDesc)(UINT index, FUNCDESC** ppFuncDesc) PURE;
  STDMETHOD(GetVarDesc)(UINT index, VARDESC** ppVarDesc) PURE;
  STDMETHOD(GetNames)(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) PURE;
  STDMETHOD(GetRefTypeOfImplType)(UINT index, HREFTYPE* pRefType) PURE;
  STDMETHOD(GetImplTypeFlags)(UINT index, INT* pImplTypeFlags) PURE;
  STDMETHOD(GetIDsOfNames)(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) PURE;
  STDMETHOD(Invoke)(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                    EXCEPINFO* pExcepInfo, UINT* puArgErr) PURE;
  STDMETHOD(GetDocumentation)(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                              BSTR* pBstrHelpFile) PURE;
  STDMETHOD(GetDllEntry)(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName, BSTR* pBstrName,
                         WORD* pwOrdinal) PURE;
  STDMETHOD(GetRefTypeInfo)(HREFTYPE hRefType, ITypeInfo** ppTInfo) PURE;
  STDMETHOD(AddressOfMember)(MEMBERID memid, INVOKEKIND invKind, PVOID* ppv) PURE;
  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) PURE;
  STDMETHOD(GetMops)(MEMBERID memid, BSTR* pBstrMops) PURE;
  STDMETHOD(GetContainingTypeLib)(ITypeLib** ppTLib, UINT* pIndex) PURE;
  STDMETHOD_(void, ReleaseTypeAttr)(TYPEATTR* pTypeAttr) PURE;
  STDMETHOD_(void, ReleaseFuncDesc)(FUNCDESC* pFuncDesc) PURE;
  STDMETHOD_(void, ReleaseVarDesc)(VARDESC* pVarDesc) PURE;
};
typedef ITypeInfo* LPTYPEINFO;

struct ITypeLib : public IUnknown {
  STDMETHOD_(UINT, GetTypeInfoCount)() PURE;
  STDMETHOD(GetTypeInfo)(UINT index, ITypeInfo** ppTInfo) PURE;
  STDMETHOD(GetTypeInfoType)(UINT index, TYPEKIND* pTKind) PURE;
  STDMETHOD(GetTypeInfoOfGuid)(REFGUID guid, ITypeInfo** ppTinfo) PURE;
  STDMETHOD(GetLibAttr)(TLIBATTR** ppTLibAttr) PURE;
  STDMETHOD(GetTypeComp)(ITypeComp** ppTComp) PURE;
  // index -1 documents the library itself.
  STDMETHOD(GetDocumentation)(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                              BSTR* pBstrHelpFile) PURE;
  STDMETHOD(IsName)(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) PURE;
  // Finds types and members by name (without case); lHashVal 0 means "work
  // it out". *pcFound is the room on entry and the count found on return.
  STDMETHOD(FindName)(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo** ppTInfo, MEMBERID* rgMemId,
                      USHORT* pcFound) PURE;
  STDMETHOD_(void, ReleaseTLibAttr)(TLIBATTR* pTLibAttr) PURE;
};
typedef ITypeLib* LPTYPELIB;

// Name binding; the layer answers E_NOTIMPL from both (no caller binds).
struct ITypeComp : public IUnknown {
  STDMETHOD(Bind)(LPOLESTR szName, ULONG lHashVal, WORD wFlags, ITypeInfo** ppTInfo, DWORD* pDescKind,
                  void* pBindPtr) PURE;
  STDMETHOD(BindType)(LPOLESTR szName, ULONG lHashVal, ITypeInfo** ppTInfo, ITypeComp** ppTComp) PURE;
};

struct ICreateTypeInfo : public IUnknown {
  STDMETHOD(SetGuid)(REFGUID guid) PURE;
  STDMETHOD(SetTypeFlags)(UINT uTypeFlags) PURE;
  STDMETHOD(SetDocString)(LPOLESTR pStrDoc) PURE;
  STDMETHOD(SetHelpContext)(DWORD dwHelpContext) PURE;
  STDMETHOD(SetVersion)(WORD wMajorVerNum, WORD wMinorVerNum) PURE;
  STDMETHOD(AddRefTypeInfo)(ITypeInfo* pTInfo, HREFTYPE* phRefType) PURE;
  STDMETHOD(AddFuncDesc)(UINT index, FUNCDESC* pFuncDesc) PURE;
  STDMETHOD(AddImplType)(UINT index, HREFTYPE hRefType) PURE;
  STDMETHOD(SetImplTypeFlags)(UINT index, INT implTypeFlags) PURE;
  STDMETHOD(SetAlignment)(WORD cbAlignment) PURE;
  STDMETHOD(SetSchema)(LPOLESTR pStrSchema) PURE;
  STDMETHOD(AddVarDesc)(UINT index, VARDESC* pVarDesc) PURE;
  STDMETHOD(SetFuncAndParamNames)(UINT index, LPOLESTR* rgszNames, UINT cNames) PURE;
  STDMETHOD(SetVarName)(UINT index, LPOLESTR szName) PURE;
  STDMETHOD(SetTypeDescAlias)(TYPEDESC* pTDescAlias) PURE;
  STDMETHOD(DefineFuncAsDllEntry)(UINT index, LPOLESTR szDllName, LPOLESTR szProcName) PURE;
  STDMETHOD(SetFuncDocString)(UINT index, LPOLESTR szDocString) PURE;
  STDMETHOD(SetVarDocString)(UINT index, LPOLESTR szDocString) PURE;
  STDMETHOD(SetFuncHelpContext)(UINT index, DWORD dwHelpContext) PURE;
  STDMETHOD(SetVarHelpContext)(UINT index, DWORD dwHelpContext) PURE;
  STDMETHOD(SetMops)(UINT index, BSTR bstrMops) PURE;
  STDMETHOD(SetTypeIdldesc)(IDLDESC* pIdlDesc) PURE;
  STDMETHOD(LayOut)() PURE;
};
typedef ICreateTypeInfo* LPCREATETYPEINFO;

struct ICreateTypeLib : public IUnknown {
  STDMETHOD(CreateTypeInfo)(LPOLESTR szName, TYPEKIND tkind, ICreateTypeInfo** ppCTInfo) PURE;
  STDMETHOD(SetName)(LPOLESTR szName) PURE;
  STDMETHOD(SetVersion)(WORD wMajorVerNum, WORD wMinorVerNum) PURE;
  STDMETHOD(SetGuid)(REFGUID guid) PURE;
  STDMETHOD(SetDocString)(LPOLESTR szDoc) PURE;
  STDMETHOD(SetHelpFileName)(LPOLESTR szHelpFileName) PURE;
  STDMETHOD(SetHelpContext)(DWORD dwHelpContext) PURE;
  STDMETHOD(SetLcid)(LCID lcid) PURE;
  STDMETHOD(SetLibFlags)(UINT uLibFlags) PURE;
  STDMETHOD(SaveAllChanges)() PURE;
};
typedef ICreateTypeLib* LPCREATETYPELIB;

// ---- connection points ----------------------------------------------------

typedef struct tagCONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
} CONNECTDATA, *LPCONNECTDATA;

struct IConnectionPoint;
struct IEnumConnections;

struct IEnumConnectionPoints : public IUnknown {
  STDMETHOD(Next)(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) PURE;
  STDMETHOD(Skip)(ULONG cConnections) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumConnectionPoints** ppEnum) PURE;
};

struct IConnectionPointContainer : public IUnknown {
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) PURE;
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) PURE;
};

struct IConnectionPoint : public IUnknown {
  STDMETHOD(GetConnectionInterface)(IID* pIID) PURE;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) PURE;
  STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) PURE;
  STDMETHOD(Unadvise)(DWORD dwCookie) PURE;
  STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) PURE;
};

struct IEnumConnections : public IUnknown {
  STDMETHOD(Next)(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) PURE;
  STDMETHOD(Skip)(ULONG cConnections) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumConnections** ppEnum) PURE;
};

struct IProvideClassInfo : public IUnknown {
  STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) PURE;
};

#define GUIDKIND_DEFAULT_SOURCE_DISP_IID 1
struct IProvideClassInfo2 : public IProvideClassInfo {
  STDMETHOD(GetGUID)(DWORD dwGuidKind, GUID* pGUID) PURE;
};

struct IEnumVARIANT : public IUnknown {
  STDMETHOD(Next)(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumVARIANT** ppEnum) PURE;
};

// ---- type libraries -------------------------------------------------------

// Reads a type library from a file of the layer's format, or from the
// "TYPELIB" resource of a module (a path to the module, optionally followed
// by "\n" where n is the resource number, 1 by default).
HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);
HRESULT LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib);
// Loads the library registered under HKEY_CLASSES_ROOT\TypeLib\{guid}\maj.min.
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
HRESULT QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid, BSTR* lpbstrPathName);
HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
// Starts a new library that SaveAllChanges writes to szFile.
HRESULT CreateTypeLib(SYSKIND syskind, LPCOLESTR szFile, ICreateTypeLib** ppctlib);
// The hash FindName and IsName accept in place of 0.
ULONG LHashValOfNameSys(SYSKIND syskind, LCID lcid, LPCOLESTR szName);

// ---- dispatch helpers -----------------------------------------------------

// IDispatch::GetIDsOfNames through type information.
HRESULT DispGetIDsOfNames(ITypeInfo* ptinfo, OLECHAR** rgszNames, UINT cNames, DISPID* rgdispid);
// IDispatch::Invoke through type information: converts the arguments to
// the declared types and calls the member's virtual-table slot on _this with
// them as i386 cdecl words.
HRESULT DispInvoke(void* _this, ITypeInfo* ptinfo, DISPID dispidMember, WORD wFlags, DISPPARAMS* pparams,
                   VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr);
// Argument `position` (0 = first) of a call, converted to vtTarg.
HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult,
                     UINT* puArgErr);

#endif
