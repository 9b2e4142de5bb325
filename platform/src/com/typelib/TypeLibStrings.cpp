// Text conversions of the type-library code.
#include <windows.h>

#include "com/typelib/TypeLibStrings.h"

#include "platform/winfile.h"

namespace zk {
namespace typelib {

// Walks the UTF-16 units and writes one to four bytes per code point. The pair D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes.
std::string Utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned long c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // The low half was used with the high one; without this step it would come round again as an
      // unpaired surrogate.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf16(const std::string& s) {
  std::u16string out;
  if (s.empty()) return out;
  // This call only measures. The length is passed explicitly, so n counts no terminator.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  // A failed conversion still gives text, one unit per input byte.
  if (n <= 0) return std::u16string(s.begin(), s.end());
  out.resize(size_t(n));
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &out[0], n);
  return out;
}

std::string NativePath(const std::u16string& path) { return ZkNativePath(Utf8(path).c_str()); }

}  // namespace typelib
}  // namespace zk
