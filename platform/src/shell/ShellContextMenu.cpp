// The shell's context menus: the verbs of items and of a folder's
// background, and what carrying them out does.
#include <windows.h>

#include <errno.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "LastError.h"
#include "platform/winassoc.h"
#include "platform/winclip.h"
#include "platform/windrop.h"
#include "platform/winfile.h"
#include "platform/winmenu.h"
#include "shell/ShellItems.h"

#include "platform/winfileop.h"

// The file operations are a piece of their own; a build without them still
// has menus, and the verbs that need them fail with ERROR_CALL_NOT_IMPLEMENTED.
#pragma weak SHFileOperationA

namespace zk::shell {

namespace {

// Builds the context menus of selected items and of a folder's background, and carries out the
// verb that was chosen. A verb's index in its table is its command offset: QueryContextMenu adds
// it to the caller's first id, and InvokeCommand and GetCommandString accept it back, all three
// limited to what Offered allows. Cut and copy leave a path list and a drop effect on the
// clipboard; paste reads both and passes them to the shell's file operation, which also does the
// deleting. An empty item list is what makes a menu a background menu.
struct Verb {
  const char* Name;
  const char* Text;
  const char* Help;
};

// The command offsets are the indexes: fixed, so a command means the same
// whatever else a menu holds.
constexpr Verb kItemVerbs[] = {
    {"open", "Open", "Opens the selected items."},
    {"cut", "Cut", "Moves the selected items to the clipboard."},
    {"copy", "Copy", "Copies the selected items to the clipboard."},
    {"paste", "Paste", "Puts the items of the clipboard into this folder."},
    {"delete", "Delete", "Moves the selected items to the trash."},
    {"rename", "Rename", "Renames the selected item."},
};
// Must keep the order of kItemVerbs: the same number indexes that table and selects the case in
// RunItems.
enum ItemVerb { kOpen, kCut, kCopy, kPaste, kDelete, kRename };

constexpr Verb kBackgroundVerbs[] = {
    {"paste", "Paste", "Puts the items of the clipboard into this folder."},
    {"NewFolder", "New Folder", "Makes a new folder here."},
};
// Paired with kBackgroundVerbs in the same way. Offset 0 is Paste here but Open for items, so an
// offset has a meaning only together with Background_.
enum BackgroundVerb { kBackgroundPaste, kNewFolder };

const char kDropEffectFormat[] = "Preferred DropEffect";
// Bits of the DWORD stored beside the path list. TakeFromClipboard tests the move bit alone; a
// value without it means copy.
constexpr DWORD kDropEffectCopy = 1, kDropEffectMove = 2;

// The answer of a file operation as a COM result.
HRESULT FromWin32(DWORD code) { return code ? HRESULT_FROM_WIN32(code) : S_OK; }

// Packs the paths as SHFileOperationA expects them, each ended by a zero and the list by one more:
// "C:\a" and "C:\b" become "C:\a\0C:\b\0\0". Returns 0 or a Win32 error code.
DWORD RunFileOperation(HWND owner, UINT function, const std::vector<std::string>& from, const std::string& to,
                       WORD flags) {
  // The symbol is weak, so its address is null in a build without the file operations; this test
  // has to come before the call.
  if (!&SHFileOperationA) return ERROR_CALL_NOT_IMPLEMENTED;
  std::string sources;
  for (const std::string& path : from) sources += path + '\0';
  sources += '\0';
  const std::string target = to + '\0' + '\0';
  SHFILEOPSTRUCTA operation{};
  operation.hwnd = owner;
  operation.wFunc = function;
  operation.pFrom = sources.c_str();
  operation.pTo = function == FO_DELETE ? nullptr : target.c_str();
  operation.fFlags = flags;
  const int answer = SHFileOperationA(&operation);
  // An operation that was broken off can still answer 0. Giving it a code of its own keeps Paste
  // from emptying the clipboard after a move that was not finished.
  if (answer == 0 && operation.fAnyOperationsAborted) return ERROR_CANCELLED;
  return static_cast<DWORD>(answer);
}

WORD UiFlags(const CMINVOKECOMMANDINFO* info) {
  return (info->fMask & CMIC_MASK_FLAG_NO_UI) ? static_cast<WORD>(FOF_SILENT | FOF_NOERRORUI) : 0;
}

// Offers the paths as CF_HDROP, together with the effect that later tells a paste whether to copy
// or to move. Both blocks are made before the clipboard is opened, so running out of memory leaves
// its old contents in place.
HRESULT PutOnClipboard(HWND owner, const std::vector<std::string>& paths, DWORD effect) {
  HGLOBAL files = ZkCreateDropFiles(paths, POINT{0, 0}, FALSE);
  HGLOBAL effectBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(DWORD));
  if (!files || !effectBlock) {
    if (files) GlobalFree(files);
    if (effectBlock) GlobalFree(effectBlock);
    return E_OUTOFMEMORY;
  }
  memcpy(GlobalLock(effectBlock), &effect, sizeof effect);
  GlobalUnlock(effectBlock);
  if (!OpenClipboard(owner)) {
    // Read before the blocks are freed, since those calls may set another error.
    const DWORD error = GetLastError();
    GlobalFree(files);
    GlobalFree(effectBlock);
    // A code of 0 would turn into S_OK and report success, hence the substitute.
    return HRESULT_FROM_WIN32(error ? error : ERROR_ACCESS_DENIED);
  }
  // Removes the formats of the previous contents, which would otherwise stay beside the new ones,
  // and makes the owner window the clipboard's owner.
  EmptyClipboard();
  // A block accepted by SetClipboardData belongs to the system, so neither one is freed on this
  // path.
  SetClipboardData(CF_HDROP, files);
  SetClipboardData(RegisterClipboardFormatA(kDropEffectFormat), effectBlock);
  CloseClipboard();
  return S_OK;
}

// The paths on the clipboard and whether they were cut; false when it
// holds none.
bool TakeFromClipboard(HWND owner, std::vector<std::string>& paths, bool& moved) {
  if (!OpenClipboard(owner)) return false;
  paths.clear();
  moved = false;
  // The handles remain the clipboard's: they are locked, copied from and unlocked, but not freed,
  // and all of it happens before CloseClipboard.
  if (HANDLE files = GetClipboardData(CF_HDROP)) {
    if (const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(files))) {
      paths = ZkReadDropFiles(bytes, GlobalSize(files));
      GlobalUnlock(files);
    }
  }
  if (HANDLE effect = GetClipboardData(RegisterClipboardFormatA(kDropEffectFormat))) {
    DWORD value = 0;
    // A block too small for a DWORD is ignored; moved then stays false and the paste copies.
    if (GlobalSize(effect) >= sizeof value) {
      memcpy(&value, GlobalLock(effect), sizeof value);
      GlobalUnlock(effect);
    }
    moved = (value & kDropEffectMove) != 0;
  }
  CloseClipboard();
  return !paths.empty();
}

