// wincomole.h: the interfaces of embedding: objects placed in a
// container's window (OLE documents and ActiveX controls), their sites,
// in-place activation, views, advise sinks, persistence and storage.
//
// A container gives each embedded object a client site (and an in-place
// site for activation in its window); the object draws through its view
// interfaces and reports changes to the advise sinks the container set.
// Storage is the layer's own: a storage is a temporary file that holds named
// streams (StgCreateDocfile with STGM_DELETEONRELEASE deletes it when the
// last reference goes), not a compound file that other programs read.
#ifndef ZELK_PLATFORM_WINCOMOLE_H
#define ZELK_PLATFORM_WINCOMOLE_H

#include "platform/wincomobj.h"
#include "platform/wingeom.h"
#include "platform/messages.h"
#include "platform/wingdi.h"
#include "platform/winmeta.h"

// RECTL, POINTL and SIZEL are the metafile header's (winmeta.h).
typedef const RECTL* LPCRECTL;
// Pairs with POINTL in IOleControlSite::TransformCoords: the POINTL side is HIMETRIC (0.01 mm) and
// this side is in the container's own units, hence floats.
typedef struct tagPOINTF {
  float x;
  float y;
} POINTF;
// A RECT used for its layout alone: the four members are thicknesses of border space at each edge,
// not coordinates, so right - left means nothing here.
typedef RECT BORDERWIDTHS;
typedef LPRECT LPBORDERWIDTHS;
typedef LPCRECT LPCBORDERWIDTHS;
// HOLEMENU and HACCEL are aliases of the same type, so the compiler accepts one where the other is
// expected.
typedef HANDLE HOLEMENU;
typedef HANDLE HACCEL;
typedef WORD CLIPFORMAT;
// A list of element names that ends with a null pointer; IStorage::OpenStorage and CopyTo take it
// to leave those elements out.
typedef OLECHAR** SNB;

// Storage modes.
#define STGM_DIRECT 0x00000000
// The access mode is a number in the low two bits, not a set of flags. STGM_READ is 0, so test
// (grfMode & 3) == STGM_READ; and READ | WRITE gives 1, which is STGM_WRITE and not STGM_READWRITE
// (2).
#define STGM_READ 0x00000000
#define STGM_WRITE 0x00000001
#define STGM_READWRITE 0x00000002
// The sharing mode is also one number, held in bits 4 to 6. DENY_READ (0x30) has the bits of both
// DENY_WRITE (0x20) and EXCLUSIVE (0x10), so mask with 0x70 and compare instead of testing single
// bits.
#define STGM_SHARE_DENY_NONE 0x00000040
#define STGM_SHARE_DENY_READ 0x00000030
#define STGM_SHARE_DENY_WRITE 0x00000020
#define STGM_SHARE_EXCLUSIVE 0x00000010
#define STGM_CREATE 0x00001000
#define STGM_CONVERT 0x00020000
// Zero, so it is simply the absence of STGM_CREATE and STGM_CONVERT and cannot be tested with &.
#define STGM_FAILIFTHERE 0x00000000
#define STGM_TRANSACTED 0x00010000
#define STGM_DELETEONRELEASE 0x04000000

#define STGC_DEFAULT 0
#define STATFLAG_DEFAULT 0
// With this flag Stat leaves pwcsName unset, which spares the caller freeing a string.
#define STATFLAG_NONAME 1
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

// Bit 31 marks failure, the next field is facility 3 (storage) and the low word is the code:
// 0x80030050 is failure, facility 3, code 0x50. The literals do not fit a signed 32-bit value, so
// the cast is what makes them negative and lets FAILED recognise them.
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002)
#define STG_E_PATHNOTFOUND ((HRESULT)0x80030003)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009)
#define STG_E_INSUFFICIENTMEMORY ((HRESULT)0x80030008)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001D)
#define STG_E_READFAULT ((HRESULT)0x8003001E)
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057)
#define STG_E_INVALIDNAME ((HRESULT)0x800300FC)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FB)
#define STG_E_REVERTED ((HRESULT)0x80030102)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070)
#define STG_E_INVALIDFLAG ((HRESULT)0x800300FF)

// IStorage::MoveElementTo.
#define STGMOVE_MOVE 0
#define STGMOVE_COPY 1

