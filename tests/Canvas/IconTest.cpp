// The native icon: the default picture, deep copies, copies of a handle,
// the mask-first SetImage, the images handed out, and Load and Save of ICO
// files (quiet on failure, the icon left empty).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "IconFile.h"
#include "IconTestBytes.h"
#include "MBmp.h"
#include "MIcon.h"
#include "MPalette.h"
#include "ProcessorHarness.h"

using namespace drawlib;
using namespace icontest;

namespace {

// Drives MIcon through its constructors, assignment, SetImage, Load and Save, and compares the
// pictures pixel by pixel. IconsOf turns test bytes into a file and then into icons, which the
// copy, handle and round trip tests use as their source. The pictures are reached in two ways:
// ANDImage and XORImage lend the icon's own bitmap, while GetANDImage and GetXORImage hand out one
// that the caller deletes. An icon without a handle has width 0 and hands out null pictures, and
// the failure checks look for that state.
class MIconTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ZkSetScreenMode(32, 96);
    Dir = testing::TempDir() + "icon-" + std::to_string(GetCurrentProcessId()) + "-";
  }
  std::string Path(const char* name) { return Dir + name; }
  std::string Dir;
};

// The icons of the bytes, read from a file.
std::vector<std::unique_ptr<MIcon>> IconsOf(const std::string& path, const std::vector<BYTE>& bytes) {
  WriteAll(path, bytes);
  std::vector<std::unique_ptr<MIcon>> icons;
  // An ASSERT cannot stand in a function that returns a value, so a failed read is only noted here
  // and the list comes back as it is. Callers that index it should check its size first.
  EXPECT_TRUE(ReadIconFile(path.c_str(), &icons));
  return icons;
}

// Whether a picture holds the one colour everywhere.
bool AllOf(const MBmp* bmp, COLORREF colour) {
  // A picture without pixels passes for any colour, so a test that relies on this should check the
  // size as well.
  for (COLORREF c : Pixels(bmp))
    if (c != colour) return false;
  return true;
}

}  // namespace

TEST_F(MIconTest, TheDefaultIconIs32By32AndWhollyTransparent) {
  MIcon icon;
  ASSERT_TRUE(icon.IsHandle());
  EXPECT_EQ(icon.GetType(), TYPE_ICON);
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_EQ(icon.Height(), 32);
  std::unique_ptr<MBmp> mask(icon.GetANDImage()), colour(icon.GetXORImage());
  ASSERT_TRUE(mask && colour);
  // Drawing an icon ANDs the target with the mask and then XORs the colour picture in. White keeps
  // the target's bits and black changes none, so red stays red in the drawing below.
  EXPECT_TRUE(AllOf(mask.get(), 0xFFFFFF));
  EXPECT_TRUE(AllOf(colour.get(), 0x000000));
  EXPECT_EQ(mask->GetNumColors(), 2);
  EXPECT_EQ(mask->Palette()->GetRGB(0), 0x000000u);
  EXPECT_EQ(mask->Palette()->GetRGB(1), 0xFFFFFFu);
  // Drawn over red, nothing of it shows.
  HDC dc = CreateCompatibleDC(0);
  HBITMAP target = CreateBitmap(32, 32, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all = {0, 0, 32, 32};
  FillRect(dc, &all, red);
  DrawIconEx(dc, 0, 0, static_cast<HICON>(icon.GetHandle()), 32, 32, 0, 0, DI_NORMAL);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 31, 31), RGB(255, 0, 0));
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back before
  // the target is deleted.
  SelectObject(dc, old);
  DeleteObject(red);
  DeleteObject(target);
  DeleteDC(dc);
}

TEST_F(MIconTest, CopiesAreDeepAndOutliveTheirSource) {
  auto icons = IconsOf(Path("copy.ico"), FileBytes(1, {Patterned(16, 16)}));
  ASSERT_EQ(icons.size(), 1u);
  // Moved out of the list so that this pointer is the sole owner and the reset below really
  // destroys the icon.
  auto source = std::move(icons[0]);
  MIcon copy(*source);
  // Starts as the default 32 x 32 icon, so the assignment has to replace pictures and not just
  // fill empty ones; the width of 16 below shows it did.
  MIcon assigned;
  assigned = *source;
  for (MIcon* c : {&copy, &assigned}) {
    EXPECT_NE(c->GetHandle(), source->GetHandle());
    EXPECT_NE(c->ANDImage(), source->ANDImage());
    EXPECT_NE(c->XORImage()->GetHandle(), source->XORImage()->GetHandle());
  }
  // Taken while the source is alive, since the copies are compared with these values after it is
  // gone.
  const std::vector<COLORREF> colours = Pixels(source->XORImage()), mask = Pixels(source->ANDImage());
  source.reset();
  for (MIcon* c : {&copy, &assigned}) {
    ASSERT_TRUE(c->IsHandle());
    EXPECT_EQ(c->Width(), 16);
    EXPECT_EQ(Pixels(c->XORImage()), colours);
    EXPECT_EQ(Pixels(c->ANDImage()), mask);
    // GetIconInfo succeeds only on a live icon handle, which shows that the copies do not lean on
    // the destroyed one. It creates two new bitmaps for the caller, so both are deleted here;
    // fIcon is true for an icon and false for a cursor.
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(c->GetHandle()), &info));
    EXPECT_TRUE(info.fIcon);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
  }
  // A copy of an empty icon is empty.
  MIcon empty(HICON(0));
  MIcon emptyCopy(empty);
  EXPECT_FALSE(emptyCopy.IsHandle());
  EXPECT_EQ(emptyCopy.Width(), 0);
}