// Cut items are gone from where the clipboard says once they are moved.
void ForgetMovedItems(HWND owner) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  CloseClipboard();
}

HRESULT Paste(const CMINVOKECOMMANDINFO* info, const std::string& folder) {
  std::vector<std::string> paths;
  bool moved = false;
  // An empty clipboard is no error: S_FALSE tells that nothing was done.
  if (!TakeFromClipboard(info->hwnd, paths, moved)) return S_FALSE;
  const DWORD answer = RunFileOperation(info->hwnd, moved ? FO_MOVE : FO_COPY, paths, folder,
                                        static_cast<WORD>(FOF_ALLOWUNDO | UiFlags(info)));
  // Only a move that succeeded clears the clipboard. After a failed or cancelled one the list
  // stays for another try, and copied items can be pasted again.
  if (moved && answer == 0) ForgetMovedItems(info->hwnd);
  return FromWin32(answer);
}

HRESULT FromErrno(int error) { return HRESULT_FROM_WIN32(Win32ErrorFromErrno(error)); }

// Tries "New Folder", "New Folder (2)" and so on up to "New Folder (10000)". mkdir itself finds
// out whether a name is taken, so nothing can slip in between a test and the creation.
HRESULT MakeNewFolder(const std::string& folder) {
  for (int n = 1; n <= 10000; ++n) {
    const std::string name = n == 1 ? std::string("New Folder") : "New Folder (" + std::to_string(n) + ")";
    if (mkdir(ZkNativePath(JoinPath(folder, name).c_str()).c_str(), 0777) == 0) return S_OK;
    // Only a taken name is worth another number; a missing parent or a refused permission would
    // fail the same way each time.
    if (errno != EEXIST) return FromErrno(errno);
  }
  return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
}