// Facility 4 is the interface-specific one, so such a code has meaning only together with the
// interface whose method returned it.
#define OLE_E_OLEVERB ((HRESULT)0x80040000)
#define OLE_E_ADVF ((HRESULT)0x80040001)
#define OLE_E_ENUM_NOMORE ((HRESULT)0x80040002)
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003)
#define OLE_E_NOCONNECTION ((HRESULT)0x80040004)
#define OLE_E_NOTRUNNING ((HRESULT)0x80040005)
#define OLE_E_NOCACHE ((HRESULT)0x80040006)
#define OLE_E_BLANK ((HRESULT)0x80040007)
#define OLE_E_NOT_INPLACEACTIVE ((HRESULT)0x80040010)
#define OLE_E_CANT_BINDTOSOURCE ((HRESULT)0x8004000A)
#define OLE_E_STATIC ((HRESULT)0x8004000B)
#define OLE_E_CLASSDIFF ((HRESULT)0x80040008)
// Bit 31 is clear, so this is a success code that SUCCEEDED lets through. A caller has to compare
// for it before it uses any output of the call.
#define OLE_S_USEREG ((HRESULT)0x00040000)
#define MK_E_INVALIDEXTENSION ((HRESULT)0x800401E6)
#define CACHE_E_NOCACHE_UPDATED ((HRESULT)0x80040070)
#define OLEOBJ_E_NOVERBS ((HRESULT)0x80040180)
#define OLEOBJ_E_INVALIDVERB ((HRESULT)0x80040181)
// Shares its low word 0x0180 with OLEOBJ_E_NOVERBS and differs from it in the severity bit, so
// compare whole values and not just the code part.
#define OLEOBJ_S_INVALIDVERB ((HRESULT)0x00040180)
#define DV_E_FORMATETC ((HRESULT)0x80040064)
#define DV_E_LINDEX ((HRESULT)0x80040068)
#define DV_E_DVASPECT ((HRESULT)0x8004006B)
#define VIEW_E_DRAW ((HRESULT)0x80040140)
// Both CACHE_S_ values are successes: the caller still receives a connection number and must treat
// it as live.
#define CACHE_S_FORMATETC_NOTSUPPORTED ((HRESULT)0x00040170)
#define CACHE_S_SAMECACHE ((HRESULT)0x00040172)
#define DV_E_TYMED ((HRESULT)0x80040069)
#define INPLACE_E_NOTOOLSPACE ((HRESULT)0x800401A1)

// IOleObject::Close.
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2

// Verbs (IOleObject::DoVerb).
#define OLEIVERB_PRIMARY 0L
// Negative numbers are the predefined verbs and positive ones belong to the object's class. The
// parentheses keep the minus sign bound to the number when the macro stands inside an expression.
#define OLEIVERB_SHOW (-1L)
#define OLEIVERB_OPEN (-2L)
#define OLEIVERB_HIDE (-3L)
#define OLEIVERB_UIACTIVATE (-4L)
#define OLEIVERB_INPLACEACTIVATE (-5L)
#define OLEIVERB_DISCARDUNDOSTATE (-6L)
#define OLEIVERB_PROPERTIES (-7L)

#define OLERENDER_NONE 0
#define OLERENDER_DRAW 1
#define OLERENDER_FORMAT 2
#define OLERENDER_ASIS 3

// The aspects are separate bits because IViewObject::SetAdvise takes a set of them; methods that
// draw or measure take a single one.
#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8

#define USERCLASSTYPE_FULL 1
#define USERCLASSTYPE_SHORT 2
#define USERCLASSTYPE_APPNAME 3

#define OLEGETMONIKER_ONLYIFTHERE 1
#define OLEGETMONIKER_FORCEASSIGN 2
#define OLEWHICHMK_CONTAINER 1
#define OLEWHICHMK_OBJREL 2
#define OLEWHICHMK_OBJFULL 3

// Bits of the DWORD that GetMiscStatus returns, combined with |: an object that is both INSIDEOUT
// and ACTIVATEWHENVISIBLE reports 0x80 | 0x100 = 0x180.
#define OLEMISC_RECOMPOSEONRESIZE 0x1
#define OLEMISC_ONLYICONIC 0x2
#define OLEMISC_INSERTNOTREPLACE 0x4
#define OLEMISC_STATIC 0x8
#define OLEMISC_CANTLINKINSIDE 0x10
#define OLEMISC_CANLINKBYOLE1 0x20
#define OLEMISC_ISLINKOBJECT 0x40
#define OLEMISC_INSIDEOUT 0x80
#define OLEMISC_ACTIVATEWHENVISIBLE 0x100
#define OLEMISC_RENDERINGISDEVICEINDEPENDENT 0x200
#define OLEMISC_INVISIBLEATRUNTIME 0x400
#define OLEMISC_ALWAYSRUN 0x800
#define OLEMISC_ACTSLIKEBUTTON 0x1000
#define OLEMISC_ACTSLIKELABEL 0x2000
#define OLEMISC_NOUIACTIVATE 0x4000
#define OLEMISC_ALIGNABLE 0x8000
#define OLEMISC_SIMPLEFRAME 0x10000
// Asks the container to call IOleObject::SetClientSite before it loads or initialises the object,
// so that the object can read the site's ambient properties while loading.
#define OLEMISC_SETCLIENTSITEFIRST 0x20000
#define OLEMISC_IMEMODE 0x40000

#define OLEVERBATTRIB_NEVERDIRTIES 1
#define OLEVERBATTRIB_ONCONTAINERMENU 2

// Flags for the advise and cache calls. PRIMEFIRST | ONLYONCE (2 | 4 = 6) asks for one
// notification at once, after which the connection ends by itself.
#define ADVF_NODATA 1
#define ADVF_PRIMEFIRST 2
#define ADVF_ONLYONCE 4
#define ADVF_DATAONSTOP 64

// One bit for each kind of medium. FORMATETC::tymed may combine those the caller accepts (HGLOBAL
// | ISTREAM = 5), while STGMEDIUM::tymed names exactly the one in use.
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define TYMED_GDI 16
#define TYMED_MFPICT 32
#define TYMED_ENHMF 64

