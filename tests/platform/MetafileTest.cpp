// Metafiles: a picture drawn directly, played from its enhanced metafile and
// from the Windows metafile made of that gives the same pixels; the headers
// say exactly what they hold; damaged bytes are refused or stop the player.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws small scenes on a 64 x 48 bitmap and asks for byte-equal pixels once the same drawing
// function has gone through a recording and its playback. Scenes() holds the drawing functions,
// Record() turns one into an enhanced metafile, and Canvas is the target whose pixels are read
// back. Other tests fetch a metafile's bytes, check or patch fields at fixed offsets and hand the
// bytes back to the API. The tests with a damaged record count non-white pixels to learn how far
// the player came. Metafile handles are freed by hand, while canvases clean up in their
// destructors.
constexpr int kW = 64;
constexpr int kH = 48;

// A memory DC on a white 32-bpp bitmap whose pixels can be compared.
class Canvas {
 public:
  Canvas() {
    dc_ = CreateCompatibleDC(0);
    bitmap_ = CreateBitmap(kW, kH, 1, 32, nullptr);
    old_ = SelectObject(dc_, bitmap_);
    // A bitmap made from null bits has undefined contents. Whitening it gives two canvases the
    // same start, and CountNotWhite() relies on it as well.
    PatBlt(dc_, 0, 0, kW, kH, WHITENESS);
  }
  ~Canvas() {
    // A bitmap cannot be deleted properly while a DC has it selected, so the first bitmap goes
    // back before the deletions.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // A copy would own the same DC and bitmap, and both destructors would delete them.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  operator HDC() const { return dc_; }
  // Returns the raw rows, 64 * 48 * 4 = 12288 bytes. The fourth byte of a pixel takes part in
  // comparisons too, though GetPixel() does not show it.
  std::vector<uint8_t> Pixels() const {
    std::vector<uint8_t> bits(size_t(kW) * kH * 4);
    GetBitmapBits(bitmap_, LONG(bits.size()), bits.data());
    return bits;
  }
  int CountNotWhite() const {
    // Adds the result of a comparison, 0 or 1, for each pixel, so the sum is the number of pixels
    // that differ from white.
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += GetPixel(dc_, x, y) != RGB(255, 255, 255);
    return n;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// A small coloured bitmap on a memory DC, the source of the blits.
class Source {
 public:
  // The mono form is black where x + y divides by 3, as at (1, 2), and white elsewhere. The colour
  // form gives each pixel its own colour, for example RGB(210, 200, 60) at (7, 5), so a blit that
  // is off by one row or column shows up.
  explicit Source(bool mono) {
    dc_ = CreateCompatibleDC(0);
    bitmap_ = mono ? CreateBitmap(8, 6, 1, 1, nullptr) : CreateBitmap(8, 6, 1, 32, nullptr);
    old_ = SelectObject(dc_, bitmap_);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x)
        SetPixel(dc_, x, y, mono ? ((x + y) % 3 ? RGB(255, 255, 255) : 0) : RGB(x * 30, y * 40, 200 - x * 20));
  }
  ~Source() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// One picture and its label. The function is run afresh on a canvas and on recording DCs, so it
// must draw the same each time and take nothing from an earlier run. It may leave colours, modes
// or clips changed, because the DC is given up afterwards.
struct Scene {
  const char* name;
  std::function<void(HDC)> draw;
  bool windowsForm = true;  // false: the 16-bit form has no record for it
};

// Runs the body with a new pen selected, then puts the old pen back before deleting the new one,
// since a selected pen cannot be deleted. On a recording DC these steps become part of the
// picture, which is how the scenes exercise object records.
void WithPen(HDC dc, int style, int width, COLORREF c, const std::function<void()>& body) {
  HPEN pen = CreatePen(style, width, c);
  HGDIOBJ old = SelectObject(dc, pen);
  body();
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Takes over the brush and deletes it at the end, so callers can pass the result of a Create call
// directly and must not use the brush again. The order of restoring and deleting matters as in
// WithPen().
void WithBrush(HDC dc, HBRUSH brush, const std::function<void()>& body) {
  HGDIOBJ old = SelectObject(dc, brush);
  body();
  SelectObject(dc, old);
  DeleteObject(brush);
}

// Built once, on the first call, and shared by the tests. EnumeratingPlaysEveryRecord picks its
// scene by index 1, so a new entry at the front would change what that test covers.
const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = {
      {"lines of several pens",
       [](HDC dc) {
         MoveToEx(dc, 1, 1, nullptr);
         LineTo(dc, 60, 20);
         WithPen(dc, PS_DASH, 1, RGB(255, 0, 0), [&] {
           POINT p[] = {{2, 40}, {30, 5}, {62, 44}};
           // Polyline neither uses nor moves the current position, whereas PolylineTo below starts
           // at it: the dotted line runs from (0, 30) through (20, 30) to (20, 47).
           Polyline(dc, p, 3);
         });
         WithPen(dc, PS_DOT, 1, RGB(0, 0, 255), [&] {
           MoveToEx(dc, 0, 30, nullptr);
           POINT p[] = {{20, 30}, {20, 47}};
           PolylineTo(dc, p, 2);
         });
         WithPen(dc, PS_SOLID, 5, RGB(0, 128, 0), [&] {
           MoveToEx(dc, 10, 10, nullptr);
           LineTo(dc, 50, 38);
         });
       }},
      {"rectangles and ellipses with brushes",
       [](HDC dc) {
         WithBrush(dc, CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 100)), [&] { Rectangle(dc, 2, 2, 30, 22); });
         WithBrush(dc, CreateSolidBrush(RGB(10, 200, 30)), [&] {
           // With the null pen the ellipse has no outline, so its shape comes from the brush
           // alone.
           WithPen(dc, PS_NULL, 1, 0, [&] { Ellipse(dc, 28, 4, 62, 40); });
         });
         // From here the gaps between hatch lines keep what lies below. The first hatched
         // rectangle was drawn in the default opaque mode, which fills the gaps with the
         // background colour.
         SetBkMode(dc, TRANSPARENT);
         WithBrush(dc, CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0)), [&] { RoundRect(dc, 5, 25, 40, 46, 10, 8); });
       }},
      {"arcs, pies and chords",
       [](HDC dc) {
         Arc(dc, 2, 2, 30, 30, 30, 2, 2, 16);
         // The default direction is counterclockwise. Around the centre (46, 18) the pie goes from
         // the right (62, 18) to the top (46, 2), which is the upper right quarter.
         WithBrush(dc, CreateSolidBrush(RGB(250, 200, 0)), [&] { Pie(dc, 30, 2, 62, 34, 62, 18, 46, 2); });
         // Clockwise from the left end (5, 33) to the right end (45, 33) passes over the top, so
         // the chord is the upper half of its ellipse. If the direction were lost in a recording,
         // the lower half would appear.
         SetArcDirection(dc, AD_CLOCKWISE);
         Chord(dc, 5, 20, 45, 46, 5, 33, 45, 33);
       }},
      {"polygons",
       [](HDC dc) {
         // The five edges cross one another. Under the default alternate fill mode the middle of
         // the star stays empty, so a player with the wrong mode would give different pixels.
         POINT star[] = {{32, 2}, {40, 44}, {4, 16}, {60, 16}, {24, 44}};
         WithBrush(dc, CreateSolidBrush(RGB(0, 0, 200)), [&] {
           Polygon(dc, star, 5);
           SetPolyFillMode(dc, WINDING);
           POINT two[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}, {50, 30}, {62, 30}, {56, 46}};
           // Splits the seven points into a square of four and a triangle of three. The counts
           // must add up to the number of points.
           INT counts[] = {4, 3};
           PolyPolygon(dc, two, counts, 2);
         });
       }},
      {"text",
       [](HDC dc) {
         TextOutA(dc, 2, 2, "Zelk", 4);
         SetTextColor(dc, RGB(255, 0, 0));
         SetBkColor(dc, RGB(0, 255, 255));
         RECT r{0, 18, 40, 32};
         const WCHAR w[] = {'m', 'e', 't', 'a'};
         // ETO_OPAQUE fills the rectangle with the cyan background colour before the letters are
         // drawn. The rectangle is wider than a tight text box, so it has to be recorded along
         // with the string.
         ExtTextOutW(dc, 4, 18, ETO_OPAQUE, &r, w, 4, nullptr);
         SetBkMode(dc, TRANSPARENT);
         // The reference point now means the lower right corner of the text, so "ab" ends near
         // (62, 46) instead of starting there.
         SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
         TextOutA(dc, 62, 46, "ab", 2);
         RECT box{30, 0, 64, 22};
         DrawTextA(dc, "two\nlines", -1, &box, DT_CENTER);
       }},
      {"fills and regions",
       [](HDC dc) {
         RECT a{2, 2, 20, 20};
         HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
         // FillRect leaves out the right and bottom edges, so this covers 18 x 18 pixels, from 2
         // to 19 both ways.
         FillRect(dc, &a, red);
         RECT b{10, 10, 40, 30};
         FrameRect(dc, &b, red);
         RECT c{30, 5, 60, 15};
         InvertRect(dc, &c);
         HRGN e = CreateEllipticRgn(20, 20, 60, 46);
         FillRgn(dc, e, red);
         HRGN s = CreateRectRgn(2, 30, 16, 44);
         // R2_NOT inverts the pixels already there and ignores the brush colour. The region lies
         // on white canvas and turns black.
         SetROP2(dc, R2_NOT);
         PaintRgn(dc, s);
         DeleteObject(s);
         DeleteObject(e);
         DeleteObject(red);
       }},
      {"blits",
       [](HDC dc) {
         Source colour(false), mono(true);
         BitBlt(dc, 2, 2, 8, 6, colour, 0, 0, SRCCOPY);
         // Stretches 6 x 4 source pixels to 20 x 15. Neither factor is a whole number, so
         // recording and playing must keep the exact source rectangle for the same pixels to be
         // repeated.
         StretchBlt(dc, 12, 2, 20, 15, colour, 1, 1, 6, 4, SRCCOPY);
         // A monochrome source takes its colours from the target DC: black pixels become the text
         // colour, blue, and white ones the background colour, green. Both must be set before the
         // blit.
         SetTextColor(dc, RGB(0, 0, 255));
         SetBkColor(dc, RGB(0, 255, 0));
         BitBlt(dc, 40, 2, 8, 6, mono, 0, 0, SRCCOPY);
         WithBrush(dc, CreateSolidBrush(RGB(100, 100, 0)), [&] {
           // PATINVERT combines brush and target by exclusive or. On white, RGB(100, 100, 0) gives
           // RGB(155, 155, 255).
           PatBlt(dc, 2, 30, 30, 10, PATINVERT);
           BitBlt(dc, 36, 30, 8, 6, colour, 0, 0, 0xAC0744);
         });
         // Each value is 0x00RRGGBB. The positive height below means the rows are stored bottom
         // up, so red, green and blue form the lower row.
         uint32_t px[6] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF, 0x00808080, 0};
         BITMAPINFO bi{};
         bi.bmiHeader.biSize = sizeof bi.bmiHeader;
         bi.bmiHeader.biWidth = 3;
         bi.bmiHeader.biHeight = 2;
         bi.bmiHeader.biPlanes = 1;
         bi.bmiHeader.biBitCount = 32;
         StretchDIBits(dc, 50, 20, 12, 8, 0, 0, 3, 2, px, &bi, DIB_RGB_COLORS, SRCCOPY);
       }},
      {"pattern brushes",
       [](HDC dc) {
         // Rows of a monochrome bitmap are padded to 16 bits, hence one WORD for eight pixels,
         // with the pattern in the byte that comes first in memory.
         WORD rows[8] = {0xAA, 0x55, 0xF0, 0x0F, 0xCC, 0x33, 0xFF, 0x00};
         HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
         // The pattern has no colours of its own: its 0 bits are drawn in the text colour and its
         // 1 bits in the background colour.
         SetTextColor(dc, RGB(128, 0, 0));
         SetBkColor(dc, RGB(0, 0, 128));
         WithBrush(dc, CreatePatternBrush(pattern), [&] { Rectangle(dc, 3, 3, 40, 30); });
         DeleteObject(pattern);
         WithBrush(dc, CreateHatchBrush(HS_CROSS, RGB(0, 90, 0)), [&] { Ellipse(dc, 30, 10, 62, 46); });
       }},
      {"brush origin",
       [](HDC dc) {
         SetBrushOrgEx(dc, 3, 2, nullptr);
         WithBrush(dc, CreateHatchBrush(HS_CROSS, RGB(0, 90, 0)), [&] { Ellipse(dc, 30, 10, 62, 46); });
       },
       false},
      {"pixels, mapping, saved states and clips",
       [](HDC dc) {
         // The last dot, for i = 19, is at (57, 38) with RGB(228, 0, 27), still inside the canvas.
         for (int i = 0; i < 20; ++i) SetPixel(dc, i * 3, i * 2, RGB(i * 12, 0, 255 - i * 12));
         SaveDC(dc);
         // Together the two origins move logical points by (7 - 2, 5 - 1): the rectangle's corner
         // (10, 10) lands on (15, 14). The clip is given in logical units too and moves along, to
         // (5, 4)-(45, 34).
         SetViewportOrgEx(dc, 7, 5, nullptr);
         SetWindowOrgEx(dc, 2, 1, nullptr);
         IntersectClipRect(dc, 0, 0, 40, 30);
         Rectangle(dc, 10, 10, 60, 40);
         // Takes back the latest SaveDC, which undoes the origins and the clip. The ellipse after
         // it is therefore placed in plain pixels and is cut by the excluded square alone.
         RestoreDC(dc, -1);
         ExcludeClipRect(dc, 30, 30, 40, 40);
         WithBrush(dc, CreateSolidBrush(RGB(0, 0, 0)), [&] { Ellipse(dc, 20, 20, 60, 47); });
       }},
      {"clip regions",
       [](HDC dc) {
         HRGN clip = CreateEllipticRgn(0, 0, 40, 48);
         SelectClipRgn(dc, clip);
         // SelectClipRgn works with a copy of the region, so the handle can go at once while the
         // clip stays in force.
         DeleteObject(clip);
         WithPen(dc, PS_SOLID, 3, RGB(0, 0, 0), [&] {
           MoveToEx(dc, 0, 47, nullptr);
           LineTo(dc, 63, 0);
         });
       }},
      {"clip regions combined",
       [](HDC dc) {
         HRGN clip = CreateRectRgn(4, 4, 50, 40);
         SelectClipRgn(dc, clip);
         DeleteObject(clip);
         HRGN hole = CreateEllipticRgn(10, 0, 60, 30);
         // RGN_AND keeps what lies in both the ellipse and the rectangle selected before. The
         // PatBlt over the whole canvas then paints just that overlap.
         ExtSelectClipRgn(dc, hole, RGN_AND);
         DeleteObject(hole);
         WithBrush(dc, CreateSolidBrush(RGB(0, 0, 120)), [&] { PatBlt(dc, 0, 0, kW, kH, PATCOPY); });
       }},
      {"palette",
       [](HDC dc) {
         // Colours through the selected palette: entry 2 is not the default's.
         struct {
           // Laid out like LOGPALETTE, which declares room for one entry; the cast below needs the
           // version and count to come first and the entries to follow directly.
           WORD version, count;
           PALETTEENTRY entries[3];
         } lp{0x300, 3, {{0x11, 0x22, 0x33, 0}, {0x44, 0x55, 0x66, 0}, {0x77, 0x88, 0x99, 0}}};
         HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
         HPALETTE old = SelectPalette(dc, pal, FALSE);
         RealizePalette(dc);
         // PALETTEINDEX(2) carries an index, not a colour. It resolves to RGB(0x77, 0x88, 0x99)
         // only while this palette is selected, so the recording must hold the palette as well.
         WithBrush(dc, CreateSolidBrush(PALETTEINDEX(2)), [&] { PatBlt(dc, 2, 2, 30, 20, PATCOPY); });
         WithPen(dc, PS_SOLID, 1, PALETTEINDEX(1), [&] {
           MoveToEx(dc, 0, 30, nullptr);
           LineTo(dc, 60, 30);
         });
         SelectPalette(dc, old, FALSE);
         DeleteObject(pal);
       }},
  };
  return scenes;
}