TEST_F(MIconTest, AnIconFromAHandleCopiesItAndLeavesTheHandleToTheCaller) {
  auto icons = IconsOf(Path("handle.ico"), FileBytes(1, {Patterned(16, 16)}));
  HICON handle = static_cast<HICON>(icons[0]->GetHandle());
  {
    // The inner scope destroys the copy before the handle is asked for again below. A destructor
    // that destroyed the caller's handle would make that later GetIconInfo fail.
    MIcon copy(handle);
    ASSERT_TRUE(copy.IsHandle());
    EXPECT_NE(copy.GetHandle(), handle);
    EXPECT_EQ(copy.Width(), 16);
    EXPECT_EQ(copy.Height(), 16);
    EXPECT_TRUE(copy.XORImage()->IsRGBBitmap());
    EXPECT_EQ(Pixels(copy.XORImage()), Pixels(icons[0]->XORImage()));
    EXPECT_EQ(Pixels(copy.ANDImage()), Pixels(icons[0]->ANDImage()));
    EXPECT_EQ(copy.ANDImage()->GetNumColors(), 2);
  }
  ICONINFO info = {};
  EXPECT_TRUE(GetIconInfo(handle, &info));  // still alive
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  // The cast picks the handle constructor; without an argument the default icon with its 32 x 32
  // picture would be made.
  MIcon none(HICON(0));
  EXPECT_FALSE(none.IsHandle());
  EXPECT_EQ(none.GetANDImage(), nullptr);
  EXPECT_EQ(none.GetXORImage(), nullptr);
}

TEST_F(MIconTest, SetImageTakesTheMaskFirst) {
  MPalette two(kMaskColours, 2);
  // The mask has a palette of two colours and the colour picture has none, so the two bitmaps
  // differ in kind as well as in content.
  MBmp mask(8, 8, &two), colour(8, 8, nullptr);
  // Mask: the left half clear (white); colour: blue everywhere.
  for (MBmp* b : {&mask, &colour}) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, b->GetHandle());
    RECT all = {0, 0, 8, 8}, left = {0, 0, 4, 8};
    HBRUSH black = CreateSolidBrush(0), white = CreateSolidBrush(0xFFFFFF), blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &all, b == &mask ? black : blue);
    // Columns 0 to 3 turn white, so pixel (0, 0) is clear and pixel (7, 0) is not, as checked
    // below.
    if (b == &mask) FillRect(dc, &left, white);
    // GDI lets a bitmap be selected into one DC at a time, so it has to leave this one before
    // other code selects it, as PixelOf does.
    SelectObject(dc, old);
    DeleteObject(black), DeleteObject(white), DeleteObject(blue);
    DeleteDC(dc);
  }
  MIcon icon, swapped;
  icon.SetImage(mask, colour);
  // The same bitmaps in the other order must give another colour picture; otherwise the order of
  // the arguments would go untested.
  swapped.SetImage(colour, mask);
  ASSERT_TRUE(icon.IsHandle());
  EXPECT_EQ(icon.Width(), 8);
  EXPECT_EQ(PixelOf(icon.ANDImage(), 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelOf(icon.ANDImage(), 7, 0), 0x000000u);
  EXPECT_EQ(PixelOf(icon.XORImage(), 0, 0), RGB(0, 0, 255));
  EXPECT_NE(Pixels(swapped.XORImage()), Pixels(icon.XORImage()));
  // The icon holds copies: the caller's bitmaps stay theirs.
  EXPECT_NE(icon.ANDImage(), &mask);
  EXPECT_TRUE(mask.HasPicture());
}

