// GWnd: the window a script opens, the native side of the script classes
// GWnd and GModalWnd.
//
// A GWnd is joined to its script object through ZelkAss: the script
// object's association ID is the window object, and the window keeps the
// script object's ID, through which it finds the object (or learns it is
// gone) each time it calls a hook or delivers an event. The ID is kept a
// second time for the hooks that still run after the join was broken
// (Cleanup and the saved placement of a window deleted by its script).
//
// The object outlives its window: it is made closed, opened (the window
// made from the description or template), closed again and reopened as
// often as the script likes. Calls that need an open window and arrive
// while it is closed wait in the deferred-call queue, [method name,
// arguments] pairs, run in order once the window has its items and
// placement and before Setup.
//
// Deletion by the script may happen inside one of the window's own
// messages. Every message holds the object (the hold count); a deletion
// requested while held only breaks the join (no more events reach the
// script) and the object deletes itself when the outermost message ends,
// or, when that message is the window's last one, right after it.
//
// Events: the window delivers a message to its script object when the
// script allowed it (AllowEvent) or when it is a script event (1124 and
// above), translated by the event-kind table (WndEventKinds.h). The
// handler's integer answer other than -1 replaces the default processing.
#pragma once

#include <stdint.h>

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "FrmWND.h"
#include "GuiHook.h"
#include "Tooltip.h"
#include "VarRegister.h"
#include "Variable.h"
#include "WndEventKinds.h"
#include "ZelkJoin.h"

class GMenu;

// A control of the custom-control list that answers the window's colour
// requests for it (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC): it sets the text
// and background colours into the device context and answers its brush.
class GWndColouredItem {
 public:
  virtual ~GWndColouredItem() {}
  virtual HBRUSH SetItemColours(HDC dc) = 0;
};

class GWnd : public GFrmWnd, public ZelkAss, public GuiHookWindow, public GuiToolTipHost {
 public:
  // A closed window of the template (empty: the library's default window),
  // with a parent window (or none) and a resource library name (or none).
  GWnd(const std::string& templateName, CWnd* parent, const std::string& libName, bool modal);
  ~GWnd() override;

  // Joins the script object and writes its TemplateName and LibName.
  void JoinScript(Variable& object);
  bool IsModal() const { return m_modal; }
  const std::string& TemplateName() const { return m_templateName; }
  const std::string& LibraryName() const { return m_libraryName; }
  // The script object given as parent to the constructor, by its object
  // ID (0: none); it is looked up alive each time it is asked for.
  void SetParentObjectID(int32_t id) { m_parentObjectID = id; }
  int32_t ParentObjectID() const { return m_parentObjectID; }

  // ---- life cycle
  // 0 for a modeless window (or one already open), the modal result.
  int Open();
  // Asks CanClose; when allowed, destroys the window (modeless) or ends
  // the modal loop with the code.
  void CloseRequest(int modalCode);
  // Destroys the window or ends the modal loop, without asking.
  void Close(int modalCode = IDCANCEL);
  // The can-close step: FALSE while a close is under way.
  bool CanClose();
  // The script destructor: closes an open window, then deletes the object
  // now or, while held, when the outermost message ends.
  void DeleteFromScript();
  void Retain() { ++m_hold; }
  void Release();
  // Appends [name, the arguments but the last (the object)].
  void QueueCall(const char* name, VarRegister* args, int count);

  // ---- events
  // Adds or removes a message of the allowed set; GUI error 4 for a
  // message without kind; messages above 1123 change nothing.
  void AllowEvent(uint32_t message, bool allow);
  // Packs a script event into a message; the code, 0 after an error.
  uint32_t EncodeEvent(uint32_t code, VarRegister* args, int count, WPARAM& wParam, LPARAM& lParam);
  // The script class's command-map handler for id + 0x10000; its answer,
  // -1 when there is none or it failed.
  void RunCommandMap(VarRegister& result, VarRegister* args, int count);
  int LastEventCode() const { return m_lastEventCode; }
  int32_t LastEventResult() const { return m_lastEventResult; }
  void SetInputFlags(int32_t flags) { m_inputFlags = flags; }