// The frame of a kW x kH picture in 0.01 mm at 96 dpi.
RECT PictureFrame() { return RECT{0, 0, MulDiv(kW, 2540, 96), MulDiv(kH, 2540, 96)}; }

// Returns a metafile that the caller must delete. The explicit frame matters: without one the
// frame would shrink to what was drawn, and playing onto the full canvas would stretch the
// picture.
HENHMETAFILE Record(const std::function<void(HDC)>& draw) {
  // Works out to 1693 x 1270 units of 0.01 mm.
  RECT frame = PictureFrame();
  HDC rec = CreateEnhMetaFileA(0, nullptr, &frame, nullptr);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this function
  // has one to return.
  EXPECT_NE(rec, HDC(0));
  draw(rec);
  return CloseEnhMetaFile(rec);
}

TEST(Metafiles, DirectEnhancedAndWindowsFormsDrawTheSamePixels) {
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    Canvas direct;
    scene.draw(direct);
    // Two blank canvases would compare equal, so a scene that draws nothing must fail here.
    ASSERT_GT(direct.CountNotWhite(), 0);

    HENHMETAFILE emf = Record(scene.draw);
    ASSERT_NE(emf, HENHMETAFILE(0));
    Canvas played;
    // The same size as the recorded frame, so the picture is played at scale 1.
    RECT all{0, 0, kW, kH};
    EXPECT_TRUE(PlayEnhMetaFile(played, emf, &all));
    EXPECT_EQ(played.Pixels(), direct.Pixels());
    if (!scene.windowsForm) {
      DeleteEnhMetaFile(emf);
      continue;
    }

    // Called without a buffer this returns the size needed; the second call fills it.
    UINT size = GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, 0);
    // 18 bytes is the header alone, so there must be records behind it.
    ASSERT_GT(size, 18u);
    std::vector<BYTE> wmf(size);
    ASSERT_EQ(GetWinMetaFileBits(emf, size, wmf.data(), MM_ANISOTROPIC, 0), size);
    HMETAFILE mf = SetMetaFileBitsEx(size, wmf.data());
    ASSERT_NE(mf, HMETAFILE(0));
    Canvas fromWmf;
    // PlayMetaFile takes no target rectangle. The records hold pixel coordinates, which fall on
    // the same pixels under the canvas's default mapping.
    EXPECT_TRUE(PlayMetaFile(fromWmf, mf));
    EXPECT_EQ(fromWmf.Pixels(), direct.Pixels());

    // And back: the Windows metafile made into an enhanced one again.
    METAFILEPICT pict{MM_ANISOTROPIC, PictureFrame().right, PictureFrame().bottom, 0};
    // A Windows metafile does not carry its physical size, so pict supplies the frame in 0.01 mm.
    // With the frame of the first recording the result plays at scale 1 again.
    HENHMETAFILE again = SetWinMetaFileBits(size, wmf.data(), 0, &pict);
    ASSERT_NE(again, HENHMETAFILE(0));
    Canvas fromAgain;
    EXPECT_TRUE(PlayEnhMetaFile(fromAgain, again, &all));
    EXPECT_EQ(fromAgain.Pixels(), direct.Pixels());

    DeleteEnhMetaFile(again);
    DeleteMetaFile(mf);
    DeleteEnhMetaFile(emf);
  }
}