TEST_F(MIconTest, ImagesHandedOutAreIndependent) {
  auto icons = IconsOf(Path("images.ico"), FileBytes(1, {Patterned(5, 3)}));
  std::unique_ptr<MBmp> mask(icons[0]->GetANDImage()), colour(icons[0]->GetXORImage());
  // Destroys the icon while its two pictures are still held. Pictures that shared the icon's
  // bitmaps would fail the reads below.
  icons.clear();
  ASSERT_TRUE(mask && colour);
  EXPECT_EQ(colour->GetWidth(), 5);
  EXPECT_EQ(PixelOf(colour.get(), 1, 0), Colours16()[1]);
  EXPECT_EQ(PixelOf(mask.get(), 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelOf(mask.get(), 1, 0), 0x000000u);
}

TEST_F(MIconTest, LoadTakesTheFirstImageAndFailsQuietly) {
  std::string path = Path("two.ico");
  // The two sizes differ, so 5 x 3 below can only come from the first image.
  WriteAll(path, FileBytes(1, {Patterned(5, 3), Patterned(16, 16)}));
  MIcon icon;
  EXPECT_EQ(icon.Load(path.c_str()), 1);
  EXPECT_EQ(icon.Width(), 5);
  EXPECT_EQ(icon.Height(), 3);
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;  // empty: no file
  } cases[] = {
      {"missing.ico", {}},
      {"count0.ico", {0, 0, 1, 0, 0, 0}},
      {"short.ico", {0, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    std::string p = Path(c.name);
    // Removes a file left under this name, so that the case with no bytes really finds none.
    DeleteFileA(p.c_str());
    if (!c.bytes.empty()) WriteAll(p, c.bytes);
    // A new icon already holds the default 32 x 32 picture, so width 0 after the failed Load shows
    // that the picture was dropped, not kept.
    MIcon failed;
    // Clears an error left by earlier work, so the check of Error() below speaks for this Load
    // alone.
    P->ClearErrorStatus();
    EXPECT_EQ(failed.Load(p.c_str()), 0) << c.name;
    EXPECT_FALSE(failed.IsHandle()) << c.name;
    EXPECT_EQ(failed.Width(), 0) << c.name;
    EXPECT_EQ(failed.GetANDImage(), nullptr) << c.name;
    EXPECT_EQ(Error(), 0) << c.name;
  }
}

TEST_F(MIconTest, SavedAndReadBackAnIconKeepsSizeColoursAndMask) {
  auto icons = IconsOf(Path("in.ico"), FileBytes(1, {Patterned(16, 16)}));
  std::string path = Path("out.ico");
  ASSERT_EQ(icons[0]->Save(path.c_str()), 1);
  std::vector<BYTE> file = ReadAll(path);
  ASSERT_GE(file.size(), 22u);
  EXPECT_EQ(Get16(file, 2), 1u);
  EXPECT_EQ(Get16(file, 4), 1u);
  EXPECT_EQ(Get16(file, 6 + 4), 0u);
  EXPECT_EQ(Get16(file, 6 + 6), 0u);
  // With one entry the image data follows at 6 + 16 = 22.
  EXPECT_EQ(Get32(file, 6 + 12), 22u);
  MIcon back;
  ASSERT_EQ(back.Load(path.c_str()), 1);
  EXPECT_EQ(back.Width(), 16);
  EXPECT_EQ(back.Height(), 16);
  EXPECT_EQ(Pixels(back.XORImage()), Pixels(icons[0]->XORImage()));
  EXPECT_EQ(Pixels(back.ANDImage()), Pixels(icons[0]->ANDImage()));
  // The default icon too: black, wholly clear.
  MIcon plain;
  ASSERT_EQ(plain.Save(path.c_str()), 1);
  // The target still holds the 16 x 16 icon, so this also checks that a second Load replaces what
  // the first one gave.
  ASSERT_EQ(back.Load(path.c_str()), 1);
  EXPECT_EQ(back.Width(), 32);
  EXPECT_TRUE(AllOf(back.ANDImage(), 0xFFFFFF));
  EXPECT_TRUE(AllOf(back.XORImage(), 0x000000));
}

TEST_F(MIconTest, ACursorFileReadAsIconsLosesTheHotSpots) {
  Image image = Patterned(16, 16);
  // FileBytes writes these words to the entry, where a file of type 2 keeps the hot spot (5, 7).
  // The icon made from it must still report itself as an icon.
  image.word4 = 5;
  image.word6 = 7;
  std::vector<std::unique_ptr<MIcon>> icons;
  std::vector<BYTE> file = FileBytes(2, {image});
  ASSERT_TRUE(ParseIconBuffer(file.data(), file.size(), &icons));
  ASSERT_EQ(icons.size(), 1u);
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icons[0]->GetHandle()), &info));
  EXPECT_TRUE(info.fIcon);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  EXPECT_EQ(icons[0]->GetType(), TYPE_ICON);
}
