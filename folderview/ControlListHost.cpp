/*
 * Carries the list's UTF-8 strings to the control's UTF-16 events and brings the answers back.
 * Column texts pass through both converters, comparisons through the first alone, and a picture is
 * reduced to an icon handle that the receiver owns. The host keeps nothing but the control
 * pointer, so the control must outlive it.
 */
#include "ControlListHost.h"

#include "platform/winicon.h"
#include "platform/wintext.h"

namespace folderscout {

// Sizes first, converts second. The length is passed explicitly, so no terminator is counted: the
// two bytes of "é" give n = 1. A failed sizing call gives an empty string.
std::u16string Utf16FromUtf8(const std::string& text) {
  if (text.empty()) return std::u16string();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<LPWSTR>(&wide[0]),
                        n);
  return wide;
}

std::string Utf8FromUtf16(const std::u16string& text) {
  if (text.empty()) return std::string();
  auto wide = reinterpret_cast<LPCWSTR>(text.data());
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), &narrow[0], n, nullptr, nullptr);
  return narrow;
}

std::string ControlListHost::TextForColumn(const std::string& column, const std::string& path) {
  return Utf8FromUtf16(control_->FireGetTextForColumn(Utf16FromUtf8(column), Utf16FromUtf8(path)));
}

int ControlListHost::CompareForColumn(const std::string& column, const std::string& first,
                                      const std::string& second) {
  return static_cast<int>(
      control_->FireCompareForColumn(Utf16FromUtf8(column), Utf16FromUtf8(first), Utf16FromUtf8(second)));
}

// Returns 0 when the container gives no picture or one that is not an icon.
HICON ControlListHost::LargeIconFromFile(const std::string& path, int size) {
  IPictureDisp* given = control_->FireSetLargeIconFromFile(Utf16FromUtf8(path), static_cast<SHORT>(size),
                                                           static_cast<SHORT>(size));
  if (!given) return 0;
  HICON icon = 0;
  IPicture* picture = nullptr;
  // QueryInterface adds a reference of its own, hence the two releases below.
  if (SUCCEEDED(given->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture)))) {
    SHORT type = 0;
    OLE_HANDLE handle = 0;
    // The type is tested first because a bitmap picture's handle is no icon.
    if (SUCCEEDED(picture->get_Type(&type)) && type == PICTYPE_ICON && SUCCEEDED(picture->get_Handle(&handle)))
      icon = CopyIcon(static_cast<HICON>(handle));  // the list destroys its copy, the container keeps its own
    picture->Release();
  }
  given->Release();
  return icon;
}

HICON ControlListHost::LoadListIcon(UINT id, int size) {
  return static_cast<HICON>(LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
}

}  // namespace folderscout