// Here the scenes are drawn straight into a Windows metafile DC, so the 16-bit recorder is tested
// without the conversion from the enhanced form.
TEST(Metafiles, CreateMetaFileRecordsWhatIsDrawn) {
  for (const Scene& scene : Scenes()) {
    if (!scene.windowsForm) continue;
    SCOPED_TRACE(scene.name);
    Canvas direct;
    scene.draw(direct);
    HDC rec = CreateMetaFileA(nullptr);
    ASSERT_NE(rec, HDC(0));
    EXPECT_EQ(GetObjectType(rec), DWORD(OBJ_METADC));
    scene.draw(rec);
    HMETAFILE mf = CloseMetaFile(rec);
    ASSERT_NE(mf, HMETAFILE(0));
    Canvas played;
    EXPECT_TRUE(PlayMetaFile(played, mf));
    EXPECT_EQ(played.Pixels(), direct.Pixels());
    DeleteMetaFile(mf);
  }
}

// The target is 32 x 24 pixels, half the frame each way, so sizes halve and positions are halved
// and then shifted by (10, 4).
TEST(Metafiles, PlayingScalesTheFrameOntoTheRectangle) {
  auto draw = [](HDC dc) {
    WithBrush(dc, CreateSolidBrush(RGB(0, 0, 0)), [&] {
      WithPen(dc, PS_NULL, 1, 0, [&] { Rectangle(dc, 0, 0, 16, 12); });
    });
  };
  HENHMETAFILE emf = Record(draw);
  Canvas half;
  RECT r{10, 4, 10 + kW / 2, 4 + kH / 2};
  EXPECT_TRUE(PlayEnhMetaFile(half, emf, &r));
  // The 16 x 12 square becomes 8 x 6 at (10, 4).
  EXPECT_EQ(half.CountNotWhite(), 8 * 6);
  EXPECT_EQ(GetPixel(half, 10, 4), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(half, 17, 9), RGB(0, 0, 0));
  // The scaled square covers columns 10 to 17 and rows 4 to 9. Column 18 is the first one outside,
  // which catches a right edge drawn one pixel too far.
  EXPECT_EQ(GetPixel(half, 18, 9), RGB(255, 255, 255));
  DeleteEnhMetaFile(emf);
}

