// The shell's context menus of the views and the shell file operation.
#include "ShellMenus.h"

#include <strings.h>

#include "commctrl.h"
#include "platform/ctllistview.h"
#include "platform/winfileop.h"
#include "platform/wintext.h"

namespace folderscout {

namespace {

// Commands of the filled menus: the shell numbers its items from 1.
constexpr UINT kFirstShellCommand = 1;
constexpr UINT kLastShellCommand = 0xFFFFF;
// The tree's menu lets the shell use ids 1 to 100 only, and ShowTreeContextMenu carries out
// nothing outside that range.
constexpr UINT kLastTreeCommand = 100;
constexpr UINT kVerbLength = 100;

// The length -1 converts the closing zero as well, so the result holds one zero more than its text
// and is meant to be passed on as a pointer. If the conversion fails it is a single zero, an empty
// text.
std::u16string Wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::u16string wide(n > 0 ? n : 1, u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, (LPWSTR)wide.data(), n);
  return wide;
}

// An empty text gives no parts, but empty parts between separators are kept: "a,,b" gives "a", ""
// and "b".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Item ids belong to the task allocator.
void FreeId(LPITEMIDLIST id) {
  if (!id) return;
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
    allocator->Free(id);
    allocator->Release();
  }
}

// Accepts null and clears the pointer, so the clean-up paths can call it whatever was obtained
// before.
template <typename T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// The name is read relative to the folder. The caller owns the id and returns it through FreeId;
// null means the folder does not know the name.
LPITEMIDLIST Parse(IShellFolder* folder, const std::string& name) {
  std::u16string wide = Wide(name);
  LPITEMIDLIST id = nullptr;
  ULONG eaten = 0;
  if (FAILED(folder->ParseDisplayName(0, nullptr, (LPWSTR)wide.c_str(), &eaten, &id, nullptr))) return nullptr;
  return id;
}

// The new folder holds a reference of its own that the caller must release; the id stays the
// caller's.
IShellFolder* Bind(IShellFolder* folder, LPCITEMIDLIST id) {
  IShellFolder* bound = nullptr;
  if (FAILED(folder->BindToObject(id, nullptr, IID_IShellFolder, (void**)&bound))) return nullptr;
  return bound;
}

// The drives folder, bound from the desktop by its special-folder id.
IShellFolder* GetDrivesFolder() {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  LPITEMIDLIST drivesId = nullptr;
  IShellFolder* drives = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &drivesId))) drives = Bind(desktop, drivesId);
  FreeId(drivesId);
  desktop->Release();
  return drives;
}

// The offset counts from 0, so it is the menu id less kFirstShellCommand. Items without a verb
// give an empty string, which matches none of the verbs compared here. The buffer is zeroed and
// one longer than the length passed, so the text is closed even when the verb fills it.
std::string VerbOf(IContextMenu* menu, UINT offset) {
  char verb[kVerbLength + 1] = {};
  if (FAILED(menu->GetCommandString(offset, GCS_VERBA, nullptr, verb, kVerbLength))) return std::string();
  return verb;
}

// The verb is either a name or an offset packed by OffsetVerb. The menu must have been filled by
// QueryContextMenu before, since offsets refer to the ids it gave out then.
bool InvokeVerb(IContextMenu* menu, HWND owner, LPCSTR verb, DWORD mask, int show) {
  CMINVOKECOMMANDINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = mask;
  info.hwnd = owner;
  info.lpVerb = verb;
  info.nShow = show;
  return SUCCEEDED(menu->InvokeCommand(&info));
}

// InvokeCommand takes a number in place of the string pointer when the high word is zero, and then
// reads it as a command offset.
LPCSTR OffsetVerb(UINT offset) { return (LPCSTR)(UINT_PTR)offset; }

// A plain item: neither a separator nor a submenu.
bool IsPlainItem(HMENU menu, int position) {
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_ID;
  if (!GetMenuItemInfoA(menu, (UINT)position, TRUE, &info)) return false;
  return !(info.fType & MFT_SEPARATOR) && !info.hSubMenu;
}

std::string MenuText(HMENU menu, int position) {
  char text[256] = {};
  GetMenuStringA(menu, (UINT)position, text, sizeof text, MF_BYPOSITION);
  return text;
}

