// winshellfolder.h: the shell's name space (desktop, drives, folders and
// files as IShellFolder objects), item identifiers and context menus.
//
// An item identifier list is a run of SHITEMIDs in one task-allocator block
// (CoTaskMemAlloc, freed by the caller with CoTaskMemFree or the allocator of
// SHGetMalloc), ended by a zero WORD. Each SHITEMID of this shell is its
// byte count, one kind byte (drives folder, drive, folder or file) and the
// item's name with a closing 0: a drive's is its letter and colon ("D:"), a
// folder's or file's its name on disk. Names are kept as the disk spells
// them; parsing takes a name as written and, when the disk has no such
// name, the first one (in byte order) that differs only in ASCII case, so
// paths that a caller upper-cased still find their items.
//
// The desktop holds the drives folder (CSIDL_DRIVES), which holds the
// drives of GetLogicalDrives; below a drive the folders are those of
// the disk (paths go through ZkNativePath, so a drive letter stands for
// what the layer maps it to). Context menus offer the verbs "open", "cut",
// "copy", "paste" (on a single folder), "delete" and "rename" on items and
// "paste" and "NewFolder" on a folder's background; "open" starts the
// associated program from an argument vector, never through a command
// interpreter, and the file operations go through SHFileOperationA.
#ifndef ZELK_PLATFORM_WINSHELLFOLDER_H
#define ZELK_PLATFORM_WINSHELLFOLDER_H

#include "platform/wincomobj.h"
#include "platform/winuser.h"
#include "platform/wintypes.h"

#pragma pack(push, 1)
typedef struct _SHITEMID {
  USHORT cb;   // bytes of this id, cb itself included
  BYTE abID[1];
} SHITEMID, *LPSHITEMID;
typedef const SHITEMID* LPCSHITEMID;

typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
#pragma pack(pop)
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef LPITEMIDLIST PIDLIST_ABSOLUTE;
typedef LPCITEMIDLIST PCIDLIST_ABSOLUTE;
typedef LPITEMIDLIST PIDLIST_RELATIVE;
typedef LPCITEMIDLIST PCUIDLIST_RELATIVE;
typedef LPCITEMIDLIST PCUITEMID_CHILD;
typedef LPCITEMIDLIST* PCUITEMID_CHILD_ARRAY;

// A name handed back by GetDisplayNameOf: the shell fills uType.
#define STRRET_WSTR 0x0000u    // pOleStr, a task-allocator block the caller frees
#define STRRET_OFFSET 0x0001u  // uOffset bytes into the item id
#define STRRET_CSTR 0x0002u    // cStr
typedef struct _STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;
    UINT uOffset;
    char cStr[260];
  };
} STRRET, *LPSTRRET;

// GetDisplayNameOf's flags.
#define SHGDN_NORMAL 0x0000u
#define SHGDN_INFOLDER 0x0001u
#define SHGDN_FOREDITING 0x1000u
#define SHGDN_FORADDRESSING 0x4000u
#define SHGDN_FORPARSING 0x8000u

// EnumObjects' flags.
#define SHCONTF_FOLDERS 0x0020u
#define SHCONTF_NONFOLDERS 0x0040u
#define SHCONTF_INCLUDEHIDDEN 0x0080u

// GetAttributesOf's bits.
#define SFGAO_CANCOPY 0x00000001u
#define SFGAO_CANMOVE 0x00000002u
#define SFGAO_CANRENAME 0x00000010u
#define SFGAO_CANDELETE 0x00000020u
#define SFGAO_DROPTARGET 0x00000100u
#define SFGAO_READONLY 0x00040000u
#define SFGAO_REMOVABLE 0x02000000u
#define SFGAO_FILESYSTEM 0x40000000u
#define SFGAO_HASSUBFOLDER 0x80000000u
#define SFGAO_FOLDER 0x20000000u
#define SFGAO_FILESYSANCESTOR 0x10000000u
#define SFGAO_HIDDEN 0x00080000u
#define SFGAO_STREAM 0x00400000u

// Special folders.
#define CSIDL_DESKTOP 0x0000
#define CSIDL_DRIVES 0x0011

// QueryContextMenu's flags.
#define CMF_NORMAL 0x00000000u
#define CMF_DEFAULTONLY 0x00000001u
#define CMF_VERBSONLY 0x00000002u
#define CMF_EXPLORE 0x00000004u
#define CMF_NOVERBS 0x00000008u
#define CMF_CANRENAME 0x00000010u

// GetCommandString's kinds.
#define GCS_VERBA 0x00000000u
#define GCS_HELPTEXTA 0x00000001u
#define GCS_VALIDATEA 0x00000002u
#define GCS_VERBW 0x00000004u

