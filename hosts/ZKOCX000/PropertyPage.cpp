// The control's property page and its class factory.
#include "PropertyPage.h"

#include <string.h>

#include <atomic>

#include "PropertyPageIds.h"
#include "platform/wincomactivate.h"

namespace zkocx {

// {1711F76E-44D3-485C-8104-693F048C8A30}
const CLSID CLSID_ZProperyPage = {0x1711f76e, 0x44d3, 0x485c, {0x81, 0x04, 0x69, 0x3f, 0x04, 0x8c, 0x8a, 0x30}};

const char ZProperyPage::kClassName[] = "ZProperyPage";

namespace {

// The framework finds the page's dialog in the module of this object.
COleControlModule g_PageModule;

std::atomic<long> g_nLivePages{0};
std::atomic<long> g_nPageLocks{0};
DWORD g_dwPageCookie = 0;

// A static object: references keep nothing alive but the module, which
// the locks and the live pages count.
class PageFactory final : public IClassFactory {
 public:
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* page = ZProperyPage::CreateObject(ZProperyPage::kClassName);
    if (!page) return E_OUTOFMEMORY;
    HRESULT hr = page->QueryInterface(iid, out);
    page->Release();
    return hr;
  }
  STDMETHOD(LockServer)(BOOL lock) override {
    if (lock) ++g_nPageLocks;
    else if (g_nPageLocks > 0) --g_nPageLocks;
    return S_OK;
  }
};

PageFactory g_PageFactory;

}  // namespace

ZProperyPage::ZProperyPage() : COlePropertyPage(IDD_ZPROPERYPAGE, 0) { ++g_nLivePages; }

ZProperyPage::~ZProperyPage() { --g_nLivePages; }

IUnknown* ZProperyPage::CreateObject(const char* className) {
  if (!className || strcmp(className, kClassName) != 0) return nullptr;
  // The page reads its dialog from this module, whichever module the
  // framework would choose for the thread.
  AfxManageModuleState state(&g_PageModule);
  return static_cast<IPropertyPage*>(new ZProperyPage());
}

bool ZProperyPage::InUse() { return g_nLivePages > 0 || g_nPageLocks > 0; }

IClassFactory* PropertyPageFactory() { return &g_PageFactory; }

void OfferPropertyPageClass() {
  if (g_dwPageCookie) return;
  if (FAILED(CoRegisterClassObject(CLSID_ZProperyPage, &g_PageFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                   &g_dwPageCookie)))
    g_dwPageCookie = 0;
}

void WithdrawPropertyPageClass() {
  if (!g_dwPageCookie) return;
  CoRevokeClassObject(g_dwPageCookie);
  g_dwPageCookie = 0;
}

}  // namespace zkocx
