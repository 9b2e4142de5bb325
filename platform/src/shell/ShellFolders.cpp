// The shell's name space: item ids, the desktop, the drives folder and the
// folders of the disk as IShellFolder objects.
#include <windows.h>

#include <dirent.h>
#include <malloc.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/windir.h"
#include "platform/windrive.h"
#include "platform/winfile.h"
#include "shell/ShellItems.h"

// The letters beyond C: come with the layer's drive table; a build
// without it has the drives of GetLogicalDriveStringsA alone.
extern "C" DWORD GetLogicalDrives(void) __attribute__((weak));

namespace zk::shell {

namespace {

// Presents the desktop, the drives folder and the directories of the disk as IShellFolder objects.
// A place below a folder is a list of steps: EncodeItemIds packs it into an item id list,
// DecodeItemIds unpacks and checks it, and Descend applies it to a Location. Methods that resolve
// ids run through the last two before they act, while ParseDisplayName goes from text to steps and
// looks the names up on the disk. Folder and enumerator objects start with one reference, the
// caller's. The exported functions at the end hand out the desktop folder, well-known ids and the
// allocator that frees them.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos;
}

// Checks that name and kind fit together; DecodeItemIds relies on it for bytes that come from a
// caller. Drives have no name, a drive is exactly like "C:" with a capital letter, and a name on
// the disk is a single path part. A kind byte that is none of these falls out of the switch and is
// refused.
bool ValidStep(const ItemStep& step) {
  switch (step.Kind) {
    case ItemKind::Drives:
      return step.Name.empty();
    case ItemKind::Drive:
      return step.Name.size() == 2 && step.Name[1] == ':' && step.Name[0] >= 'A' && step.Name[0] <= 'Z';
    case ItemKind::Folder:
    case ItemKind::File:
      return PlainName(step.Name);
  }
  return false;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only, so names that differ in the case of an accented letter stay different.
bool SameWithoutCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::string FolderForListing(const std::string& path) { return ZkNativePath((path + "\\").c_str()); }

// stat follows links, so a link to a directory is a folder. What cannot be examined, such as a
// link that leads nowhere, counts as a file.
ItemKind KindOnDisk(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ItemKind::Folder : ItemKind::File;
}

// The name as the disk spells it: the same bytes, else the first entry
// that differs only in ASCII case.
bool FindOnDisk(const std::string& folder, const std::string& name, ItemStep& step) {
  struct stat st;
  const std::string exact = ZkNativePath(JoinPath(folder, name).c_str());
  // lstat looks at the entry itself, so a link whose target is gone is still found under its name.
  if (lstat(exact.c_str(), &st) == 0) {
    step = ItemStep{KindOnDisk(exact), name};
    return true;
  }
  DIR* dir = opendir(FolderForListing(folder).c_str());
  if (!dir) return false;
  std::string best;
  while (dirent* entry = readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    // readdir has no fixed order, so the smallest spelling in byte order is taken: for "readme",
    // "README" wins over "Readme" whichever is read first.
    if (SameWithoutCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  closedir(dir);
  if (best.empty()) return false;
  step = ItemStep{KindOnDisk(ZkNativePath(JoinPath(folder, best).c_str())), best};
  return true;
}

// Stops at the first directory found, hidden ones and links to directories included. A folder that
// cannot be opened reports none.
bool HasSubFolder(const std::string& path) {
  DIR* dir = opendir(FolderForListing(path).c_str());
  if (!dir) return false;
  bool found = false;
  const std::string base = FolderForListing(path);
  while (dirent* entry = readdir(dir)) {
    if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
    struct stat st;
    if (stat((base + "/" + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Collects the bits that apply to the item and masks them with wanted at the end. The path must be
// complete, and a drive must be given as its root.
ULONG AttributesOf(const Location& at, ItemKind kind, ULONG wanted) {
  ULONG bits = 0;
  switch (kind) {
    case ItemKind::Drives:
      bits = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;
      break;
    case ItemKind::Drive: {
      bits = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET | SFGAO_HASSUBFOLDER;
      const UINT type = GetDriveTypeA(at.Path.c_str());
      if (type == DRIVE_REMOVABLE || type == DRIVE_CDROM) bits |= SFGAO_REMOVABLE;
      break;
    }
    case ItemKind::Folder:
    case ItemKind::File: {
      bits = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
      if (kind == ItemKind::Folder) {
        bits |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET;
        // Finding a subfolder means reading the directory, so it is done only when that bit is
        // asked for.
        if ((wanted & SFGAO_HASSUBFOLDER) && HasSubFolder(at.Path)) bits |= SFGAO_HASSUBFOLDER;
      } else {
        bits |= SFGAO_STREAM;
      }
      const std::string native = ZkNativePath(at.Path.c_str());
      const size_t slash = at.Path.find_last_of("\\/");
      // Without a separator the search gives npos, and adding 1 wraps to 0, so the test falls on
      // the first character of the whole path.
      if (at.Path.compare(slash + 1, 1, ".") == 0) bits |= SFGAO_HIDDEN;
      // Tells whether this process may write to the item, which depends on the user and the mount
      // as well as on the mode bits.
      if (access(native.c_str(), W_OK) != 0) bits |= SFGAO_READONLY;
      break;
    }
  }
  return bits & wanted;
}

// A name that fits with its closing zero travels inside the structure. A longer one goes as UTF-16
// in a block from CoTaskMemAlloc, which then belongs to the receiver; StrRetToBufA frees it.
void SetName(STRRET* out, const std::string& name) {
  if (name.size() < sizeof(out->cStr)) {
    out->uType = STRRET_CSTR;
    memcpy(out->cStr, name.c_str(), name.size() + 1);
    return;
  }
  const std::u16string wide = Widen(name);
  auto* block = static_cast<WCHAR*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
  out->uType = STRRET_WSTR;
  out->pOleStr = block;
  // If the allocation failed the pointer stays null, which StrRetToBufA reads as empty text.
  if (block) memcpy(block, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
}

// Reads steps below `from` out of a parsing name: "x\y" in a folder,
// "D:\x" in the drives folder.
HRESULT ParseSteps(const Location& from, const std::string& text, std::vector<ItemStep>& steps, Location& at,
                   ItemKind& kind) {
  size_t pos = 0;
  at = from;
  kind = ItemKind::Folder;
  if (from.At == Location::Desktop) {
    steps.push_back(ItemStep{ItemKind::Drives, ""});
    at.At = Location::Drives;
    kind = ItemKind::Drives;
  }
  if (at.At == Location::Drives) {
    if (text.size() < 2 || text[1] != ':' || !isalpha(static_cast<unsigned char>(text[0]))) return E_INVALIDARG;
    const char letter = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
    const std::vector<char> letters = DriveLetters();
    if (std::find(letters.begin(), letters.end(), letter) == letters.end())
      return HRESULT_FROM_WIN32(ERROR_INVALID_DRIVE);
    steps.push_back(ItemStep{ItemKind::Drive, std::string(1, letter) + ":"});
    at = Location{Location::Disk, std::string(1, letter) + ":\\"};
    kind = ItemKind::Drive;
    // Goes on right behind the colon. A separator there is optional, so "C:x" is read as "C:\x"
    // and not relative to a current directory.
    pos = 2;
  }
  while (pos < text.size()) {
    // The last name has no separator after it: npos is brought down to the length. pos may then
    // end one past the text, which ends the loop.
    const size_t end = std::min(text.find_first_of("\\/", pos), text.size());
    const std::string name = text.substr(pos, end - pos);
    pos = end + 1;
    // Doubled separators and those at the start or end give empty names, which are passed over.
    if (name.empty()) continue;
    if (!PlainName(name)) return E_INVALIDARG;
    // Something is named below a file, so the path itself is wrong.
    if (kind == ItemKind::File) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    ItemStep step;
    if (!FindOnDisk(at.Path, name, step)) {
      const bool last = text.find_first_not_of("\\/", pos) == std::string::npos;
      // For "C:\a\b", a missing "a" is a path not found, because more follows; a missing "b" is a
      // file not found.
      return HRESULT_FROM_WIN32(last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    }
    steps.push_back(step);
    // Goes on with the spelling from the disk, so the next lookup and the finished ids do not
    // carry the caller's case.
    at.Path = JoinPath(at.Path, step.Name);
    kind = step.Kind;
  }
  return S_OK;
}

// Hands out a list that was complete when the enumerator was made; later changes on the disk do
// not show in it. Each id given out is a block of its own that the caller has to free.
class EnumItems final : public IEnumIDList {
 public:
  explicit EnumItems(std::vector<ItemStep> items) : Items_(std::move(items)) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumIDList)) {
      *ppv = static_cast<IEnumIDList*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++Refs_; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = --Refs_;
    if (!left) delete this;
    return left;
  }
  STDMETHOD(Next)(ULONG celt, LPITEMIDLIST* rgelt, ULONG* pceltFetched) override {
    // The count may be left out only for a single item, where the result code alone tells whether
    // one was given.
    if (!rgelt || (celt > 1 && !pceltFetched)) return E_POINTER;
    ULONG given = 0;
    while (given < celt && Next_ < Items_.size()) {
      LPITEMIDLIST id = EncodeItemIds({Items_[Next_]});
      // Out of memory ends the call early with S_FALSE. The position has not moved past this item,
      // so the next call begins with it.
      if (!id) break;
      rgelt[given++] = id;
      ++Next_;
    }
    if (pceltFetched) *pceltFetched = given;
    return given == celt ? S_OK : S_FALSE;
  }
  STDMETHOD(Skip)(ULONG celt) override {
    const size_t left = Items_.size() - Next_;
    // Stops at the end: with 5 items at position 3, skipping 4 leads to position 5 and gives
    // S_FALSE.
    Next_ += std::min<size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
  }
  STDMETHOD(Reset)() override {
    Next_ = 0;
    return S_OK;
  }
  STDMETHOD(Clone)(IEnumIDList** ppenum) override {
    if (!ppenum) return E_POINTER;
    // The copy has its own list, position and reference count, so the two can go on independently.
    auto* copy = new EnumItems(Items_);
    copy->Next_ = Next_;
    *ppenum = copy;
    return S_OK;
  }

 private:
  std::vector<ItemStep> Items_;
  size_t Next_ = 0;
  std::atomic<ULONG> Refs_{1};
};

// Holds nothing but its location. The ids passed to its methods count from there, and the disk is
// asked anew on each call, so nothing here has to be kept up to date.
class ShellFolder final : public IShellFolder {
 public:
  explicit ShellFolder(Location where) : Where_(std::move(where)) {}

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellFolder)) {
      *ppv = static_cast<IShellFolder*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++Refs_; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = --Refs_;
    if (!left) delete this;
    return left;
  }

  STDMETHOD(ParseDisplayName)(HWND, IBindCtx*, LPWSTR pszDisplayName, ULONG* pchEaten, LPITEMIDLIST* ppidl,
                              ULONG* pdwAttributes) override {
    if (!ppidl) return E_POINTER;
    *ppidl = nullptr;
    if (!pszDisplayName) return E_INVALIDARG;
    // Parsing works on UTF-8, the form in which steps and paths are kept.
    const std::string text = Narrow(pszDisplayName);
    std::vector<ItemStep> steps;
    Location at;
    ItemKind kind;
    const HRESULT hr = ParseSteps(Where_, text, steps, at, kind);
    if (FAILED(hr)) return hr;
    // In a disk folder an empty text, or one of separators only, parses without error but names no
    // item.
    if (steps.empty()) return E_INVALIDARG;
    *ppidl = EncodeItemIds(steps);
    if (!*ppidl) return E_OUTOFMEMORY;
    // A name is parsed whole or not at all, so on success the full length was used, counted in the
    // caller's UTF-16 units.
    if (pchEaten) *pchEaten = static_cast<ULONG>(std::char_traits<char16_t>::length(pszDisplayName));
    // Used in both directions: the bits asked for go in and those that apply come out.
    if (pdwAttributes) *pdwAttributes = AttributesOf(at, kind, *pdwAttributes);
    return S_OK;
  }

  STDMETHOD(EnumObjects)(HWND, DWORD grfFlags, IEnumIDList** ppenumIDList) override {
    if (!ppenumIDList) return E_POINTER;
    *ppenumIDList = nullptr;
    std::vector<ItemStep> items;
    if (Where_.At == Location::Desktop) {
      if (grfFlags & SHCONTF_FOLDERS) items.push_back(ItemStep{ItemKind::Drives, ""});
    } else if (Where_.At == Location::Drives) {
      if (grfFlags & SHCONTF_FOLDERS)
        for (char letter : DriveLetters()) items.push_back(ItemStep{ItemKind::Drive, std::string(1, letter) + ":"});
    } else {
      const std::string base = FolderForListing(Where_.Path);
      DIR* dir = opendir(base.c_str());
      if (!dir) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name[0] == '.' && !(grfFlags & SHCONTF_INCLUDEHIDDEN)) continue;
        // base is already a native path, so the entry is joined with "/" and not converted again.
        const ItemKind kind = KindOnDisk(base + "/" + name);
        if (kind == ItemKind::Folder ? (grfFlags & SHCONTF_FOLDERS) : (grfFlags & SHCONTF_NONFOLDERS))
          items.push_back(ItemStep{kind, name});
      }
      closedir(dir);
      // readdir's order is arbitrary. The list is sorted by the bytes of the names alone, folders
      // and files mixed; CompareIDs is what puts folders first.
      std::sort(items.begin(), items.end(), [](const ItemStep& a, const ItemStep& b) { return a.Name < b.Name; });
    }
    *ppenumIDList = new EnumItems(std::move(items));
    return S_OK;
  }

  STDMETHOD(BindToObject)(LPCITEMIDLIST pidl, IBindCtx*, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    std::vector<ItemStep> steps;
    Location to;
    ItemKind kind;
    // The ids may lead down several levels at once, but must not be empty or end in a file.
    if (!DecodeItemIds(pidl, steps) || steps.empty() || !Descend(Where_, steps, to, kind) || kind == ItemKind::File)
      return E_INVALIDARG;
    // The interface is checked before an object is made, so a refusal leaves nothing to release.
    if (!IsEqualIID(riid, IID_IShellFolder) && !IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
    *ppv = NewFolderObject(to);
    return S_OK;
  }

  STDMETHOD(BindToStorage)(LPCITEMIDLIST, IBindCtx*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  // Folders before files, then the names in byte order, step by step.
  STDMETHOD(CompareIDs)(LPARAM, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) override {
    std::vector<ItemStep> a, b;
    if (!DecodeItemIds(pidl1, a) || !DecodeItemIds(pidl2, b)) return E_INVALIDARG;
    int order = 0;
    for (size_t i = 0; !order && i < std::min(a.size(), b.size()); ++i) {
      const bool fa = a[i].Kind == ItemKind::File, fb = b[i].Kind == ItemKind::File;
      // The kind decides before the name does: a folder "z" comes before a file "a".
      if (fa != fb)
        order = fa ? 1 : -1;
      else
        order = a[i].Name < b[i].Name ? -1 : (b[i].Name < a[i].Name ? 1 : 0);
    }
    // When one list is the beginning of the other, the shorter one, the parent, comes first.
    if (!order && a.size() != b.size()) order = a.size() < b.size() ? -1 : 1;
    // The order travels in the low 16 bits, and callers read it back as a short. The cast to
    // USHORT keeps -1 at 0xFFFF; a sign carried further would spoil the severity bits.
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, static_cast<USHORT>(static_cast<short>(order)));
  }

  STDMETHOD(CreateViewObject)(HWND, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only a folder on the disk has a background menu, since both of its verbs need a path to
    // write to.
    if (Where_.At != Location::Disk || !IsEqualIID(riid, IID_IContextMenu)) return E_NOINTERFACE;
    *ppv = NewBackgroundMenu(Where_.Path);
    return S_OK;
  }

  STDMETHOD(GetAttributesOf)(UINT cidl, LPCITEMIDLIST* apidl, ULONG* rgfInOut) override {
    if (!rgfInOut || (cidl && !apidl)) return E_POINTER;
    // Starts with what was asked for and can only shrink, as the answer is what the items have in
    // common. With no items the request comes back unchanged.
    ULONG common = *rgfInOut;
    for (UINT i = 0; i < cidl; ++i) {
      std::vector<ItemStep> steps;
      Location to;
      ItemKind kind;
      // Each id must be a direct child of this folder, one step and no more; one bad id fails the
      // whole call.
      if (!DecodeItemIds(apidl[i], steps) || steps.size() != 1 || !Descend(Where_, steps, to, kind))
        return E_INVALIDARG;
      // common also serves as the request, so once an item has ruled out the subfolder bit no
      // further directory is read for it.
      common &= AttributesOf(to, kind, common);
    }
    *rgfInOut = common;
    return S_OK;
  }

  STDMETHOD(GetUIObjectOf)(HWND, UINT cidl, LPCITEMIDLIST* apidl, REFIID riid, UINT*, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IContextMenu)) return E_NOINTERFACE;
    // The desktop's only item is the drives folder, which has no path for the verbs to work on.
    if (!cidl || !apidl || Where_.At == Location::Desktop) return E_INVALIDARG;
    std::vector<MenuItem> items;
    for (UINT i = 0; i < cidl; ++i) {
      std::vector<ItemStep> steps;
      Location to;
      ItemKind kind;
      if (!DecodeItemIds(apidl[i], steps) || steps.size() != 1 || !Descend(Where_, steps, to, kind))
        return E_INVALIDARG;
      items.push_back(MenuItem{to.Path, kind});
    }
    *ppv = NewItemsMenu(items);
    return S_OK;
  }

  STDMETHOD(GetDisplayNameOf)(LPCITEMIDLIST pidl, DWORD uFlags, STRRET* pName) override {
    if (!pName) return E_POINTER;
    std::vector<ItemStep> steps;
    Location to;
    ItemKind kind;
    if (!DecodeItemIds(pidl, steps) || steps.empty() || !Descend(Where_, steps, to, kind)) return E_INVALIDARG;
    std::string name;
    if (kind == ItemKind::Drives)
      name = "Drives";
    else if (kind == ItemKind::Drive)
      name = (uFlags & SHGDN_FORPARSING) ? to.Path : DriveDisplayName(to.Path[0]);
    else if ((uFlags & SHGDN_FORPARSING) && !(uFlags & SHGDN_INFOLDER))
      name = to.Path;
    else
      name = steps.back().Name;
    SetName(pName, name);
    return S_OK;
  }

  STDMETHOD(SetNameOf)(HWND, LPCITEMIDLIST, LPCWSTR, DWORD, LPITEMIDLIST* ppidlOut) override {
    if (ppidlOut) *ppidlOut = nullptr;
    return E_NOTIMPL;
  }

 private:
  Location Where_;
  std::atomic<ULONG> Refs_{1};
};

// Passes everything on to the CoTaskMem functions, so a block from one of them may be freed
// through the other, as callers do with item ids.
class TaskAllocator final : public IMalloc {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMalloc)) {
      *ppv = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // One object for the process that lives as long as it: counts are kept
  // only so that callers see them move.
  STDMETHOD_(ULONG, AddRef)() override { return ++Refs_; }
  // The count does not fall below one and nothing is deleted, because the object is a static one.
  STDMETHOD_(ULONG, Release)() override { return Refs_ > 1 ? --Refs_ : 1; }
  STDMETHOD_(void*, Alloc)(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
  STDMETHOD_(void*, Realloc)(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
  STDMETHOD_(void, Free)(void* pv) override { CoTaskMemFree(pv); }
  STDMETHOD_(SIZE_T, GetSize)(void* pv) override { return pv ? malloc_usable_size(pv) : static_cast<SIZE_T>(-1); }
  // -1 is how IMalloc says that it cannot tell; only for null is the answer a plain no.
  STDMETHOD_(int, DidAlloc)(void* pv) override { return pv ? -1 : 0; }
  STDMETHOD_(void, HeapMinimize)() override {}

 private:
  std::atomic<ULONG> Refs_{1};
};

}  // namespace

// Reads entries of a 16-bit size with the low byte first, a kind byte, a name and a zero, until a
// size of 0. The size covers the whole entry, so the drive "C:" takes 6 bytes. No total length is
// passed in, so the list must be readable up to its end mark. After a failure steps may hold the
// entries read so far.
bool DecodeItemIds(LPCITEMIDLIST pidl, std::vector<ItemStep>& steps) {
  steps.clear();
  if (!pidl) return false;
  const BYTE* at = reinterpret_cast<const BYTE*>(pidl);
  for (;;) {
    const USHORT cb = static_cast<USHORT>(at[0] | at[1] << 8);
    if (!cb) return true;
    // The smallest entry has an empty name and takes 4 bytes. The zero in the last byte has to be
    // confirmed first, as it is what stops strlen inside the entry.
    if (cb < 4 || at[cb - 1] != 0) return false;
    const char* name = reinterpret_cast<const char*>(at + 3);
    const size_t length = cb - 4u;
    // A zero within the name would make two different ids look alike, so the text must fill its
    // entry exactly.
    if (strlen(name) != length) return false;
    ItemStep step{static_cast<ItemKind>(at[2]), std::string(name, length)};
    if (!ValidStep(step)) return false;
    steps.push_back(std::move(step));
    at += cb;
  }
}

// The counterpart of DecodeItemIds. The block comes from CoTaskMemAlloc and belongs to the caller.
// Null means no memory or a name too long.
LPITEMIDLIST EncodeItemIds(const std::vector<ItemStep>& steps) {
  // Two bytes for the end mark. An empty list consists of them alone and stands for the folder
  // itself.
  size_t total = 2;
  for (const ItemStep& step : steps) {
    // The entry's size, name plus 4, has to fit in 16 bits.
    if (step.Name.size() > 0xFFFF - 4) return nullptr;
    total += 4 + step.Name.size();
  }
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(total));
  if (!block) return nullptr;
  BYTE* at = block;
  for (const ItemStep& step : steps) {
    const size_t cb = 4 + step.Name.size();
    at[0] = static_cast<BYTE>(cb);
    at[1] = static_cast<BYTE>(cb >> 8);
    at[2] = static_cast<BYTE>(step.Kind);
    // The closing zero is copied with the name: 3 bytes in front and size + 1 here make up cb.
    memcpy(at + 3, step.Name.c_str(), step.Name.size() + 1);
    at += cb;
  }
  at[0] = at[1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(block);
}

// Works on the steps alone and does not ask the disk, so success does not mean that the item
// exists. The steps must run from desktop to drives to drive to names. On failure the outputs may
// hold a place partway down.
bool Descend(const Location& from, const std::vector<ItemStep>& steps, Location& to, ItemKind& lastKind) {
  to = from;
  // The kind for an empty list, where the place stays where it began.
  lastKind = from.At == Location::Desktop ? ItemKind::Drives : ItemKind::Folder;
  bool afterFile = false;
  for (const ItemStep& step : steps) {
    if (afterFile) return false;
    switch (step.Kind) {
      case ItemKind::Drives:
        if (to.At != Location::Desktop) return false;
        to.At = Location::Drives;
        break;
      case ItemKind::Drive:
        if (to.At != Location::Drives) return false;
        to = Location{Location::Disk, step.Name + "\\"};
        break;
      case ItemKind::Folder:
      case ItemKind::File:
        if (to.At != Location::Disk) return false;
        to.Path = JoinPath(to.Path, step.Name);
        // Remembered for the next round, since a file can only be the last step.
        afterFile = step.Kind == ItemKind::File;
        break;
    }
    lastKind = step.Kind;
  }
  return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // Drive roots such as "C:\" already end in the separator; adding another would give "C:\\x".
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

std::vector<char> DriveLetters() {
  std::vector<char> letters;
  // A weak symbol again: its address is null when the drive table is not linked in, and the
  // strings below are used instead. They also serve when the mask is empty.
  if (&GetLogicalDrives) {
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i)
      if (mask & (1u << i)) letters.push_back(static_cast<char>('A' + i));
    if (!letters.empty()) return letters;
  }
  char buffer[27 * 4 + 2];
  const DWORD length = GetLogicalDriveStringsA(sizeof buffer, buffer);
  // 0 is a failure, and a length not below the buffer's size means that the strings did not fit.
  // Drive C alone is the answer then.
  if (!length || length >= sizeof buffer) return {'C'};
  for (const char* root = buffer; *root; root += strlen(root) + 1) {
    char letter = 0;
    // A root written in the native way counts as C. The search below keeps a letter from being
    // listed twice when "C:\" is there as well.
    if (root[0] == '/')
      letter = 'C';
    else if (isalpha(static_cast<unsigned char>(root[0])) && root[1] == ':')
      letter = static_cast<char>(toupper(static_cast<unsigned char>(root[0])));
    if (letter && std::find(letters.begin(), letters.end(), letter) == letters.end()) letters.push_back(letter);
  }
  return letters;
}

std::string DriveTypeName(UINT driveType) {
  switch (driveType) {
    case DRIVE_REMOVABLE:
      return "Removable Disk";
    case DRIVE_REMOTE:
      return "Network Drive";
    case DRIVE_CDROM:
      return "CD Drive";
    case DRIVE_RAMDISK:
      return "RAM Disk";
    default:
      return "Local Disk";
  }
}

std::string DriveDisplayName(char letter) {
  const std::string root = std::string(1, letter) + ":\\";
  char label[MAX_PATH] = "";
  // A failed call leaves no promise about the buffer, so it is emptied again and the drive type
  // serves as the name, as in "Local Disk (C:)".
  if (!GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0)) label[0] = 0;
  const std::string shown = label[0] ? label : DriveTypeName(GetDriveTypeA(root.c_str()));
  return shown + " (" + std::string(1, letter) + ":)";
}

// Lets callers that have only a path use AttributesOf. The location is always marked as on the
// disk, so it does not suit the drives folder.
ULONG ItemAttributes(const std::string& path, ItemKind kind, ULONG wanted) {
  return AttributesOf(Location{Location::Disk, path}, kind, wanted);
}

IShellFolder* NewFolderObject(const Location& where) { return new ShellFolder(where); }

std::string Narrow(const WCHAR* text) {
  // With a length of -1 the count includes the closing zero: "ab" needs 3, is converted into 3
  // bytes and then cut to 2. A need of 1 is an empty text and 0 a failure; both give an empty
  // string.
  const int need = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (need <= 1) return {};
  std::string out(static_cast<size_t>(need), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], need, nullptr, nullptr);
  out.resize(static_cast<size_t>(need - 1));
  return out;
}

std::u16string Widen(const std::string& text) {
  // As in Narrow, the count includes the closing zero, which is cut off after the conversion.
  const int need = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (need <= 1) return {};
  std::u16string out(static_cast<size_t>(need), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], need);
  out.resize(static_cast<size_t>(need - 1));
  return out;
}

}  // namespace zk::shell