// Starts one program per item and stops at the first that fails; those already started keep
// running.
HRESULT Open(const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    const std::string native = ZkNativePath(item.Path.c_str());
    std::vector<std::string> command{"xdg-open", native};
    char program[MAX_PATH] = "";
    // FindExecutableA reports success with a value above 32. Folders, drives and files without an
    // associated program stay with xdg-open.
    if (item.Kind == ItemKind::File &&
        static_cast<INT_PTR>(FindExecutableA(item.Path.c_str(), nullptr, program)) > 32 && program[0])
      command[0] = program;
    if (const int error = LaunchProgram(command)) return FromErrno(error);
  }
  return S_OK;
}

class ContextMenu final : public IContextMenu {
 public:
  // Items_ is declared before Background_ and so is filled first; the flag must be read from the
  // member, because the parameter has been moved from by then.
  ContextMenu(std::vector<MenuItem> items, std::string folder)
      : Items_(std::move(items)), Folder_(std::move(folder)), Background_(Items_.empty()) {}

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IContextMenu)) {
      *ppv = static_cast<IContextMenu*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++Refs_; }
  STDMETHOD_(ULONG, Release)() override {
    // The count is read once, from the decrement itself, so just one caller sees zero and deletes
    // the object.
    const ULONG left = --Refs_;
    if (!left) delete this;
    return left;
  }

  STDMETHOD(QueryContextMenu)(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) override {
    if (!IsMenu(hmenu)) return E_INVALIDARG;
    UINT position = indexMenu, count = 0;
    for (UINT offset : Offered(uFlags)) {
      const UINT id = idCmdFirst + offset;
      // The first test catches an id that wrapped around. Verbs outside the caller's range are
      // left out without shifting the ids of the others.
      if (id < idCmdFirst || id > idCmdLast) continue;
      UINT state = MF_BYPOSITION | MF_STRING;
      // Paste stays in the menu, only greyed, while the clipboard holds no files.
      if (IsPaste(offset) && !IsClipboardFormatAvailable(CF_HDROP)) state |= MF_GRAYED;
      if (!InsertMenuA(hmenu, position++, state, id, Verbs()[offset].Text)) return E_FAIL;
      // The answer is the highest offset used plus one, not the number of entries. A drive offers
      // Open (0) and Paste (3): two entries, but the caller must reserve 4 ids.
      count = std::max(count, offset + 1);
    }
    if (!Background_ && count) SetMenuDefaultItem(hmenu, idCmdFirst + kOpen, FALSE);
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, count);
  }

  STDMETHOD(InvokeCommand)(LPCMINVOKECOMMANDINFO pici) override {
    if (!pici || pici->cbSize < sizeof(CMINVOKECOMMANDINFO)) return E_INVALIDARG;
    int offset = -1;
    // The flags given to QueryContextMenu are not kept, so rename counts as offered here wherever
    // the selection permits it.
    const std::vector<UINT> offered = Offered(CMF_CANRENAME);
    // lpVerb carries either a small number or a pointer to a verb's name. It may be read as text
    // only in the second case.
    if (HIWORD(reinterpret_cast<UINT_PTR>(pici->lpVerb)) == 0) {
      const UINT asked = LOWORD(reinterpret_cast<UINT_PTR>(pici->lpVerb));
      if (std::find(offered.begin(), offered.end(), asked) != offered.end()) offset = static_cast<int>(asked);
    } else {
      for (UINT candidate : offered)
        if (!strcasecmp(Verbs()[candidate].Name, pici->lpVerb)) offset = static_cast<int>(candidate);
    }
    if (offset < 0) return E_INVALIDARG;
    return Background_ ? RunBackground(pici, offset) : RunItems(pici, offset);
  }

  STDMETHOD(GetCommandString)(UINT_PTR idCmd, UINT uType, UINT*, LPSTR pszName, UINT cchMax) override {
    const std::vector<UINT> offered = Offered(CMF_CANRENAME);
    const bool known = std::find(offered.begin(), offered.end(), idCmd) != offered.end();
    // Asking whether a command exists needs no buffer, so this is answered before the buffer is
    // checked.
    if (uType == GCS_VALIDATEA) return known ? S_OK : S_FALSE;
    if (!known) return E_INVALIDARG;
    if (!pszName || !cchMax) return E_INVALIDARG;
    const Verb& verb = Verbs()[idCmd];
    const std::string text = uType == GCS_HELPTEXTA ? verb.Help : verb.Name;
    if (uType == GCS_VERBW) {
      const std::u16string wide = Widen(text);
      // cchMax counts characters, not bytes, and is at least 1 here; one place is kept for the
      // closing zero. Longer text is cut and still answered with S_OK.
      const size_t n = std::min<size_t>(wide.size(), cchMax - 1);
      auto* out = reinterpret_cast<WCHAR*>(pszName);
      memcpy(out, wide.data(), n * sizeof(WCHAR));
      out[n] = 0;
      return S_OK;
    }
    if (uType != GCS_VERBA && uType != GCS_HELPTEXTA) return E_INVALIDARG;
    const size_t n = std::min<size_t>(text.size(), cchMax - 1);
    memcpy(pszName, text.data(), n);
    pszName[n] = 0;
    return S_OK;
  }

 private:
  const Verb* Verbs() const { return Background_ ? kBackgroundVerbs : kItemVerbs; }
  bool IsPaste(UINT offset) const { return Background_ ? offset == kBackgroundPaste : offset == kPaste; }

  // Drives can be opened and pasted into but not cut, copied, deleted or
  // renamed; only a single folder takes a paste, only a single item a new name.
  std::vector<UINT> Offered(UINT flags) const {
    if (Background_) return {kBackgroundPaste, kNewFolder};
    bool drive = false;
    // One drive in the selection withdraws these verbs for all of it, as a verb acts on every
    // selected item.
    for (const MenuItem& item : Items_) drive |= item.Kind == ItemKind::Drive;
    const bool single = Items_.size() == 1;
    const bool container = single && Items_[0].Kind != ItemKind::File;
    // A single folder with CMF_CANRENAME gives the offsets 0 to 5; two files give 0, 1, 2 and 4.
    std::vector<UINT> verbs{kOpen};
    if (!drive) verbs.insert(verbs.end(), {kCut, kCopy});
    if (container) verbs.push_back(kPaste);
    if (!drive) verbs.push_back(kDelete);
    if (!drive && single && (flags & CMF_CANRENAME)) verbs.push_back(kRename);
    return verbs;
  }

  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const MenuItem& item : Items_) paths.push_back(item.Path);
    return paths;
  }

  HRESULT RunItems(const CMINVOKECOMMANDINFO* info, int offset) {
    switch (offset) {
      case kOpen:
        return Open(Items_);
      case kCut:
        return PutOnClipboard(info->hwnd, Paths(), kDropEffectMove);
      case kCopy:
        return PutOnClipboard(info->hwnd, Paths(), kDropEffectCopy);
      case kPaste:
        // Offered lists paste only for a selection of one, so the first item is the whole
        // selection.
        return Paste(info, Items_[0].Path);
      case kDelete: {
        // With Shift held FOF_ALLOWUNDO is left out, and the deletion cannot be undone.
        const WORD undo = (info->fMask & CMIC_MASK_SHIFT_DOWN) ? 0 : static_cast<WORD>(FOF_ALLOWUNDO);
        return FromWin32(RunFileOperation(info->hwnd, FO_DELETE, Paths(), std::string(),
                                          static_cast<WORD>(undo | UiFlags(info))));
      }
      default:
        // A new name is typed where the item is shown, which only its view can offer.
        return E_NOTIMPL;
    }
  }

  HRESULT RunBackground(const CMINVOKECOMMANDINFO* info, int offset) {
    if (offset == kNewFolder) return MakeNewFolder(Folder_);
    return Paste(info, Folder_);
  }

  std::vector<MenuItem> Items_;
  std::string Folder_;
  bool Background_;
  // Starts at one: that reference belongs to whoever asked for the menu and is given back with
  // Release.
  std::atomic<ULONG> Refs_{1};
};

}  // namespace

// The list must not be empty, or the object would act as a background menu with no folder.
// GetUIObjectOf refuses a count of zero before it comes here.
IContextMenu* NewItemsMenu(const std::vector<MenuItem>& items) { return new ContextMenu(items, std::string()); }

IContextMenu* NewBackgroundMenu(const std::string& folder) { return new ContextMenu({}, folder); }

}  // namespace zk::shell
