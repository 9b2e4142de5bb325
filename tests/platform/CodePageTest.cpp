// Windows-1252, UTF-8 and UTF-7 conversions with the Win32 count semantics.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Converts one byte with the ANSI code page.
char16_t Widen(unsigned char byte) {
  char in = static_cast<char>(byte);
  WCHAR out[2] = {0, 0};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, &in, 1, out, 2), 1);
  return out[0];
}

// Converts one UTF-16 unit with the ANSI code page and the run time's flags.
std::string Narrow(char16_t c, BOOL* usedDefault = nullptr) {
  char out[4] = {0};
  int n = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_SEPCHARS | WC_DEFAULTCHAR, &c, 1, out,
                              sizeof out, "?", usedDefault);
  return std::string(out, n);
}

struct CodePoint {
  unsigned char byte;
  char16_t unicode;
};

// The exact points: the euro sign, the 0x80-0x9F block, the five undefined
// bytes, and Latin-1.
const CodePoint kWindows1252[] = {
    {0x41, u'A'},    {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E},
    {0x85, 0x2026},  {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160},
    {0x8B, 0x2039},  {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090},
    {0x91, 0x2018},  {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013},
    {0x97, 0x2014},  {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153},
    {0x9D, 0x009D},  {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
};

TEST(Windows1252Test, BytesMapToTheExactCodePoints) {
  for (const CodePoint& p : kWindows1252) {
    EXPECT_EQ(static_cast<int>(Widen(p.byte)), static_cast<int>(p.unicode)) << "byte 0x" << std::hex << int(p.byte);
    EXPECT_EQ(Narrow(p.unicode), std::string(1, static_cast<char>(p.byte))) << "U+" << std::hex << int(p.unicode);
  }
}

TEST(Windows1252Test, EveryByteSurvivesARoundTrip) {
  char bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  WCHAR wide[256];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, bytes, 256, wide, 256), 256);
  char back[256];
  BOOL usedDefault = TRUE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 256, back, 256, nullptr, &usedDefault), 256);
  EXPECT_FALSE(usedDefault);
  EXPECT_EQ(std::string(back, 256), std::string(bytes, 256));
}

TEST(Windows1252Test, CharactersOutsideTheCodePageBecomeTheDefaultChar) {
  BOOL usedDefault = FALSE;
  EXPECT_EQ(Narrow(0x4E00, &usedDefault), "?");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(Narrow(0x0080), "?") << "U+0080 is no Windows-1252 character (0x80 is the euro sign)";
  EXPECT_EQ(Narrow(0x0100), "?") << "no best-fit mapping";
  const WCHAR text[] = u"a\u4E00b";
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 3, out, sizeof out, "#", nullptr), 3);
  EXPECT_EQ(std::string(out, 3), "a#b");
  const WCHAR pair[] = u"\U0001F600";  // one character in two units: one default char
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, pair, 2, out, sizeof out, nullptr, nullptr), 1);
  EXPECT_EQ(out[0], '?');
}

TEST(Windows1252Test, CompositeCheckComposesAccents) {
  const WCHAR decomposed[] = u"e\u0301t\u00E9 S\u030C";  // e + acute, é, S + caron
  char out[16];
  int n = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_SEPCHARS | WC_DEFAULTCHAR, decomposed, -1, out,
                              sizeof out, "?", nullptr);
  EXPECT_EQ(std::string(out, n), std::string("\xE9t\xE9 \x8A", 6));
  // Without the check the accent is a character of its own, which does not map.
  n = WideCharToMultiByte(CP_ACP, 0, decomposed, 2, out, sizeof out, nullptr, nullptr);
  EXPECT_EQ(std::string(out, n), "e?");
}