using namespace zk::shell;

extern "C" {

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
  static TaskAllocator allocator;
  if (!ppMalloc) return E_INVALIDARG;
  // The static object is shared by all callers; each gets a counted reference, and Release does
  // not destroy it.
  allocator.AddRef();
  *ppMalloc = &allocator;
  return S_OK;
}

HRESULT SHGetDesktopFolder(IShellFolder** ppshf) {
  if (!ppshf) return E_INVALIDARG;
  *ppshf = NewFolderObject(Location{});
  return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* ppidl) {
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  if (csidl == CSIDL_DESKTOP)
    *ppidl = EncodeItemIds({});
  else if (csidl == CSIDL_DRIVES)
    *ppidl = EncodeItemIds({ItemStep{ItemKind::Drives, ""}});
  else
    return E_INVALIDARG;
  return *ppidl ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
  if (!pszPath) return FALSE;
  // Emptied first, so a caller that ignores the result finds no old text.
  pszPath[0] = 0;
  std::vector<ItemStep> steps;
  Location to;
  ItemKind kind;
  // The ids are counted from the desktop. The desktop and the drives folder resolve but have no
  // path, so they fail here. The buffer is taken to hold MAX_PATH bytes, the closing zero among
  // them.
  if (!DecodeItemIds(pidl, steps) || !Descend(Location{}, steps, to, kind) || to.At != Location::Disk ||
      to.Path.size() >= MAX_PATH)
    return FALSE;
  memcpy(pszPath, to.Path.c_str(), to.Path.size() + 1);
  return TRUE;
}