// The structures and interfaces below refer to each other through pointers, for which a
// declaration is enough; STGMEDIUM, for example, can hold an IStream* before IStream is defined.
struct IMoniker;
struct IBindCtx;
struct IEnumSTATDATA;
struct IEnumFORMATETC;
struct IEnumSTATSTG;
struct IEnumOleDocumentViews;
struct IStorage;
struct IStream;
struct IOleClientSite;
struct IOleContainer;
struct IOleInPlaceActiveObject;
struct IAdviseSink;
struct IDataObject;
struct IEnumOLEVERB;
struct IEnumUnknown;

// The head of a block of variable length. The offsets count bytes from the start of the structure,
// and 0 means that the part is absent. Copy tdSize bytes, not sizeof, or the names and the device
// mode behind the head are lost.
typedef struct tagDVTARGETDEVICE {
  DWORD tdSize;
  WORD tdDriverNameOffset;
  WORD tdDeviceNameOffset;
  WORD tdPortNameOffset;
  WORD tdExtDevmodeOffset;
  BYTE tdData[1];
} DVTARGETDEVICE;

typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  // Null when the data is not meant for a particular device.
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  // -1 stands for the whole of the object, the usual value for the content aspect.
  LONG lindex;
  DWORD tymed;
} FORMATETC, *LPFORMATETC;

typedef struct tagSTGMEDIUM {
  // Selects the valid member of the union. Set both together, since ReleaseStgMedium has to rely
  // on this value to know how to free the medium.
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    // For TYMED_MFPICT this is the handle of a global memory block holding a METAFILEPICT, despite
    // its metafile type; the metafile itself is a member of that structure.
    HMETAFILE hMetaFilePict;
    HENHMETAFILE hEnhMetaFile;
    HGLOBAL hGlobal;
    LPOLESTR lpszFileName;
    IStream* pstm;
    IStorage* pstg;
  };
  // Null when whoever receives the medium owns it outright. Otherwise the provider keeps control
  // of the data, and releasing this pointer tells it that the receiver has finished.
  IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

typedef struct tagSTATDATA {
  FORMATETC formatetc;
  DWORD advf;
  IAdviseSink* pAdvSink;
  // The number to hand back to end the connection: to DUnadvise, Unadvise or Uncache, depending on
  // which object gave out the enumerator.
  DWORD dwConnection;
} STATDATA;

typedef struct tagSTATSTG {
  // Allocated by the callee with the COM task allocator and freed by the caller, unless
  // STATFLAG_NONAME was given.
  LPOLESTR pwcsName;
  DWORD type;  // STGTY_*
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
} STATSTG;
#define STGTY_STORAGE 1
#define STGTY_STREAM 2

typedef struct tagOLEVERB {
  // The value to pass to IOleObject::DoVerb. It is the class's own number and need not match the
  // position in the enumeration.
  LONG lVerb;
  LPOLESTR lpszVerbName;
  DWORD fuFlags;
  DWORD grfAttribs;
} OLEVERB, *LPOLEVERB;

typedef struct tagOIFI {
  // The object sets this to the size of the structure before it calls
  // IOleInPlaceSite::GetWindowContext; the container fills in the rest.
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  // The container's accelerators, which an object running in its own process checks first so that
  // its message loop does not swallow the container's keys. The table remains the container's.
  HACCEL haccel;
  UINT cAccelEntries;
} OLEINPLACEFRAMEINFO, *LPOLEINPLACEFRAMEINFO;

typedef struct tagOleMenuGroupWidths {
  // Counts of popup menus in six groups that alternate: the container fills 0, 2 and 4, the object
  // 1, 3 and 5. The sum of the earlier entries gives a group's position: with {2, 1, 0, 3, 1, 1}
  // group 3 starts at 2 + 1 + 0 = 3.
  LONG width[6];
} OLEMENUGROUPWIDTHS, *LPOLEMENUGROUPWIDTHS;

typedef struct tagCONTROLINFO {
  ULONG cb;
  // The control's mnemonics. The container matches keys against this table and calls
  // IOleControl::OnMnemonic on a hit; the control keeps ownership of the handle.
  HACCEL hAccel;
  USHORT cAccel;
  DWORD dwFlags;
} CONTROLINFO;

