// ViewDragDrop.h: files dragged out of the list and the tree as a file
// drop (CF_HDROP), and files dropped onto them copied or moved by the
// shell.
//
// A drop target turns the drag callbacks into three messages sent to its
// view (UM_DRAGOVER, UM_DRAGLEAVE, UM_DROPFILES), so the view decides on
// its own thread with its own items; ListDropHandler and TreeDropHandler
// are those decisions, given the view's window and, for what only the
// control knows (the current folder, which items are folders, the
// highlight's icon), a small owner interface.
//
// The target is a reference-counted object of its own rather than a member
// of the view: a drag in progress holds a reference, so a view destroyed
// in the middle of a drag (its target detached) leaves the drag talking to
// a live object that no longer reports to anybody.
#ifndef FOLDERSCOUT_VIEWDRAGDROP_H
#define FOLDERSCOUT_VIEWDRAGDROP_H

#include <atomic>
#include <string>
#include <vector>

#include "commctrl.h"
#include "platform/afxoledrag.h"
#include "platform/windrop.h"
#include "platform/winoledrag.h"

namespace folderscout {

inline constexpr UINT UM_DROPFILES = 0x46F;  // wParam FO_MOVE or FO_COPY, lParam the HDROP
inline constexpr UINT UM_DRAGOVER = 0x476;   // lParam the HDROP; nonzero: may drop here
inline constexpr UINT UM_DRAGLEAVE = 0x477;
// A drag from the views allows copy, move and scrolling.
inline constexpr DWORD kFileDragEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_SCROLL;
// The name the list shows for the parent folder.
inline constexpr const char* kParentItemName = "[..]";

// The block behind CF_HDROP for comma-separated paths: the 20-byte header
// {20, start, 1, 0}, then the paths each ended by a zero and one zero more.
HGLOBAL MakeDropFilesBlock(const std::string& paths, POINT start);
// The paths of a dropped block, of any length.
std::vector<std::string> DroppedPaths(HDROP drop);
// Drags comma-separated paths with `source` (nothing for none); the
// source's block is freed once the drag is over. `dropSource` null: the
// class library's standard one.
DROPEFFECT StartFileDrag(COleDataSource& source, const std::string& paths, COleDropSource* dropSource = nullptr);

// The selected items of a list as comma-separated names, "[..]" left out
// (what the list's menus and drags take).
std::string ListSelectionNames(HWND list);
// The same as full paths in `folder` (ending in "").
std::string ListSelectionPaths(HWND list, const std::string& folder);

class CShellDropTarget : public IDropTarget {
 public:
  // Registered on `view`; the caller holds the one reference it answers.
  static CShellDropTarget* Create(HWND view);
  // Revokes the registration and stops reporting; then the caller's
  // reference is given up (a drag may still hold one).
  void Detach();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT DragOver(DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;

 private:
  explicit CShellDropTarget(HWND view) : view_(view) {}
  virtual ~CShellDropTarget();
  HWND View() const;
  void ForgetData();

  std::atomic<LONG> refs_{1};
  HWND view_;
  IDataObject* data_ = nullptr;
  bool offersFiles_ = false;
};

class ListDropOwner {
 public:
  virtual ~ListDropOwner() = default;
  // The folder the list shows, ending in "\".
  virtual std::string CurrentFolder() = 0;
  // A folder item ("[..]" included).
  virtual bool IsFolderItem(int item) = 0;
  // Shows or clears the drop highlight of a folder item.
  virtual void SetDropHighlight(int item, bool on) = 0;
};

class ListDropHandler {
 public:
  // `operationOwner` owns the shell's dialogs.
  ListDropHandler(HWND list, HWND operationOwner, ListDropOwner* owner);
  // The view's answer to the three messages, at the pointer's position.
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  BOOL DragOver(HDROP drop, POINT client);
  void DragLeave();
  void DropFiles(UINT operation, HDROP drop, POINT client);
  int Highlight() const { return highlight_; }

 private:
  int FolderItemAt(POINT client, bool withParent);
  std::string ItemName(int item);
  void ClearHighlight();

  HWND list_, operationOwner_;
  ListDropOwner* owner_;
  int highlight_ = -1;
};

class TreeDropHandler {
 public:
  using PathOfItem = std::string (*)(void* context, HTREEITEM item);
  TreeDropHandler(HWND tree, HWND operationOwner, PathOfItem pathOfItem, void* context);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  BOOL DragOver(HDROP drop, POINT client);
  void DropFiles(UINT operation, HDROP drop, POINT client);
  // What a drag starting at a point takes: the folder whose label lies
  // there, never a drive; empty for nothing.
  std::string DragPathAt(POINT client);

 private:
  std::string TargetAt(POINT client);

  HWND tree_, operationOwner_;
  PathOfItem pathOfItem_;
  void* context_;
};

}  // namespace folderscout

#endif