  // ---- resources taken by the template name (WndResourcesByName.cpp):
  // menu, context menu, icon, cursor and accelerators, and the global
  // accelerator table a window can own.
  const std::string& MenuName() const { return m_menuName; }
  const std::string& ContextMenuName() const { return m_contextMenuName; }
  // Whether the window has a context-menu object.
  bool HasContextMenu() const { return m_contextMenu != nullptr; }
  // ---- menus set by name (WndMenus.cpp)
  // Loads the menu; when made it becomes the menu bar (at once when open,
  // else when the window opens), keeping the client area's size, and the
  // names are remembered. GUI error 24 and nothing changes when there is
  // no such menu.
  bool SetMenuByName(const std::string& name, const std::string& libName);
  // Loads the menu; when made it replaces the context-menu object.
  bool SetContextMenuByName(const std::string& name, const std::string& libName);
  const std::string& MenuLibName() const { return m_menuLibName; }
  const std::string& ContextMenuLibName() const { return m_contextMenuLibName; }
  // The menu's description asked for wide texts.
  bool MenuWide() const { return m_menuWide; }
  GMenu* ContextMenuObject() const { return m_contextMenu; }
  HICON Icon() const { return m_icon; }
  // The cursor shown over the client area; shared system cursors are
  // never destroyed.
  HCURSOR Cursor() const { return m_cursor; }
  bool IsCursorShared() const { return m_cursorShared; }
  HACCEL AccelTable() const { return m_accel; }
  // Builds the table by name; when made, this window owns the global
  // table, the previous one is released. Answers whether one was made.
  bool SetGlobalAccelTable(const std::string& name, const std::string& libName);
  // The owner of the global table builds it again from its stored names.
  static void ReapplyGlobalAccel();
  // The global table becomes none.
  static void ClearGlobalAccel();
  // The window class's icon, when the window exists and it differs.
  void SetClassIcon(HICON icon);
  // After the resource module changed (WndResourceSwitch.cpp): the menu
  // bar, context menu, icon, cursor, background colour (unless a script
  // set it) and accelerator table are taken again by the names they were
  // last found by; what the module no longer holds falls back to no menu,
  // the application icon, the arrow and no table. An open window repaints.
  void ReloadResources();
  // Before the resource module goes: what was taken from it is given up
  // (the bar removed keeping the client area's size, the context menu
  // deleted, the application icon and the arrow taken, the table
  // destroyed); the names stay for ReloadResources.
  void DropModuleResources();
  // Every window object alive in the process, oldest first, open or not.
  static std::vector<GWnd*> LiveWindows();
  static bool IsLiveWindow(const GWnd* window);
  void RedrawIconicFrame();
  // A key message through the table: true when it became a command that
  // a handler did not decline; a tab item asks its parent window.
  bool TranslateWndAccel(HACCEL table, MSG* message);

  // ---- looks set by script (WndLook.cpp): icon, cursor and accelerator
  // table by name (GUI error 7 with the name and nothing changes when it is
  // not found), the caption, and the background colour that no longer
  // follows the template's "BGCOLOR" resource once a script set it.
  bool SetIconByName(const std::string& name, const std::string& libName);
  bool SetCursorByName(const std::string& name, const std::string& libName);
  bool SetAccelByName(const std::string& name, const std::string& libName);
  // A window with a caption takes the text, its placement saved before and
  // loaded after (the frame may change size with it).
  void SetCaptionFromScript(const char* text);
  bool HasCaption() const;
  void SetBgColorFromScript(COLORREF colour);
  const std::string& BgColorResource() const { return m_bgColorResource; }
  const std::string& IconName() const { return m_iconName; }
  const std::string& CursorName() const { return m_cursorName; }
  const std::string& AccelName() const { return m_accelName; }
  // Marks the whole window invalid with erasing and repaints it at once.
  void RepaintNow();

  // ---- what the message hook and the tool tips ask of a script window
  // The window's own accelerator table (a tab item without one still asks
  // its parent).
  bool HookTranslateAccel(MSG* message) override { return TranslateWndAccel(m_accel, message); }
  // The handler's answer of the last event delivered; -1 when the last
  // message reached no handler.
  int32_t HookLastEventResult() const override { return m_lastEventCode == 0 ? m_lastEventResult : -1; }
  // No tab-window classes exist yet.
  bool HookIsTabWindow() const override { return false; }
  GToolTipCtrl& ToolTipControl() override { return m_toolTip; }
  bool UsesWideStrings() const override { return IsWString(); }

  // ---- the window
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  int OnCreate(LPCREATESTRUCTA lpCreateStruct) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnDestroy() override;
  void OnNcDestroy() override;
  void PostNcDestroy() override;
  BOOL OnMouseWheel(UINT nFlags, short zDelta, POINT pt) override;
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
  void OnPaint() override;
  bool CanCreateWithStyle(uint32_t style, CWnd* parent) override;

