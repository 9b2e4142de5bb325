// COlePropertyPage: a control's property page as a COM object of its own.
#include "platform/afxctl.h"

#include "platform/windlg.h"

#include <cstring>

namespace {

// Copies the text with its terminating zero into task memory, since the caller of GetPageInfo
// frees the title with CoTaskMemFree. A five-letter caption takes (5 + 1) * 2 = 12 bytes. Returns
// null when the allocation fails.
LPOLESTR TaskText(const std::u16string& text) {
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!out) return nullptr;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  return out;
}

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

}  // namespace

COlePropertyPage::COlePropertyPage(UINT dialogId, UINT captionId)
    : dialogId_(dialogId), captionId_(captionId), module_(COleControlModule::Current()) {
  // Balanced by AfxOleUnlockApp in the destructor, so the application stays locked for as long as
  // a page object exists.
  AfxOleLockApp();
}

COlePropertyPage::~COlePropertyPage() {
  if (window_) ::DestroyWindow(window_);
  for (IUnknown* o : objects_) o->Release();
  if (site_) site_->Release();
  AfxOleUnlockApp();
}

std::u16string COlePropertyPage::GetCaption() const {
  // The caption is looked up in the current module's strings, so the page's own module has to be
  // current during the call.
  AfxManageModuleState state(module_);
  return AfxModuleString(captionId_);
}

void COlePropertyPage::DoDataExchange(BOOL) {}

void COlePropertyPage::SetModifiedFlag(BOOL modified) {
  dirty_ = modified;
  if (site_) site_->OnStatusChange(modified ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_CLEAN);
}

HRESULT COlePropertyPage::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPropertyPage)) return E_NOINTERFACE;
  *ppv = static_cast<IPropertyPage*>(this);
  AddRef();
  return S_OK;
}

ULONG COlePropertyPage::AddRef() { return ++refs_; }

ULONG COlePropertyPage::Release() {
  // The count is kept in a local because refs_ is gone once the object has deleted itself.
  ULONG left = --refs_;
  if (!left) delete this;
  return left;
}

HRESULT COlePropertyPage::SetPageSite(IPropertyPageSite* pPageSite) {
  // Taking the new reference first keeps the site alive when the same pointer is set again. A null
  // site just drops the old one.
  if (pPageSite) pPageSite->AddRef();
  if (site_) site_->Release();
  site_ = pPageSite;
  return S_OK;
}

HRESULT COlePropertyPage::Activate(HWND hWndParent, LPCRECT pRect, BOOL) {
  if (window_) return E_UNEXPECTED;
  if (!hWndParent || !pRect) return E_INVALIDARG;
  AfxManageModuleState state(module_);
  HMODULE module = module_ ? module_->ModuleHandle() : 0;
  window_ = CreateDialogParamA(module, MAKEINTRESOURCEA(dialogId_), hWndParent, PageProc, 0);
  if (!window_) return E_FAIL;
  // The dialog must exist by now, as an override moves its data into the controls here; Apply runs
  // the opposite direction with TRUE.
  DoDataExchange(FALSE);
  ::MoveWindow(window_, pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top, TRUE);
  return S_OK;
}

HRESULT COlePropertyPage::Deactivate() {
  if (window_) {
    ::DestroyWindow(window_);
    // Clearing the handle lets Activate run again and keeps the destructor from destroying the
    // window twice.
    window_ = 0;
  }
  return S_OK;
}

HRESULT COlePropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo) {
  if (!pPageInfo) return E_POINTER;
  if (pPageInfo->cb < sizeof(PROPPAGEINFO)) return E_INVALIDARG;
  // The page's size is its dialog's, measured on a hidden window.
  SIZE size{0, 0};
  {
    // The inner scope ends the module switch before GetCaption makes its own.
    AfxManageModuleState state(module_);
    HMODULE module = module_ ? module_->ModuleHandle() : 0;
    HWND holder = CreateWindowExA(0, AfxRegisterWndClass(0, 0, 0, 0), "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    HWND dialog = holder ? CreateDialogParamA(module, MAKEINTRESOURCEA(dialogId_), holder, PageProc, 0) : 0;
    if (dialog) {
      RECT r;
      ::GetWindowRect(dialog, &r);
      size = SIZE{r.right - r.left, r.bottom - r.top};
    }
    // Destroying the holder takes the dialog with it. If either window could not be made, the size
    // stays 0 by 0 and the call still goes on.
    if (holder) ::DestroyWindow(holder);
  }
  pPageInfo->pszTitle = TaskText(GetCaption());
  pPageInfo->size = size;
  pPageInfo->pszDocString = nullptr;
  pPageInfo->pszHelpFile = nullptr;
  pPageInfo->dwHelpContext = 0;
  return pPageInfo->pszTitle ? S_OK : E_OUTOFMEMORY;
}

HRESULT COlePropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
  if (cObjects && !ppUnk) return E_POINTER;
  // New references are taken before old ones are released, so an object in both lists does not
  // drop to zero in between.
  for (ULONG i = 0; i < cObjects; ++i)
    if (ppUnk[i]) ppUnk[i]->AddRef();
  for (IUnknown* o : objects_) o->Release();
  objects_.clear();
  // Skips the same null entries as the first loop, so each stored pointer has exactly one
  // reference to release.
  for (ULONG i = 0; i < cObjects; ++i)
    if (ppUnk[i]) objects_.push_back(ppUnk[i]);
  return S_OK;
}

HRESULT COlePropertyPage::Show(UINT nCmdShow) {
  if (!window_) return E_UNEXPECTED;
  ::ShowWindow(window_, static_cast<int>(nCmdShow));
  return S_OK;
}

HRESULT COlePropertyPage::Move(LPCRECT pRect) {
  if (!pRect) return E_INVALIDARG;
  if (!window_) return E_UNEXPECTED;
  ::MoveWindow(window_, pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top, TRUE);
  return S_OK;
}

HRESULT COlePropertyPage::Apply() {
  DoDataExchange(TRUE);
  SetModifiedFlag(FALSE);
  return S_OK;
}

HRESULT COlePropertyPage::TranslateAccelerator(MSG* pMsg) {
  if (!pMsg) return E_POINTER;
  // S_FALSE hands the message back to the caller, either because no dialog is active or because
  // the dialog did not use it.
  return window_ && IsDialogMessageA(window_, pMsg) ? S_OK : S_FALSE;
}
