// GTree: the tree control of the extension.
//
// A GTree is the window system's "SysTreeView32" control with the control
// part. The items live in the control; scripts name them by the control's
// own item handles, passed as integers (0 is the invisible root where an
// operation takes a parent). Each item's 32-bit parameter holds its text
// colour (0x00bbggrr, kNoColor for the control's colour). Besides the
// control the tree keeps, in this order:
//   labelEdit     the label editor's window object, attached to the
//                 control's edit window while a label is edited, so that
//                 Enter and Esc end the edit inside dialogs too;
//   notifyItem    the item of the last notification delivered;
//   clickX/Y      where the last click, right click or double click was,
//                 from the top-left corner of the tree's window rectangle;
//   images        the double image list (TreeImages.h), owned;
//   imageCount    n, the number of item images (0 without a list);
//   busy          above 0 while the extension itself changes the tree:
//                 what the control reports then is not passed on;
//   stretchImages icons are stretched to the item height, not centred.
//
// What the user does reaches the tree as the control's notifications,
// which the tree posts to its own window as kTreeNotifyMessage (the code
// in wParam, the item in lParam); delivered, they become WM_COMMAND to the
// parent window with the code. An item whose children count is 1 but that
// has no child "simulates" children: it shows an expand button so that a
// script can fill it when it is opened, and the tree opens and closes it
// by hand.
//
// The tree deletes itself when its window is gone, like every control of
// a window; its script object is then left naming a gone control.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <windows.h>

#include "CONTROL.h"
#include "TreeImages.h"
#include "Variable.h"
#include "platform/afxctlcommon.h"
#include "platform/afxctledit.h"

// The tree's own message that delivers a notification.
const UINT kTreeNotifyMessage = WM_USER + 10;

// The notification codes the parent gets.
enum TreeNotifyCode : int32_t {
  kTreeSelChanged = 1,
  kTreeDoubleClick = 2,
  kTreeRightClick = 3,
  kTreeSetFocus = 4,
  kTreeKillFocus = 5,
  kTreeExpanded = 6,
  kTreeBeginEdit = 7,
  kTreeEndEdit = 8,
  kTreeCancelEdit = 9,
  kTreeCheckClick = 10,
};

// The label editor: the tree's edit window while a label is edited.
class GTreeLabelEdit : public CEdit {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class GTree : public CTreeCtrl, public GControl {
 public:
  GTree();
  ~GTree() override;

  // ---- the slots
  const char* GetWndClassName() override;
  const char* GetFrmClassName() override;
  void SetRsc(Variable& description) override;
  const char* GetRscText(string_t<char>& text, Variable& description) override;
  DWORD GetRscStyle(Variable& description) override;
  void InitFromRsc(Variable& description) override;
  void GetRsc(Variable& description) override;

  // ---- what scripts do; each reports its failures itself
  bool IsItem(HTREEITEM item) const;
  // The item of an argument that must be a live item; null after GUI
  // error 23.
  HTREEITEM CheckedItem(int32_t handle) const;
  // Builds the image list from item image names, twin names and the
  // library the icons come from; false after GUI error 7.
  bool SetImages(const std::vector<std::string>& names, const std::vector<std::string>& twins,
                 const std::string& libName);
  // As SetImages with a given icon source.
  bool SetImages(const std::vector<std::string>& names, const std::vector<std::string>& twins,
                 const TreeIconLoader& load);
  // Inserts a GTreeItem or a Vector of them (with their children) under
  // the parent at the position (-2 last, -1 first, else after that item,
  // under its parent). The last item inserted at the top level of the
  // call, 0 after GUI error 23.
  HTREEITEM InsertItems(Variable& value, int32_t parent, int32_t position);
  // Deletes an item and its descendants; 0 deletes every item.
  bool RemoveItem(int32_t handle);
  // Text, bold, expanded and image from a GTreeItem.
  bool ChangeItemState(HTREEITEM item, Variable& state);
  // A new GTreeItem of the item (Children left empty).
  void StateOfItem(HTREEITEM item, Variable& result);
  bool SetItemColor(HTREEITEM item, COLORREF color);
  bool SimulateChildren(HTREEITEM item, bool on);
  // Real children, or simulated ones.
  bool HasAnyChildren(HTREEITEM item);
  // Selects the item (0 clears the selection) without reporting it.
  bool SetSelection(int32_t handle);
  // 2 checked, 1 unchecked, 0 no check box.
  int GetCheckState(HTREEITEM item) const;
  bool SetCheckState(HTREEITEM item, int state);
  void BeginLabelEdit();
  void EndLabelEdit();

  int32_t NotifyItem() const { return notifyItem; }
  int32_t ClickX() const { return clickX; }
  int32_t ClickY() const { return clickY; }
  int ImageCount() const { return imageCount; }
  int Busy() const { return busy; }
  int IsStretchImages() const { return stretchImages; }
  HIMAGELIST Images() const { return images; }
  HWND LabelEditWindow() const { return labelEdit.m_hWnd; }

  // The image index an item shows.
  int ShownImage(HTREEITEM item) const;

  // The maker of the item factory.
  static GControl* Make();
  // The tree a script object's association names; null for none or a
  // tree that has gone.
  static GTree* FromAssociation(int32_t association);
  static int32_t AssociationOf(const GTree* tree);
  int32_t Association() const { return AssociationOf(this); }
  // An item handle as scripts pass it, and back.
  static HTREEITEM ItemOf(int32_t handle) {
    return reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(static_cast<uint32_t>(handle)));
  }
  static int32_t HandleOf(HTREEITEM item) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(item)); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PostNcDestroy() override;

  // Raises busy while the extension changes the tree.
  class BusyScope {
   public:
    explicit BusyScope(GTree& tree) : tree(tree) { ++tree.busy; }
    ~BusyScope() { --tree.busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    GTree& tree;
  };

  // Posts a notification to the tree's own window unless busy.
  void PostNotification(int32_t code, HTREEITEM item);
  // One item (with its children, depth first); null when the control
  // refuses it.
  HTREEITEM InsertOne(Variable& item, HTREEITEM parent, HTREEITEM after);
  // The fields of a GTreeItem as a TVITEM: text, state, images.
  void ReadItemFields(Variable& item, TVITEMA& out, string_t<char>& text);
  // Redraws the row of an item (nothing for the root).
  void RedrawRow(HTREEITEM item);
  // An item with a children count above 0 but no real child.
  bool HasOnlySimulatedChildren(HTREEITEM item) const;
  // Opens or closes an item with simulated children by hand and reports it.
  void ToggleSimulated(HTREEITEM item);
  // The image of an item for its open or closed state.
  void ApplyTwin(HTREEITEM item, bool expanded);
  // The item under the cursor, the click position stored.
  HTREEITEM HitAtCursor(UINT& flags);
  LRESULT CustomDraw(NMTVCUSTOMDRAW& draw);

  GTreeLabelEdit labelEdit;
  int32_t notifyItem;
  int32_t clickX;
  int32_t clickY;
  HIMAGELIST images;
  int imageCount;
  int busy;
  int stretchImages;
};