TEST(Windows1252Test, AccentWithoutPrecomposedFormFollowsTheFlags) {
  const WCHAR text[] = u"x\u0301";
  char out[8];
  int n = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_SEPCHARS, text, 2, out, sizeof out, nullptr, nullptr);
  EXPECT_EQ(std::string(out, n), "x?");
  n = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_DEFAULTCHAR, text, 2, out, sizeof out, nullptr, nullptr);
  EXPECT_EQ(std::string(out, n), "?");
  n = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_DISCARDNS, text, 2, out, sizeof out, nullptr, nullptr);
  EXPECT_EQ(std::string(out, n), "x");
}

TEST(Windows1252Test, CompositeFlagDecomposes) {
  WCHAR out[8];
  int n = MultiByteToWideChar(CP_ACP, MB_COMPOSITE, "\xE9", 1, out, 8);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(out[0], u'e');
  EXPECT_EQ(out[1], 0x0301);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_COMPOSITE | MB_PRECOMPOSED, "a", 1, out, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(CountSemanticsTest, MinusOneIncludesTheTerminator) {
  WCHAR wide[8];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 8), 4);
  EXPECT_EQ(wide[3], 0);
  char narrow[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, narrow, 8, nullptr, nullptr), 4);
  EXPECT_STREQ(narrow, "abc");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 8), 3) << "an explicit count converts no terminator";
}

TEST(CountSemanticsTest, SizeZeroAsksForTheSizeNeeded) {
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "hello", -1, nullptr, 0), 6);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE2\x82\xAC", 3, nullptr, 0), 1);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"hello", 5, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, nullptr, 0, nullptr, nullptr), 4);
}

TEST(CountSemanticsTest, OutputTooSmallFails) {
  WCHAR wide[2];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char narrow[2];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, narrow, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CountSemanticsTest, BadArgumentsAreRefused) {
  WCHAR wide[4];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(932, 0, "abc", 3, wide, 4), 0) << "no Japanese code page";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Utf8Test, RoundTripsEveryPlane) {
  const char utf8[] = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A é € 😀
  WCHAR wide[8];
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 8);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(std::u16string(wide, 5), u"A\u00E9\u20AC\U0001F600");
  char back[16];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, sizeof back, nullptr, nullptr), 11);
  EXPECT_STREQ(back, utf8);
}

TEST(Utf8Test, InvalidBytesBecomeReplacementCharacters) {
  const struct {
    const char* bytes;
    std::u16string expected;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},                       // cut short
      {"\xE2\x82" "x", u"\uFFFDx"},               // the valid beginning is one ill-formed part
      {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // an encoded surrogate
  };
  for (const auto& c : cases) {
    WCHAR wide[8];
    int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes, static_cast<int>(strlen(c.bytes)), wide, 8);
    EXPECT_EQ(std::u16string(wide, n), c.expected);
  }
  WCHAR wide[8];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(Utf8Test, FlagsAndDefaultCharAreRefusedAsOnWindows) {
  WCHAR wide[4];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  char narrow[4];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, "?", nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const WCHAR lone[] = {0xD800, u'x'};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 2, narrow, 4, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(narrow, 4), "\xEF\xBF\xBDx");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 2, narrow, 4, nullptr, nullptr), 0);
}

TEST(WideStringTest, LengthCountsUnits) {
  EXPECT_EQ(lstrlenW(u"abc"), 3);
  EXPECT_EQ(lstrlenW(u""), 0);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(sizeof(WCHAR), 2u);
}

}  // namespace

