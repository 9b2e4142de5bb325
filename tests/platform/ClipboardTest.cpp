// The clipboard: opening rules, ownership of the data, the forms made from
// each other, registered formats and the external text hand-off.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "clip/ExternalTextClipboard.h"

namespace {

// The returned handle is unlocked and the caller owns it until SetClipboardData accepts it.
// Exactly n bytes are copied, so a caller that wants a terminating zero must count it in n, as
// sizeof does for a literal array.
HGLOBAL Block(const void* bytes, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), bytes, n);
  GlobalUnlock(h);
  return h;
}

// Reads up to the first zero, so it suits only blocks that hold one. A handle that cannot be
// locked reads as an empty string, so a missing form fails the comparison instead of crashing the
// test.
std::string AnsiOf(HANDLE h) {
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string s = p ? p : "";
  GlobalUnlock(h);
  return s;
}

std::u16string WideOf(HANDLE h) {
  const char16_t* p = static_cast<const char16_t*>(GlobalLock(h));
  std::u16string s = p ? p : u"";
  GlobalUnlock(h);
  return s;
}

// Opens and empties the clipboard for one test, closes it after.
class Clip : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asserted, since every test in the fixture relies on an open clipboard. Emptying it drops
    // what earlier tests left, so format counts start at zero.
    ASSERT_TRUE(OpenClipboard(0));
    ASSERT_TRUE(EmptyClipboard());
  }
  void TearDown() override {
    // SetUp opened the clipboard with window 0, so GetOpenClipboardWindow has no window to report
    // here and the OpenClipboard call decides whether the cleanup runs.
    if (GetOpenClipboardWindow() || OpenClipboard(0)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
};

TEST(ClipboardOpening, CallsNeedTheClipboardOpen) {
  // Clears the thread's last error so that the code read below can only come from the refused
  // CloseClipboard.
  SetLastError(0);
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
  EXPECT_FALSE(EmptyClipboard());
  HGLOBAL h = Block("x", 2);
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), HANDLE(0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
  // A refused SetClipboardData does not take the block, so it still has to be freed here.
  GlobalFree(h);
  EXPECT_EQ(GetClipboardData(CF_TEXT), HANDLE(0));

  ASSERT_TRUE(OpenClipboard(0));
  BOOL other = TRUE;
  DWORD otherError = 0;
  std::thread t([&] {
    other = OpenClipboard(0);
    // The last error is kept per thread, so it must be read inside the thread that failed and
    // carried out in a local.
    otherError = GetLastError();
  });
  t.join();
  EXPECT_FALSE(other);  // another thread has it open
  EXPECT_EQ(otherError, DWORD(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clip, TextFormsAreMadeFromEachOther) {
  const char text[] = "Zelk caf\xE9";
  HGLOBAL h = Block(text, sizeof text);
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
  EXPECT_EQ(GetClipboardData(CF_TEXT), h);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  // One form was put there and two are made from it; the made ones count before anyone has asked
  // for their data.
  EXPECT_EQ(CountClipboardFormats(), 3);
  EXPECT_EQ(WideOf(GetClipboardData(CF_UNICODETEXT)), u"Zelk caf\u00E9");
  // The OEM form is expected to carry the same bytes as the ANSI one, \xE9 included.
  EXPECT_EQ(AnsiOf(GetClipboardData(CF_OEMTEXT)), text);
  std::vector<UINT> order;
  // Each call takes the previous format and 0 ends the walk. The form that was put there comes
  // first, then the made ones.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) order.push_back(f);
  EXPECT_EQ(order, (std::vector<UINT>{CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT}));

  // New text drops the forms made from the old.
  const char16_t wide[] = u"\u20ACuro";
  SetClipboardData(CF_UNICODETEXT, Block(wide, sizeof wide));
  // Still three, but now two were put there, CF_TEXT and CF_UNICODETEXT, and only CF_OEMTEXT is
  // made.
  EXPECT_EQ(CountClipboardFormats(), 3);
  EXPECT_EQ(AnsiOf(GetClipboardData(CF_TEXT)), "Zelk caf\xE9");  // CF_TEXT was put there, not made
  EmptyClipboard();
  // With CF_TEXT gone, it has to be made from the wide text: U+20AC becomes the single byte 0x80
  // of the Windows-1252 code page.
  SetClipboardData(CF_UNICODETEXT, Block(wide, sizeof wide));
  EXPECT_EQ(AnsiOf(GetClipboardData(CF_TEXT)), "\x80uro");
}

TEST_F(Clip, TextWithoutItsZeroIsReadToTheBlocksEnd) {
  // Four bytes leave no room for a zero, so the conversion must stop at the block's size.
  SetClipboardData(CF_TEXT, Block("abcd", 4));
  EXPECT_EQ(WideOf(GetClipboardData(CF_UNICODETEXT)), u"abcd");
  EmptyClipboard();
  // Five bytes hold x, y and the first byte of z; only whole characters are converted.
  SetClipboardData(CF_UNICODETEXT, Block(u"xyz", 5));  // half a character at the end
  EXPECT_EQ(AnsiOf(GetClipboardData(CF_TEXT)), "xy");
}

TEST_F(Clip, EmptyingFreesTheData) {
  HGLOBAL h = Block("x", 2);
  SetClipboardData(CF_TEXT, h);
  // Asking for the wide form brings a made block into being, so the test can check that emptying
  // frees it as well as the one put there.
  HANDLE made = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(made, HANDLE(0));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GlobalFlags(h), UINT(GMEM_INVALID_HANDLE));
  EXPECT_EQ(GlobalFlags(made), UINT(GMEM_INVALID_HANDLE));
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_EQ(EnumClipboardFormats(0), 0u);
}

// A 2 x 2 8-bit DIB with a table of two colours.
std::vector<uint8_t> SmallDib() {
  // Header, two 4-byte colour entries and two rows. A row has 2 bytes of pixels padded to 4, so
  // the second row starts at bits[4].
  std::vector<uint8_t> d(sizeof(BITMAPINFOHEADER) + 2 * 4 + 2 * 4, 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(d.data());
  h->biSize = sizeof *h;
  h->biWidth = 2;
  h->biHeight = 2;
  h->biPlanes = 1;
  h->biBitCount = 8;
  // Without this an 8-bit DIB is taken to have 256 entries, and the pixels would be looked for far
  // past the block's end.
  h->biClrUsed = 2;
  uint8_t* table = d.data() + sizeof *h;
  // An entry is stored as blue, green, red, reserved, so byte 0 is the blue of entry 0 and byte 4
  // + 2 = 6 the red of entry 1.
  table[0] = 0xFF;  // entry 0: blue
  table[6] = 0xFF;  // entry 1: red
  uint8_t* bits = table + 8;
  bits[0] = 0;  // bottom row: blue, red
  bits[1] = 1;
  bits[4] = 1;  // top row: red, blue
  bits[5] = 0;
  return d;
}

TEST_F(Clip, DibBitmapAndPaletteAreMadeFromEachOther) {
  std::vector<uint8_t> dib = SmallDib();
  SetClipboardData(CF_DIB, Block(dib.data(), dib.size()));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
  HBITMAP bm = HBITMAP(GetClipboardData(CF_BITMAP));
  ASSERT_NE(bm, HBITMAP(0));
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bm);
  // The rows are stored bottom-up, so (0, 0) comes from bits[4], which is index 1, red.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
  // The clipboard owns the bitmap and will delete it on emptying, so it must not stay selected in
  // the DC.
  SelectObject(dc, old);
  HPALETTE pal = HPALETTE(GetClipboardData(CF_PALETTE));
  PALETTEENTRY e[2] = {};
  ASSERT_EQ(GetPaletteEntries(pal, 0, 2, e), 2u);
  EXPECT_EQ(e[0].peBlue, 0xFF);
  EXPECT_EQ(e[1].peRed, 0xFF);

  // And the other way: a bitmap put there gives a DIB of its pixels.
  EmptyClipboard();
  HBITMAP colour = CreateBitmap(3, 2, 1, 32, nullptr);
  old = SelectObject(dc, colour);
  SetPixel(dc, 2, 0, RGB(1, 2, 3));
  SelectObject(dc, old);
  SetClipboardData(CF_BITMAP, colour);
  HANDLE made = GetClipboardData(CF_DIB);
  ASSERT_NE(made, HANDLE(0));
  const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(made));
  EXPECT_EQ(h->biWidth, 3);
  EXPECT_EQ(h->biHeight, 2);
  EXPECT_EQ(h->biBitCount, 32);
  // A 32-bit DIB without masks has no colour table, so the pixels follow the header directly. A
  // row is 3 * 4 = 12 bytes and needs no padding.
  const uint8_t* px = reinterpret_cast<const uint8_t*>(h + 1);
  // Bottom-up: the top row is the second; its third pixel is B, G, R = 3, 2, 1.
  EXPECT_EQ(px[12 + 8], 3);
  EXPECT_EQ(px[12 + 9], 2);
  EXPECT_EQ(px[12 + 10], 1);
  GlobalUnlock(made);
  DeleteDC(dc);
}

TEST_F(Clip, PicturesAreMadeFromEachOther) {
  RECT frame{0, 0, 2540, 1270};  // 96 x 48 pixels
  HDC rec = CreateEnhMetaFileA(0, nullptr, &frame, nullptr);
  Rectangle(rec, 10, 10, 30, 20);
  HENHMETAFILE emf = CloseEnhMetaFile(rec);
  // The metafile now belongs to the clipboard, so the test never deletes it.
  SetClipboardData(CF_ENHMETAFILE, emf);
  HANDLE pictBlock = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(pictBlock, HANDLE(0));
  const auto* pict = static_cast<const METAFILEPICT*>(GlobalLock(pictBlock));
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  // The extents and the frame both count hundredths of a millimetre, so the numbers carry over
  // unchanged.
  EXPECT_EQ(pict->xExt, 2540);
  EXPECT_EQ(pict->yExt, 1270);
  EXPECT_NE(GetMetaFileBitsEx(pict->hMF, 0, nullptr), 0u);
  // Copies the struct only; hMF still belongs to the clipboard, so its bits have to be fetched
  // before EmptyClipboard below.
  METAFILEPICT copy = *pict;
  GlobalUnlock(pictBlock);

  // The picture alone gives back an enhanced metafile of the same frame.
  UINT n = GetMetaFileBitsEx(copy.hMF, 0, nullptr);
  std::vector<BYTE> bits(n);
  GetMetaFileBitsEx(copy.hMF, n, bits.data());
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  auto* p = static_cast<METAFILEPICT*>(GlobalLock(block));
  *p = METAFILEPICT{MM_ANISOTROPIC, 2540, 1270, SetMetaFileBitsEx(n, bits.data())};
  GlobalUnlock(block);
  SetClipboardData(CF_METAFILEPICT, block);
  HENHMETAFILE back = HENHMETAFILE(GetClipboardData(CF_ENHMETAFILE));
  ASSERT_NE(back, HENHMETAFILE(0));
  ENHMETAHEADER hd{};
  GetEnhMetaFileHeader(back, sizeof hd, &hd);
  EXPECT_EQ(hd.rclFrame.right, 2540);
  EXPECT_EQ(hd.rclFrame.bottom, 1270);
}

TEST(ClipboardFormats, RegisteredFormatsAreNumberedByName) {
  UINT a = RegisterClipboardFormatA("Zelk Picture");
  EXPECT_GE(a, 0xC000u);
  // Names are matched without regard to case, and the first spelling is the one
  // GetClipboardFormatNameA gives back.
  EXPECT_EQ(RegisterClipboardFormatA("ZELK picture"), a);
  const WCHAR wide[] = {'Z', 'e', 'l', 'k', ' ', 'P', 'i', 'c', 't', 'u', 'r', 'e', 0};
  EXPECT_EQ(RegisterClipboardFormatW(wide), a);
  UINT b = RegisterClipboardFormatA("Zelk Vector");
  EXPECT_NE(b, a);
  char name[64];
  EXPECT_EQ(GetClipboardFormatNameA(a, name, sizeof name), 12);
  EXPECT_STREQ(name, "Zelk Picture");
  // A buffer of 5 takes 4 characters and the zero; the returned length leaves the zero out.
  EXPECT_EQ(GetClipboardFormatNameA(a, name, 5), 4);
  EXPECT_STREQ(name, "Zelk");
  EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);

  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  SetClipboardData(b, Block("v", 1));
  EXPECT_TRUE(IsClipboardFormatAvailable(b));
  EXPECT_EQ(EnumClipboardFormats(0), b);
  // The clipboard was opened with window 0, so emptying it made no window its owner.
  EXPECT_EQ(GetClipboardOwner(), HWND(0));
  EmptyClipboard();
  CloseClipboard();
}