  // ---- the frame's own messages and services (WndFrameMessages.cpp)
  // Runs the WM_SIZE processing with the current client size unless the
  // window is minimised; for scripts that add, remove or move items.
  void RecalcLayout();
  // Keeps the enabled state of the window bars' arrows that the wheel
  // reads: SB_HORZ, SB_VERT or SB_BOTH with an ESB_ value.
  void SetScrollBarArrows(int bar, UINT arrows);
  bool IsScrollBarEnabled(int bar) const { return bar == SB_VERT ? m_vScrollEnabled : m_hScrollEnabled; }
  // Gives the focus to the window and marks the focus as set by script in
  // the other open script windows (and in this one with `self`).
  void TakeFocusFromScript(bool self);
  void MarkFocusSet() { m_focusSet = true; }
  bool IsFocusSet() const { return m_focusSet; }
  // Shows the window's context menu (HasContextMenu) at a screen point;
  // false when it did not. The menu classes set the seam.
  using ContextMenuShower = bool (*)(GWnd& window, POINT screen);
  static void SetContextMenuShower(ContextMenuShower shower);
  // Brings child splitter frames that lie too close to the client edges
  // back inside after a resize; the frame class sets the seam.
  using FrameDragBack = void (*)(GWnd& window, int width, int height);
  static void SetFrameDragBack(FrameDragBack dragBack);
  void OnSize(UINT nType, int cx, int cy) override;
  void OnGetMinMaxInfo(MINMAXINFO* lpMMI) override;
  void OnShowWindow(BOOL bShow, UINT nStatus) override;
  void OnLButtonDown(UINT nFlags, POINT point) override;
  void OnRButtonDown(UINT nFlags, POINT point) override;
  void OnRButtonUp(UINT nFlags, POINT point) override;
  void OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar) override;
  void OnVScroll(UINT nSBCode, UINT nPos, HWND hScrollBar) override;

  // ---- placement and focus asked by the script (WndPlacement.cpp)
  // Loads the placement first when it has not been loaded, then shows the
  // window with the show command (SW_SHOW, SW_SHOWMINNOACTIVE, ...).
  void ShowFromScript(int command);
  // The window's own move: width and height raised to the glue layout's
  // minimum tracking size, moved and sized in one step, repainted.
  void MoveWithinMinimum(int x, int y, int width, int height);
  // Gives the focus to the item, then marks the focus as set by script in
  // every open script window, this one included.
  void GiveItemFocusFromScript(HWND item);

  // ---- items: the script object custom controls are made with, and the
  // controls that paint themselves through the window
  Variable* ItemScriptObject() override { return ScriptObject(); }
  // Appends [id, control] to the custom-control list.
  void AddCustomControl(int32_t id, CWnd* control);
  // The control registered last with the id, or null.
  CWnd* ListedCustomControl(int32_t id) const;
  // Takes every entry of the control out of the list (a control that goes
  // before its window).
  void RemoveCustomControl(const CWnd* control);

 private:
  // ---- items
  std::vector<std::pair<int32_t, CWnd*>> m_customControlList;

  // The live script object: joined, or the remembered one; null when gone.
  Variable* ScriptObject(bool remembered = false);
  // Runs a hook on the script object with the accumulator set aside;
  // the run time's answer (0: it ran).
  int RunHook(const char* name, VarRegister* args, int count, VarRegister& result, bool remembered = false);
  bool CanOpen();
  // The initialisation proper of OnInitDialog, with the processor's error
  // word set aside; answers OnInitDialog's answer.
  BOOL Initialise();
  void LoadPlacement(bool show);
  void SavePlacement(bool show);
  int32_t PlacementMode();
  void RunDeferredCalls();
  void ApplyDescription();
  void PlaceFromDescription();
  void CollapsePending(UINT message);
  void TakeResources();
  void ReleaseResources();
  // The menu bar of the menu name (keeping the client area's size) and the
  // class icon, at initialisation.
  void ApplyMenuAndIcon();
  // The menu becomes the menu bar, the previous one destroyed; the window
  // grows by as much as the bar moved the client area down. A closed
  // window has no bar to take it: the menu is destroyed.
  void AttachMenuBar(HMENU menu);
  void ReplaceContextMenu(GMenu* menu);
  // The taskbar icons of this window no longer reach their scripts.
  void ForgetTaskbarIcons();
  void ForgetGlobalAccel();
  // Before the window's own icon is destroyed: an open window of the same
  // class that still shows it as the class icon is given the application
  // icon instead.
  void LetGoOfClassIcon();
  static void EnterLiveWindows(GWnd* window);
  static void LeaveLiveWindows(GWnd* window);

  // Dispatch.
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  void SendWndEvent(UINT message, WPARAM wParam, LPARAM lParam);
  int TranslateEvent(UINT message, WPARAM wParam, LPARAM lParam, VarRegister*& args, int& count);
  void RunEvent(int code, VarRegister* args, int count);
  bool IsAllowed(UINT message) const { return m_allowed.count(message) != 0; }
  bool ScrollEvent(UINT message, WPARAM wParam, LPARAM lParam, VarRegister*& args, int& count, int& code);
  LRESULT PostedCommand(WPARAM wParam, LPARAM lParam);

  // The frame's own messages the class library has no handler for; true
  // with the answer when the message was taken.
  bool FrameMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
  // WM_COMMAND's answer before any event: true (with the answer) for a
  // tree's in-place edit and for a control that handles the command itself.
  bool CommandTakenByControl(WPARAM wParam, LPARAM lParam, LRESULT& answer);
  // WM_SIZING: the rectangle through a RECT script object, written back.
  void SizingEvent(WPARAM edge, RECT* rect);
  // 273 to every script object of the control that sent the command.
  void DeliverToControlObjects(WPARAM wParam, LPARAM lParam);
  void ClickActivate();
  void RunPaletteChanged(bool own);
  bool m_minimisedWithOwner = false;  // hidden with its minimised owner while minimised itself

  std::string m_templateName;
  std::string m_libraryName;
  std::string m_modalTemplate;
  CWnd* m_parent;
  int32_t m_parentObjectID = 0;  // the parent's script object given to the constructor
  int32_t m_rememberedID = 0;  // the script object's ID, kept past the join
  Variable m_queue;            // the deferred-call queue, a Vector
  // Argument vectors of posted events, oldest first, each under the
  // identity its message carries in lParam: an event sent while another
  // waits, or one whose message went with its window, takes no arguments
  // that are not its own.
  struct PostedArgs {
    uint32_t Identity;
    Variable Args;
  };
  std::deque<PostedArgs> m_posted;
  uint32_t m_lastPostedIdentity = 0;
  std::set<uint32_t> m_allowed;
  // Resources taken by the template name (WndResourcesByName.cpp).
  std::string m_menuName;         // the template's named menu, else the template name
  std::string m_contextMenuName;  // "CONTEXT_" + template name
  std::string m_menuLibName;         // the library the menu bar was named in
  std::string m_contextMenuLibName;
  bool m_menuWide = false;           // IsWString of the menu bar's description
  GMenu* m_contextMenu = nullptr;    // owned; null when the window has no context menu
  HICON m_icon = 0;               // the process's default icon when the name has none
  HCURSOR m_cursor = 0;
  bool m_cursorShared = true;
  HACCEL m_accel = 0;
  // The names the icon, cursor and accelerator table were last found by.
  std::string m_iconName, m_iconLibName;
  std::string m_cursorName, m_cursorLibName;
  std::string m_accelName, m_accelLibName;
  std::string m_bgColorResource;  // the "BGCOLOR" resource the colour follows; empty once a script set it
  std::string m_globalAccelName;  // the names of the last global table built
  std::string m_globalAccelLib;
  GToolTipCtrl m_toolTip;      // the window's tool-tip control, made on first use
  bool m_modal;

  int m_hold = 0;
  int m_deletion = 0;  // 0 none, 1 requested while held, 2 deleting
  bool m_deleteAfterNcDestroy = false;
  bool m_bordersHidden = false;
  bool m_closing = false;
  bool m_cleanedUp = false;
  bool m_notInPreTranslate = true;
  bool m_initialised = false;
  bool m_placementLoaded = false;
  bool m_focusSet = false;
  int m_wheelV = 0, m_wheelH = 0;
  bool m_vScrollEnabled = true, m_hScrollEnabled = true;
  int32_t m_inputFlags = 0;
  int m_lastEventCode = 2;
  int32_t m_lastEventResult = 0;
};

// The calling thread's main window: the host's main window on the thread
// that runs it; on another script thread, which has none of its own, that
// thread's hidden window (the windows of the thread hang there). Null when
// neither exists.
CWnd* GuiThreadMainWindow();

// Whether the window is the one a drop at the screen point is meant for:
// the window under the point (or one of its children), or a window further
// down the z-order from it when the point lies inside it (left and top
// inclusive, right and bottom exclusive).
bool IsTopAtPoint(HWND self, POINT point);

// The GWnd of a handler's object: core error 40 for a value that is no
// object, then core error 43 when it has no window (null then).
GWnd* GWndOf(VarRegister& object);
// GWndOf, then GUI error 0 when the window is closed.
GWnd* OpenGWndOf(VarRegister& object);
