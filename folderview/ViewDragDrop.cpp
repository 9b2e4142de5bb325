// Dragging files out of the views and dropping files onto them.
#include "ViewDragDrop.h"

#include <string.h>
#include <strings.h>

#include "ShellMenus.h"
#include "platform/ctllistview.h"
#include "platform/winfileop.h"

namespace folderscout {

namespace {

// A folder path with one closing "\" ("D:\x" and "D:\x\" alike).
std::string WithSeparator(const std::string& path) {
  // An empty path becomes a lone "\".
  return !path.empty() && path.back() == '\\' ? path : path + "\\";
}

// The folder a path lies in, with its "\".
std::string FolderOf(const std::string& path) {
  size_t cut = path.rfind('\\');
  // The cut keeps the "\": "D:\a\b.txt" gives "D:\a\". A path without "\" gives an empty string.
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The folder above "D:\a\b\" is "D:\a\"; a drive root is its own.
std::string ParentFolder(const std::string& folder) {
  // Expects the closing "\", which callers add through WithSeparator. "D:\a\" is trimmed to
  // "D:\a", four characters, and gives "D:\"; "D:\" is trimmed to "D:", two characters, and comes
  // back unchanged.
  const std::string trimmed = folder.substr(0, folder.size() - 1);
  return trimmed.size() > 2 ? FolderOf(trimmed) : folder;
}

std::string NameOf(const std::string& path) {
  size_t cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Windows paths compare without case.
bool SamePath(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

DROPEFFECT EffectFor(DWORD keys, DWORD allowed) {
  // Shift asks for a move, anything else for a copy. If the source does not allow the wanted
  // effect the answer is none, not the other effect.
  DROPEFFECT wanted = (keys & MK_SHIFT) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  return (allowed & wanted) ? wanted : DROPEFFECT_NONE;
}

FORMATETC FileDropFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// The pointer in a window's client coordinates.
std::vector<std::string> Split(const std::string& names) {
  std::vector<std::string> parts;
  size_t start = 0;
  // An empty string gives no parts and a closing comma adds none: "a,b," gives "a" and "b". An
  // empty part in the middle is kept.
  while (start < names.size()) {
    size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    parts.push_back(names.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The messages from the drop target carry no point, so the handlers read the cursor when the
// message arrives.
POINT PointerIn(HWND window) {
  POINT point = {};
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  return point;
}

}  // namespace

HGLOBAL MakeDropFilesBlock(const std::string& paths, POINT start) {
  // The 20 bytes of DROPFILES plus two zeros, one ending the last path and one ending the list.
  // "D:\a,D:\b" has 9 characters and takes 31 bytes. The zeros come from GMEM_ZEROINIT; the loop
  // below writes none after the last path.
  const size_t size = paths.size() + 22;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, size);
  if (!block) return 0;
  BYTE* bytes = (BYTE*)GlobalLock(block);
  // The first field is the offset of the path list, right behind the header. TRUE says that start
  // is in screen coordinates, as GetCursorPos gives it; FALSE says that the paths are single-byte
  // text.
  DROPFILES header = {sizeof(DROPFILES), start, TRUE, FALSE};
  memcpy(bytes, &header, sizeof header);
  char* list = (char*)bytes + sizeof header;
  for (size_t i = 0; i < paths.size(); ++i) list[i] = paths[i] == ',' ? '\0' : paths[i];
  GlobalUnlock(block);
  return block;
}

std::vector<std::string> DroppedPaths(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length asked for excludes the closing zero, so one more byte is reserved and then cut
    // off again: "D:\a" needs a buffer of 5 and ends with size 4.
    std::string path(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
    path.resize(DragQueryFileA(drop, i, &path[0], (UINT)path.size()));
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

DROPEFFECT StartFileDrag(COleDataSource& source, const std::string& paths, COleDropSource* dropSource) {
  if (paths.empty()) return DROPEFFECT_NONE;
  POINT start = {};
  GetCursorPos(&start);
  HGLOBAL block = MakeDropFilesBlock(paths, start);
  if (!block) return DROPEFFECT_NONE;
  source.CacheGlobalData(CF_HDROP, block);
  // Returns when the drag has ended by drop or cancel, so the block has to stay in the source
  // until here.
  DROPEFFECT effect = source.DoDragDrop(kFileDragEffects, nullptr, dropSource);
  source.Empty();  // the source owns the block and frees it here, once
  return effect;
}

namespace {

std::string ItemText(HWND list, int item) {
  // A name that fills the buffer is asked again with a larger one.
  for (size_t size = 256;; size *= 4) {
    std::string text(size, '\0');
    // The zeroed request leaves iSubItem at 0, which is the item's name and not a column of the
    // details view.
    LVITEMA request = {};
    request.pszText = &text[0];
    request.cchTextMax = (int)size;
    SendMessageA(list, LVM_GETITEMTEXT, (WPARAM)item, (LPARAM)&request);
    text.resize(strnlen(text.c_str(), size));
    // A text one short of the buffer may have been cut. With 256 bytes, 254 characters are
    // accepted and 255 lead to another try with 1024. The try with 65536 is the last, whatever it
    // yields.
    if (text.size() + 1 < size || size >= 65536) return text;
  }
}

}  // namespace

std::string ListSelectionNames(HWND list) {
  std::string names;
  for (int item = -1; (item = (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)item, LVNI_SELECTED)) >= 0;) {
    const std::string name = ItemText(list, item);
    // The "[..]" entry stands for the parent folder, not for a file in this one, so it never
    // becomes part of a drag or a menu's names.
    if (name == kParentItemName || name.empty()) continue;
    if (!names.empty()) names += ',';
    names += name;
  }
  return names;
}

std::string ListSelectionPaths(HWND list, const std::string& folder) {
  std::string paths;
  // The separator is settled once, so "D:\x" and "D:\x\" both turn the names "a,b" into
  // "D:\x\a,D:\x\b".
  const std::string base = WithSeparator(folder);
  for (const std::string& name : Split(ListSelectionNames(list))) {
    if (!paths.empty()) paths += ',';
    paths += base + name;
  }
  return paths;
}

// --- the drop target ---------------------------------------------------

CShellDropTarget* CShellDropTarget::Create(HWND view) {
  CShellDropTarget* target = new CShellDropTarget(view);
  if (FAILED(RegisterDragDrop(view, target))) {
    // Nothing was registered, so there is nothing to revoke; the creator's reference is given back
    // and the caller gets null.
    target->view_ = 0;
    target->Release();
    return nullptr;
  }
  return target;
}

CShellDropTarget::~CShellDropTarget() { ForgetData(); }

void CShellDropTarget::Detach() {
  // Revoking makes OLE drop its own reference. The creator's reference is released last, since
  // view_ is still written in between and that Release may delete the object.
  if (view_) RevokeDragDrop(view_);
  view_ = 0;
  Release();
}

// A drag can outlive the window, so the handle is tested at each use; null makes the callers
// refuse or skip.
HWND CShellDropTarget::View() const { return view_ && IsWindow(view_) ? view_ : 0; }

void CShellDropTarget::ForgetData() {
  // Gives back the reference taken in DragEnter. Calling it twice is harmless because data_ is
  // cleared.
  if (data_) data_->Release();
  data_ = nullptr;
  offersFiles_ = false;
}

HRESULT CShellDropTarget::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CShellDropTarget::AddRef() { return (ULONG)++refs_; }

ULONG CShellDropTarget::Release() {
  // The count is copied first, as refs_ no longer exists after the delete.
  LONG left = --refs_;
  if (left == 0) delete this;
  return (ULONG)left;
}

HRESULT CShellDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  // Lets go of data still held from an earlier drag before the new object is stored.
  ForgetData();
  FORMATETC format = FileDropFormat();
  if (data && data->QueryGetData(&format) == S_OK) {
    data_ = data;
    data_->AddRef();
    offersFiles_ = true;
  }
  *effect = offersFiles_ && View() ? EffectFor(keys, *effect) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT CShellDropTarget::DragOver(DWORD keys, POINTL, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  HWND view = View();
  bool willing = false;
  if (offersFiles_ && view) {
    FORMATETC format = FileDropFormat();
    STGMEDIUM medium = {};
    if (FAILED(data_->GetData(&format, &medium))) {
      willing = true;  // the data says which files only at the drop
    } else {
      // Sent, not posted: the view's answer is needed now, and the block is valid just until
      // ReleaseStgMedium below.
      willing = SendMessageA(view, UM_DRAGOVER, 0, (LPARAM)medium.hGlobal) != 0;
      ReleaseStgMedium(&medium);
    }
  }
  *effect = willing ? EffectFor(keys, *effect) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT CShellDropTarget::DragLeave() {
  ForgetData();
  if (HWND view = View()) SendMessageA(view, UM_DRAGLEAVE, 0, 0);
  return S_OK;
}

HRESULT CShellDropTarget::Drop(IDataObject* data, DWORD keys, POINTL, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  DROPEFFECT taken = DROPEFFECT_NONE;
  FORMATETC format = FileDropFormat();
  STGMEDIUM medium = {};
  HWND view = View();
  if (view && data && data->QueryGetData(&format) == S_OK && SUCCEEDED(data->GetData(&format, &medium))) {
    const bool move = (keys & MK_SHIFT) != 0;
    SendMessageA(view, UM_DROPFILES, move ? FO_MOVE : FO_COPY, (LPARAM)medium.hGlobal);
    ReleaseStgMedium(&medium);
    taken = move ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  }
  // OLE calls Drop in place of DragLeave, so the data held since DragEnter has to be released here
  // too.
  ForgetData();
  *effect = taken & *effect;
  return S_OK;
}

// --- the list ----------------------------------------------------------

ListDropHandler::ListDropHandler(HWND list, HWND operationOwner, ListDropOwner* owner)
    : list_(list), operationOwner_(operationOwner), owner_(owner) {}

LRESULT ListDropHandler::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // UM_DRAGOVER is the one message whose answer counts: nonzero accepts the drag at this point.
  if (message == UM_DRAGOVER) return DragOver((HDROP)lParam, PointerIn(list_));
  if (message == UM_DRAGLEAVE) DragLeave();
  if (message == UM_DROPFILES) DropFiles((UINT)wParam, (HDROP)lParam, PointerIn(list_));
  return 0;
}

std::string ListDropHandler::ItemName(int item) { return ItemText(list_, item); }

int ListDropHandler::FolderItemAt(POINT client, bool withParent) {
  LVHITTESTINFO hit = {};
  hit.pt = client;
  int item = (int)SendMessageA(list_, LVM_HITTEST, 0, (LPARAM)&hit);
  // Icon and label count as the item; the rest of a row in the details view is background.
  if (item < 0 || !(hit.flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL))) return -1;
  if (!owner_->IsFolderItem(item)) return -1;
  if (!withParent && ItemName(item) == kParentItemName) return -1;
  return item;
}

void ListDropHandler::ClearHighlight() {
  if (highlight_ >= 0) {
    owner_->SetDropHighlight(highlight_, false);
    SendMessageA(list_, LVM_REDRAWITEMS, (WPARAM)highlight_, (LPARAM)highlight_);
  }
  // -1 means that no item is highlighted.
  highlight_ = -1;
}

BOOL ListDropHandler::DragOver(HDROP drop, POINT client) {
  const int under = FolderItemAt(client, true);
  const bool onParent = under >= 0 && ItemName(under) == kParentItemName;
  // "[..]" shares -1 with the background, so neither is ever highlighted; targetFolder tells them
  // apart below.
  const int target = onParent ? -1 : under;
  // highlight_ is set after all checks have passed, so the same item needs no second check, and
  // skipping it avoids redrawing on each move.
  if (target == highlight_ && target >= 0) return TRUE;
  ClearHighlight();
  const std::string current = WithSeparator(owner_->CurrentFolder());
  // "[..]" takes the drop into the parent, so it is checked as that folder
  // (files of the parent itself are refused there, those of this folder not).
  const std::string targetFolder = onParent     ? ParentFolder(current)
                                   : target >= 0 ? current + ItemName(target) + "\\"
                                                 : std::string();
  for (const std::string& path : DroppedPaths(drop)) {
    const std::string from = FolderOf(path);
    // An empty targetFolder means the background, that is the shown folder: files already in it
    // are refused. One refused path refuses the whole drag.
    if (targetFolder.empty() && SamePath(from, current)) return FALSE;
    if (!targetFolder.empty() && SamePath(from, targetFolder)) return FALSE;
    // A folder of this list dropped onto itself.
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    // Held in a variable because find.psz points into it while the message is handled.
    const std::string name = NameOf(path);
    find.psz = name.c_str();
    if (!targetFolder.empty() && SendMessageA(list_, LVM_FINDITEM, (WPARAM)-1, (LPARAM)&find) >= 0 &&
        SamePath(current + name + "\\", targetFolder))
      return FALSE;
  }
  // Reached when no path was refused; a refused drag leaves the highlight cleared.
  highlight_ = target;
  if (target >= 0) {
    owner_->SetDropHighlight(target, true);
    SendMessageA(list_, LVM_ENSUREVISIBLE, (WPARAM)target, FALSE);
    SendMessageA(list_, LVM_REDRAWITEMS, (WPARAM)target, (LPARAM)target);
  }
  return TRUE;
}

void ListDropHandler::DragLeave() { ClearHighlight(); }

void ListDropHandler::DropFiles(UINT operation, HDROP drop, POINT client) {
  // No UM_DRAGLEAVE follows a drop, so the highlight is removed here.
  ClearHighlight();
  std::string target = WithSeparator(owner_->CurrentFolder());
  // The target is worked out anew from the pointer. With "D:\x\" shown, the folder "sub" gives
  // "D:\x\sub\", "[..]" gives "D:\" and the background keeps "D:\x\".
  const int item = FolderItemAt(client, true);
  if (item >= 0) {
    const std::string name = ItemName(item);
    if (name == kParentItemName) {
      target = ParentFolder(target);
    } else {
      target += name + "\\";
    }
  }
  const std::vector<std::string> paths = DroppedPaths(drop);
  if (paths.empty()) return;
  ShellFileOperation(operationOwner_, operation, ZeroSeparatedList(paths), ZeroSeparatedList({target}));
}

// --- the tree ----------------------------------------------------------

TreeDropHandler::TreeDropHandler(HWND tree, HWND operationOwner, PathOfItem pathOfItem, void* context)
    : tree_(tree), operationOwner_(operationOwner), pathOfItem_(pathOfItem), context_(context) {}

LRESULT TreeDropHandler::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_DRAGOVER) return DragOver((HDROP)lParam, PointerIn(tree_));
  // The tree's DragOver sets no highlight, so there is nothing to undo.
  if (message == UM_DRAGLEAVE) return TRUE;
  if (message == UM_DROPFILES) DropFiles((UINT)wParam, (HDROP)lParam, PointerIn(tree_));
  return 0;
}

std::string TreeDropHandler::TargetAt(POINT client) {
  TVHITTESTINFO hit = {};
  hit.pt = client;
  HTREEITEM item = (HTREEITEM)SendMessageA(tree_, TVM_HITTEST, 0, (LPARAM)&hit);
  // Only the label is a target; icon, button and the space beside the text give an empty path.
  if (!item || !(hit.flags & TVHT_ONITEMLABEL)) return std::string();
  return pathOfItem_(context_, item);
}

std::string TreeDropHandler::DragPathAt(POINT client) {
  const std::string path = TargetAt(client);
  // Keeps drives from being dragged: "D:\" has 3 characters, while the shortest folder, such as
  // "D:\a", has 4.
  return path.size() >= 4 ? path : std::string();
}

BOOL TreeDropHandler::DragOver(HDROP drop, POINT client) {
  const std::string target = TargetAt(client);
  if (target.empty()) return FALSE;
  const std::string folder = WithSeparator(target);
  // Refuses a folder onto itself and anything onto the folder it already lies in: "D:\a\b" is
  // refused over "D:\a\b" and over "D:\a".
  for (const std::string& path : DroppedPaths(drop))
    if (SamePath(WithSeparator(path), folder) || SamePath(FolderOf(path), folder)) return FALSE;
  return TRUE;
}

void TreeDropHandler::DropFiles(UINT operation, HDROP drop, POINT client) {
  const std::string target = TargetAt(client);
  const std::vector<std::string> paths = DroppedPaths(drop);
  // A drop beside the labels or without paths ends here, before the shell is asked for anything.
  if (target.empty() || paths.empty()) return;
  ShellFileOperation(operationOwner_, operation, ZeroSeparatedList(paths), ZeroSeparatedList({target}));
}

}  // namespace folderscout
