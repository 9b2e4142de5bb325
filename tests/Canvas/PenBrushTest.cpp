// Pens, brushes and brush patterns: the native classes (their fields, the
// handles they keep in step, their packed pattern tile, their copies) and
// the script classes FGColor and BGColor with CreateNewBgPattern.
#include <vector>

#include "BGColor.h"
#include "DrawFrame.h"
#include "DrawSupport.h"
#include "FGColor.h"

using namespace drawtest;

namespace {

// Reads the pen back from GDI, so a test sees what the handle holds and not what the fields of
// FGColor say. The check is an EXPECT because an ASSERT cannot be used in a function that returns
// a value; if it fails, the zeroed struct is returned.
LOGPEN PenOf(const FGColor& pen) {
  LOGPEN log;
  memset(&log, 0, sizeof log);
  EXPECT_EQ(GetObjectA(pen.GetHandle(), sizeof log, &log), static_cast<int>(sizeof log));
  return log;
}

// The same for brushes. In lbStyle a solid brush can be told from one built from a pattern tile.
LOGBRUSH BrushOf(const BGColor& brush) {
  LOGBRUSH log;
  memset(&log, 0, sizeof log);
  EXPECT_EQ(GetObjectA(brush.GetHandle(), sizeof log, &log), static_cast<int>(sizeof log));
  return log;
}

TEST(PenTest, FieldsAndTheirPen) {
  struct Expect {
    COLORREF color;
    int32_t width;
    FG_ATTR style;
  };
  FGColor plain, red(0x000000ff), dotted(0x0200ff00, 3, FG_DOT);
  // Starts with values that all differ from the defaults, so Reset has to change colour, width and
  // style to pass.
  FGColor changed(0x00123456, 5, FG_DASH);
  changed.Reset();
  // The cases hold pointers, since copying a pen into the table would build a new handle and test
  // the copy instead.
  const struct {
    const FGColor* pen;
    Expect expect;
  } cases[] = {
      {&plain, {0, 1, FG_SOLID}},
      {&red, {0x000000ff, 1, FG_SOLID}},
      {&dotted, {0x0200ff00, 3, FG_DOT}},
      {&changed, {0, 1, FG_SOLID}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.pen->GetType(), TYPE_PEN);
    EXPECT_EQ(c.pen->GetColor(), c.expect.color);
    EXPECT_EQ(c.pen->GetWidth(), c.expect.width);
    EXPECT_EQ(c.pen->GetAttr(), c.expect.style);
    ASSERT_TRUE(c.pen->IsHandle());
    const LOGPEN log = PenOf(*c.pen);
    // The style number is compared with the native one as it is, so the FG_ATTR values must stay
    // equal to the GDI pen styles.
    EXPECT_EQ(log.lopnStyle, static_cast<UINT>(c.expect.style));
    EXPECT_EQ(log.lopnWidth.x, c.expect.width);
  }
}

TEST(PenTest, EverySetterRebuildsThePen) {
  FGColor pen;
  EXPECT_TRUE(pen.SetWidth(4));
  EXPECT_EQ(PenOf(pen).lopnWidth.x, 4);
  EXPECT_TRUE(pen.SetAttr(FG_DASHDOT));
  EXPECT_EQ(PenOf(pen).lopnStyle, static_cast<UINT>(FG_DASHDOT));
  // The width set before must survive a change of style: a rebuild takes all the fields, not just
  // the new one.
  EXPECT_EQ(PenOf(pen).lopnWidth.x, 4);
  EXPECT_TRUE(pen.SetColor(0x00010203));
  EXPECT_EQ(pen.GetColor(), 0x00010203u);
  EXPECT_TRUE(pen.SetFGColor(0x00ff0000, 2, FG_DASHDOTDOT));
  EXPECT_EQ(PenOf(pen).lopnStyle, static_cast<UINT>(FG_DASHDOTDOT));
  EXPECT_EQ(PenOf(pen).lopnWidth.x, 2);
}

// A copy made by the copy constructor or by assignment holds a pen of its
// own, so that deleting either never deletes the other's (the shared
// handle used to be deleted twice).
TEST(PenTest, ACopyOwnsItsOwnPen) {
  // On the heap, so that the source can be destroyed while both copies are still in use.
  FGColor* source = new FGColor(0x00ff00ff, 3, FG_DOT);
  FGColor copied(*source);
  FGColor assigned;
  // Kept from before the assignment, which must release the pen the target already had.
  // GetObjectType answers 0 for a handle that no longer exists.
  const HANDLE before = assigned.GetHandle();
  assigned = *source;
  EXPECT_NE(copied.GetHandle(), source->GetHandle());
  EXPECT_NE(assigned.GetHandle(), source->GetHandle());
  EXPECT_EQ(GetObjectType(before), 0u);  // the assigned pen's old handle is gone
  delete source;
  // Runs after the source is deleted: a copy that shared its handle would now hold a dead one, and
  // GetObjectType would not answer OBJ_PEN.
  for (const FGColor* pen : {&copied, &assigned}) {
    EXPECT_EQ(GetObjectType(pen->GetHandle()), static_cast<DWORD>(OBJ_PEN));
    EXPECT_EQ(PenOf(*pen).lopnWidth.x, 3);
    EXPECT_EQ(pen->GetAttr(), FG_DOT);
  }
}

// A context that has a pen or brush selected hears of its end while the
// handle still exists, so it can select its own tool before the handle is
// deleted; it is told once.
struct HandleWatcher : DrawObjectWatcher {
  // Asks GDI about the handle during the call itself, as that is the only moment that shows
  // whether the news came before the deletion. Told and Alive grow together, so one index fits
  // both.
  void DrawObjectGone(const MHandle* object) override {
    Told.push_back(object);
    Alive.push_back(GetObjectType(Handle) != 0);
  }
  // Must be set before the watched object is deleted, because DrawObjectGone tests this value and
  // not the object.
  HANDLE Handle = 0;
  std::vector<const MHandle*> Told;
  std::vector<bool> Alive;
};

TEST(PenTest, APenOrBrushAnnouncesItsEndBeforeItsHandleGoes) {
  // Held and deleted through the base class, so the announcement and the release of the handle
  // must both work from a delete of an MHandle pointer.
  MHandle* objects[] = {new FGColor(0x00ff0000, 2, FG_DASH), new BGColor(0x0000ff00, 0x000000ff, 100)};
  for (MHandle* object : objects) {
    HandleWatcher watcher;
    // Copied now because the object can't be asked for its handle once it is deleted.
    watcher.Handle = object->GetHandle();
    WatchDrawObject(object, &watcher);
    delete object;
    // Exactly one call is required, and the assertion also guards the index 0 used below. The
    // pointer in Told is only compared, never followed, since its object is gone.
    ASSERT_EQ(watcher.Told.size(), 1u);
    EXPECT_EQ(watcher.Told[0], object);
    EXPECT_TRUE(watcher.Alive[0]);
    EXPECT_EQ(GetObjectType(watcher.Handle), 0u);
  }
}

class BrushTest : public DrawFixture {};

TEST_F(BrushTest, FieldsOfTheConstructorsAndReset) {
  // With one colour given, the second takes the same value; with none, the brush is white with a
  // second colour of 0. Pattern 100 stands for solid and is used when no pattern is given.
  BGColor plain, solid(0x00112233), crossed(0x00112233, 4), twoColours(0x00010101, 0x00020202, 5);
  BGColor reset(0x00abcdef, 0x00fedcba, 2);
  reset.Reset();
  const struct {
    const BGColor* brush;
    COLORREF color, second;
    int32_t pattern;
  } cases[] = {
      {&plain, 0x00ffffff, 0, 100},
      {&solid, 0x00112233, 0x00112233, 100},
      {&crossed, 0x00112233, 0x00112233, 4},
      {&twoColours, 0x00010101, 0x00020202, 5},
      {&reset, 0, 0x00fedcba, 100},  // Reset keeps the second colour
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.brush->GetType(), TYPE_BRUSH);
    EXPECT_EQ(c.brush->GetColor(), c.color);
    EXPECT_EQ(c.brush->GetForeground(), c.second);
    EXPECT_EQ(c.brush->GetAttr(), c.pattern);
    ASSERT_TRUE(c.brush->IsHandle());
    // The native brush follows the pattern number: 100 gives a plain solid brush, a registered
    // number one made from a packed DIB.
    EXPECT_EQ(BrushOf(*c.brush).lbStyle, c.pattern == 100 ? UINT(BS_SOLID) : UINT(BS_DIBPATTERNPT));
  }
}

