// CDialog: dialog objects over the dialog manager, their modal loop, the
// thread's message hook and the resource module.
#include "../res/ResourceTemplates.h"
#include "../win/Dialogs.h"
#include "../win/ModalOwner.h"
#include "../win/WindowSystem.h"
#include "platform/afxwin.h"

namespace {

// Kept for each thread, so a hook sees just the messages of modal loops run by the thread that set
// it.
thread_local AFX_PRETRANSLATE_HOOK tPreTranslateHook = nullptr;
HINSTANCE gResourceHandle = 0;

// The dialog procedure of every CDialog: WM_INITDIALOG goes to the object.
INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  // JoinOnCreation has attached the object by now, so the permanent map finds it. TRUE for a
  // window without a CDialog lets the dialog manager set the default focus.
  CDialog* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
  return dialog ? dialog->OnInitDialog() : TRUE;
}

}  // namespace

CDialog::CDialog()
    : m_lpszTemplateName(nullptr),
      m_lpDialogTemplate(nullptr),
      m_pParentWnd(nullptr),
      m_nModalResult(-1),
      m_bContinueModal(false),
      m_bInModal(false) {}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : CDialog() {
  m_pParentWnd = pParentWnd;
  // A resource id is a small number in pointer form and must not be read as text. Real text is
  // copied into m_templateText, so the caller's buffer may go. A null name counts as an id and
  // stays null, which DoModal refuses.
  if (IS_INTRESOURCE(lpszTemplateName)) {
    m_lpszTemplateName = lpszTemplateName;
  } else if (lpszTemplateName) {
    m_templateText = lpszTemplateName;
    m_lpszTemplateName = m_templateText.c_str();
  }
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(MAKEINTRESOURCEA(nIDTemplate), pParentWnd) {}

CDialog::~CDialog() {}

// Joins the dialog window to the object before its first message; the
// dialog class's procedure becomes the default processing.
void CDialog::JoinOnCreation(HWND hwnd, void* data) {
  CDialog* dialog = (CDialog*)data;
  dialog->Attach(hwnd);
  WNDPROC old = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)(uintptr_t)AfxWndProc);
  // If AfxWndProc was already installed, keeping it as the default processing would make it call
  // itself.
  dialog->m_pfnSuper = old == AfxWndProc ? nullptr : old;
}

HWND CDialog::ParentHandle(CWnd* pParentWnd) const {
  CWnd* parent = pParentWnd ? pParentWnd : AfxGetMainWnd();
  // The dialog can itself be the main window, and a window can't be its own parent.
  if (parent == this) parent = nullptr;
  return parent ? parent->m_hWnd : 0;
}

