// Palettes and regions in metafiles: the palette a picture selects is
// recorded and played in both forms, exactly; clip regions reach the 16-bit
// form as region objects, and the 16-bit player makes the regions a
// picture holds, refusing damaged ones.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Size in pixels of both the canvas and the recorded picture, so a picture plays at its own scale
// and tests can check single pixels.
constexpr int kW = 40, kH = 30;

// A white 32-bit bitmap to play pictures into. The old bitmap is selected back before the deletes,
// because a bitmap still selected into a device context cannot be deleted.
struct Canvas {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(kW, kH, 1, 32, nullptr);
  HGDIOBJ old;
  Canvas() {
    old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, kW, kH, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
};

// Same layout as LOGPALETTE, which declares just one entry, so a pointer to this can be cast to
// it. Two words and three entries of four bytes make 16 bytes.
struct ThreeColours {
  WORD version, count;
  PALETTEENTRY entries[3];
};
// All nine colour bytes differ, so a swapped channel or a wrong entry shows in the comparisons.
const ThreeColours kPalette{0x300, 3, {{0x11, 0x22, 0x33, 0}, {0x44, 0x55, 0x66, 0}, {0x77, 0x88, 0x99, 0}}};

// The same drawing serves for direct output and for recording. The order of calls matters, because
// the tests check the records it leaves, including the second palette selection at the end.
void DrawWithPalette(HDC dc) {
  HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&kPalette));
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  // PALETTEINDEX names an entry, not a colour. It is looked up in the palette selected into the
  // device context, so this brush paints 0x77, 0x88, 0x99 only while that palette is in place.
  HBRUSH brush = CreateSolidBrush(PALETTEINDEX(2));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  // Covers pixels 2 to 11 in both directions.
  PatBlt(dc, 2, 2, 10, 10, PATCOPY);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  SetPixel(dc, 20, 20, PALETTEINDEX(1));
  SelectPalette(dc, old, FALSE);
  DeleteObject(pal);
}

std::vector<uint8_t> EnhBits(HENHMETAFILE emf) {
  // The first call, without a buffer, returns the size needed and the second fills the vector.
  std::vector<uint8_t> b(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, UINT(b.size()), b.data());
  return b;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

// Records of an enhanced metafile: (type, bytes).
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> EnhRecords(const std::vector<uint8_t>& b) {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
  // The header of an enhanced metafile is itself a record, so the walk starts at 0. Each record
  // begins with its type and its size in bytes, and the size includes these eight bytes.
  for (size_t at = 0; at + 8 <= b.size();) {
    uint32_t size = U32(b, at + 4);
    // The whole record is kept, so a record's own data starts at offset 8 of the stored bytes.
    out.push_back({U32(b, at), std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + size))});
    at += size;
  }
  return out;
}

// Records of a Windows metafile: (function, parameter words).
std::vector<std::pair<uint16_t, std::vector<uint16_t>>> WmfRecords(const std::vector<uint8_t>& b) {
  std::vector<std::pair<uint16_t, std::vector<uint16_t>>> out;
  // The 16-bit header takes 18 bytes. A record's size is in words and counts its own three leading
  // words, two for the size and one for the function, so a size of 5 means two parameters and a
  // step of 10 bytes.
  for (size_t at = 18; at + 6 <= b.size();) {
    uint32_t words = U32(b, at);
    std::vector<uint16_t> params;
    for (size_t i = 3; i < words; ++i) params.push_back(U16(b, at + 2 * i));
    out.push_back({U16(b, at + 4), params});
    // Function 0 marks the end of the file.
    if (U16(b, at + 4) == 0) break;
    at += 2 * size_t(words);
  }
  return out;
}

std::vector<uint8_t> WinBits(HENHMETAFILE emf) {
  std::vector<uint8_t> wmf(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, 0));
  GetWinMetaFileBits(emf, UINT(wmf.size()), wmf.data(), MM_ANISOTROPIC, 0);
  return wmf;
}