namespace {

const UINT kUtf7 = 65000;

std::string ToUtf7(const std::u16string& text) {
  int n = WideCharToMultiByte(kUtf7, 0, reinterpret_cast<LPCWCH>(text.data()), static_cast<int>(text.size()),
                              nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    EXPECT_EQ(WideCharToMultiByte(kUtf7, 0, reinterpret_cast<LPCWCH>(text.data()), static_cast<int>(text.size()),
                                  &out[0], n, nullptr, nullptr),
              n);
  }
  return out;
}

// The units of the UTF-7 bytes; `ok` is false when the conversion failed.
std::u16string FromUtf7(const std::string& bytes, bool& ok) {
  WCHAR wide[64];
  int n = MultiByteToWideChar(kUtf7, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 64);
  ok = n > 0;
  return std::u16string(wide, static_cast<size_t>(n > 0 ? n : 0));
}

// Each text and its exact encoding: letters, digits, white space and
// '(),-./:? stand for themselves, a plus sign outside a run is "+-", and every
// other unit goes into a base64 run that "-" always closes.
const struct {
  std::u16string text;
  std::string utf7;
} kUtf7Cases[] = {
    {u"Hi Mom -\u263A-!", "Hi Mom -+Jjo--+ACE-"},
    {u"A\u2262\u0391.", "A+ImIDkQ-."},
    {u"\u65E5\u672C\u8A9E", "+ZeVnLIqe-"},
    {u"\u00A3", "+AKM-"},
    {u"\u00A3+", "+AKMAKw-"},  // inside a run the plus is base64 too
    {u"1 + 1", "1 +- 1"},
    {u"~\\", "+AH4AXA-"},
    {u"\U0001F600", "+2D3eAA-"},  // a surrogate pair is two units
    {u"(a,b)/c:d?'e'\t\r\n", "(a,b)/c:d?'e'\t\r\n"},
};

TEST(Utf7Test, EncodesAndDecodesExactly) {
  for (const auto& c : kUtf7Cases) {
    EXPECT_EQ(ToUtf7(c.text), c.utf7);
    bool ok = false;
    EXPECT_EQ(FromUtf7(c.utf7, ok), c.text) << c.utf7;
    EXPECT_TRUE(ok) << c.utf7;
  }
}

TEST(Utf7Test, DecodesTheFormsOtherEncodersWrite) {
  const struct {
    std::string utf7;
    std::u16string text;
  } cases[] = {
      {"A+ImIDkQ.", u"A\u2262\u0391."},  // a run closed by a character that is not base64
      {"+AKM", u"\u00A3"},               // a run ended by the end of the text
      {"+AKM-+AKM-", u"\u00A3\u00A3"},
      {"Hi Mom -+Jjo--!", u"Hi Mom -\u263A-!"},  // optional punctuation written as itself
      {"+AKM--", u"\u00A3-"},            // only the first "-" closes the run
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(FromUtf7(c.utf7, ok), c.text) << c.utf7;
    EXPECT_TRUE(ok) << c.utf7;
  }
}

TEST(Utf7Test, IllFormedInputFails) {
  const char* cases[] = {
      "+AK-",   // 12 bits: a unit cut short
      "+A",     // 6 bits left at the end
      "+AKN-",  // the padding bits are not zero
      "+!",     // a plus sign opening nothing
      "x+",
      "a\xA3",  // not 7-bit
  };
  for (const char* c : cases) {
    WCHAR wide[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(kUtf7, 0, c, static_cast<int>(strlen(c)), wide, 8), 0) << c;
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION) << c;
  }
}

TEST(Utf7Test, CountsFlagsAndDefaultChar) {
  // -1 converts the terminator, which is written as itself.
  WCHAR wide[4];
  ASSERT_EQ(MultiByteToWideChar(kUtf7, 0, "+AKM-", -1, wide, 4), 2);
  EXPECT_EQ(std::u16string(wide, 2), std::u16string(u"\u00A3\0", 2));
  char narrow[8];
  ASSERT_EQ(WideCharToMultiByte(kUtf7, 0, u"\u00A3", -1, narrow, sizeof narrow, nullptr, nullptr), 6);
  EXPECT_STREQ(narrow, "+AKM-");
  // One unit can take five bytes: four are too few.
  EXPECT_EQ(WideCharToMultiByte(kUtf7, 0, u"\u00A3", 1, narrow, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(kUtf7, MB_ERR_INVALID_CHARS, "a", 1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(MultiByteToWideChar(kUtf7, MB_PRECOMPOSED, "a", 1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(WideCharToMultiByte(kUtf7, WC_COMPOSITECHECK, u"a", 1, narrow, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(WideCharToMultiByte(kUtf7, 0, u"a", 1, narrow, 4, "?", nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