// Copies the bytes because an offset such as 66 is not aligned for a 32-bit read. There is no
// bounds check: at + 4 must not exceed the size.
uint32_t U32(const std::vector<BYTE>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t U16(const std::vector<BYTE>& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// Asks for the size first, then copies the whole metafile. The vector is independent of the
// handle, so tests can damage it freely.
std::vector<BYTE> Bits(HENHMETAFILE emf) {
  std::vector<BYTE> b(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, UINT(b.size()), b.data());
  return b;
}

TEST(Metafiles, HeaderFieldsAreExact) {
  // No frame is given, so the header's frame must be derived from the bounds of what is drawn.
  HDC rec = CreateEnhMetaFileA(0, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetObjectType(rec), DWORD(OBJ_ENHMETADC));
  Rectangle(rec, 0, 0, 10, 10);
  HENHMETAFILE emf = CloseEnhMetaFile(rec);
  ASSERT_NE(emf, HENHMETAFILE(0));
  ENHMETAHEADER h{};
  ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), 108u);
  EXPECT_EQ(h.iType, DWORD(EMR_HEADER));
  EXPECT_EQ(h.nSize, 108u);
  EXPECT_EQ(h.dSignature, 0x464D4520u);
  EXPECT_EQ(h.nVersion, 0x10000u);
  EXPECT_EQ(h.nBytes, 108u + 24u + 20u);  // header, EMR_RECTANGLE, EMR_EOF
  EXPECT_EQ(h.nRecords, 3u);
  // Slot 0 belongs to the metafile itself, so the count is 1 even though no object was created.
  EXPECT_EQ(h.nHandles, 1u);
  EXPECT_EQ(h.rclBounds.left, 0);
  EXPECT_EQ(h.rclBounds.top, 0);
  // Bounds include their last pixel: a rectangle drawn to 10 reaches pixel 9.
  EXPECT_EQ(h.rclBounds.right, 9);
  EXPECT_EQ(h.rclBounds.bottom, 9);
  EXPECT_EQ(h.rclFrame.right, 265);  // 10 pixels at 96 dpi in 0.01 mm
  EXPECT_EQ(h.rclFrame.bottom, 265);
  EXPECT_EQ(h.szlDevice.cx, 1024);
  EXPECT_EQ(h.szlDevice.cy, 768);
  // Follows from 96 dpi: 1024 * 25.4 / 96 = 270.9 and 768 * 25.4 / 96 = 203.2, rounded.
  EXPECT_EQ(h.szlMillimeters.cx, 271);
  EXPECT_EQ(h.szlMillimeters.cy, 203);
  std::vector<BYTE> b = Bits(emf);
  ASSERT_EQ(b.size(), 152u);
  // The signature follows type and size (8 bytes) and two rectangles of 16 bytes each. The
  // rectangle record begins after the 108-byte header and the end record 24 bytes later, at 132.
  EXPECT_EQ(U32(b, 40), 0x464D4520u);
  EXPECT_EQ(U32(b, 108), DWORD(EMR_RECTANGLE));
  EXPECT_EQ(U32(b, 132), DWORD(EMR_EOF));
  EXPECT_EQ(U32(b, 136), 20u);

  std::vector<BYTE> w(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, 0));
  GetWinMetaFileBits(emf, UINT(w.size()), w.data(), MM_ANISOTROPIC, 0);
  // Window origin and extent, the player's SaveDC, the rectangle, RestoreDC,
  // the end record: 9 + 5 + 5 + 3 + 7 + 4 + 3 words.
  ASSERT_EQ(w.size(), 72u);
  EXPECT_EQ(U16(w, 0), 1);       // mtType
  EXPECT_EQ(U16(w, 2), 9);       // mtHeaderSize
  EXPECT_EQ(U16(w, 4), 0x300);   // mtVersion
  EXPECT_EQ(U32(w, 6), 36u);     // mtSize in words
  EXPECT_EQ(U16(w, 10), 0);      // mtNoObjects
  EXPECT_EQ(U32(w, 12), 7u);     // mtMaxRecord
  EXPECT_EQ(U16(w, 16), 0);      // mtNoParameters
  // The first record starts at 18 with a 4-byte size, so its function number is at 22. It is 10
  // bytes long, which puts the next function number at 32.
  EXPECT_EQ(U16(w, 22), META_SETWINDOWORG);
  EXPECT_EQ(U16(w, 32), META_SETWINDOWEXT);
  EXPECT_EQ(U16(w, 34), 10);     // extent y, x: the frame's 10 x 10 pixels
  EXPECT_EQ(U16(w, 36), 10);
  EXPECT_EQ(U32(w, 66), 3u);     // the end record
  EXPECT_EQ(U16(w, 70), 0);
  DeleteEnhMetaFile(emf);
}

