// The script class MBmp as scripts see it: the constructors, the length
// checks of pixel Strings, the 24-bit pixel answer, the turns and the
// mirror, the palette methods, captures and the clipboard, each with its
// exact errors. Pixels are made by Bytes(n, first) (byte i is first + i)
// and shown by the bitmap's Ids (the first byte of each pixel, rows
// divided by /).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ProcessorHarness.h"

namespace {

// The class needs a window procedure of its own to register; handing every message to
// DefWindowProcA lets the class's white brush paint the background.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The handlers write each listed error into the same trace as the results, so the expected strings
// check both the error and its place among the output. Ids reads pixel x of row y at byte 3 * (y *
// w + x), which holds because GetDIBits answers rows without padding. Bytes wraps at 256, so long
// Strings repeat their values.
const char kPrelude[] = R"(
global onError = <| param code, text; trace "error ", code, " '", text, "'\n"; |>;
handler ERR_OUT_OF_MEMORY, onError;
handler ERR_WRONG_PARAMETERS, onError;
handler ERR_DIVIDE_BY_ZERO, onError;
handler ERR_NON_OBJECT, onError;
handler ERR_ABSENT_ASSOCIATED_OBJECT, onError;
handler ERR_MUST_BE_BOOLEAN, onError;
handler ERR_MUST_BE_VECTOR, onError;
global Bytes = <| param n, first;
  new s = instance String(n);
  for (new i = 0; i < n; i += 1) s->PutByte(i, (first + i) % 256);
  return s;
|>;
global Hex = <| param s;
  for (new i = 0; i < s->Len(); i += 1) trace Printf("%02x", s->GetByte(i));
  trace "\n";
|>;
new MBmp::Ids(void) = <|
  new s = self->GetDIBits(), w = self->GetWidth(), h = self->GetHeight();
  trace w, "x", h, ":";
  for (new y = 0; y < h; y += 1) {
    for (new x = 0; x < w; x += 1) trace Printf(" %d", s->GetByte(3 * (y * w + x)));
    if (y + 1 < h) trace " /";
  }
  trace "\n";
|>;
)";

// The harness is extended with the two modules, the script helpers and a list of windows that
// outlive the script but not the test.
class MBmpScriptTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    // The modules have to be in before the prelude, which adds the method Ids to their class MBmp.
    // ASSERT ends the setup here, since no script below can work without them.
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Canvas\");"), 0) << P->Err;
    ASSERT_EQ(Run(kPrelude), 0) << P->Err;
    P->ClearOutput();
  }
  void TearDown() override {
    // Windows go before the harness is torn down; the IsWindow test skips a handle whose window is
    // already gone.
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    ProcessorFixture::TearDown();
  }
  HWND Window(int w, int h) {
    // A window class is registered for the whole process, and a second registration under the same
    // name fails, so the flag outlives the single test.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "MBMPSCRIPTTEST";
      wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
      RegisterClassA(&wc);
      registered = true;
    }
    HWND hwnd = CreateWindowExA(0, "MBMPSCRIPTTEST", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, 0, 0, 0, nullptr);
    EXPECT_NE(0u, hwnd);
    windows_.push_back(hwnd);
    return hwnd;
  }
  // Runs the script with every "HWND" replaced by the window's number;
  // answers what it traced, followed by "code N" when the run failed.
  std::string Script(std::string text, HWND window = 0) {
    char number[16];
    snprintf(number, sizeof number, "%u", static_cast<unsigned>(window));
    // The search goes on from the place just replaced. It ends because the number is made of
    // digits only and can't contain the word again.
    for (size_t at = text.find("HWND"); at != std::string::npos; at = text.find("HWND", at))
      text.replace(at, 4, number);
    // Clearing first keeps the output of an earlier Script call in the same test out of this
    // answer.
    P->ClearOutput();
    int code = Run(text.c_str());
    std::string out = P->Out;
    // No newline follows the code, so an expected string for a failing run ends in, say, "code
    // 43". A run that succeeds adds nothing.
    if (code) out += "code " + std::to_string(code);
    if (code && getenv("MBMP_TEST_ERRORS")) fprintf(stderr, "%s\n", P->Err.c_str());
    return out;
  }
  std::vector<HWND> windows_;
};