// The frame is in hundredths of a millimetre, taking 96 pixels to the inch: 40 pixels become 1058
// and 30 become 794, rounded to the nearest.
RECT Frame() { return RECT{0, 0, MulDiv(kW, 2540, 96), MulDiv(kH, 2540, 96)}; }

TEST(MetafilePalettes, RecordedExactlyInBothForms) {
  RECT frame = Frame();
  HDC rec = CreateEnhMetaFileA(0, nullptr, &frame, nullptr);
  DrawWithPalette(rec);
  HENHMETAFILE emf = CloseEnhMetaFile(rec);
  ASSERT_NE(emf, HENHMETAFILE(0));
  const auto records = EnhRecords(EnhBits(emf));
  std::vector<uint32_t> types;
  for (const auto& r : records) types.push_back(r.first);
  // Made and selected, realised; the default palette selected back by its
  // stock index; the palette deleted.
  const std::vector<uint8_t> create = {
      EMR_CREATEPALETTE, 0, 0, 0, 28, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x03, 3, 0,
      0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0, 0x77, 0x88, 0x99, 0};
  bool found = false;
  size_t selects = 0;
  for (const auto& r : records) {
    if (r.first == EMR_CREATEPALETTE) {
      // The 28 bytes are 8 of type and size, 4 of object index and 16 of palette. The index is 1
      // because an enhanced metafile keeps 0 for itself.
      EXPECT_EQ(r.second, create);
      found = true;
    }
    if (r.first == EMR_SELECTPALETTE) {
      ASSERT_EQ(r.second.size(), 12u);
      // The object index follows the type and size. The first selection names the palette just
      // made, the second a stock object that needs no creating record.
      EXPECT_EQ(U32(r.second, 8), selects == 0 ? 1u : uint32_t(ENHMETA_STOCK_OBJECT | DEFAULT_PALETTE));
      ++selects;
    }
    if (r.first == EMR_REALIZEPALETTE) EXPECT_EQ(r.second.size(), 8u);
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(selects, 2u);
  EXPECT_EQ(std::count(types.begin(), types.end(), uint32_t(EMR_REALIZEPALETTE)), 1);

  // The 16-bit form: META_CREATEPALETTE with the LOGPALETTE as words.
  const auto wmf = WmfRecords(WinBits(emf));
  // Each entry becomes two words, low byte first: 0x11, 0x22, 0x33, 0 turns into 0x2211 and
  // 0x0033.
  const std::vector<uint16_t> palette = {0x300, 3, 0x2211, 0x0033, 0x5544, 0x0066, 0x8877, 0x0099};
  std::vector<uint16_t> functions;
  for (const auto& r : wmf) {
    functions.push_back(r.first);
    if (r.first == META_CREATEPALETTE && r.second.size() == palette.size() && r.second[1] == 3)
      EXPECT_EQ(r.second, palette);
  }
  EXPECT_EQ(std::count(functions.begin(), functions.end(), uint16_t(META_SELECTPALETTE)), 2);
  EXPECT_EQ(std::count(functions.begin(), functions.end(), uint16_t(META_REALIZEPALETTE)), 1);
  // The default palette is made too (20 entries) before it is selected back.
  bool defaultMade = false;
  // Version and count take two words and each of the 20 entries two more, 42 in all.
  for (const auto& r : wmf)
    if (r.first == META_CREATEPALETTE && r.second.size() == 2 + 40 && r.second[1] == 20) defaultMade = true;
  EXPECT_TRUE(defaultMade);
  DeleteEnhMetaFile(emf);
}

TEST(MetafilePalettes, PlayedColoursComeFromThePicturesPalette) {
  RECT frame = Frame(), all{0, 0, kW, kH};
  HDC rec = CreateEnhMetaFileA(0, nullptr, &frame, nullptr);
  DrawWithPalette(rec);
  HENHMETAFILE emf = CloseEnhMetaFile(rec);
  // Three metafiles of one drawing: enhanced, converted from it to 16-bit, and recorded as 16-bit
  // from the start.
  const std::vector<uint8_t> wmfBits = WinBits(emf);
  HMETAFILE wmf = SetMetaFileBitsEx(UINT(wmfBits.size()), wmfBits.data());
  HDC direct16 = CreateMetaFileA(nullptr);
  DrawWithPalette(direct16);
  HMETAFILE recorded16 = CloseMetaFile(direct16);
  for (int route = 0; route < 4; ++route) {
    SCOPED_TRACE(route);
    Canvas c;
    // Route 0 draws without a metafile, which shows that the expected colours hold for plain
    // drawing too.
    if (route == 0) DrawWithPalette(c.dc);
    // An enhanced metafile is scaled to a rectangle given by the caller, here the full canvas, so
    // positions stay the same as in direct drawing.
    if (route == 1) EXPECT_TRUE(PlayEnhMetaFile(c.dc, emf, &all));
    if (route == 2) EXPECT_TRUE(PlayMetaFile(c.dc, wmf));
    if (route == 3) EXPECT_TRUE(PlayMetaFile(c.dc, recorded16));
    // The first and the last pixel of the square, then one just beyond its corner, which must stay
    // white.
    EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0x77, 0x88, 0x99));
    EXPECT_EQ(GetPixel(c.dc, 11, 11), RGB(0x77, 0x88, 0x99));
    EXPECT_EQ(GetPixel(c.dc, 12, 12), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 20, 20), RGB(0x44, 0x55, 0x66));
    // The target's own palette is back afterwards.
    EXPECT_EQ(SelectPalette(c.dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE),
              HPALETTE(GetStockObject(DEFAULT_PALETTE)));
  }
  DeleteMetaFile(recorded16);
  DeleteMetaFile(wmf);
  DeleteEnhMetaFile(emf);
}