TEST(Metafiles, ObjectsGetSlotsAndDescriptionsStay) {
  // Two strings, 4 + 1 + 7 + 1 = 13 characters with their zeros. The literal's own terminator adds
  // the extra zero that ends the list.
  const char desc[] = "Zelk\0Picture\0";
  HDC rec = CreateEnhMetaFileA(0, nullptr, nullptr, desc);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  SelectObject(rec, pen);
  SelectObject(rec, brush);
  Rectangle(rec, 0, 0, 5, 5);
  // The pen has to be deselected before it can be deleted. A stock object takes no slot, so
  // nHandles stays at 3.
  SelectObject(rec, GetStockObject(BLACK_PEN));
  // Deleting the pen while recording adds a record. The brush is deleted after the recording is
  // closed and adds none.
  DeleteObject(pen);
  HENHMETAFILE emf = CloseEnhMetaFile(rec);
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(emf, sizeof h, &h);
  EXPECT_EQ(h.nHandles, 3u);  // slot 0 and two objects
  // header, CREATEPEN, SELECT, CREATEBRUSH, SELECT, RECTANGLE, SELECT stock, DELETE, EOF
  EXPECT_EQ(h.nRecords, 9u);
  EXPECT_EQ(h.nDescription, 13u);
  WCHAR text[13];
  ASSERT_EQ(GetEnhMetaFileDescriptionW(emf, 13, text), 13u);
  EXPECT_EQ(text[0], 'Z');
  EXPECT_EQ(text[4], 0);
  EXPECT_EQ(text[5], 'P');
  EXPECT_EQ(text[12], 0);
  DeleteObject(brush);
  DeleteEnhMetaFile(emf);
}

