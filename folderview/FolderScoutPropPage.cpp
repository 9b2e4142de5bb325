/*
 * Builds the control's property page from its dialog and caption resources, one new object per
 * Create call.
 */
#include "FolderScoutPropPage.h"

#include "resource.h"

namespace folderscout {

CFolderScoutPropPage::CFolderScoutPropPage()
    : COlePropertyPage(IDD_PROPPAGE_FOLDERSCOUT, IDS_FOLDERSCOUT_PPG_CAPTION) {}

IUnknown* CFolderScoutPropPage::Create() { return new CFolderScoutPropPage(); }

}  // namespace folderscout