// The text of the background's "paste" as the folder's own menu names it.
std::string PasteText(IContextMenu* ownMenu) {
  std::string text;
  // The menu is filled into a popup that is never shown, just to read the caption the shell gives
  // the item.
  HMENU scratch = CreatePopupMenu();
  if (SUCCEEDED(ownMenu->QueryContextMenu(scratch, 0, kFirstShellCommand, kLastShellCommand, CMF_DEFAULTONLY))) {
    for (int i = 0, n = GetMenuItemCount(scratch); i < n; ++i) {
      if (!IsPlainItem(scratch, i)) continue;
      UINT id = GetMenuItemID(scratch, i);
      if (id >= kFirstShellCommand && strcasecmp(VerbOf(ownMenu, id - kFirstShellCommand).c_str(), "paste") == 0) {
        text = MenuText(scratch, i);
        break;
      }
    }
  }
  DestroyMenu(scratch);
  return text;
}

}  // namespace

// Two paths "C:\A" and "C:\B" become "C:\A", zero, "C:\B", zero, zero. The extra zero marks the
// end of the list.
std::string ZeroSeparatedList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) list.append(path).push_back('\0');
  list.push_back('\0');
  return list;
}

// The shell reads sources and target as lists closed by a double zero, the form ZeroSeparatedList
// builds; a plain string would let it read past the end. A delete has no target.
BOOL ShellFileOperation(HWND window, UINT operation, const std::string& sources, const std::string& target) {
  SHFILEOPSTRUCTA op = {};
  op.hwnd = window;
  op.wFunc = operation;
  op.pFrom = sources.c_str();
  op.pTo = operation == FO_DELETE ? nullptr : target.c_str();
  op.fFlags = kShellOperationFlags;
  // The call can return 0 although the user cancelled part of the work, so the aborted flag is
  // tested as well.
  return SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted;
}

ShellMenus::ShellMenus(ShellMenuOwner* owner, HWND window, HWND list, HWND tree)
    : owner_(owner), window_(window), list_(list), tree_(tree) {}

// Binds the folder of a path and returns its id. Without `parent` the id is relative to the drives
// folder; with it, relative to the parent returned. On success the caller releases the folder and
// the parent and frees the id; on failure all of them are null.
bool ShellMenus::GetShellFolder(const std::string& path, IShellFolder** folder, LPITEMIDLIST* id,
                                IShellFolder** parent) {
  *folder = nullptr;
  *id = nullptr;
  if (parent) *parent = nullptr;
  if (path.empty()) return false;
  IShellFolder* drives = GetDrivesFolder();
  if (!drives) return false;
  bool ok = false;
  // A path of three characters is a drive root such as "D:\", whose parent is the drives folder
  // itself.
  if (!parent || path.size() == 3) {
    *id = Parse(drives, path);
    if (*id) *folder = Bind(drives, *id);
    if (*folder && parent) {
      *parent = drives;
      // The drives folder is released once at the end, so the reference handed to the caller needs
      // its own count.
      drives->AddRef();
    }
    ok = *folder != nullptr;
  } else {
    // "D:\WORK\NOTES\" is split into the parent "D:\WORK\" and the name "NOTES". The parent keeps
    // its "\", so that a folder directly below a drive yields "D:\" and not "D:".
    std::string trimmed = path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
    size_t cut = trimmed.rfind('\\');
    if (cut != std::string::npos) {
      LPITEMIDLIST parentId = Parse(drives, trimmed.substr(0, cut + 1));
      if (parentId) *parent = Bind(drives, parentId);
      FreeId(parentId);
      if (*parent) {
        *id = Parse(*parent, trimmed.substr(cut + 1));
        if (*id) *folder = Bind(*parent, *id);
      }
      ok = *folder != nullptr;
      if (!ok) Release(*parent);
    }
  }
  if (!ok) {
    FreeId(*id);
    *id = nullptr;
    Release(*folder);
  }
  drives->Release();
  return ok;
}

// Builds one menu for several items of the same folder, their names separated by commas. A single
// name that cannot be parsed gives no menu at all, so a command never reaches just part of the
// selection. The ids are freed in either case.
IContextMenu* ShellMenus::ItemsContextMenu(IShellFolder* folder, const std::string& names, HWND owner) {
  std::vector<LPITEMIDLIST> ids;
  bool parsed = true;
  for (const std::string& name : Split(names, ',')) {
    LPITEMIDLIST id = Parse(folder, name);
    if (!id) {
      parsed = false;
      break;
    }
    ids.push_back(id);
  }
  IContextMenu* menu = nullptr;
  if (parsed && !ids.empty())
    folder->GetUIObjectOf(owner, (UINT)ids.size(), (LPCITEMIDLIST*)ids.data(), IID_IContextMenu, nullptr,
                          (void**)&menu);
  for (LPITEMIDLIST id : ids) FreeId(id);
  return menu;
}