// ---- Regions in the 16-bit form ------------------------------------------------

TEST(MetafileRegions, AClipRegionBecomesARegionObject) {
  RECT frame = Frame();
  HDC rec = CreateEnhMetaFileA(0, nullptr, &frame, nullptr);
  HRGN clip = CreateRectRgn(2, 3, 12, 8);
  SelectClipRgn(rec, clip);
  // Selecting a clip region copies it, so the handle can go before anything is drawn.
  DeleteObject(clip);
  PatBlt(rec, 0, 0, kW, kH, BLACKNESS);
  HENHMETAFILE emf = CloseEnhMetaFile(rec);
  const auto wmf = WmfRecords(WinBits(emf));
  // No chain, type 6, no count, 34 bytes, one scan of two x values, the box,
  // then the scan: 2, top 3, bottom 8, 2 .. 12, 2.
  const std::vector<uint16_t> region = {0, 6, 0, 0, 34, 1, 2, 2, 3, 12, 8, 2, 3, 8, 2, 12, 2};
  size_t at = 0;
  while (at < wmf.size() && wmf[at].first != META_CREATEREGION) ++at;
  // Makes sure that the two records after the region exist before they are read.
  ASSERT_LT(at + 2, wmf.size());
  EXPECT_EQ(wmf[at].second, region);
  EXPECT_EQ(wmf[at + 1].first, META_SELECTCLIPREGION);
  EXPECT_EQ(wmf[at + 2].first, META_DELETEOBJECT);
  // Both name the same object slot, so the region selected is also the one deleted.
  EXPECT_EQ(wmf[at + 1].second, wmf[at + 2].second);
  DeleteEnhMetaFile(emf);
}

