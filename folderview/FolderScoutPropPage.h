// FolderScoutPropPage.h: the control's one property page, "General": an
// empty page of dialog 200 (the properties are set through the container's
// property browser).
#pragma once

#include "platform/afxctl.h"

namespace folderscout {

class CFolderScoutPropPage : public COlePropertyPage {
 public:
  CFolderScoutPropPage();
  static IUnknown* Create();
};

}  // namespace folderscout