// CMINVOKECOMMANDINFO's mask.
#define CMIC_MASK_FLAG_NO_UI 0x00000400u
#define CMIC_MASK_SHIFT_DOWN 0x10000000u
#define CMIC_MASK_CONTROL_DOWN 0x40000000u

// 36 bytes on the 32-bit build. lpVerb is a verb text or, with a high word
// of 0, a command's offset from the first id given to QueryContextMenu.
typedef struct _CMINVOKECOMMANDINFO {
  DWORD cbSize;
  DWORD fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  DWORD dwHotKey;
  HANDLE hIcon;
} CMINVOKECOMMANDINFO, *LPCMINVOKECOMMANDINFO;

#define IID_SHELL_(n) {n, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}
inline constexpr IID IID_IMalloc = IID_SHELL_(0x00000002);
inline constexpr IID IID_IContextMenu = IID_SHELL_(0x000214E4);
inline constexpr IID IID_IShellFolder = IID_SHELL_(0x000214E6);
inline constexpr IID IID_IEnumIDList = IID_SHELL_(0x000214F2);

struct IBindCtx;

struct IMalloc : public IUnknown {
  STDMETHOD_(void*, Alloc)(SIZE_T cb) PURE;
  STDMETHOD_(void*, Realloc)(void* pv, SIZE_T cb) PURE;
  STDMETHOD_(void, Free)(void* pv) PURE;
  STDMETHOD_(SIZE_T, GetSize)(void* pv) PURE;
  STDMETHOD_(int, DidAlloc)(void* pv) PURE;
  STDMETHOD_(void, HeapMinimize)() PURE;
};
typedef IMalloc* LPMALLOC;

struct IEnumIDList : public IUnknown {
  STDMETHOD(Next)(ULONG celt, LPITEMIDLIST* rgelt, ULONG* pceltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumIDList** ppenum) PURE;
};

struct IShellFolder : public IUnknown {
  STDMETHOD(ParseDisplayName)(HWND hwnd, IBindCtx* pbc, LPWSTR pszDisplayName, ULONG* pchEaten,
                              LPITEMIDLIST* ppidl, ULONG* pdwAttributes) PURE;
  STDMETHOD(EnumObjects)(HWND hwnd, DWORD grfFlags, IEnumIDList** ppenumIDList) PURE;
  STDMETHOD(BindToObject)(LPCITEMIDLIST pidl, IBindCtx* pbc, REFIID riid, void** ppv) PURE;
  STDMETHOD(BindToStorage)(LPCITEMIDLIST pidl, IBindCtx* pbc, REFIID riid, void** ppv) PURE;
  STDMETHOD(CompareIDs)(LPARAM lParam, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) PURE;
  STDMETHOD(CreateViewObject)(HWND hwndOwner, REFIID riid, void** ppv) PURE;
  STDMETHOD(GetAttributesOf)(UINT cidl, LPCITEMIDLIST* apidl, ULONG* rgfInOut) PURE;
  STDMETHOD(GetUIObjectOf)(HWND hwndOwner, UINT cidl, LPCITEMIDLIST* apidl, REFIID riid, UINT* rgfReserved,
                           void** ppv) PURE;
  STDMETHOD(GetDisplayNameOf)(LPCITEMIDLIST pidl, DWORD uFlags, STRRET* pName) PURE;
  STDMETHOD(SetNameOf)(HWND hwnd, LPCITEMIDLIST pidl, LPCWSTR pszName, DWORD uFlags, LPITEMIDLIST* ppidlOut) PURE;
};
typedef IShellFolder* LPSHELLFOLDER;

struct IContextMenu : public IUnknown {
  STDMETHOD(QueryContextMenu)(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) PURE;
  STDMETHOD(InvokeCommand)(LPCMINVOKECOMMANDINFO pici) PURE;
  STDMETHOD(GetCommandString)(UINT_PTR idCmd, UINT uType, UINT* pReserved, LPSTR pszName, UINT cchMax) PURE;
};
typedef IContextMenu* LPCONTEXTMENU;

extern "C" {

// The task allocator as an object: one reference more each call.
HRESULT SHGetMalloc(IMalloc** ppMalloc);
HRESULT SHGetDesktopFolder(IShellFolder** ppshf);
// CSIDL_DESKTOP (the empty list) and CSIDL_DRIVES only; E_INVALIDARG else.
HRESULT SHGetSpecialFolderLocation(HWND hwnd, int csidl, LPITEMIDLIST* ppidl);
// The Windows-form path of a desktop-relative list below a drive
// ("D:\x\y.txt", a drive "D:\"); FALSE for the desktop and the drives folder.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);
// Copies a STRRET into a buffer (and frees a STRRET_WSTR block).
HRESULT StrRetToBufA(STRRET* pstr, LPCITEMIDLIST pidl, LPSTR pszBuf, UINT cchBuf);

}  // extern "C"

#endif