// Fills in the part that the classic OLE ids share, so only the first field varies: 0x00000112
// becomes {00000112-0000-0000-C000-000000000046}. It expands to a braced list and works only as an
// initialiser; it is undefined again after the last use.
#define IID_OLE_(n) {n, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}
inline constexpr IID IID_IEnumUnknown = IID_OLE_(0x00000100);
inline constexpr IID IID_IEnumOLEVERB = IID_OLE_(0x00000104);
inline constexpr IID IID_IEnumSTATDATA = IID_OLE_(0x00000105);
inline constexpr IID IID_IPersistStorage = IID_OLE_(0x0000010A);
inline constexpr IID IID_IPersistFile = IID_OLE_(0x0000010B);
inline constexpr IID IID_IEnumSTATSTG = IID_OLE_(0x0000000D);
inline constexpr IID IID_IStorage = IID_OLE_(0x0000000B);
inline constexpr IID IID_IStream = IID_OLE_(0x0000000C);
inline constexpr IID IID_IPersist = IID_OLE_(0x0000010C);
inline constexpr IID IID_IViewObject = IID_OLE_(0x0000010D);
inline constexpr IID IID_IDataObject = IID_OLE_(0x0000010E);
inline constexpr IID IID_IAdviseSink = IID_OLE_(0x0000010F);
inline constexpr IID IID_IOleAdviseHolder = IID_OLE_(0x00000111);
inline constexpr IID IID_IOleObject = IID_OLE_(0x00000112);
inline constexpr IID IID_IOleInPlaceObject = IID_OLE_(0x00000113);
inline constexpr IID IID_IOleWindow = IID_OLE_(0x00000114);
inline constexpr IID IID_IOleInPlaceUIWindow = IID_OLE_(0x00000115);
inline constexpr IID IID_IOleInPlaceFrame = IID_OLE_(0x00000116);
inline constexpr IID IID_IOleInPlaceActiveObject = IID_OLE_(0x00000117);
inline constexpr IID IID_IOleClientSite = IID_OLE_(0x00000118);
inline constexpr IID IID_IOleInPlaceSite = IID_OLE_(0x00000119);
inline constexpr IID IID_IParseDisplayName = IID_OLE_(0x0000011A);
inline constexpr IID IID_IOleContainer = IID_OLE_(0x0000011B);
inline constexpr IID IID_IOleCache = IID_OLE_(0x0000011E);
inline constexpr IID IID_IRunnableObject = IID_OLE_(0x00000126);
inline constexpr IID IID_IViewObject2 = IID_OLE_(0x00000127);
#undef IID_OLE_
// The ids from here on lie outside that family and are spelled out in full. The three IOleDocument
// ids differ only in the last digit of the first field (5, 6, 7), which is easy to miscopy.
inline constexpr IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
inline constexpr IID IID_IOleDocument = {0xB722BCC5, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
inline constexpr IID IID_IOleDocumentView = {0xB722BCC6, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
inline constexpr IID IID_IOleDocumentSite = {0xB722BCC7, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
inline constexpr IID IID_IOleControl = {0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IOleControlSite = {0xB196B289, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// ---- storage --------------------------------------------------------------

struct ISequentialStream : public IUnknown {
  // May deliver fewer bytes than asked for and still succeed at the end of the data, so a caller
  // must look at *pcbRead and not only at the result.
  STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) PURE;
  STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) PURE;
};

// Deriving keeps the slot order: IUnknown takes slots 0 to 2, Read and Write 3 and 4, and Seek
// follows at 5. A method inserted in a base would shift every slot after it.
struct IStream : public ISequentialStream {
  // dlibMove is signed for moves from the current position or the end. A move of 0 with
  // STREAM_SEEK_CUR changes nothing and reports the position.
  STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) PURE;
  STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) PURE;
  // Copies from this stream's current position to that of pstm and advances both, so seek back to
  // the start first to copy everything.
  STDMETHOD(CopyTo)(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) PURE;
  STDMETHOD(Commit)(DWORD grfCommitFlags) PURE;
  STDMETHOD(Revert)() PURE;
  STDMETHOD(LockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) PURE;
  STDMETHOD(UnlockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) PURE;
  STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) PURE;
  // The new stream sees the same bytes but has its own seek position, which starts where this
  // one's stands.
  STDMETHOD(Clone)(IStream** ppstm) PURE;
};
typedef IStream* LPSTREAM;

struct IStorage : public IUnknown {
  STDMETHOD(CreateStream)(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                          IStream** ppstm) PURE;
  // The mode is the third argument here, after a reserved pointer, but the second in CreateStream.
  // OpenStorage also has it third.
  STDMETHOD(OpenStream)(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                        IStream** ppstm) PURE;
  STDMETHOD(CreateStorage)(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                           IStorage** ppstg) PURE;
  STDMETHOD(OpenStorage)(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                         DWORD reserved, IStorage** ppstg) PURE;
  // Adds to what the destination already holds: elements with the same name are replaced and the
  // others stay.
  STDMETHOD(CopyTo)(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest) PURE;
  STDMETHOD(MoveElementTo)(const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName,
                           DWORD grfFlags) PURE;
  STDMETHOD(Commit)(DWORD grfCommitFlags) PURE;
  STDMETHOD(Revert)() PURE;
  STDMETHOD(EnumElements)(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum) PURE;
  STDMETHOD(DestroyElement)(const OLECHAR* pwcsName) PURE;
  STDMETHOD(RenameElement)(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) PURE;
  STDMETHOD(SetElementTimes)(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime,
                             const FILETIME* pmtime) PURE;
  STDMETHOD(SetClass)(REFCLSID clsid) PURE;
  // Changes only the bits set in grfMask: the result is (old & ~mask) | (bits & mask). Old 0x5
  // with bits 0x2 and mask 0x3 gives 0x4 | 0x2 = 0x6.
  STDMETHOD(SetStateBits)(DWORD grfStateBits, DWORD grfMask) PURE;
  STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) PURE;
};
typedef IStorage* LPSTORAGE;

