// GMenu: the native side of the script classes GMenu and GContextMenu, one
// menu handle and the rules for who destroys it.
//
// A menu handle has exactly one owner at a time: the GMenu that made or
// loaded it, a parent menu it was inserted into (which destroys it with
// itself), or a window (menu bars and context menus). NotOwned tells the
// object which side it is on; it destroys its handle only while it owns
// it, and a menu it does not own can never be inserted elsewhere, so no
// handle ends up in two parents or is destroyed twice. Ownership comes
// back when the item holding the submenu is removed.
//
// The window a menu bar belongs to is kept by its handle, not by its
// object: a menu that outlives its window then finds no window to redraw
// instead of reaching a freed object, and its own handle, destroyed with
// the window, fails CheckValid.
//
// Item errors name the item the way the script named it: "ID = %d" for a
// command id, "pos = %d" for a position.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <windows.h>

#include "GZelkAss.h"
#include "Variable.h"
#include "platform/afxwin.h"

class GWnd;

class GMenu : public CMenu, public GZelkAss {
 public:
  // No handle yet; the kind is the menu list.
  GMenu();
  // Destroys the handle while it owns it.
  ~GMenu() override;

  // ---- what the constructors wrap; each reports its failure (GUI error
  // 0 or 24) and answers false
  // The window's menu bar: not owned, redrawn on changes.
  bool WrapMenuBar(GWnd* window);
  // The submenu at the position of another menu: not owned.
  bool WrapSubMenu(int32_t position, GMenu* parent);
  // The menu of the name (GetMenuFromList), owned; the wide mode from the
  // menu's description when it has one.
  bool Load(const std::string& name, const std::string& libName);
  // A new empty popup menu, owned.
  bool CreateEmpty();
  // Wraps a handle someone else owns (a window's context menu).
  void WrapForeign(HMENU menu, bool popup);
  // Takes a handle this object is to own from now on (a menu made for a
  // window's context menu).
  void Adopt(HMENU menu, bool popup);
  // Gives the handle up: the object holds none and destroys nothing.
  HMENU TakeHandle();

  // The native object exists and its handle is a menu; else GUI error 24.
  bool CheckValid() const;

  bool IsPopup() const { return m_isPopup; }
  bool NotOwned() const { return m_notOwned; }
  HWND OwnerWnd() const { return m_ownerWnd; }
  bool WideMode() const { return m_wideMode; }
  void SetWideMode(bool wide) { m_wideMode = wide; }

  // ---- items; failures are GUI error 25 with the texts above, or
  // without text for insertions and removals the menu refuses
  bool IsItem(int32_t id) const;
  int32_t ItemCount() const;
  bool CheckItem(int32_t item, bool byPosition, bool check);
  bool EnableItem(int32_t item, bool byPosition, bool enable);
  bool BreakItem(int32_t item, bool byPosition, bool brk);
  // Position -1 appends. An empty text is inserted as one blank.
  bool InsertString(int32_t position, int32_t id, const char* text);
  bool InsertSeparator(int32_t position);
  // The other menu becomes the submenu of a new item with the id (-1 when
  // none); GUI error 26 when the other is not its object's to give.
  bool InsertSubMenu(int32_t position, GMenu& other, const char* text, int32_t id);
  // Inserts what one description element describes at the position (-1:
  // the end); failures of single insertions are not reported.
  void InsertDescription(int32_t position, Variable& element);
  bool RemoveItem(int32_t position);
  // The item's text, up to 255 characters; false after GUI error 25 for a
  // position outside the menu.
  bool ItemText(int32_t position, std::string& text) const;
  // The position of the first top-level item with the text (exactly) or,
  // not a separator, with the id; -1 when none.
  int32_t FindItem(const std::string& text) const;
  int32_t FindItem(int32_t id) const;

  // Shows the menu. Without a window at the screen point, answering the
  // chosen id (0: none); with one, at the point of its client area, the
  // command going to the window (answers 0).
  int32_t Popup(int32_t x, int32_t y, HWND window);
  // The same at a screen point.
  int32_t PopupAtScreen(int32_t x, int32_t y, HWND window);

  // `out` becomes a new FrmMenu describing the menu; false when the
  // description could not be made.
  bool GetRsc(Variable& out) const;

 protected:
  // The menu bar of the owner window is redrawn.
  void RedrawBar() const;
  // After a change by command id: redrawn when a top-level item has it.
  void RedrawBarForId(int32_t id) const;

 private:
  int32_t InsertElement(int32_t position, Variable& element, std::vector<std::string>& expanding);
  int32_t InsertInline(int32_t position, Variable& element, std::vector<std::string>& expanding);
  void ReleaseHandle();
  // Tracks the popup for the owner; the chosen id with TPM_RETURNCMD, else 0.
  static int32_t Track(HMENU menu, UINT flags, int32_t x, int32_t y, HWND owner);

  bool m_isPopup = false;
  bool m_notOwned = false;
  HWND m_ownerWnd = 0;     // the window whose menu bar this is, 0 when none
  bool m_wideMode = false;
  bool m_gaveAway = false;  // inserted by this object: it takes the handle back first
};

// GContextMenu: a window's context menu as the script reaches it.
class GContextMenu : public GMenu {
 public:
  // The window's context menu, not owned; GUI error 0 for a closed window,
  // 24 (with an empty popup of the object's own) when it has none.
  bool WrapContextMenu(GWnd* window);
  HWND Wnd() const { return m_wnd; }

 private:
  HWND m_wnd = 0;
};

// The menu of the name: from the script-side "MenuList" description, else
// the menu resource of the library (every submenu item given the id -1).
// Null when neither has one. `wide`, when given, is the description's
// IsWString (false for a resource).
HMENU GetMenuFromList(const std::string& name, const std::string& libName, bool* wide = nullptr);

// Every item that opens a submenu gets the command id -1, at every depth.
void MarkSubMenuItems(HMENU menu);

// The live GMenu objects of the menu list.
std::vector<GMenu*> LiveMenus();

// ---- what the binding files of GMenu and GContextMenu share
class VarRegister;
// Joins the new native menu to the handler's object (its last argument),
// deleting the one it had; error 1 when `made` is null, 40 or 43 when
// there is no object (`made` is deleted then). Answers `made` or null.
GMenu* JoinNewMenu(VarRegister* args, int count, GMenu* made);
// The handler object's menu after GMenu::CheckValid, or null.
GMenu* MenuSelf(VarRegister* args, int count, const char* className);