// Stands in for the outside clipboard: it records each text published and hands out incoming once.
class FakeExternal : public zk::clip::ExternalTextClipboard {
 public:
  void Publish(const std::u16string& text) override { published.push_back(text); }
  bool Fetch(std::u16string* text) override {
    if (incoming.empty()) return false;
    *text = incoming;
    // Clearing it makes the next Fetch report nothing new, so one text is not delivered at two
    // openings.
    incoming.clear();
    return true;
  }
  std::vector<std::u16string> published;
  std::u16string incoming;
};

TEST(ClipboardExternal, TextGoesOutOnCloseAndComesInOnOpen) {
  FakeExternal x;
  zk::clip::SetExternalTextClipboard(&x);
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Block("out", 4));
  CloseClipboard();
  ASSERT_EQ(x.published.size(), 1u);
  // Only CF_TEXT was put there, so the published text is its wide form.
  EXPECT_EQ(x.published[0], u"out");

  // Opening and closing without a change publishes nothing.
  ASSERT_TRUE(OpenClipboard(0));
  CloseClipboard();
  EXPECT_EQ(x.published.size(), 1u);

  x.incoming = u"in \u00FC";
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_EQ(AnsiOf(GetClipboardData(CF_TEXT)), "in \xFC");
  // Text from outside offers the same three forms as text put there by a program.
  EXPECT_EQ(CountClipboardFormats(), 3);
  EmptyClipboard();
  CloseClipboard();
  // x is a local, so it must be unregistered before it goes out of scope, or later openings would
  // call a destroyed object.
  zk::clip::SetExternalTextClipboard(nullptr);
}

}  // namespace