// A picture of one filled rectangle and a second one after a damaged record.
std::vector<BYTE> TwoRectangles() {
  // Brush and default pen are both black, so each rectangle is 4 x 4 = 16 solid pixels, and the
  // count tells whether one or both were played.
  HENHMETAFILE emf = Record([](HDC dc) {
    WithBrush(dc, CreateSolidBrush(RGB(0, 0, 0)), [&] {
      Rectangle(dc, 0, 0, 4, 4);
      Rectangle(dc, 10, 10, 14, 14);
    });
  });
  std::vector<BYTE> b = Bits(emf);
  DeleteEnhMetaFile(emf);
  return b;
}

// Walks the records by their size fields and returns the offset of the nth one of the type,
// counting from 0. It returns 0 if there is none, which cannot be confused with a later record
// because the header stands at 0. The bytes must be undamaged: a size of 0 would keep the loop on
// one spot.
size_t FindRecord(const std::vector<BYTE>& b, uint32_t type, int nth) {
  size_t at = 0;
  while (at + 8 <= b.size()) {
    if (U32(b, at) == type && nth-- == 0) return at;
    at += U32(b, at + 4);
  }
  return 0;
}

TEST(Metafiles, ARecordOfSizeZeroStopsThePlayer) {
  std::vector<BYTE> b = TwoRectangles();
  size_t second = FindRecord(b, EMR_RECTANGLE, 1);
  ASSERT_NE(second, 0u);
  std::memset(b.data() + second + 4, 0, 4);  // its size: 0
  HENHMETAFILE emf = SetEnhMetaFileBits(UINT(b.size()), b.data());
  // The bytes are still accepted here; the bad size comes to light when the player reaches the
  // record.
  ASSERT_NE(emf, HENHMETAFILE(0));
  Canvas c;
  RECT all{0, 0, kW, kH};
  SetLastError(0);
  EXPECT_FALSE(PlayEnhMetaFile(c, emf, &all));  // comes back, and says so
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(c.CountNotWhite(), 16);  // the first rectangle only
  DeleteEnhMetaFile(emf);
}