// An MBmp made without arguments answers empty and 0 without an error. In the palette case the
// bytes 0x01 and 0x20 are the rows of indices 0 1 and 2 0, and Hex shows them as blue, green, red
// triples: 000080 is index 0, 008000 is index 1, 800000 is index 2, then 000080 again.
TEST_F(MBmpScriptTest, Constructors) {
  EXPECT_EQ(
      "empty 0 0\n"
      "4 3 TRUE 36\n"
      "3x3: 1 4 7 / 10 13 16 / 19 22 25\n"
      "copy 3x3: 1 4 7 / 10 13 16 / 19 22 25\n"
      "handles 3x3: 1 4 7 / 10 13 16 / 19 22 25\n"
      "000080008000800000000080\n3 FALSE\n"
      "2 2 2 FALSE\n",
      Script(R"(
new a = instance MBmp();
trace typeof(a->GetDIBits()), " ", a->GetWidth(), " ", a->GetHeight(), "\n";
new b = instance MBmp(4, 3);
trace b->GetWidth(), " ", b->GetHeight(), " ", b->IsRGBBitmap(), " ", b->GetDIBits()->Len(), "\n";
new c = instance MBmp(Bytes(27, 1), 3, 3);
c->Ids();
new d = c;
trace "copy "; d->Ids();
new e = instance MBmp(<< c->GetID(), 0 >>);
trace "handles "; e->Ids();
// Three colours: two pixels a byte, high nibble first.
new p = instance Palette(<< CLR_RED, CLR_GREEN, CLR_BLUE >>);
new s = instance String(2); s->PutByte(0, 0x01); s->PutByte(1, 0x20);
new f = instance MBmp(p, s, 2, 2);
Hex(f->GetDIBits());
trace f->GetNumColors(), " ", f->IsRGBBitmap(), "\n";
new g = instance MBmp(2, 2, instance MPalette(<< CLR_RED, CLR_BLUE >>));
trace g->GetWidth(), " ", g->GetHeight(), " ", g->GetNumColors(), " ", g->IsRGBBitmap(), "\n";
)"));
}

// A pixel String one byte shorter than its layout is refused with error 3:
// the constructor joins nothing and every later call reports 43; a Load
// answers false and keeps the picture. The exact length is accepted.
TEST_F(MBmpScriptTest, ShortPixelStringsAreRefused) {
  const struct {
    const char* made;      // the constructor call on too few bytes
    const char* exact;     // the same with exactly enough
  } constructors[] = {
      {"instance MBmp(Bytes(17, 1), 3, 2)", "instance MBmp(Bytes(18, 1), 3, 2)"},
      // 3 colours: ceil(3 / 2) bytes a row
      {"instance MBmp(instance Palette(<< CLR_RED, CLR_GREEN, CLR_BLUE >>), Bytes(3, 0), 3, 2)",
       "instance MBmp(instance Palette(<< CLR_RED, CLR_GREEN, CLR_BLUE >>), Bytes(4, 0), 3, 2)"},
      // 2 colours: device rows of 16-bit words
      {"instance MBmp(instance Palette(<< CLR_RED, CLR_BLUE >>), Bytes(3, 0), 3, 2)",
       "instance MBmp(instance Palette(<< CLR_RED, CLR_BLUE >>), Bytes(4, 0), 3, 2)"},
      // 17 colours: a byte a pixel
      {"instance MBmp(instance Palette(17), Bytes(5, 0), 3, 2)",
       "instance MBmp(instance Palette(17), Bytes(6, 0), 3, 2)"},
  };
  for (const auto& c : constructors) {
    // The short constructor reports 3, then both calls on its object report 43 and answer empty.
    // The good bitmap made last still shows 3 2, yet the run ends with the code of the last error,
    // 43, and not with 0.
    EXPECT_EQ("error 3 ''\nerror 43 'MBmp'\nempty\nerror 43 'MBmp'\nempty\n3 2\ncode 43",
              Script(std::string("new b = ") + c.made +
                     ";\ntrace typeof(b->GetWidth()), \"\\n\";\ntrace typeof(b->GetDIBits()), \"\\n\";\n"
                     "new ok = " + c.exact + ";\ntrace ok->GetWidth(), \" \", ok->GetHeight(), \"\\n\";\n"))
        << c.made;
  }
  // Load takes rows without padding, 3 * 3 * 3 = 27 bytes, while LoadRaw takes rows filled up to a
  // multiple of 4, 12 * 3 = 36 bytes. That is why the accepted LoadRaw shows rows starting at 1,
  // 13 and 25: the three pad bytes of each row are skipped. The last call needs a byte for each of
  // its two palette pixels and gets one.
  EXPECT_EQ(
      "error 3 ''\nFALSE 2x1: 1 4\n"
      "error 3 ''\nFALSE 2x1: 1 4\n"
      "TRUE 3x3: 1 4 7 / 13 16 19 / 25 28 31\n"
      "error 3 ''\nFALSE 2x1: 1 4\n"
      "code 3",
      Script(R"(
new b = instance MBmp(Bytes(6, 1), 2, 1);
trace b->Load(Bytes(26, 1), 3, 3), " "; b->Ids();
trace b->LoadRaw(Bytes(35, 1), 3, 3), " "; b->Ids();
trace b->LoadRaw(Bytes(36, 1), 3, 3), " "; b->Ids();
b->Load(Bytes(6, 1), 2, 1);
trace b->Load(instance Palette(<< CLR_RED, CLR_BLUE >>), Bytes(1, 0), 2, 1), " "; b->Ids();
)"));
}

TEST_F(MBmpScriptTest, GetDIBitsAnswersExactlyThreeBytesAPixel) {
  // Widths whose rows need 0 to 3 pad bytes in a device-independent bitmap.
  for (int width = 1; width <= 5; ++width) {
    // Rows of 3, 6, 9, 12 and 15 bytes would need 1, 2, 3, 0 and 1 pad bytes, so any padding left
    // in the answer changes its length for four of the five widths.
    std::string w = std::to_string(width), n = std::to_string(3 * width * 3);
    // The checksum covers all three bytes of a pixel, where Ids would show the first one only.
    EXPECT_EQ(n + " TRUE\n", Script("new b = instance MBmp(Bytes(" + n + ", 1), " + w + ", 3);\n"
                                    "new s = b->GetDIBits();\n"
                                    "trace s->Len(), \" \", s->GetCRC() == Bytes(" + n + ", 1)->GetCRC(), \"\\n\";\n"))
        << width;
  }
}

// The inverse field turns the rows of the pixel answer (and of every
// picture made afterwards).
TEST_F(MBmpScriptTest, InverseTurnsTheRows) {
  // The field counts both when a picture is made and when it is read. Equal settings cancel out,
  // so the first line shows the rows as given; loading under FALSE and reading under TRUE turns
  // them, as the last line shows.
  EXPECT_EQ(
      "3x3: 1 4 7 / 10 13 16 / 19 22 25\n"
      "3x3: 19 22 25 / 10 13 16 / 1 4 7\n"
      "3x3: 1 4 7 / 10 13 16 / 19 22 25\n"
      "3x3: 19 22 25 / 10 13 16 / 1 4 7\n",
      Script(R"(
new b = instance MBmp(Bytes(27, 1), 3, 3);
b->Ids();
b->SetInverse(FALSE);
b->Ids();
b->SetInverse(TRUE);
b->Ids();
b->SetInverse(FALSE);
b->Load(Bytes(27, 1), 3, 3);
b->SetInverse(TRUE);
b->Ids();
)"));
}

TEST_F(MBmpScriptTest, Rotations) {
  // A quarter turn runs counter-clockwise: the right column 10, 22 becomes a row, with 7, 19 below
  // it. Target pixels that no source pixel reaches are 0. The rectangle's right and bottom edges
  // are exclusive, so 1, 0, 3, 2 cuts out columns 1 and 2. The last line shows that the turns
  // answer new bitmaps and leave the source alone.
  EXPECT_EQ(
      "4x2: 1 4 7 10 / 13 16 19 22\n"
      "4x2: 0 10 22 0 / 0 7 19 0\n"
      "2x4: 0 0 / 10 22 / 7 19 / 4 16\n"
      "2x2: 4 7 / 16 19\n"
      "4x2: 1 4 7 10 / 13 16 19 22\n",
      Script(R"(
new b = instance MBmp(Bytes(24, 1), 4, 2);
b->Rotate(0)->Ids();
b->Rotate(3.14159265358979 / 2)->Ids();
b->Rotate(3.14159265358979 / 2, 2, 1)->Ids();
b->Rotate(0, instance RECT(1, 0, 3, 2), 1, 1)->Ids();
b->Ids();
)"));
}

// The cut-out must lie inside the picture: anything else reports error 3
// and answers nothing. A target larger than any picture reports error 1.
TEST_F(MBmpScriptTest, RotationRefusesARectangleOutsideThePicture) {
  // For the 4 x 2 picture these go past the right, left, top and bottom edge in turn; the fifth
  // has no width and the sixth has its bottom above its top.
  const char* rects[] = {"2, 0, 5, 2", "-1, 0, 2, 2", "0, -1, 2, 2", "0, 0, 4, 3", "2, 0, 2, 2", "0, 2, 4, 1"};
  for (const char* r : rects) {
    EXPECT_EQ("error 3 ''\nempty\ncode 3",
              Script(std::string("new b = instance MBmp(Bytes(24, 1), 4, 2);\n"
                                 "new t = b->Rotate(0.5, instance RECT(") + r + "), 1, 1);\n"
                                 "trace typeof(t), \"\\n\";\n")) << r;
  }
  EXPECT_EQ("error 1 ''\nempty\ncode 1", Script(R"(
new b = instance MBmp(Bytes(24, 1), 4, 2);
new t = b->Rotate(0.5, 100000, 100000);
trace typeof(t), "\n";
)"));
}

TEST_F(MBmpScriptTest, Mirrors) {
  // The four numbers are two points on the mirror axis. The upright axis at 1.5 swaps columns 0
  // and 2, the level one at 1 swaps the two rows, and the diagonal through 0, 0 and 1, 1 exchanges
  // rows and columns, so 3x2 becomes 2x3. Two equal points fix no axis, hence error 10.
  EXPECT_EQ(
      "3x2: 7 4 1 / 16 13 10\n"
      "3x2: 7 4 1 / 16 13 10\n"
      "3x2: 10 13 16 / 1 4 7\n"
      "2x3: 1 10 / 4 13 / 7 16\n"
      "error 10 ''\n"
      "empty\n"
      "code 10",
      Script(R"(
new b = instance MBmp(Bytes(18, 1), 3, 2);
b->Flip(b->GetWidth() / 2, 0, b->GetWidth() / 2, 1)->Ids();
b->Flip(1.5, 0, 1.5, 1)->Ids();
b->Flip(0, 1, 3, 1)->Ids();
b->Flip(0, 0, 1, 1)->Ids();
new t = b->Flip(1, 1, 1, 1);
trace typeof(t), "\n";
)"));
}

TEST_F(MBmpScriptTest, PaletteMethods) {
  // Setting 16 greys on a true-colour picture turns it into a palette picture, so IsRGBBitmap
  // changes to FALSE. The refused palette makes the call answer empty instead of a boolean.
  EXPECT_EQ(
      "TRUE 16 FALSE\n"
      "256 ff, ff, ff 00, 00, 00\n"
      "error 43 'MBmp'\n"
      "empty\n"
      "code 43",
      Script(R"(
new colours = << >>;
colours->SetLen(16);
for (new i = 0; i < 16; i += 1) colours[i] = instance ColorRef(i * 0x111111);
new b = instance MBmp(Bytes(27, 1), 3, 3);
trace b->SetRGBPalette(colours), " ", b->GetNumColors(), " ", b->IsRGBBitmap(), "\n";
new g = instance MBmp(2, 2, instance MPalette(256));
new list = g->GetRGBPalette();
trace list->Len(), " ", list[255]->Print(), " ", list[0]->Print(), "\n";
new r = b->SetRGBPalette(instance Palette("", 0));
trace typeof(r), "\n";
)"));
}

TEST_F(MBmpScriptTest, DeviceBitsAreEvenAndWholeRows) {
  // A row of 9 bytes is filled up to 12, so three rows make 36. Hex shows the first row with its
  // three zero pad bytes, and SetBitmapBits takes the same layout back.
  EXPECT_EQ("36 010203040506070809000000\nTRUE\n", Script(R"(
new b = instance MBmp(Bytes(27, 1), 3, 3);
new bits = b->GetBitmapBits();
trace bits->Len(), " "; Hex(bits->Left(12));
trace b->SetBitmapBits(bits), "\n";
)"));
}

TEST_F(MBmpScriptTest, AnObjectWithoutItsBitmapReports43) {
  // The constructor of Hollow doesn't call that of MBmp, so no native bitmap is joined to the
  // object. GetWidth and Rotate report 43, but Flip answers empty with no error line, and Copy
  // from such an object leaves the target as it was, still 2 wide.
  EXPECT_EQ(
      "error 43 'MBmp'\nempty\n"
      "error 43 'MBmp'\nempty\n"
      "flip empty\n"
      "copied 2\n"
      "code 43",
      Script(R"(
class Hollow : MBmp {};
new Hollow::Hollow(int) = <| |>;
new h = instance Hollow(1);
trace typeof(h->GetWidth()), "\n";
trace typeof(h->Rotate(0)), "\n";
trace "flip ", typeof(h->Flip(0, 0, 1, 1)), "\n";
new b = instance MBmp(Bytes(6, 1), 2, 1);
b->Copy(h);
trace "copied ", b->GetWidth(), "\n";
)"));
}

TEST_F(MBmpScriptTest, CapturesAWindowByHandleOrObject) {
  HWND w = Window(20, 10);
  // The window may be given as a number or as an object whose GetID answers that number. Both
  // rectangles lie inside the 20 x 10 window, and the size is right minus left by bottom minus
  // top: 1, 1, 6, 3 gives 5 2.
  EXPECT_EQ("TRUE 4 3 36\nTRUE 5 2\n", Script(R"(
class GWnd { h; };
new GWnd::GetID(void) = <| return .h; |>;
new b = instance MBmp();
trace b->CopyWinRect(HWND, instance RECT(0, 0, 4, 3)), " ", b->GetWidth(), " ", b->GetHeight(), " ", b->GetDIBits()->Len(), "\n";
new wnd = instance GWnd();
wnd.h = HWND;
trace b->CopyWinRect(wnd, instance RECT(1, 1, 6, 3)), " ", b->GetWidth(), " ", b->GetHeight(), "\n";
)",
                                                 w));
}

TEST_F(MBmpScriptTest, ClipboardRoundTrip) {
  // The receiving bitmap starts empty, so the size and pixels it shows can only have come through
  // the clipboard.
  EXPECT_EQ("TRUE TRUE 3x2: 1 4 7 / 10 13 16\n", Script(R"(
new b = instance MBmp(Bytes(18, 1), 3, 2);
new c = instance MBmp();
trace b->MBmpToClipboard(), " ", c->ClipboardToMBmp(), " "; c->Ids();
)"));
}

}  // namespace