// Only a number the registry holds at the time is kept; any other becomes
// the solid 100.
TEST_F(BrushTest, APatternOutsideTheRegistryBecomesSolid) {
  // Valid numbers run from 0 to the count minus 1, so with six patterns 5 is the last one kept and
  // 6 the first one replaced. The cases below depend on this starting count.
  ASSERT_EQ(GetBgPatternCount(), 6);
  const struct {
    int32_t given, kept;
  } cases[] = {{0, 0}, {5, 5}, {6, 100}, {-1, 100}, {100, 100}, {99, 100}, {INT32_MIN, 100}};
  // The constructor, SetAttr and SetBGColor must treat a number alike. Both setters return true
  // even when they replace it by 100.
  for (const auto& c : cases) {
    EXPECT_EQ(BGColor(0, c.given).GetAttr(), c.kept) << c.given;
    BGColor brush;
    EXPECT_TRUE(brush.SetAttr(c.given));
    EXPECT_EQ(brush.GetAttr(), c.kept) << c.given;
    EXPECT_TRUE(brush.SetBGColor(0x00ff0000, c.given));
    EXPECT_EQ(brush.GetAttr(), c.kept) << c.given;
  }
  const unsigned char extra[8] = {0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0};
  // The new pattern gets the old count as its number, so 6, which became 100 in the loop above, is
  // now kept.
  ASSERT_EQ(AddBgPattern(extra), 6);
  EXPECT_EQ(BGColor(0, 6).GetAttr(), 6);
}