BOOL CDialog::Joined(HWND made) {
  // The hook comes off whether creation worked or not; left in place, it would join the next
  // window made to this object.
  zk::win::SetCreationHook(nullptr, nullptr);
  if (!made) {
    // A dialog that failed after its window was made is gone already.
    if (m_hWnd) Detach();
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  if (m_hWnd || !lpszTemplateName) return FALSE;
  m_pParentWnd = pParentWnd;
  // The hook must be set right before the creating call, which runs it; that is how m_hWnd is
  // known by the time OnInitDialog runs.
  zk::win::SetCreationHook(JoinOnCreation, this);
  return Joined(CreateDialogParamA(AfxGetResourceHandle(), lpszTemplateName, ParentHandle(pParentWnd), AfxDlgProc, 0));
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd) {
  if (m_hWnd || !lpDialogTemplate) return FALSE;
  m_pParentWnd = pParentWnd;
  zk::win::SetCreationHook(JoinOnCreation, this);
  return Joined(CreateDialogIndirectParamA(AfxGetResourceHandle(), lpDialogTemplate, ParentHandle(pParentWnd),
                                           AfxDlgProc, 0));
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd) {
  // Just the pointer is kept, so the template must live until DoModal has used it. DoModal prefers
  // it to a template name.
  m_lpDialogTemplate = lpDialogTemplate;
  m_pParentWnd = pParentWnd;
  return lpDialogTemplate != nullptr;
}

INT_PTR CDialog::DoModal() {
  if (m_hWnd || (!m_lpDialogTemplate && !m_lpszTemplateName)) return -1;
  zk::win::ModalOwner modal(ParentHandle(m_pParentWnd));
  modal.Disable();
  // Set before creation because OnInitDialog may already call EndDialog. That call stores its
  // result and clears m_bContinueModal, and the loop below is then skipped.
  m_nModalResult = -1;
  m_bContinueModal = true;
  m_bInModal = true;
  BOOL made = m_lpDialogTemplate ? CreateIndirect(m_lpDialogTemplate, m_pParentWnd)
                                 : Create(m_lpszTemplateName, m_pParentWnd);
  if (made && m_bContinueModal) {
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    RunModalLoop(0);
  }
  m_bInModal = false;
  m_bContinueModal = false;
  // The parent comes back before the dialog goes, so that it is activated.
  modal.EnableAgain();
  // Ending the loop does not destroy the window, so it is hidden and destroyed here, unless a
  // handler has done so already.
  if (m_hWnd) {
    ::SetWindowPos(m_hWnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    DestroyWindow();
  }
  modal.GiveFocusBack();
  // The result is still -1 if the loop ended without EndDialog, for instance on WM_QUIT.
  return made ? m_nModalResult : -1;
}

void CDialog::EndDialog(int nResult) {
  if (m_bInModal) EndModalLoop(nResult);
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The window is tested as well as the flag, so the loop also ends when something destroys the
// dialog without EndDialog.
BOOL CDialog::ContinueModal() { return m_bContinueModal && m_hWnd && ::IsWindow(m_hWnd); }

void CDialog::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  // A second call still replaces the result but posts no second wake-up.
  if (m_bContinueModal) {
    m_bContinueModal = false;
    // A loop waiting for messages wakes to see the end.
    if (m_hWnd) PostMessage(WM_NULL);
  }
}

int CDialog::RunModalLoop(DWORD) {
  HWND parent = ParentHandle(m_pParentWnd);
  DWORD style = m_hWnd ? GetStyle() : 0;
  bool idle = true;
  bool cancelled = false;
  MSG msg;
  while (ContinueModal()) {
    if (!PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE)) {
      // The parent hears of idleness once per quiet spell; idle is set again after the next
      // message is fetched.
      if (idle && parent && !(style & DS_NOIDLEMSG))
        ::SendMessageA(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)m_hWnd);
      idle = false;
      // The parent's handler may have ended the dialog, and GetMessageA below would then wait for
      // a message that need not come.
      if (!ContinueModal()) break;
      // Without a user the script answers, else the dialog is cancelled.
      if (zk::win::AnswerIdleDialog(m_hWnd, &cancelled)) continue;
    }
    if (!GetMessageA(&msg, 0, 0, 0)) {
      // The thread's loop must still see the quit.
      PostQuitMessage((int)msg.wParam);
      break;
    }
    idle = true;
    // Read anew on each turn, since a handler may change it. The hook goes first, then the
    // windows' own pretranslation; a nonzero answer from either keeps the message from being
    // dispatched.
    AFX_PRETRANSLATE_HOOK hook = tPreTranslateHook;
    if (hook && hook(&msg)) continue;
    if (AfxPreTranslateMessage(m_hWnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return m_nModalResult;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd || !pMsg) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  // IsDialogMessageA dispatches what it handles, so its TRUE must stop the loop from dispatching
  // the message again.
  return IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode) {
  if (nCode == BN_CLICKED) {
    if (nID == IDOK) {
      OnOK();
      return TRUE;
    }
    if (nID == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }
  return CWnd::OnCmdMsg(nID, nCode);
}

extern "C" {

void AfxSetPreTranslateHook(AFX_PRETRANSLATE_HOOK hook) { tPreTranslateHook = hook; }
AFX_PRETRANSLATE_HOOK AfxGetPreTranslateHook(void) { return tPreTranslateHook; }
void AfxSetResourceHandle(HINSTANCE hInstResource) { gResourceHandle = hInstResource; }
HINSTANCE AfxGetResourceHandle(void) { return gResourceHandle; }

}  // extern "C"