// With names it shows the menu of those items, without names that of the folder's background. With
// openOnly nothing is shown and the first item of the menu is carried out directly.
void ShellMenus::ShowListContextMenu(const std::string& folder, const std::string& names, POINT screenPoint,
                                     bool openOnly) {
  const bool items = !names.empty();
  IShellFolder *shellFolder = nullptr, *parent = nullptr;
  LPITEMIDLIST id = nullptr;
  // Only the background needs the parent: the folder's own item menu, which supplies the paste
  // caption, comes from there.
  if (!GetShellFolder(folder, &shellFolder, &id, items ? nullptr : &parent)) return;

  IContextMenu* menu = nullptr;
  std::string pasteText;
  if (items) {
    menu = ItemsContextMenu(shellFolder, names, list_);
  } else {
    IContextMenu* ownMenu = nullptr;
    LPCITEMIDLIST own = id;
    if (SUCCEEDED(parent->GetUIObjectOf(list_, 1, &own, IID_IContextMenu, nullptr, (void**)&ownMenu)) && ownMenu) {
      pasteText = PasteText(ownMenu);
      ownMenu->Release();
    }
    shellFolder->CreateViewObject(list_, IID_IContextMenu, (void**)&menu);
  }

  HMENU popup = menu ? CreatePopupMenu() : 0;
  HRESULT filled = popup ? menu->QueryContextMenu(popup, 0, kFirstShellCommand, kLastShellCommand,
                                                  items ? (CMF_CANRENAME | CMF_DEFAULTONLY) : CMF_EXPLORE)
                         : E_FAIL;
  if (SUCCEEDED(filled)) {
    // The result code is the highest offset used plus one. As ids start at 1, it equals the
    // highest shell id: with a last id of 30, b is 30, and the control's own ids are counted on
    // from b.
    const UINT b = HRESULT_CODE(filled);
    UINT command = 0;
    bool consumed = false;
    std::vector<std::string> captions;
    HMENU viewMenu = 0;
    if (openOnly) {
      // A submenu in first place gives (UINT)-1 and a separator normally 0; the range test before
      // CarryOut drops both.
      command = GetMenuItemID(popup, 0);
    } else if (items) {
      captions = Split(owner_->UserMenuCaptions(), ',');
      // Each caption goes above the one before, so the last stands first.
      for (size_t i = 0; i < captions.size(); ++i)
        InsertMenuA(popup, 0, MF_BYPOSITION | MF_STRING, b + kUserCommandBase + i, captions[i].c_str());
      // The captions now fill positions 0 to size - 1, so the separator lands between them and the
      // shell's items.
      if (!captions.empty()) InsertMenuA(popup, (UINT)captions.size(), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    } else {
      // Maps the position in the submenu to the list's view mode: the second entry stands for mode
      // 2, the last for mode 1. kModes below must keep the same order, or the checked entry and
      // the chosen mode would differ.
      static const int kModeOfItem[] = {0, 2, 3, 1};
      viewMenu = CreatePopupMenu();
      const int mode = owner_->ListViewMode();
      // ViewMenuText(0) is the caption of the submenu itself, so the four entries use 1 to 4.
      for (int i = 0; i < 4; ++i)
        AppendMenuA(viewMenu, MF_STRING | (kModeOfItem[i] == mode ? MF_CHECKED : MF_UNCHECKED),
                    b + kViewCommandBase + i, owner_->ViewMenuText(i + 1).c_str());
      InsertMenuA(popup, 0, MF_BYPOSITION | MF_POPUP, (UINT_PTR)viewMenu, owner_->ViewMenuText(0).c_str());
      InsertMenuA(popup, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
      if (!pasteText.empty()) {
        InsertMenuA(popup, 2, MF_BYPOSITION | MF_STRING, b + kPasteCommand, pasteText.c_str());
        InsertMenuA(popup, 3, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
      }
    }
    if (!openOnly) {
      command = owner_->TrackMenu(popup, screenPoint, list_);
      if (command >= b + kUserCommandBase && command < b + kUserCommandBase + captions.size()) {
        // Subtracting both bases gives back the index into captions, whatever order the items have
        // on screen.
        owner_->ExecUserAction(captions[command - b - kUserCommandBase], owner_->SelectedFilePaths());
        consumed = true;
      } else if (command >= b + kViewCommandBase) {
        owner_->SetNewFolderMark(false);
        static const int kModes[] = {0, 2, 3, 1};
        if (command < b + kViewCommandBase + 4) owner_->SetListViewMode(kModes[command - b - kViewCommandBase]);
        // Invoked by name, because this item was added here under an id the shell menu does not
        // know.
        if (command == b + kPasteCommand) InvokeVerb(menu, list_, "paste", 0, SW_SHOWNORMAL);
        consumed = true;
      }
    }
    // Only ids the shell gave out go on to it; 0, as when nothing was chosen, falls below the
    // range.
    if (!consumed && command >= kFirstShellCommand && command <= b)
      CarryOut(menu, command, items, !openOnly, screenPoint);
  }
  if (popup) DestroyMenu(popup);  // the view submenu goes with it
  Release(menu);
  Release(parent);
  Release(shellFolder);
  FreeId(id);
}

// Picks out the commands the control handles itself and leaves the rest to the shell. It goes by
// the verb, since ids differ from menu to menu and captions with the language.
void ShellMenus::CarryOut(IContextMenu* menu, UINT command, bool items, bool askOwner, POINT screenPoint) {
  const UINT offset = command - kFirstShellCommand;
  const std::string verb = VerbOf(menu, offset);
  // An open-only menu comes from the control having left the opening to
  // the shell already; asking it again would go round in a circle.
  if (askOwner && strcasecmp(verb.c_str(), "open") == 0 && owner_->ActivateListSelection()) return;
  if (strcasecmp(verb.c_str(), "rename") == 0) {
    // Label editing looks the item up by position, and the list expects its own client
    // coordinates.
    POINT client = screenPoint;
    ScreenToClient(list_, &client);
    owner_->EditListLabelAt(client);
    return;
  }
  // A new folder made from the background is named by the list at once.
  if (!items && verb == "NewFolder") owner_->SetNewFolderMark(true);
  // The offset is used instead of the verb's name, so items that have no verb work too.
  InvokeVerb(menu, list_, OffsetVerb(offset), 0, SW_SHOWNORMAL);
}

// Runs the background menu's own command, so the shell chooses the new folder's name and creates
// it.
void ShellMenus::CreateNewFolder(const std::string& folder) {
  IShellFolder* shellFolder = nullptr;
  LPITEMIDLIST id = nullptr;
  if (!GetShellFolder(folder, &shellFolder, &id, nullptr)) return;
  IContextMenu* menu = nullptr;
  shellFolder->CreateViewObject(list_, IID_IContextMenu, (void**)&menu);
  if (menu) {
    // The popup is never shown; filling it lets the menu set up its commands before one is
    // invoked.
    HMENU popup = CreatePopupMenu();
    if (SUCCEEDED(menu->QueryContextMenu(popup, 0, kFirstShellCommand, kLastShellCommand, CMF_EXPLORE))) {
      // Set before the command runs, because the folder may appear in the list while the call is
      // still under way.
      owner_->SetNewFolderMark(true);
      InvokeVerb(menu, list_, "NewFolder", 0, SW_SHOWNORMAL);
    }
    DestroyMenu(popup);
    menu->Release();
  }
  shellFolder->Release();
  FreeId(id);
}

// Runs whatever the shell puts first in the items' menu, without showing it. Nothing happens when
// the menu is empty or starts with a submenu, whose id is (UINT)-1.
void ShellMenus::InvokeFirstVerb(const std::string& folder, const std::string& name) {
  IShellFolder* shellFolder = nullptr;
  LPITEMIDLIST id = nullptr;
  if (!GetShellFolder(folder, &shellFolder, &id, nullptr)) return;
  IContextMenu* menu = ItemsContextMenu(shellFolder, name, window_);
  if (menu) {
    HMENU popup = CreatePopupMenu();
    if (SUCCEEDED(menu->QueryContextMenu(popup, 0, kFirstShellCommand, kLastShellCommand,
                                         CMF_CANRENAME | CMF_DEFAULTONLY)) &&
        GetMenuItemCount(popup) > 0) {
      UINT first = GetMenuItemID(popup, 0);
      if (first >= kFirstShellCommand && first != (UINT)-1)
        InvokeVerb(menu, window_, OffsetVerb(first - kFirstShellCommand), kFirstVerbMask, 0);
    }
    DestroyMenu(popup);
    menu->Release();
  }
  shellFolder->Release();
  FreeId(id);
}

// Shows the shell menu of a tree folder, with "open" turned into expanding or collapsing the item.
// The menu is asked from the parent folder, so the path is split into parent and last component,
// or taken whole for a drive.
void ShellMenus::ShowTreeContextMenu(HTREEITEM item, const std::string& path, POINT screenPoint) {
  if (!item || path.size() < 3) return;
  IShellFolder* drives = GetDrivesFolder();
  if (!drives) return;
  IShellFolder* folder = nullptr;
  LPITEMIDLIST id = nullptr;
  // A drive root keeps its "\", as "D:" alone would not name the root.
  std::string trimmed = path.size() > 3 && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
  if (trimmed.size() > 3) {
    size_t cut = trimmed.rfind('\\');
    LPITEMIDLIST parentId = Parse(drives, trimmed.substr(0, cut + 1));
    if (parentId) folder = Bind(drives, parentId);
    FreeId(parentId);
    if (folder) id = Parse(folder, trimmed.substr(cut + 1));
  } else {
    folder = drives;
    // `folder` and `drives` are released separately, so sharing the object takes a second
    // reference.
    folder->AddRef();
    id = Parse(drives, trimmed);
  }
  drives->Release();

  IContextMenu* menu = nullptr;
  if (folder && id) {
    LPCITEMIDLIST one = id;
    folder->GetUIObjectOf(tree_, 1, &one, IID_IContextMenu, nullptr, (void**)&menu);
  }
  HMENU popup = menu ? CreatePopupMenu() : 0;
  if (popup && SUCCEEDED(menu->QueryContextMenu(popup, 0, kFirstShellCommand, kLastTreeCommand,
                                                CMF_CANRENAME | CMF_DEFAULTONLY))) {
    TVITEMA state = {};
    state.mask = TVIF_STATE;
    state.hItem = item;
    state.stateMask = TVIS_EXPANDED;
    SendMessageA(tree_, TVM_GETITEMA, 0, (LPARAM)&state);
    // Read before the menu opens; the caption and the action below both use this value, so the
    // item does what its text said.
    const bool expanded = (state.state & TVIS_EXPANDED) != 0;
    for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
      UINT cmd = GetMenuItemID(popup, i);
      if (cmd < kFirstShellCommand || cmd == (UINT)-1) continue;
      if (strcasecmp(VerbOf(menu, cmd - kFirstShellCommand).c_str(), "open") != 0) continue;
      int at = i;
      // With "open" at position 2, a separator goes in at 2, the item moves to 3 and the second
      // separator goes in at 4. At position 0 only the lower one is added. The loop ends here
      // because its count no longer fits the menu.
      if (at > 0) InsertMenuA(popup, (UINT)at++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
      // The item keeps its id, so VerbOf still answers "open" for it after the choice.
      ModifyMenuA(popup, (UINT)at, MF_BYPOSITION | MF_STRING, cmd, expanded ? "Colapse" : "Expand");
      InsertMenuA(popup, (UINT)at + 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
      break;
    }
    UINT command = owner_->TrackMenu(popup, screenPoint, tree_);
    if (command >= kFirstShellCommand && command <= kLastTreeCommand) {
      const std::string verb = VerbOf(menu, command - kFirstShellCommand);
      if (strcasecmp(verb.c_str(), "rename") == 0) {
        // Renaming starts the tree's label editing in place of the shell's command.
        SendMessageA(tree_, TVM_EDITLABELA, 0, (LPARAM)item);
      } else if (strcasecmp(verb.c_str(), "open") == 0) {
        // Expands or collapses the item and then selects it; the shell's own "open" is not
        // invoked.
        SendMessageA(tree_, TVM_EXPAND, expanded ? TVE_COLLAPSE : TVE_EXPAND, (LPARAM)item);
        SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
      } else {
        InvokeVerb(menu, tree_, OffsetVerb(command - kFirstShellCommand), 0, SW_SHOWNORMAL);
      }
    }
  }
  // Reached on every path after the drives folder was obtained, so each object may still be null
  // here; the releases below allow for that.
  if (popup) DestroyMenu(popup);
  Release(menu);
  Release(folder);
  FreeId(id);
}

}  // namespace folderscout
