// Image lists: images cut from bitmaps with masks or a mask colour, from
// icons, removed and replaced, and drawn in each style over a background.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/winimagelist.h"

namespace {

// A COLORREF holds its bytes as 0x00BBGGRR, so red sits in the lowest byte and blue in the third.
constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kBlack = 0, kWhite = 0xFFFFFF;
constexpr COLORREF kMagenta = 0xFF00FF;

// A 32-bit bitmap of the colours, row by row.
HBITMAP Pixels(int w, int h, const std::vector<COLORREF>& colors, int bpp = 32) {
  // The null bits leave the pixels undefined, so the loop below has to set each one. Colours must
  // therefore hold at least w * h entries. The caller owns the bitmap that is returned.
  HBITMAP bitmap = CreateBitmap(w, h, 1, UINT(bpp), nullptr);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(dc, x, y, colors[size_t(y) * w + x]);
  // A bitmap can be selected into one DC at a time, so it is released here before the caller or a
  // list selects it again.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// A 32-bit memory surface filled with one colour. Pixels a draw leaves alone keep that colour,
// which is how the tests tell transparent from painted.
struct Canvas {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h, COLORREF fill) : bitmap(CreateBitmap(w, h, 1, 32, nullptr)) {
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    // Right and bottom are exclusive, so this covers columns 0 to w - 1 and rows 0 to h - 1.
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    // GDI will not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::vector<COLORREF> Row(int y, int w) const {
    std::vector<COLORREF> row;
    for (int x = 0; x < w; ++x) row.push_back(GetPixel(dc, x, y));
    return row;
  }
};

// Two 3 x 1 images side by side: red, magenta, blue | magenta, white, black.
HBITMAP Strip() { return Pixels(6, 1, {kRed, kMagenta, kBlue, kMagenta, kWhite, kBlack}); }

// The strip is 6 pixels wide and the list's images 3, so each add yields two images and returns
// the index of the first: 0, then 2. The list starts with room for two, so the second add also
// makes it grow.
TEST(ImageListTest, AddMaskedCutsImagesAndMasksTheColour) {
  HIMAGELIST list = ImageList_Create(3, 1, ILC_COLOR32 | ILC_MASK, 2, 1);
  ASSERT_NE(0u, list);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(3, cx);
  EXPECT_EQ(1, cy);
  HBITMAP strip = Strip();
  EXPECT_EQ(0, ImageList_AddMasked(list, strip, kMagenta));
  EXPECT_EQ(2, ImageList_AddMasked(list, strip, kMagenta));
  EXPECT_EQ(4, ImageList_GetImageCount(list));
  DeleteObject(strip);  // the list keeps its own pixels
  struct Case {
    int image;
    UINT style;
    COLORREF background;  // the list's
    std::vector<COLORREF> row;
  } cases[] = {
      {0, ILD_NORMAL, CLR_NONE, {kRed, kGreen, kBlue}},
      {1, ILD_NORMAL, CLR_NONE, {kGreen, kWhite, kBlack}},
      {0, ILD_TRANSPARENT, kWhite, {kRed, kGreen, kBlue}},
      {0, ILD_NORMAL, kWhite, {kRed, kWhite, kBlue}},
      {0, ILD_MASK, CLR_NONE, {kBlack, kWhite, kBlack}},
      {0, ILD_IMAGE, CLR_NONE, {kRed, kBlack, kBlue}},
  };
  // The masked pixel tells the styles apart. Image 0 is red, magenta, blue: its middle stays green
  // when transparent, turns white with a white list background under ILD_NORMAL, is white in the
  // mask, and is black in the bare image because adding blanked the mask colour.
  for (const Case& c : cases) {
    ImageList_SetBkColor(list, c.background);
    Canvas canvas(3, 1, kGreen);
    ASSERT_TRUE(ImageList_Draw(list, c.image, canvas.dc, 0, 0, c.style)) << c.style;
    EXPECT_EQ(c.row, canvas.Row(0, 3)) << c.image << " " << c.style << " " << c.background;
  }
  ImageList_SetBkColor(list, kWhite);
  // Setting the background returns the previous one, here the white set just before.
  EXPECT_EQ(kWhite, ImageList_SetBkColor(list, CLR_NONE));
  EXPECT_EQ(CLR_NONE, ImageList_GetBkColor(list));
  Canvas canvas(3, 1, kGreen);
  // Four images have indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_FALSE(ImageList_Draw(list, 4, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(list, -1, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Destroy(list));
  // A destroyed handle must be recognised as such: it counts no images and cannot be destroyed
  // twice.
  EXPECT_EQ(0, ImageList_GetImageCount(list));
  EXPECT_FALSE(ImageList_Destroy(list));
}

TEST(ImageListTest, AddTakesAMaskBitmapAndListsWithoutMasksDrawOpaque) {
  HIMAGELIST masked = ImageList_Create(3, 1, ILC_COLOR24 | ILC_MASK, 1, 1);
  HIMAGELIST plain = ImageList_Create(3, 1, ILC_COLOR24, 1, 1);
  HBITMAP image = Pixels(3, 1, {kRed, kBlack, kBlue});
  // The leftmost pixel is the highest bit, so 0x40 is 0100 0000 and its first three bits are the
  // row. CreateBitmap takes rows padded to 16 bits, hence the second byte.
  const uint8_t maskRow[2] = {0x40, 0};  // 010: the middle pixel shows through
  HBITMAP mask = CreateBitmap(3, 1, 1, 1, maskRow);
  EXPECT_EQ(0, ImageList_Add(masked, image, mask));
  // A list without masks accepts the mask but drops it, so the black middle pixel is drawn as
  // black below, even with ILD_TRANSPARENT.
  EXPECT_EQ(0, ImageList_Add(plain, image, mask));
  {
    Canvas canvas(3, 1, kGreen);
    ImageList_Draw(masked, 0, canvas.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ((std::vector<COLORREF>{kRed, kGreen, kBlue}), canvas.Row(0, 3));
  }
  {
    Canvas canvas(3, 1, kGreen);
    ImageList_Draw(plain, 0, canvas.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ((std::vector<COLORREF>{kRed, kBlack, kBlue}), canvas.Row(0, 3));
  }
  // A bitmap narrower than one image adds nothing.
  HBITMAP narrow = Pixels(2, 1, {kRed, kRed});
  // The result is the index the next image would get, not an error: 2 / 3 gives no whole image,
  // and the list already holds one. A null bitmap, by contrast, gives -1.
  EXPECT_EQ(1, ImageList_Add(masked, narrow, 0));
  EXPECT_EQ(1, ImageList_GetImageCount(masked));
  EXPECT_EQ(-1, ImageList_Add(masked, 0, 0));
  for (HBITMAP b : {image, mask, narrow}) DeleteObject(b);
  ImageList_Destroy(masked);
  ImageList_Destroy(plain);
}

TEST(ImageListTest, IconsAreStretchedToTheListAndComeBackAsIcons) {
  // A 2 x 1 icon: red opaque, then transparent.
  const uint8_t maskRow[2] = {0x40, 0};
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskRow);
  // The transparent pixel is black because icon colours are combined with the background by XOR,
  // and black leaves it unchanged.
  HBITMAP color = Pixels(2, 1, {kRed, kBlack});
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so the test still owns its own and may delete them
  // now.
  DeleteObject(mask);
  DeleteObject(color);
  // Stretching 2 x 1 to 4 x 2 turns each icon pixel into a 2 x 2 block.
  HIMAGELIST list = ImageList_Create(4, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
  EXPECT_EQ(0, ImageList_AddIcon(list, icon));
  // Index -1 appends, an existing index is overwritten in place, and one past the end fails. The
  // count therefore stops at 2.
  EXPECT_EQ(1, ImageList_ReplaceIcon(list, -1, icon));
  EXPECT_EQ(0, ImageList_ReplaceIcon(list, 0, icon));
  EXPECT_EQ(-1, ImageList_ReplaceIcon(list, 5, icon));
  EXPECT_EQ(2, ImageList_GetImageCount(list));
  DestroyIcon(icon);
  {
    Canvas canvas(4, 2, kGreen);
    ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc, 0, 0, ILD_NORMAL));
    // Row 1 does not exist in the one-row icon, so reading it checks the vertical stretch as well.
    EXPECT_EQ((std::vector<COLORREF>{kRed, kRed, kGreen, kGreen}), canvas.Row(1, 4));
  }
  // The icon is a new one that belongs to the caller, who has to destroy it.
  HICON back = ImageList_GetIcon(list, 1, ILD_NORMAL);
  ASSERT_NE(0u, back);
  {
    Canvas canvas(4, 2, kBlue);
    // Zero width and height without DI_DEFAULTSIZE mean the icon's own size, 4 x 2. The blue
    // canvas shows that transparency survived the way back.
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, back, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ((std::vector<COLORREF>{kRed, kRed, kBlue, kBlue}), canvas.Row(0, 4));
  }
  DestroyIcon(back);
  EXPECT_EQ(0u, ImageList_GetIcon(list, 2, 0));
  ImageList_Destroy(list);
}

TEST(ImageListTest, RemoveReplaceAndDuplicate) {
  HIMAGELIST list = ImageList_Create(1, 1, ILC_COLOR32 | ILC_MASK, 3, 1);
  HBITMAP three = Pixels(3, 1, {kRed, kGreen, kBlue});
  EXPECT_EQ(0, ImageList_Add(list, three, 0));
  EXPECT_EQ(3, ImageList_GetImageCount(list));
  // Later images move down by one: blue goes from index 2 to 1, which is why index 2 fails on the
  // next line.
  EXPECT_TRUE(ImageList_Remove(list, 1));
  EXPECT_FALSE(ImageList_Remove(list, 2));
  // Each call draws on a fresh black pixel, so a draw that fails reads as black and matches none
  // of the expected colours.
  auto colourOf = [&](HIMAGELIST l, int i) {
    Canvas canvas(1, 1, kBlack);
    ImageList_Draw(l, i, canvas.dc, 0, 0, ILD_NORMAL);
    return GetPixel(canvas.dc, 0, 0);
  };
  EXPECT_EQ(kRed, colourOf(list, 0));
  EXPECT_EQ(kBlue, colourOf(list, 1));
  HBITMAP white = Pixels(1, 1, {kWhite});
  EXPECT_TRUE(ImageList_Replace(list, 0, white, 0));
  EXPECT_EQ(kWhite, colourOf(list, 0));
  // The copy has its own images, white and blue, so emptying the original must not touch it.
  HIMAGELIST copy = ImageList_Duplicate(list);
  EXPECT_TRUE(ImageList_RemoveAll(list));
  EXPECT_EQ(0, ImageList_GetImageCount(list));
  EXPECT_EQ(2, ImageList_GetImageCount(copy));
  EXPECT_EQ(kBlue, colourOf(copy, 1));
  // Images of the old size cannot be kept, so changing the size empties the list.
  EXPECT_TRUE(ImageList_SetIconSize(copy, 2, 2));
  EXPECT_EQ(0, ImageList_GetImageCount(copy));
  DeleteObject(three);
  DeleteObject(white);
  ImageList_Destroy(list);
  ImageList_Destroy(copy);
  EXPECT_EQ(0u, ImageList_Create(0, 1, ILC_MASK, 1, 1));
}

// The canvas is one pixel wider than the image, so the fourth column shows any drawing past the
// part asked for.
TEST(ImageListTest, DrawIndirectDrawsAPartWithTheListsRule) {
  HIMAGELIST list = ImageList_Create(3, 1, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP strip = Strip();
  ImageList_AddMasked(list, strip, kMagenta);
  DeleteObject(strip);
  // A cx of 0 means the full width, and xBitmap is the first image column drawn. With cx 2 and
  // xBitmap 1, columns 1 (masked) and 2 (blue) land at 0 and 1. SRCPAINT ORs the image with the
  // green canvas, so red becomes 0x00FFFF and the blanked middle stays green.
  struct Case {
    int cx, xBitmap;
    UINT style;
    DWORD rop;
    std::vector<COLORREF> row;
  } cases[] = {
      {0, 0, ILD_NORMAL, SRCCOPY, {kRed, kGreen, kBlue, kGreen}},
      {2, 1, ILD_NORMAL, SRCCOPY, {kGreen, kBlue, kGreen, kGreen}},  // the image's right part
      {2, 0, ILD_NORMAL, SRCCOPY, {kRed, kGreen, kGreen, kGreen}},   // its left part
      {0, 0, ILD_IMAGE | ILD_ROP, SRCPAINT, {kRed | kGreen, kGreen, kBlue | kGreen, kGreen}},
  };
  for (const Case& c : cases) {
    Canvas canvas(4, 1, kGreen);
    // Zeroing leaves the position at 0, 0 and cy at 0, which stands for the full height.
    IMAGELISTDRAWPARAMS p{};
    p.cbSize = sizeof p;
    p.himl = list;
    p.i = 0;
    p.hdcDst = canvas.dc;
    p.cx = c.cx;
    p.xBitmap = c.xBitmap;
    p.rgbBk = CLR_DEFAULT;
    p.fStyle = c.style;
    p.dwRop = c.rop;
    ASSERT_TRUE(ImageList_DrawIndirect(&p));
    EXPECT_EQ(c.row, canvas.Row(0, 4)) << c.cx << " " << c.xBitmap;
  }
  // ImageList_DrawEx with a background colour of its own.
  Canvas canvas(3, 1, kGreen);
  // The white given here takes the place of the list's own background for this one draw, so the
  // masked pixel turns white.
  ASSERT_TRUE(ImageList_DrawEx(list, 0, canvas.dc, 0, 0, 0, 0, kWhite, CLR_DEFAULT, ILD_NORMAL));
  EXPECT_EQ((std::vector<COLORREF>{kRed, kWhite, kBlue}), canvas.Row(0, 3));
  IMAGELISTDRAWPARAMS bad{};
  // The size field is checked before anything else is of use, and 10 fits no layout of the
  // structure.
  bad.cbSize = 10;
  EXPECT_FALSE(ImageList_DrawIndirect(&bad));
  // The structure has 17 fields of 4 bytes, so this holds only while handles are 4 bytes wide.
  static_assert(sizeof(IMAGELISTDRAWPARAMS) == 68, "the Win32 layout");
  ImageList_Destroy(list);
}

}  // namespace