// The tile: a 40-byte header of an 8 x 8 24-bit bitmap, then the rows
// bottom first, each pixel blue, green, red; set bits in the second colour.
TEST(BrushTile, IsThePacked24BitBitmapOfThePattern) {
  const unsigned char horizontal[8] = {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00};
  // 0x08 is bit 3, and the expected line is in column 3, so the lowest bit is the leftmost pixel.
  const unsigned char vertical[8] = {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};
  // Filled with 0xEE first, so bytes that FillTile leaves alone do not look like zeros.
  std::vector<unsigned char> tile(BGColor::kTileBytes, 0xEE);
  BGColor::FillTile(tile.data(), horizontal, 0x00112233, 0x00445566);
  // The pixels take 8 * 8 * 3 = 192 bytes behind the 40-byte header and end at 232. The last 4
  // bytes are not examined here.
  ASSERT_EQ(BGColor::kTileBytes, 236u);
  BITMAPINFOHEADER header;
  memcpy(&header, tile.data(), 40);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 8);
  EXPECT_EQ(header.biHeight, 8);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(header.biSizeImage, 192u);
  EXPECT_EQ(header.biXPelsPerMeter, 0);
  EXPECT_EQ(header.biYPelsPerMeter, 0);
  EXPECT_EQ(header.biClrUsed, 0u);
  EXPECT_EQ(header.biClrImportant, 0u);
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      // A row is 24 bytes, already a multiple of 4, so it has no padding. Row 3, column 2 starts
      // at 40 + 72 + 6 = 118.
      const unsigned char* pixel = tile.data() + 40 + row * 24 + column * 3;
      // Only byte 3 of the horizontal pattern has bits set, so row 3 in memory order has the
      // second colour. Its blue byte is 0x44, as a COLORREF keeps blue above green and red.
      const bool line = row == 3;
      EXPECT_EQ(pixel[0], line ? 0x44 : 0x11) << row << "," << column;
      EXPECT_EQ(pixel[1], line ? 0x55 : 0x22) << row << "," << column;
      EXPECT_EQ(pixel[2], line ? 0x66 : 0x33) << row << "," << column;
    }
  // Black and white have three equal bytes each, so checking the first byte of a pixel is enough.
  BGColor::FillTile(tile.data(), vertical, 0x00000000, 0x00ffffff);
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      EXPECT_EQ(tile[40 + row * 24 + column * 3], column == 3 ? 0xff : 0x00) << row << "," << column;
}

// What a brush paints into a memory surface of 8 x 8 pixels at the origin:
// '#' for the second colour, '.' for the colour, rows top first.
std::vector<std::string> Painted(const BGColor& brush, COLORREF second) {
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = 8;
  info.bmiHeader.biHeight = 8;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, 0, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 8, 8};
  // FillRect leaves out the right and bottom edges, so a rectangle up to 8 covers pixels 0 to 7.
  FillRect(dc, &all, static_cast<HBRUSH>(brush.GetHandle()));
  std::vector<std::string> rows;
  for (int y = 0; y < 8; ++y) {
    std::string row;
    // The top byte is masked off on both sides, because a COLORREF can carry a flag there that is
    // no part of the colour.
    for (int x = 0; x < 8; ++x) row += (GetPixel(dc, x, y) & 0x00FFFFFF) == (second & 0x00FFFFFF) ? '#' : '.';
    rows.push_back(row);
  }
  // The old bitmap goes back first, since a bitmap must not be deleted while it is selected into a
  // context.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return rows;
}

