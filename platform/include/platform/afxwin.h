// afxwin.h: the class library's window and menu objects over the window
// system: CWnd, CMenu, the thread's main window and registered classes.
//
// A CWnd is joined to its HWND through a per-process handle map. A window
// created by CreateEx (of any class) or taken over by SubclassWindow runs
// the library's window procedure, which finds the object in the map and
// calls its virtual WindowProc. The message map is virtual dispatch:
// OnWndMsg turns each message it knows into a call of a virtual handler
// (OnCreate, OnSize, OnCommand, ...) whose base version runs Default(), the
// default processing of the message being handled. Commands and
// notifications from a child are offered to the child first (OnChildNotify,
// "reflection"). After WM_NCDESTROY the object is detached and its
// PostNcDestroy runs, where an object that owns itself deletes itself.
//
// FromHandle answers the permanent object of a window, or a temporary one
// that lives until DeleteTempMap; FromHandlePermanent answers only the
// former. Objects belong to the thread that uses them, like their windows.
#ifndef ZELK_PLATFORM_AFXWIN_H
#define ZELK_PLATFORM_AFXWIN_H

#include <windows.h>

#include <string>

class CMenu;

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd;  // the joined window, 0 when none

  // The handle map.
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd);
  static void DeleteTempMap();
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  // Runs an existing window through this object; the window's procedure
  // becomes the default processing.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Creation and destruction.
  virtual BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x,
                        int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();

  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // Message processing.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default processing of the message being handled now.
  LRESULT Default();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual void PostNcDestroy();
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A message of a child for its parent (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM,
  // WM_MEASUREITEM, WM_CTLCOLOR*, WM_HSCROLL, WM_VSCROLL, WM_PARENTNOTIFY),
  // offered to the child first; TRUE (with *pResult) when it took it.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Command routing: TRUE when the command id was handled.
  virtual BOOL OnCmdMsg(UINT nID, int nCode);

  // Handlers of the message map; each base version runs Default().
  virtual int OnCreate(LPCREATESTRUCTA lpCreateStruct);
  virtual void OnDestroy();
  virtual void OnNcDestroy();
  virtual void OnClose();
  virtual void OnSize(UINT nType, int cx, int cy);
  virtual void OnMove(int x, int y);
  virtual void OnSizing(UINT fwSide, LPRECT pRect);
  virtual void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  virtual void OnShowWindow(BOOL bShow, UINT nStatus);
  virtual void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  virtual void OnSetFocus(CWnd* pOldWnd);
  virtual void OnKillFocus(CWnd* pNewWnd);
  virtual void OnTimer(UINT_PTR nIDEvent);
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(HDC hDC);
  virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual void OnMouseMove(UINT nFlags, POINT point);
  virtual void OnLButtonDown(UINT nFlags, POINT point);
  virtual void OnLButtonUp(UINT nFlags, POINT point);
  virtual void OnLButtonDblClk(UINT nFlags, POINT point);
  virtual void OnRButtonDown(UINT nFlags, POINT point);
  virtual void OnRButtonUp(UINT nFlags, POINT point);
  virtual BOOL OnMouseWheel(UINT nFlags, short zDelta, POINT pt);
  virtual BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  virtual void OnContextMenu(CWnd* pWnd, POINT pos);
  virtual void OnSysCommand(UINT nID, LPARAM lParam);
  virtual void OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);
  virtual void OnVScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);
  virtual void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);

  // Thin wrappers of the window calls.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL ShowWindow(int nCmdShow);
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void SetWindowText(LPCSTR lpszString);
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
  CWnd* GetParent() const;
  CWnd* GetDlgItem(int nID) const;
  int GetDlgCtrlID() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  BOOL IsChild(const CWnd* pWnd) const;

 protected:
  WNDPROC m_pfnSuper;  // the procedure this object's default processing calls

 private:
  friend struct CWndAccess;  // the library's creation hook sets m_pfnSuper
};

class CMenu {
 public:
  CMenu();
  // Destroys a menu still attached.
  virtual ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu;

  static CMenu* FromHandle(HMENU hMenu);
  static void DeleteTempMap();
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL DestroyMenu();
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
  BOOL RemoveMenu(UINT nPosition, UINT nFlags);
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const;
  CMenu* GetSubMenu(int nPos) const;
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};

// A dialog object: a CWnd joined to a dialog made from a template (in
// memory, or a resource of AfxGetResourceHandle's module). Its window runs
// through the library's procedure like any CWnd, over the dialog class's
// DefDlgProc, whose dialog procedure calls OnInitDialog; the Enter and Esc
// commands (IDOK, IDCANCEL) reach OnOK and OnCancel through OnCmdMsg.
// DoModal disables the parent (the given one, else the thread's main
// window), runs RunModalLoop until EndDialog or EndModalLoop ends it (or the
// window is gone), enables the parent again and destroys the window; the
// loop offers each message to the thread's message hook
// (AfxSetPreTranslateHook), then to PreTranslateMessage of the window and
// its parents up to the dialog, whose own runs the dialog manager.
class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless dialogs.
  virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr);
  // Modal dialogs: the template (kept, not copied) for DoModal.
  BOOL InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr);
  // The result given to EndDialog, -1 when the dialog could not be made.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Whether the modal loop goes on; EndModalLoop makes it stop with nResult.
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int nResult);
  // Runs the modal loop of this dialog's window; answers the result.
  int RunModalLoop(DWORD dwFlags = 0);

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode) override;

 protected:
  LPCSTR m_lpszTemplateName;          // a name or MAKEINTRESOURCE id, 0 for none
  LPCDLGTEMPLATEA m_lpDialogTemplate;  // InitModalIndirect's template
  CWnd* m_pParentWnd;
  int m_nModalResult;

 private:
  bool m_bContinueModal;
  bool m_bInModal;
  std::string m_templateText;  // keeps a named template's name
  static void JoinOnCreation(HWND hWnd, void* data);
  HWND ParentHandle(CWnd* pParentWnd) const;
  BOOL Joined(HWND made);
};

// The calling thread's message hook: every message a class-library modal
// loop takes is offered to it first (a host installs its PreTranslateMessage
// here); nonzero means it was handled.
typedef BOOL(CALLBACK* AFX_PRETRANSLATE_HOOK)(MSG* pMsg);

extern "C" {

void AfxSetPreTranslateHook(AFX_PRETRANSLATE_HOOK hook);
AFX_PRETRANSLATE_HOOK AfxGetPreTranslateHook(void);
// The module whose resources the library's objects load (0, the executable,
// until set).
void AfxSetResourceHandle(HINSTANCE hInstResource);
HINSTANCE AfxGetResourceHandle(void);

// The calling thread's main window; a main window's destruction ends the
// thread's message loop (WM_QUIT 0).
CWnd* AfxGetMainWnd(void);
void AfxSetMainWnd(CWnd* pWnd);
// Registers (once) a class of the library's window procedure with these
// attributes and answers its name, which stays valid for the process.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon);
// The library's window procedure.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Offers the message to the PreTranslateMessage of the permanent objects
// of its window and that window's parents, up to (and with) hWndStop;
// TRUE when one of them took it.
BOOL AfxPreTranslateMessage(HWND hWndStop, MSG* pMsg);

}  // extern "C"

#endif
