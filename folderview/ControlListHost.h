// ControlListHost.h: what the file list asks of the FolderScout control,
// answered through the control's events (GetTextForColumn,
// CompareForColumn, SetLargeIconFromFile) and its module's icons. The
// list's texts are UTF-8 (the layer's paths), the events' UTF-16; the
// window that makes the list (ViewChildren) passes one of these to it and
// answers the layout and fallback calls itself by deriving from it.
#pragma once

#include "FileList.h"
#include "FolderScoutCtrl.h"

namespace folderscout {

std::u16string Utf16FromUtf8(const std::string& text);
std::string Utf8FromUtf16(const std::u16string& text);

class ControlListHost : public FileListHost {
 public:
  explicit ControlListHost(CFolderScoutCtrl* control) : control_(control) {}

  std::string TextForColumn(const std::string& column, const std::string& path) override;
  int CompareForColumn(const std::string& column, const std::string& first, const std::string& second) override;
  HICON LargeIconFromFile(const std::string& path, int size) override;
  HICON LoadListIcon(UINT id, int size) override;

 private:
  CFolderScoutCtrl* control_;
};

}  // namespace folderscout