// A hand-made Windows metafile: header, then the records.
std::vector<uint8_t> Wmf(const std::vector<std::vector<uint16_t>>& records, uint16_t objects) {
  // Words 3 and 4 hold the total size and word 6 the largest record. They are filled in at the
  // end, when the sizes are known.
  std::vector<uint16_t> words = {1, 9, 0x300, 0, 0, objects, 0, 0, 0};
  // The closing record is three words long, so the largest is never smaller than that.
  uint32_t biggest = 3;
  for (const auto& r : records) {
    const uint32_t size = uint32_t(r.size()) + 2;  // r holds the function and the parameters
    words.push_back(uint16_t(size));
    words.push_back(uint16_t(size >> 16));
    words.insert(words.end(), r.begin(), r.end());
    biggest = std::max(biggest, size);
  }
  words.insert(words.end(), {3, 0, 0});
  // Counted after the closing record is added, because the total covers the header and every
  // record.
  words[3] = uint16_t(words.size());
  words[4] = uint16_t(words.size() >> 16);
  words[6] = uint16_t(biggest);
  std::vector<uint8_t> bytes(words.size() * 2);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

TEST(MetafileRegions, ThePlayerMakesRegionsAndRefusesDamagedOnes) {
  // Two bands: (2,3)-(12,8) and (4,8)-(6,10) with (8,8)-(10,10).
  const std::vector<uint16_t> good = {META_CREATEREGION, 0, 6, 0, 0, 50, 2, 4, 2, 3, 12, 10,
                                      2, 3, 8, 2, 12, 2, 4, 8, 10, 4, 6, 8, 10, 4};
  // Word 0 is the function, so parameter n stands at index n + 1. Index 6 holds the number of
  // scans and index 12 the count that opens the first scan.
  std::vector<uint16_t> promisesMore = good;
  promisesMore[6] = 3;  // three scans, two there
  std::vector<uint16_t> oddCount = good;
  oddCount[12] = 3;
  const std::vector<uint16_t> blackBrush = {META_CREATEBRUSHINDIRECT, BS_SOLID, 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<uint16_t> region;
    int inked;  // pixels FILLREGION paints
  } cases[] = {
      {"good", good, 50 + 4 + 4},
      {"more scans than the record holds", promisesMore, 0},
      {"an odd count of x values", oddCount, 0},
      {"too short", {META_CREATEREGION, 0, 6, 0}, 0},
  };
  // The good region inks 10 by 5 pixels in its upper band and two squares of 2 by 2 below, 58 in
  // all. A damaged one must ink nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Slot 0 the region (or what stands for a damaged one), slot 1 the brush.
    const std::vector<uint8_t> bytes = Wmf({c.region, blackBrush, {META_FILLREGION, 0, 1}}, 2);
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
    ASSERT_NE(mf, HMETAFILE(0));
    Canvas canvas;
    // Playing succeeds even with a damaged region; only the fill that uses it has no effect.
    EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
    int inked = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) inked += GetPixel(canvas.dc, x, y) == 0;
    EXPECT_EQ(inked, c.inked);
    if (c.inked) {
      EXPECT_EQ(GetPixel(canvas.dc, 2, 3), 0u);
      EXPECT_EQ(GetPixel(canvas.dc, 11, 7), 0u);
      // This pixel lies in the gap between the two squares of the lower band, so the region was
      // not filled as its bounding box.
      EXPECT_EQ(GetPixel(canvas.dc, 7, 9), RGB(255, 255, 255));
      EXPECT_EQ(GetPixel(canvas.dc, 9, 9), 0u);
    }
    DeleteMetaFile(mf);
  }
  // The region as the clip, within the clip the target had.
  const std::vector<uint8_t> bytes = Wmf({good, {META_SELECTCLIPREGION, 0}, {META_PATBLT, 0x0042, 0x0000, kH, kW, 0, 0}}, 1);
  HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  Canvas canvas;
  // Leaves columns 0 to 4 open. The picture's region must narrow this clip, not replace it.
  IntersectClipRect(canvas.dc, 0, 0, 5, kH);
  EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
  // GetPixel returns CLR_INVALID outside the clip, so the clip is removed first and the count
  // covers the whole canvas.
  SelectClipRgn(canvas.dc, 0);
  int inked = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) inked += GetPixel(canvas.dc, x, y) == 0;
  EXPECT_EQ(inked, 3 * 5 + 1 * 2);  // columns 2-4 of the first band, column 4 of the second
  DeleteMetaFile(mf);
}

}  // namespace