HRESULT StrRetToBufA(STRRET* pstr, LPCITEMIDLIST pidl, LPSTR pszBuf, UINT cchBuf) {
  if (!pstr || !pszBuf || !cchBuf) return E_INVALIDARG;
  std::string text;
  switch (pstr->uType) {
    case STRRET_WSTR:
      if (pstr->pOleStr) text = Narrow(pstr->pOleStr);
      // The text is used up by this call. Setting the pointer to null keeps a second call with the
      // same structure from freeing the block twice; it yields empty text instead.
      CoTaskMemFree(pstr->pOleStr);
      pstr->pOleStr = nullptr;
      break;
    case STRRET_CSTR:
      // Bounded by the field's size, in case whoever filled it left out the closing zero.
      text.assign(pstr->cStr, strnlen(pstr->cStr, sizeof pstr->cStr));
      break;
    case STRRET_OFFSET:
      // This form keeps the text inside the item id itself, as an offset from its start, so it
      // cannot be read without the id.
      if (!pidl) return E_INVALIDARG;
      text = reinterpret_cast<const char*>(pidl) + pstr->uOffset;
      break;
    default:
      return E_INVALIDARG;
  }
  // Text longer than the buffer is cut to leave room for the zero, and the call still answers
  // S_OK.
  const size_t n = std::min<size_t>(text.size(), cchBuf - 1);
  memcpy(pszBuf, text.data(), n);
  pszBuf[n] = 0;
  return S_OK;
}

}  // extern "C"