TEST(Metafiles, ARecordPastTheEndStopsThePlayer) {
  std::vector<BYTE> b = TwoRectangles();
  size_t second = FindRecord(b, EMR_RECTANGLE, 1);
  // Far more than the bytes left but a multiple of four, as a proper record size is, so its length
  // is what rules it out.
  uint32_t huge = 0x7FFFFFF0u;
  std::memcpy(b.data() + second + 4, &huge, 4);
  HENHMETAFILE emf = SetEnhMetaFileBits(UINT(b.size()), b.data());
  Canvas c;
  RECT all{0, 0, kW, kH};
  EXPECT_FALSE(PlayEnhMetaFile(c, emf, &all));
  EXPECT_EQ(c.CountNotWhite(), 16);
  DeleteEnhMetaFile(emf);
}

TEST(Metafiles, AWindowsRecordOfSizeZeroStopsThePlayer) {
  HDC rec = CreateMetaFileA(nullptr);
  Rectangle(rec, 0, 0, 4, 4);
  Rectangle(rec, 10, 10, 14, 14);
  HMETAFILE mf = CloseMetaFile(rec);
  std::vector<BYTE> w(GetMetaFileBitsEx(mf, 0, nullptr));
  GetMetaFileBitsEx(mf, UINT(w.size()), w.data());
  DeleteMetaFile(mf);
  // Header 18 bytes, first rectangle 14: the second's size goes to 0.
  ASSERT_EQ(U16(w, 18 + 4), META_RECTANGLE);
  ASSERT_EQ(U16(w, 32 + 4), META_RECTANGLE);
  std::memset(w.data() + 32, 0, 4);
  HMETAFILE bad = SetMetaFileBitsEx(UINT(w.size()), w.data());
  ASSERT_NE(bad, HMETAFILE(0));
  Canvas c;
  EXPECT_FALSE(PlayMetaFile(c, bad));
  EXPECT_EQ(c.CountNotWhite(), 12);  // the first outline only (4 x 4 less its white inside)
  DeleteMetaFile(bad);
}

TEST(Metafiles, TruncatedBytesAreRefused) {
  std::vector<BYTE> b = TwoRectangles();
  // Tries each shorter length, from nothing to one byte less than the whole.
  for (size_t n = 0; n < b.size(); ++n) {
    SetLastError(0);
    EXPECT_EQ(SetEnhMetaFileBits(UINT(n), b.data()), HENHMETAFILE(0)) << n;
  }
  HENHMETAFILE emf = SetEnhMetaFileBits(UINT(b.size()), b.data());
  std::vector<BYTE> w(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, 0));
  GetWinMetaFileBits(emf, UINT(w.size()), w.data(), MM_ANISOTROPIC, 0);
  for (size_t n = 0; n < w.size(); ++n) EXPECT_EQ(SetMetaFileBitsEx(UINT(n), w.data()), HMETAFILE(0)) << n;
  // Damages the first byte of the signature while the length stays right, so the refusal comes
  // from the signature.
  b[40] = 'X';
  EXPECT_EQ(SetEnhMetaFileBits(UINT(b.size()), b.data()), HENHMETAFILE(0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  DeleteEnhMetaFile(emf);
}

TEST(Metafiles, FilesKeepTheBytes) {
  std::vector<BYTE> b = TwoRectangles();
  HENHMETAFILE emf = SetEnhMetaFileBits(UINT(b.size()), b.data());
  std::string path = ::testing::TempDir() + "zk_meta_test.emf";
  HENHMETAFILE copy = CopyEnhMetaFileA(emf, path.c_str());
  ASSERT_NE(copy, HENHMETAFILE(0));
  HENHMETAFILE read = GetEnhMetaFileA(path.c_str());
  ASSERT_NE(read, HENHMETAFILE(0));
  // Compares all bytes, not just the picture, so writing and reading must change nothing.
  EXPECT_EQ(Bits(read), b);
  EXPECT_TRUE(DeleteEnhMetaFile(read));
  // The handle is already gone, and a second deletion must report failure.
  EXPECT_FALSE(DeleteEnhMetaFile(read));
  DeleteEnhMetaFile(copy);
  DeleteEnhMetaFile(emf);

  std::string wpath = ::testing::TempDir() + "zk_meta_test.wmf";
  HDC rec = CreateMetaFileA(wpath.c_str());
  Ellipse(rec, 0, 0, 20, 10);
  HMETAFILE mf = CloseMetaFile(rec);
  HMETAFILE back = GetMetaFileA(wpath.c_str());
  ASSERT_NE(back, HMETAFILE(0));
  EXPECT_EQ(GetMetaFileBitsEx(back, 0, nullptr), GetMetaFileBitsEx(mf, 0, nullptr));
  DeleteMetaFile(back);
  DeleteMetaFile(mf);
}

}  // namespace