TEST_F(BrushTest, DefaultPatternsPaintTheirLines) {
  const COLORREF on = 0x000000ff, off = 0x00ff0000;
  // Row 3 of the tile counts from the bottom: device row 4.
  const std::vector<std::string> horizontal = {"........", "........", "........", "........",
                                               "########", "........", "........", "........"};
  const std::vector<std::string> vertical(8, "...#....");
  const std::vector<std::string> cross = {"...#....", "...#....", "...#....", "...#....",
                                          "########", "...#....", "...#....", "...#...."};
  // The numbers 0, 1 and 4 are the horizontal, vertical and cross patterns. The second colour
  // draws the lines and the first fills the rest.
  EXPECT_EQ(Painted(BGColor(off, on, 0), on), horizontal);
  EXPECT_EQ(Painted(BGColor(off, on, 1), on), vertical);
  EXPECT_EQ(Painted(BGColor(off, on, 4), on), cross);
  // One colour for both: the cross pattern paints nothing but that colour.
  EXPECT_EQ(Painted(BGColor(on, 4), on), std::vector<std::string>(8, "########"));
}

TEST_F(BrushTest, WithoutMemoryForTheTileTheBrushIsSolid) {
  ZkFailNthGlobalAlloc(1);
  BGColor brush(0x00010203, 0x00ffffff, 4);
  // Set back to 0 straight after the constructor, so that only the building of this brush meets
  // the failed allocation. The brush must then be solid in the first colour and not in the second.
  ZkFailNthGlobalAlloc(0);
  EXPECT_EQ(BrushOf(brush).lbStyle, UINT(BS_SOLID));
  EXPECT_EQ(BrushOf(brush).lbColor, 0x00010203u);
}