struct IEnumSTATSTG : public IUnknown {
  // S_FALSE reports that fewer than celt elements were left, and it too counts as success.
  // pceltFetched may be null only when celt is 1. The caller frees the pwcsName of each element it
  // received.
  STDMETHOD(Next)(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumSTATSTG** ppenum) PURE;
};

struct IPersist : public IUnknown {
  STDMETHOD(GetClassID)(CLSID* pClassID) PURE;
};

struct IPersistStorage : public IPersist {
  // Answers S_OK for changed and S_FALSE for unchanged. Both pass SUCCEEDED, so compare with S_OK.
  STDMETHOD(IsDirty)() PURE;
  // A new object gets either InitNew or Load, once, before it is asked to save; the object may
  // hold on to the storage from then on.
  STDMETHOD(InitNew)(IStorage* pStg) PURE;
  STDMETHOD(Load)(IStorage* pStg) PURE;
  // After Save the object must not write to its storage until SaveCompleted arrives, so that the
  // container can commit a consistent state.
  STDMETHOD(Save)(IStorage* pStgSave, BOOL fSameAsLoad) PURE;
  // A non-null pStgNew replaces the storage the object was using; null means it carries on with
  // the one it has.
  STDMETHOD(SaveCompleted)(IStorage* pStgNew) PURE;
  // The object must release its storage and whatever streams it opened inside it, then wait for
  // SaveCompleted to bring a storage again. A reference kept here would hold the storage open.
  STDMETHOD(HandsOffStorage)() PURE;
};

struct IPersistFile : public IPersist {
  STDMETHOD(IsDirty)() PURE;
  STDMETHOD(Load)(LPCOLESTR pszFileName, DWORD dwMode) PURE;
  // A null name saves to the current file. With a name, fRemember decides between "save as", where
  // the object adopts the new file, and "save a copy", where it stays with the old one.
  STDMETHOD(Save)(LPCOLESTR pszFileName, BOOL fRemember) PURE;
  STDMETHOD(SaveCompleted)(LPCOLESTR pszFileName) PURE;
  // Succeeds with S_FALSE when there is no current file and then returns a default file-name
  // prompt instead of a path. The caller frees the string in either case.
  STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName) PURE;
};

struct IPersistStreamInit : public IPersist {
  STDMETHOD(IsDirty)() PURE;
  STDMETHOD(Load)(LPSTREAM pStm) PURE;
  STDMETHOD(Save)(LPSTREAM pStm, BOOL fClearDirty) PURE;
  // An upper bound for what Save will write, which lets the caller reserve space beforehand; the
  // actual size can be smaller.
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pCbSize) PURE;
  STDMETHOD(InitNew)() PURE;
};

// ---- data, advise and cache -----------------------------------------------

struct IAdviseSink : public IUnknown {
  // The medium still belongs to the sender, so a sink that wants the data later must copy it
  // before returning. The sink methods return void, so a sink cannot report a failure.
  STDMETHOD_(void, OnDataChange)(FORMATETC* pFormatetc, STGMEDIUM* pStgmed) PURE;
  STDMETHOD_(void, OnViewChange)(DWORD dwAspect, LONG lindex) PURE;
  STDMETHOD_(void, OnRename)(IMoniker* pmk) PURE;
  STDMETHOD_(void, OnSave)() PURE;
  STDMETHOD_(void, OnClose)() PURE;
};

struct IDataObject : public IUnknown {
  // The object allocates the medium and the caller frees it with ReleaseStgMedium. In GetDataHere
  // it is the caller who supplies the medium, and the object only fills it.
  STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) PURE;
  STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) PURE;
  STDMETHOD(QueryGetData)(FORMATETC* pformatetc) PURE;
  STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) PURE;
  // With fRelease true a successful call hands the medium to the object, and the caller must not
  // free it. With false the caller keeps it, and the object has to copy what it needs.
  STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) PURE;
  STDMETHOD(EnumFormatEtc)(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) PURE;
  STDMETHOD(DAdvise)(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) PURE;
  STDMETHOD(DUnadvise)(DWORD dwConnection) PURE;
  STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) PURE;
};

struct IEnumSTATDATA : public IUnknown {
  STDMETHOD(Next)(ULONG celt, STATDATA* rgelt, ULONG* pceltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumSTATDATA** ppenum) PURE;
};

// A helper for objects: its Advise, Unadvise and EnumAdvise have the signatures of those in
// IOleObject, which can forward to it. The SendOn methods then pass an event on to the registered
// sinks.
struct IOleAdviseHolder : public IUnknown {
  STDMETHOD(Advise)(IAdviseSink* pAdvise, DWORD* pdwConnection) PURE;
  STDMETHOD(Unadvise)(DWORD dwConnection) PURE;
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) PURE;
  STDMETHOD(SendOnRename)(IMoniker* pmk) PURE;
  STDMETHOD(SendOnSave)() PURE;
  STDMETHOD(SendOnClose)() PURE;
};

