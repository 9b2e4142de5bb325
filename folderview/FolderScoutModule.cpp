// The module of folderscout.so: the module object, the two class factories
// and the four exported entry points of a self-registering control server.
#include "FolderScoutCtrl.h"
#include "FolderScoutPropPage.h"
#include "resource.h"

namespace folderscout {

namespace {

// Objects in one source file are built in the order they are written and destroyed in reverse, so
// the module exists before either factory and outlives both.
COleControlModule theModule;  // before the factories, which join it

// With bRegister FALSE the class id and program id are enough, so the display name is loaded only
// when registering.
HRESULT UpdateControlClass(COleObjectFactory* factory, BOOL bRegister) {
  if (!bRegister) return AfxOleUnregisterClass(factory->GetClassID(), factory->GetProgID());
  const std::u16string wide = AfxModuleString(IDS_FOLDERSCOUT);
  const std::string name(wide.begin(), wide.end());  // the resource text is ASCII
  return AfxOleRegisterControlClass(factory->GetClassID(), factory->GetProgID(), name.c_str(), IDB_FOLDERSCOUT,
                                    kMiscStatus, LIBID_FolderScout, kVersionMajor, kVersionMinor);
}

HRESULT UpdatePageClass(COleObjectFactory* factory, BOOL bRegister) {
  if (!bRegister) return AfxOleUnregisterClass(factory->GetClassID(), factory->GetProgID());
  const std::u16string wide = AfxModuleString(IDS_FOLDERSCOUT_PPG);
  const std::string name(wide.begin(), wide.end());
  return AfxOleRegisterPropertyPageClass(factory->GetClassID(), factory->GetProgID(), name.c_str());
}

COleObjectFactory controlFactory(CLSID_FolderScout, kControlProgId, &CFolderScoutCtrl::Create, &UpdateControlClass);
COleObjectFactory pageFactory(CLSID_FolderScoutPropPage, kPageProgId, &CFolderScoutPropPage::Create,
                              &UpdatePageClass);

}  // namespace

COleControlModule& Module() { return theModule; }

}  // namespace folderscout

using namespace folderscout;

extern "C" {

// The type library is registered before the classes, and the first failure ends the call with the
// code for the half that failed.
HRESULT DllRegisterServer() {
  // Makes this module's state current until the function returns, because the class updaters load
  // display names from the module's strings.
  AfxManageModuleState state(&Module());
  if (FAILED(AfxOleRegisterTypeLib(LIBID_FolderScout))) return SELFREG_E_TYPELIB;
  // Reaches UpdateControlClass and UpdatePageClass through the factories that joined the module;
  // TRUE and FALSE arrive there as bRegister.
  if (FAILED(Module().UpdateRegistryAll(TRUE))) return SELFREG_E_CLASS;
  return S_OK;
}

HRESULT DllUnregisterServer() {
  AfxManageModuleState state(&Module());
  if (FAILED(AfxOleUnregisterTypeLib(LIBID_FolderScout, kVersionMajor, kVersionMinor, kLibLocale)))
    return SELFREG_E_TYPELIB;
  if (FAILED(Module().UpdateRegistryAll(FALSE))) return SELFREG_E_CLASS;
  return S_OK;
}

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return Module().GetClassObject(rclsid, riid, ppv);
}

// COM unloads the library only on S_OK, so the answer is left to the module.
HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }

}
