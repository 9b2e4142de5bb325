// ZProperyPage: the control's property page.
//
// An empty page on the module's dialog template 200 (a child window of
// 372 x 240 dialog units in 8-point "MS Sans Serif", without controls):
// a control's properties are its script's, set through its methods, so the
// page has nothing to exchange. It is a COM object of its own, the
// framework's COlePropertyPage over this module's resources. The control's
// ISpecifyPropertyPages names the page's class; while the module serves a
// control it offers that class to the process (an in-process class
// registration) and answers it from DllGetClassObject, so a container
// creates the page as it creates any page. The page may also be made by
// its class name.
//
// The page's code is the module's: the module stays loaded while a page
// lives or a container holds the page's class locked.
#pragma once

#include "platform/afxctl.h"

namespace zkocx {

// The page's class, the same in every control module (a process runs one
// control, see ControlHost.h).
extern const CLSID CLSID_ZProperyPage;

class ZProperyPage : public COlePropertyPage {
 public:
  static const char kClassName[];  // "ZProperyPage"

  // A new page with one reference when the name is the page's class name
  // (case-sensitive), else null.
  static IUnknown* CreateObject(const char* className);
  // Whether any page lives or the page's class is locked.
  static bool InUse();

 private:
  ZProperyPage();
  ~ZProperyPage() override;
};

// The class factory of the page, a static object of the module.
IClassFactory* PropertyPageFactory();
// Offers the page's class to the process, and withdraws it again; each
// does nothing when already done.
void OfferPropertyPageClass();
void WithdrawPropertyPageClass();

}  // namespace zkocx