namespace {

// A picture is outside input: a pen millions of pixels wide must not keep
// the player busy for minutes. Played pens are at most 1024 pixels wide.
TEST(Metafiles, AHugePenInAPictureIsCapped) {
  HENHMETAFILE emf = Record([](HDC dc) {
    WithPen(dc, PS_SOLID, 4000000, RGB(0, 0, 0), [&] {
      std::vector<POINT> ring;
      // Scatters 50 corners over the canvas. Even at 1024 pixels the pen reaches 512 to each side,
      // far more than the canvas measures, so the cap still leaves it wholly black.
      for (int i = 0; i < 50; ++i) ring.push_back(POINT{(i * 7) % kW, (i * 11) % kH});
      Polygon(dc, ring.data(), int(ring.size()));
    });
  });
  Canvas c;
  RECT all{0, 0, kW, kH};
  EXPECT_TRUE(PlayEnhMetaFile(c, emf, &all));
  EXPECT_EQ(c.CountNotWhite(), kW * kH);
  DeleteEnhMetaFile(emf);
}

}  // namespace

namespace {

// Called once per record. The caller's counter arrives as an address in data, and the shared
// handle table lets a record that selects an object find what an earlier one created. Returning 0
// would end the enumeration.
int CountAndPlay(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM data) {
  ++*reinterpret_cast<int*>(data);
  PlayEnhMetaFileRecord(hdc, table, record, UINT(handles));
  return 1;
}

TEST(Metafiles, EnumeratingPlaysEveryRecord) {
  // This scene creates pens and brushes, so playing record by record works only if the handle
  // table is kept from one call to the next.
  const Scene& scene = Scenes()[1];
  Canvas direct;
  scene.draw(direct);
  HENHMETAFILE emf = Record(scene.draw);
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(emf, sizeof h, &h);
  Canvas played;
  RECT all{0, 0, kW, kH};
  int records = 0;
  EXPECT_TRUE(EnumEnhMetaFile(played, emf, CountAndPlay, &records, &all));
  // The header and the end record are handed to the callback too, as nRecords counts both.
  EXPECT_EQ(DWORD(records), h.nRecords);
  EXPECT_EQ(played.Pixels(), direct.Pixels());
  DeleteEnhMetaFile(emf);
}

TEST(Metafiles, APlaceableHeaderIsTakenOff) {
  HDC rec = CreateMetaFileA(nullptr);
  Rectangle(rec, 2, 2, 12, 9);
  HMETAFILE mf = CloseMetaFile(rec);
  std::vector<BYTE> w(GetMetaFileBitsEx(mf, 0, nullptr));
  GetMetaFileBitsEx(mf, UINT(w.size()), w.data());
  DeleteMetaFile(mf);
  // Key, handle, bounds (0,0,12,9), 96 units per inch, reserved, checksum.
  const BYTE placeable[22] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 12, 0, 9, 0, 96, 0, 0, 0, 0, 0, 0, 0};
  std::vector<BYTE> file(placeable, placeable + 22);
  file.insert(file.end(), w.begin(), w.end());
  HMETAFILE back = SetMetaFileBitsEx(UINT(file.size()), file.data());
  ASSERT_NE(back, HMETAFILE(0));
  // The size is that of the plain metafile, so the 22 bytes in front were not kept.
  EXPECT_EQ(GetMetaFileBitsEx(back, 0, nullptr), UINT(w.size()));
  Canvas c;
  EXPECT_TRUE(PlayMetaFile(c, back));
  // Top and bottom are 10 pixels each; the sides add the 5 rows between them.
  EXPECT_EQ(c.CountNotWhite(), 2 * 10 + 2 * 5);  // the outline of 10 x 7
  DeleteMetaFile(back);
  // One byte short of the placeable header itself.
  EXPECT_EQ(SetMetaFileBitsEx(21, file.data()), HMETAFILE(0));
}

}  // namespace

// A frame from outside that reaches past the coordinate range turns into
// a Windows metafile without overflowing its size.
TEST(Metafiles, AFrameOutOfRangeConvertsWithoutOverflow) {
  std::vector<BYTE> b = TwoRectangles();
  ENHMETAHEADER h{};
  std::memcpy(&h, b.data(), sizeof h);
  // The width would be 4294967295, which a signed 32-bit value cannot hold. The other header
  // fields stay valid, so the bytes are still accepted.
  h.rclFrame.left = INT32_MIN;
  h.rclFrame.right = INT32_MAX;
  std::memcpy(b.data(), &h, sizeof h);
  HENHMETAFILE emf = SetEnhMetaFileBits(UINT(b.size()), b.data());
  ASSERT_NE(emf, HENHMETAFILE(0));
  UINT size = GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, 0);
  EXPECT_GT(size, 0u);
  DeleteEnhMetaFile(emf);
}