struct IOleCache : public IUnknown {
  STDMETHOD(Cache)(FORMATETC* pformatetc, DWORD advf, DWORD* pdwConnection) PURE;
  STDMETHOD(Uncache)(DWORD dwConnection) PURE;
  STDMETHOD(EnumCache)(IEnumSTATDATA** ppenumSTATDATA) PURE;
  STDMETHOD(InitCache)(IDataObject* pDataObject) PURE;
  STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) PURE;
};

// ---- views ----------------------------------------------------------------

typedef BOOL (*ViewObjectContinue)(ULONG_PTR dwContinue);

struct IViewObject : public IUnknown {
  // lprcWBounds matters when hdcDraw is a metafile context and gives its window extent and origin.
  // pfnContinue, if not null, is called during long drawing with dwContinue and stops it by
  // returning FALSE.
  STDMETHOD(Draw)(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hdcTargetDev,
                  HDC hdcDraw, LPCRECTL lprcBounds, LPCRECTL lprcWBounds, ViewObjectContinue pfnContinue,
                  ULONG_PTR dwContinue) PURE;
  STDMETHOD(GetColorSet)(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd,
                         HDC hicTargetDev, LOGPALETTE** ppColorSet) PURE;
  STDMETHOD(Freeze)(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DWORD* pdwFreeze) PURE;
  STDMETHOD(Unfreeze)(DWORD dwFreeze) PURE;
  // Holds one sink, unlike DAdvise: a new call replaces the previous sink and a null pAdvSink
  // removes it. No connection number is given out.
  STDMETHOD(SetAdvise)(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) PURE;
  STDMETHOD(GetAdvise)(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) PURE;
};

struct IViewObject2 : public IViewObject {
  // Comes after the six methods of IViewObject in slots 3 to 8 and so takes slot 9. It can answer
  // from cached data, where IOleObject::GetExtent may need the object running.
  STDMETHOD(GetExtent)(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, LPSIZEL lpsizel) PURE;
};

// ---- objects and sites ----------------------------------------------------

struct IEnumOLEVERB : public IUnknown {
  STDMETHOD(Next)(ULONG celt, LPOLEVERB rgelt, ULONG* pceltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumOLEVERB** ppenum) PURE;
};

struct IEnumUnknown : public IUnknown {
  // Each pointer returned carries a reference that the caller must release.
  STDMETHOD(Next)(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumUnknown** ppenum) PURE;
};

struct IOleObject : public IUnknown {
  // The object and its site usually refer to each other, so a container passes null here when it
  // lets go of the object, to break the cycle.
  STDMETHOD(SetClientSite)(IOleClientSite* pClientSite) PURE;
  STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite) PURE;
  STDMETHOD(SetHostNames)(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) PURE;
  STDMETHOD(Close)(DWORD dwSaveOption) PURE;
  STDMETHOD(SetMoniker)(DWORD dwWhichMoniker, IMoniker* pmk) PURE;
  STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) PURE;
  STDMETHOD(InitFromData)(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) PURE;
  STDMETHOD(GetClipboardData)(DWORD dwReserved, IDataObject** ppDataObject) PURE;
  // lprcPosRect is in client coordinates of hwndParent. lpmsg is the message that caused the verb
  // and may be null when no message did.
  STDMETHOD(DoVerb)(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                    LPCRECT lprcPosRect) PURE;
  STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb) PURE;
  STDMETHOD(Update)() PURE;
  STDMETHOD(IsUpToDate)() PURE;
  STDMETHOD(GetUserClassID)(CLSID* pClsid) PURE;
  STDMETHOD(GetUserType)(DWORD dwFormOfType, LPOLESTR* pszUserType) PURE;
  // Sizes are in HIMETRIC, 2540 to the inch: 192 pixels at 96 per inch are 2 inches, or 5080.
  STDMETHOD(SetExtent)(DWORD dwDrawAspect, SIZEL* psizel) PURE;
  STDMETHOD(GetExtent)(DWORD dwDrawAspect, SIZEL* psizel) PURE;
  STDMETHOD(Advise)(IAdviseSink* pAdvSink, DWORD* pdwConnection) PURE;
  STDMETHOD(Unadvise)(DWORD dwConnection) PURE;
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) PURE;
  STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus) PURE;
  STDMETHOD(SetColorScheme)(LOGPALETTE* pLogpal) PURE;
};
typedef IOleObject* LPOLEOBJECT;

struct IOleClientSite : public IUnknown {
  // A request to the container, which calls back into the object's persistence interface to save
  // it before this returns.
  STDMETHOD(SaveObject)() PURE;
  STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) PURE;
  STDMETHOD(GetContainer)(IOleContainer** ppContainer) PURE;
  STDMETHOD(ShowObject)() PURE;
  STDMETHOD(OnShowWindow)(BOOL fShow) PURE;
  STDMETHOD(RequestNewObjectLayout)() PURE;
};
typedef IOleClientSite* LPOLECLIENTSITE;

struct IParseDisplayName : public IUnknown {
  STDMETHOD(ParseDisplayName)(IBindCtx* pbc, LPOLESTR pszDisplayName, ULONG* pchEaten, IMoniker** ppmkOut) PURE;
};