// The brush counterpart of the pen's copies: no handle is ever shared.
TEST_F(BrushTest, ACopyOwnsItsOwnBrush) {
  BGColor* source = new BGColor(0x00ff0000, 0x000000ff, 4);
  BGColor copied(*source);
  BGColor assigned;
  assigned = *source;
  EXPECT_NE(copied.GetHandle(), source->GetHandle());
  EXPECT_NE(assigned.GetHandle(), source->GetHandle());
  delete source;
  for (const BGColor* brush : {&copied, &assigned}) {
    EXPECT_EQ(GetObjectType(brush->GetHandle()), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(brush->GetAttr(), 4);
    EXPECT_EQ(brush->GetForeground(), 0x000000ffu);
    // Row 4 is the horizontal bar of the cross. A copy that had become solid would paint its first
    // colour there and give only dots, so this shows that the tile was rebuilt too.
    EXPECT_EQ(Painted(*brush, 0x000000ff)[4], "########");
  }
}

class BrushScriptTest : public DrawFixture {};

// Three numbers are taken as red, green and blue, each cut to its low byte: 300 becomes 0x2c and
// 257 becomes 1, which gives 0x0001022c. A colour object followed by two numbers means width and
// style for a pen. The width 2.9 is cut to 2, and after Reset the pen gives 1 * 10 + 0 = 10.
TEST_F(BrushScriptTest, ScriptBrushesAndPens) {
  const struct {
    const char* source;
    int32_t value;
  } cases[] = {
      {"return instance BGColor()->GetColor().clrf;", 0x00ffffff},
      {"return instance BGColor()->GetAttr();", 100},
      {"new b = instance BGColor(); b->Reset(); return b->GetColor().clrf;", 0},
      {"new b = instance BGColor(); b->Reset(); return b->GetAttr();", 100},
      {"return instance BGColor(CLR_RED, 6)->GetAttr();", 100},
      {"return instance BGColor(CLR_RED, BG_CROSS)->GetAttr();", 4},
      {"return instance BGColor(300, 2, 257)->GetColor().clrf;", 0x0001022c},
      {"return instance FGColor(CLR_RED, 3, FG_DOT)->GetWidth();", 3},
      {"return instance FGColor(CLR_RED, 3, FG_DOT)->GetAttr();", 2},
      {"return instance FGColor(1, 2, 3)->GetColor().clrf;", 0x00030201},
      {"new p = instance FGColor(); return p->SetWidth(2.9) && p->GetWidth() == 2;", 1},
      {"new p = instance FGColor(); return p->SetAttr(FG_DASH) && p->GetAttr() == 1;", 1},
      {"new p = instance FGColor(CLR_RED, 3, FG_DOT); p->Reset(); return p->GetWidth() * 10 + p->GetAttr();", 10},
      {"new p = instance FGColor(); return p->SetFGColor(CLR_BLUE, 4, FG_DASHDOT) && p->GetWidth() == 4;", 1},
      {"new b = instance BGColor(); return b->SetColor(CLR_GREEN) && b->GetColor().clrf == 0x8000;", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.source), c.value) << c.source;
}

// The one-colour SetBGColor sets only the line colour of the pattern,
// SetColor only the solid and background colour; a copy keeps all three.
TEST_F(BrushScriptTest, WhichColourEachSetterChanges) {
  // The order matters: the copy is taken after SetBGColor and before SetColor. It must therefore
  // have the green line colour but still the red background, while b itself ends up white.
  ASSERT_EQ(Run("global b = instance BGColor(CLR_RED, CLR_BLUE, BG_CROSS);"
                "global r1 = b->SetBGColor(CLR_GREEN); global c1 = b->GetColor().clrf;"
                "global copied = b;"
                "global r2 = b->SetColor(CLR_WHITE);"),
            0)
      << P->Err;
  EXPECT_EQ(Global("r1").GetType(), ZV_BOOLEAN);
  EXPECT_TRUE(Global("r1").IsTrue());
  EXPECT_EQ(Global("c1").GetLongNumb(), 0x00000080);
  BGColor* brush = NativeOf<BGColor>(Global("b"));
  BGColor* copy = NativeOf<BGColor>(Global("copied"));
  // Both pointers are followed below, so a null one has to stop the test here.
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(brush, copy);
  EXPECT_NE(brush->GetHandle(), copy->GetHandle());
  // The native colours have 0x02 in the top byte, while the clrf read by the script above came
  // back as 0x80 without it.
  EXPECT_EQ(brush->GetColor(), 0x02ffffffu);
  EXPECT_EQ(brush->GetForeground(), 0x02008000u);
  EXPECT_EQ(copy->GetColor(), 0x02000080u);
  EXPECT_EQ(copy->GetForeground(), 0x02008000u);
  EXPECT_EQ(copy->GetAttr(), 4);
}

TEST_F(BrushScriptTest, CreateNewBgPatternAppendsOrRefuses) {
  // LikeVector is derived from Vector and builds itself with 8 elements, so its length is right
  // and only its class can be the reason for the refusal.
  ASSERT_EQ(Run("class LikeVector : Vector {}; new LikeVector::LikeVector(void) = <| self->Vector(8); |>;"), 0)
      << P->Err;
  // The rows run in order and build on each other. The first two append 6 and 7, the second from a
  // vector of ten. The refused calls add nothing, so the last row finds 7 registered. The answer
  // 1000 would mean that LikeVector does not have 8 elements.
  const struct {
    const char* source;
    int32_t value;  // the answer, or minus the error
  } cases[] = {
      {"return CreateNewBgPattern(<< 1, 2, 3, 4, 5, 6, 7, 255 >>);", 6},
      {"return CreateNewBgPattern(<< 0, 0, 0, 0, 0, 0, 0, 0, 9, 9 >>);", 7},
      {"return CreateNewBgPattern(<< 1, 2, 3, 4, 5, 6, 7 >>);", -ERR_WRONG_PARAMETERS},
      {"return CreateNewBgPattern(<< >>);", -ERR_WRONG_PARAMETERS},
      {"new v = instance LikeVector(); return v->Len() == 8 ? CreateNewBgPattern(v) : 1000;", -ERR_WRONG_PARAMETERS},
      {"return instance BGColor(CLR_RED, 7)->GetAttr();", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.source), c.value) << c.source;
  EXPECT_EQ(GetBgPatternCount(), 8);
  const unsigned char expected[8] = {1, 2, 3, 4, 5, 6, 7, 255};
  // The bytes must be stored in the order of the vector, with 255 kept whole as the last one.
  EXPECT_EQ(memcmp(GetBgPattern(6), expected, 8), 0);
}

}  // namespace
