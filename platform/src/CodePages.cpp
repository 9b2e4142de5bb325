// MultiByteToWideChar / WideCharToMultiByte for Windows-1252, ISO-8859-1,
// UTF-8 and UTF-7.
#include <windows.h>

#include <string.h>

#include "LastError.h"

namespace zk {
namespace {

// UTF-7, as Windows numbers it.
const UINT kCodePageUtf7 = 65000;

// Windows-1252 bytes 0x80-0x9F as Unicode. The other bytes are ISO-8859-1
// (byte value = code point). The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same value,
// as Windows maps them.
const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// A base letter, a combining accent, and the precomposed character they make.
struct Composition {
  char16_t base;
  char16_t mark;
  char16_t composed;
};

// Every precomposed letter of Windows-1252 (the ones WC_COMPOSITECHECK can
// produce and MB_COMPOSITE takes apart).
const Composition kCompositions[] = {
    // U+0300 grave
    {'A', 0x0300, 0x00C0}, {'E', 0x0300, 0x00C8}, {'I', 0x0300, 0x00CC}, {'O', 0x0300, 0x00D2},
    {'U', 0x0300, 0x00D9}, {'a', 0x0300, 0x00E0}, {'e', 0x0300, 0x00E8}, {'i', 0x0300, 0x00EC},
    {'o', 0x0300, 0x00F2}, {'u', 0x0300, 0x00F9},
    // U+0301 acute
    {'A', 0x0301, 0x00C1}, {'E', 0x0301, 0x00C9}, {'I', 0x0301, 0x00CD}, {'O', 0x0301, 0x00D3},
    {'U', 0x0301, 0x00DA}, {'Y', 0x0301, 0x00DD}, {'a', 0x0301, 0x00E1}, {'e', 0x0301, 0x00E9},
    {'i', 0x0301, 0x00ED}, {'o', 0x0301, 0x00F3}, {'u', 0x0301, 0x00FA}, {'y', 0x0301, 0x00FD},
    // U+0302 circumflex
    {'A', 0x0302, 0x00C2}, {'E', 0x0302, 0x00CA}, {'I', 0x0302, 0x00CE}, {'O', 0x0302, 0x00D4},
    {'U', 0x0302, 0x00DB}, {'a', 0x0302, 0x00E2}, {'e', 0x0302, 0x00EA}, {'i', 0x0302, 0x00EE},
    {'o', 0x0302, 0x00F4}, {'u', 0x0302, 0x00FB},
    // U+0303 tilde
    {'A', 0x0303, 0x00C3}, {'N', 0x0303, 0x00D1}, {'O', 0x0303, 0x00D5}, {'a', 0x0303, 0x00E3},
    {'n', 0x0303, 0x00F1}, {'o', 0x0303, 0x00F5},
    // U+0308 diaeresis
    {'A', 0x0308, 0x00C4}, {'E', 0x0308, 0x00CB}, {'I', 0x0308, 0x00CF}, {'O', 0x0308, 0x00D6},
    {'U', 0x0308, 0x00DC}, {'a', 0x0308, 0x00E4}, {'e', 0x0308, 0x00EB}, {'i', 0x0308, 0x00EF},
    {'o', 0x0308, 0x00F6}, {'u', 0x0308, 0x00FC}, {'y', 0x0308, 0x00FF}, {'Y', 0x0308, 0x0178},
    // U+030A ring above
    {'A', 0x030A, 0x00C5}, {'a', 0x030A, 0x00E5},
    // U+030C caron
    {'S', 0x030C, 0x0160}, {'s', 0x030C, 0x0161}, {'Z', 0x030C, 0x017D}, {'z', 0x030C, 0x017E},
    // U+0327 cedilla
    {'C', 0x0327, 0x00C7}, {'c', 0x0327, 0x00E7},
};

enum class Encoding { Windows1252, Latin1, Utf8, Utf7, Unknown };

Encoding EncodingOf(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case CP_WINDOWS_1252:
      return Encoding::Windows1252;
    case CP_LATIN1:
      return Encoding::Latin1;
    case CP_UTF8:
      return Encoding::Utf8;
    case kCodePageUtf7:
      return Encoding::Utf7;
    default:
      return Encoding::Unknown;
  }
}

char16_t DecodeByte(Encoding encoding, unsigned char byte) {
  if (encoding == Encoding::Windows1252 && byte >= 0x80 && byte <= 0x9F) return kWindows1252High[byte - 0x80];
  return byte;
}

// The byte for a code point, or -1 when the code page has none.
int EncodeByte(Encoding encoding, char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (encoding == Encoding::Latin1) return c <= 0xFF ? static_cast<int>(c) : -1;
  if (c >= 0xA0 && c <= 0xFF) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i) {
    if (kWindows1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

bool IsCombiningMark(char16_t c) { return c >= 0x0300 && c <= 0x036F; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

const Composition* FindComposition(char16_t base, char16_t mark) {
  for (const Composition& c : kCompositions) {
    if (c.base == base && c.mark == mark) return &c;
  }
  return nullptr;
}

const Composition* FindDecomposition(char16_t composed) {
  for (const Composition& c : kCompositions) {
    if (c.composed == composed) return &c;
  }
  return nullptr;
}

// Where converted units go: counted always, stored while there is room. With
// no buffer (size 0) it only counts.
template <class Unit>
struct Sink {
  Unit* out;
  int capacity;
  int count = 0;
  bool overflow = false;

  void Put(Unit unit) {
    if (out) {
      if (count < capacity) out[count] = unit;
      else overflow = true;
    }
    ++count;
  }
};

void PutCodePoint(Sink<WCHAR>& sink, char32_t c) {
  if (c < 0x10000) {
    sink.Put(static_cast<WCHAR>(c));
  } else {
    c -= 0x10000;
    sink.Put(static_cast<WCHAR>(0xD800 + (c >> 10)));
    sink.Put(static_cast<WCHAR>(0xDC00 + (c & 0x3FF)));
  }
}

// Decodes UTF-8; each ill-formed part (its longest valid beginning, at least
// one byte) becomes U+FFFD, or ends the conversion with false when strict.
bool DecodeUtf8(const unsigned char* s, size_t n, bool strict, Sink<WCHAR>& sink) {
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      sink.Put(b);
      ++i;
      continue;
    }
    int need;
    char32_t c;
    unsigned char low = 0x80, high = 0xBF;  // range of the next byte
    if (b >= 0xC2 && b <= 0xDF) { need = 1; c = b & 0x1F; }
    else if (b == 0xE0) { need = 2; c = b & 0x0F; low = 0xA0; }
    else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) { need = 2; c = b & 0x0F; }
    else if (b == 0xED) { need = 2; c = b & 0x0F; high = 0x9F; }  // no surrogates
    else if (b == 0xF0) { need = 3; c = b & 0x07; low = 0x90; }
    else if (b >= 0xF1 && b <= 0xF3) { need = 3; c = b & 0x07; }
    else if (b == 0xF4) { need = 3; c = b & 0x07; high = 0x8F; }  // up to U+10FFFF
    else { need = -1; c = 0; }
    size_t j = i + 1;
    int got = 0;
    while (need > 0 && got < need && j < n && s[j] >= low && s[j] <= high) {
      c = (c << 6) | (s[j] & 0x3F);
      low = 0x80;
      high = 0xBF;
      ++j;
      ++got;
    }
    if (got != need) {
      if (strict) return false;
      sink.Put(0xFFFD);
    } else {
      PutCodePoint(sink, c);
    }
    i = j;
  }
  return true;
}

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD, or ends the
// conversion with false when strict.
bool EncodeUtf8(const WCHAR* s, size_t n, bool strict, Sink<char>& sink) {
  for (size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (IsHighSurrogate(s[i]) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(s[i]) || IsLowSurrogate(s[i])) {
      if (strict) return false;
      c = 0xFFFD;
    }
    if (c < 0x80) {
      sink.Put(static_cast<char>(c));
    } else if (c < 0x800) {
      sink.Put(static_cast<char>(0xC0 | (c >> 6)));
      sink.Put(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      sink.Put(static_cast<char>(0xE0 | (c >> 12)));
      sink.Put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      sink.Put(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      sink.Put(static_cast<char>(0xF0 | (c >> 18)));
      sink.Put(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      sink.Put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      sink.Put(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

// UTF-7 (RFC 2152): a character of the safe set stands for itself; any
// other unit goes, as 16 bits, into a run of modified base64 (no "="
// padding) opened by "+" and closed by "-". "+-" is a plus sign outside a
// run. Only the letters, digits, '(),-./:? and the white space are written
// as themselves: the optional punctuation of the RFC is not safe in every
// transport, so it is encoded too.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a base64 letter, or -1.
int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsUtf7Direct(char16_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '\'': case '(': case ')': case ',': case '-': case '.': case '/': case ':': case '?':
    case ' ': case '\t': case '\r': case '\n': case 0:
      return true;
    default:
      return false;
  }
}

// Decodes UTF-7. A run may end with the end of the text. A run whose last
// bits do not make whole zero-padded units, a "+" followed by neither base64
// nor "-" (the end of the text included), and a byte outside 7-bit ASCII are
// ill-formed: the conversion ends with false, since there is no telling
// which characters were meant.
bool DecodeUtf7(const unsigned char* s, size_t n, Sink<WCHAR>& sink) {
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i++];
    if (b >= 0x80) return false;
    if (b != '+') {
      sink.Put(b);
      continue;
    }
    if (i < n && s[i] == '-') {  // "+-"
      sink.Put('+');
      ++i;
      continue;
    }
    if (i == n || Base64Value(s[i]) < 0) return false;  // a run of nothing
    uint32_t bits = 0;
    int count = 0;  // bits held in `bits`, below 16 between units
    while (i < n) {
      int value = Base64Value(s[i]);
      if (value < 0) break;
      ++i;
      bits = ((bits << 6) | static_cast<uint32_t>(value)) & 0x3FFFFF;
      count += 6;
      if (count >= 16) {
        count -= 16;
        sink.Put(static_cast<WCHAR>(bits >> count));
        bits &= (1u << count) - 1;
      }
    }
    // What is left is the padding of the last unit: fewer than 6 bits, all 0.
    if (count >= 6 || bits != 0) return false;
    if (i < n && s[i] == '-') ++i;  // the "-" only closes the run
  }
  return true;
}

void EncodeUtf7(const WCHAR* s, size_t n, Sink<char>& sink) {
  bool inRun = false;
  uint32_t bits = 0;
  int count = 0;  // bits held in `bits`, below 6 between units
  auto closeRun = [&] {
    if (count > 0) sink.Put(kBase64[(bits << (6 - count)) & 0x3F]);
    sink.Put('-');
    inRun = false;
    bits = 0;
    count = 0;
  };
  for (size_t i = 0; i < n; ++i) {
    char16_t c = s[i];
    if (IsUtf7Direct(c)) {
      if (inRun) closeRun();
      sink.Put(static_cast<char>(c));
      continue;
    }
    if (c == '+' && !inRun) {
      sink.Put('+');
      sink.Put('-');
      continue;
    }
    if (!inRun) {
      sink.Put('+');
      inRun = true;
    }
    bits = ((bits << 16) | c) & 0x3FFFFF;
    count += 16;
    while (count >= 6) {
      count -= 6;
      sink.Put(kBase64[(bits >> count) & 0x3F]);
    }
    bits &= (1u << count) - 1;
  }
  if (inRun) closeRun();
}

void DecodeSingleByte(Encoding encoding, DWORD flags, const unsigned char* s, size_t n,
                      Sink<WCHAR>& sink) {
  for (size_t i = 0; i < n; ++i) {
    char16_t c = DecodeByte(encoding, s[i]);
    const Composition* parts = (flags & MB_COMPOSITE) ? FindDecomposition(c) : nullptr;
    if (parts) {
      sink.Put(parts->base);
      sink.Put(parts->mark);
    } else {
      sink.Put(c);
    }
  }
}

struct DefaultChar {
  char byte;          // what replaces an unmappable character
  bool used = false;  // whether it replaced anything
};

void PutOrDefault(Encoding encoding, char32_t c, DefaultChar& fallback, Sink<char>& sink) {
  int byte = EncodeByte(encoding, c);
  if (byte < 0) {
    fallback.used = true;
    sink.Put(fallback.byte);
  } else {
    sink.Put(static_cast<char>(byte));
  }
}

void EncodeSingleByte(Encoding encoding, DWORD flags, const WCHAR* s, size_t n, DefaultChar& fallback,
                      Sink<char>& sink) {
  for (size_t i = 0; i < n; ++i) {
    char16_t c = s[i];
    if ((flags & WC_COMPOSITECHECK) && i + 1 < n && IsCombiningMark(s[i + 1]) && !IsCombiningMark(c)) {
      const Composition* composition = FindComposition(c, s[i + 1]);
      if (composition && EncodeByte(encoding, composition->composed) >= 0) {
        sink.Put(static_cast<char>(EncodeByte(encoding, composition->composed)));
        ++i;
        continue;
      }
      if (flags & WC_DISCARDNS) {  // keep the letter, drop the accent
        PutOrDefault(encoding, c, fallback, sink);
        ++i;
        continue;
      }
      if (flags & WC_DEFAULTCHAR) {  // the pair becomes one default character
        fallback.used = true;
        sink.Put(fallback.byte);
        ++i;
        continue;
      }
      // WC_SEPCHARS: the letter and the accent are converted one by one.
    }
    if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
      ++i;  // a pair is one character: one default character
      fallback.used = true;
      sink.Put(fallback.byte);
      continue;
    }
    PutOrDefault(encoding, c, fallback, sink);
  }
}

}  // namespace
}  // namespace zk

using zk::Encoding;

extern "C" {

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
  Encoding encoding = zk::EncodingOf(CodePage);
  if (encoding == Encoding::Unknown || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 ||
      cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr)) {
    return zk::Fail<int>(ERROR_INVALID_PARAMETER, 0);
  }
  if (encoding == Encoding::Utf8) {
    if (dwFlags & ~MB_ERR_INVALID_CHARS) return zk::Fail<int>(ERROR_INVALID_FLAGS, 0);
  } else if (encoding == Encoding::Utf7) {
    if (dwFlags) return zk::Fail<int>(ERROR_INVALID_FLAGS, 0);
  } else if ((dwFlags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) ||
             ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
    return zk::Fail<int>(ERROR_INVALID_FLAGS, 0);
  }
  size_t length = cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  zk::Sink<WCHAR> sink{cchWideChar > 0 ? lpWideCharStr : nullptr, cchWideChar};
  if (encoding == Encoding::Utf8) {
    if (!zk::DecodeUtf8(bytes, length, (dwFlags & MB_ERR_INVALID_CHARS) != 0, sink)) {
      return zk::Fail<int>(ERROR_NO_UNICODE_TRANSLATION, 0);
    }
  } else if (encoding == Encoding::Utf7) {
    if (!zk::DecodeUtf7(bytes, length, sink)) return zk::Fail<int>(ERROR_NO_UNICODE_TRANSLATION, 0);
  } else {
    zk::DecodeSingleByte(encoding, dwFlags, bytes, length, sink);
  }
  if (sink.overflow) return zk::Fail<int>(ERROR_INSUFFICIENT_BUFFER, 0);
  return sink.count;
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
  Encoding encoding = zk::EncodingOf(CodePage);
  if (encoding == Encoding::Unknown || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 ||
      cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr)) {
    return zk::Fail<int>(ERROR_INVALID_PARAMETER, 0);
  }
  if (encoding == Encoding::Utf8) {
    if (lpDefaultChar || lpUsedDefaultChar) return zk::Fail<int>(ERROR_INVALID_PARAMETER, 0);
    if (dwFlags & ~WC_ERR_INVALID_CHARS) return zk::Fail<int>(ERROR_INVALID_FLAGS, 0);
  } else if (encoding == Encoding::Utf7) {
    if (lpDefaultChar || lpUsedDefaultChar) return zk::Fail<int>(ERROR_INVALID_PARAMETER, 0);
    if (dwFlags) return zk::Fail<int>(ERROR_INVALID_FLAGS, 0);
  } else if (dwFlags & ~(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS)) {
    return zk::Fail<int>(ERROR_INVALID_FLAGS, 0);
  }
  size_t length = cchWideChar == -1 ? static_cast<size_t>(lstrlenW(lpWideCharStr)) + 1
                                    : static_cast<size_t>(cchWideChar);
  zk::Sink<char> sink{cbMultiByte > 0 ? lpMultiByteStr : nullptr, cbMultiByte};
  if (encoding == Encoding::Utf8) {
    if (!zk::EncodeUtf8(lpWideCharStr, length, (dwFlags & WC_ERR_INVALID_CHARS) != 0, sink)) {
      return zk::Fail<int>(ERROR_NO_UNICODE_TRANSLATION, 0);
    }
  } else if (encoding == Encoding::Utf7) {
    zk::EncodeUtf7(lpWideCharStr, length, sink);
  } else {
    zk::DefaultChar fallback{lpDefaultChar ? lpDefaultChar[0] : '?'};
    zk::EncodeSingleByte(encoding, dwFlags, lpWideCharStr, length, fallback, sink);
    if (lpUsedDefaultChar) *lpUsedDefaultChar = fallback.used ? TRUE : FALSE;
  }
  if (sink.overflow) return zk::Fail<int>(ERROR_INSUFFICIENT_BUFFER, 0);
  return sink.count;
}

int lstrlenW(LPCWSTR lpString) {
  if (!lpString) return 0;
  int n = 0;
  while (lpString[n]) ++n;
  return n;
}

}  // extern "C"