// ParseDisplayName is inherited in slot 3, so EnumObjects is slot 4 and LockContainer slot 5.
struct IOleContainer : public IParseDisplayName {
  STDMETHOD(EnumObjects)(DWORD grfFlags, IEnumUnknown** ppenum) PURE;
  STDMETHOD(LockContainer)(BOOL fLock) PURE;
};

struct IOleWindow : public IUnknown {
  STDMETHOD(GetWindow)(HWND* phwnd) PURE;
  STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) PURE;
};

struct IOleInPlaceUIWindow : public IOleWindow {
  STDMETHOD(GetBorder)(LPRECT lprectBorder) PURE;
  // Only asks whether the space could be had; SetBorderSpace is what takes it, and it should
  // follow with widths that were granted.
  STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS pborderwidths) PURE;
  // Null and all-zero widths differ: null means the object has no tools and the container may keep
  // its own, zeros ask for no space while the container's tools are taken down.
  STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS pborderwidths) PURE;
  STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) PURE;
};

struct IOleInPlaceFrame : public IOleInPlaceUIWindow {
  // The first step with a shared menu: the container adds its groups and their counts, the object
  // adds its own, then SetMenu installs the result. On deactivation the object takes its popups
  // out before RemoveMenus removes the container's.
  STDMETHOD(InsertMenus)(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) PURE;
  STDMETHOD(SetMenu)(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) PURE;
  STDMETHOD(RemoveMenus)(HMENU hmenuShared) PURE;
  STDMETHOD(SetStatusText)(LPCOLESTR pszStatusText) PURE;
  STDMETHOD(EnableModeless)(BOOL fEnable) PURE;
  STDMETHOD(TranslateAccelerator)(LPMSG lpmsg, WORD wID) PURE;
};

struct IOleInPlaceObject : public IOleWindow {
  // Also ends UI activation if it is still on, so the site sees OnUIDeactivate before
  // OnInPlaceDeactivate.
  STDMETHOD(InPlaceDeactivate)() PURE;
  STDMETHOD(UIDeactivate)() PURE;
  STDMETHOD(SetObjectRects)(LPCRECT lprcPosRect, LPCRECT lprcClipRect) PURE;
  STDMETHOD(ReactivateAndUndo)() PURE;
};

struct IOleInPlaceActiveObject : public IOleWindow {
  // S_OK means that the key was consumed and S_FALSE that the container should go on handling it;
  // SUCCEEDED cannot tell them apart.
  STDMETHOD(TranslateAccelerator)(LPMSG lpmsg) PURE;
  STDMETHOD(OnFrameWindowActivate)(BOOL fActivate) PURE;
  STDMETHOD(OnDocWindowActivate)(BOOL fActivate) PURE;
  STDMETHOD(ResizeBorder)(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) PURE;
  STDMETHOD(EnableModeless)(BOOL fEnable) PURE;
};

struct IOleInPlaceSite : public IOleWindow {
  // Activation runs CanInPlaceActivate, OnInPlaceActivate, GetWindowContext, OnUIActivate, and
  // stops if the first does not answer S_OK. Deactivation goes back through OnUIDeactivate and
  // OnInPlaceDeactivate.
  STDMETHOD(CanInPlaceActivate)() PURE;
  STDMETHOD(OnInPlaceActivate)() PURE;
  STDMETHOD(OnUIActivate)() PURE;
  STDMETHOD(GetWindowContext)(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                              LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) PURE;
  STDMETHOD(Scroll)(SIZE scrollExtant) PURE;
  STDMETHOD(OnUIDeactivate)(BOOL fUndoable) PURE;
  STDMETHOD(OnInPlaceDeactivate)() PURE;
  STDMETHOD(DiscardUndoState)() PURE;
  STDMETHOD(DeactivateAndUndo)() PURE;
  // The object does not move itself: the site answers by calling IOleInPlaceObject::SetObjectRects
  // with the rectangle it accepts.
  STDMETHOD(OnPosRectChange)(LPCRECT lprcPosRect) PURE;
};

struct IRunnableObject : public IUnknown {
  STDMETHOD(GetRunningClass)(LPCLSID lpClsid) PURE;
  STDMETHOD(Run)(IBindCtx* pbc) PURE;
  // Returns a BOOL and not an HRESULT: S_OK is 0, which here reads as "not running".
  STDMETHOD_(BOOL, IsRunning)() PURE;
  STDMETHOD(LockRunning)(BOOL fLock, BOOL fLastUnlockCloses) PURE;
  STDMETHOD(SetContainedObject)(BOOL fContained) PURE;
};

// ---- documents ------------------------------------------------------------

struct IOleDocumentView;

struct IOleDocument : public IUnknown {
  STDMETHOD(CreateView)(IOleInPlaceSite* pIPSite, IStream* pstm, DWORD dwReserved,
                        IOleDocumentView** ppView) PURE;
  STDMETHOD(GetDocMiscStatus)(DWORD* pdwStatus) PURE;
  // A document with a single view may return it through ppView and leave *ppEnum null, so check
  // both results.
  STDMETHOD(EnumViews)(IEnumOleDocumentViews** ppEnum, IOleDocumentView** ppView) PURE;
};

