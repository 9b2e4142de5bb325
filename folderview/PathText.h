// PathText.h: the control keeps its paths and texts in UTF-16 (as the
// automation interface hands them over); the layer's file calls and the
// controls' texts take the ANSI code page. These convert between the two,
// a character the code page lacks becoming "?".
#pragma once

#include <string>

#include "platform/wintext.h"

namespace folderscout {

inline std::string Ansi(const std::u16string& text) {
  if (text.empty()) return std::string();
  const LPCWCH wide = reinterpret_cast<LPCWCH>(text.data());
  int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0, "?", nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), &out[0], n, "?", nullptr);
  return out;
}

inline std::u16string Wide(const std::string& text) {
  if (text.empty()) return std::u16string();
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<LPWSTR>(&out[0]), n);
  return out;
}

// Upper case of the ASCII letters only: drive letters and the paths the tree
// keys by; other characters keep their case, as the file system keeps them.
inline std::u16string UpperAscii(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

}  // namespace folderscout