struct IOleDocumentSite : public IUnknown {
  // Called by a document object while it is being activated, in place of the ordinary in-place
  // sequence; the site then drives the view through IOleDocumentView.
  STDMETHOD(ActivateMe)(IOleDocumentView* pViewToActivate) PURE;
};

struct IOleDocumentView : public IUnknown {
  STDMETHOD(SetInPlaceSite)(IOleInPlaceSite* pIPSite) PURE;
  STDMETHOD(GetInPlaceSite)(IOleInPlaceSite** ppIPSite) PURE;
  STDMETHOD(GetDocument)(IUnknown** ppunk) PURE;
  STDMETHOD(SetRect)(LPRECT prcView) PURE;
  STDMETHOD(GetRect)(LPRECT prcView) PURE;
  STDMETHOD(SetRectComplex)(LPRECT prcView, LPRECT prcHScroll, LPRECT prcVScroll, LPRECT prcSizeBox) PURE;
  STDMETHOD(Show)(BOOL fShow) PURE;
  STDMETHOD(UIActivate)(BOOL fUIActivate) PURE;
  STDMETHOD(Open)() PURE;
  STDMETHOD(CloseView)(DWORD dwReserved) PURE;
  STDMETHOD(SaveViewState)(LPSTREAM pstm) PURE;
  STDMETHOD(ApplyViewState)(LPSTREAM pstm) PURE;
  STDMETHOD(Clone)(IOleInPlaceSite* pIPSiteNew, IOleDocumentView** ppViewNew) PURE;
};

// ---- controls -------------------------------------------------------------

struct IOleControl : public IUnknown {
  STDMETHOD(GetControlInfo)(CONTROLINFO* pCI) PURE;
  STDMETHOD(OnMnemonic)(MSG* pMsg) PURE;
  // DISPID_UNKNOWN says that several properties may have changed, so the control should read again
  // all those it uses.
  STDMETHOD(OnAmbientPropertyChange)(DISPID dispID) PURE;
  // Calls nest: a control counts them and fires events again only when each freeze has been
  // matched by an unfreeze.
  STDMETHOD(FreezeEvents)(BOOL bFreeze) PURE;
};

struct IOleControlSite : public IUnknown {
  STDMETHOD(OnControlInfoChanged)() PURE;
  STDMETHOD(LockInPlaceActive)(BOOL fLock) PURE;
  STDMETHOD(GetExtendedControl)(IDispatch** ppDisp) PURE;
  // dwFlags chooses the direction, so either pointer can be the input and the other the output,
  // and whether the values are a position or a size.
  STDMETHOD(TransformCoords)(POINTL* pPtlHimetric, POINTF* pPtfContainer, DWORD dwFlags) PURE;
  STDMETHOD(TranslateAccelerator)(MSG* pMsg, DWORD grfModifiers) PURE;
  STDMETHOD(OnFocus)(BOOL fGotFocus) PURE;
  STDMETHOD(ShowPropertyFrame)() PURE;
};

// ---- functions ------------------------------------------------------------

// A storage of the layer in a temporary file when pwcsName is null.
HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                       DWORD reserved, IStorage** ppstgOpen);
// A stream over a global memory block (made when hGlobal is null).
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);

HRESULT CreateOleAdviseHolder(IOleAdviseHolder** ppOAHolder);
// Frees what a medium holds (through pUnkForRelease when it is set) and
// leaves it TYMED_NULL.
void ReleaseStgMedium(LPSTGMEDIUM pmedium);
HRESULT CreateDataCache(LPUNKNOWN pUnkOuter, REFCLSID rclsid, REFIID iid, LPVOID* ppv);

// Creates an embedded object of a class (OleCreate) or of the class that
// the registry associates with a file's extension (OleCreateFromFile), with
// a client site and storage of the container's.
HRESULT OleCreate(REFCLSID rclsid, REFIID riid, DWORD renderopt, LPFORMATETC pFormatEtc, IOleClientSite* pClientSite,
                  IStorage* pStg, LPVOID* ppvObj);
HRESULT OleCreateFromFile(REFCLSID rclsid, LPCOLESTR lpszFileName, REFIID riid, DWORD renderopt,
                          LPFORMATETC lpFormatEtc, IOleClientSite* pClientSite, IStorage* pStg, LPVOID* ppvObj);
HRESULT OleSetContainedObject(LPUNKNOWN pUnknown, BOOL fContained);
// Writes the class id, calls Save and commits the storage, but leaves SaveCompleted to the caller;
// until that call the object may not write to its storage.
HRESULT OleSave(IPersistStorage* pPS, IStorage* pStg, BOOL fSameAsLoad);
HRESULT OleLoad(IStorage* pStg, REFIID riid, IOleClientSite* pClientSite, LPVOID* ppvObj);

// Registry look-ups of CLSID\{clsid}: the user type names, the verbs, the
// MiscStatus bits (OLE_S_USEREG from objects answers "use these").
HRESULT OleRegGetUserType(REFCLSID clsid, DWORD dwFormOfType, LPOLESTR* pszUserType);
HRESULT OleRegEnumVerbs(REFCLSID clsid, IEnumOLEVERB** ppenum);
HRESULT OleRegGetMiscStatus(REFCLSID clsid, DWORD dwAspect, DWORD* pdwStatus);

#endif
