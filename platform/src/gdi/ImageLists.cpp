// Image lists: rows of equally sized images with masks, filled from bitmaps
// and icons and drawn by the icons' rule (mask ANDed, image XORed).
#include <windows.h>

#include "../LastError.h"
#include "GdiObjects.h"
#include "Icons.h"
#include "platform/winimagelist.h"

namespace zk {
namespace gdi {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Guarded by GdiLock(), like the bitmaps it is filled from.
class ImageListObject : public KernelObject {
 public:
  // A new list starts with no size and no images; ImageList_Create and ImageList_Duplicate fill
  // the fields in before they register the handle.
  ImageListObject() : KernelObject(HandleKind::ImageList) {}
  bool ClosesWithCloseHandle() const override { return false; }  // ImageList_Destroy does
  // The size of the images in the list. ImageList_SetIconSize changes it only together with
  // emptying `images`, because Draw and CutImages rely on stored images having this size.
  int width = 0;
  int height = 0;
  // Set when the list is made. Without it CutImages writes mask 0 everywhere and Draw copies the
  // image plainly.
  bool masked = false;        // ILC_MASK
  // Used by Draw when the caller passes CLR_DEFAULT; CLR_NONE means that no box is painted behind
  // the image.
  COLORREF background = CLR_NONE;
  // The position in this vector is the image index callers use, so removing one image renumbers
  // those after it.
  std::vector<IconImage> images;
};

// The shared_ptr keeps the list alive for the caller even if the handle is destroyed meanwhile.
// The last error is set here, so callers just return their own failure value.
std::shared_ptr<ImageListObject> LookupList(HIMAGELIST handle) {
  auto list = LookupHandleOf<ImageListObject>(handle, HandleKind::ImageList);
  if (!list) SetLastError(ERROR_INVALID_HANDLE);
  return list;
}

// The pixels of a bitmap as rgb, or false.
bool ReadPixels(HBITMAP handle, int* width, int* height, std::vector<uint32_t>* rgb) {
  auto bm = LookupHandleOf<BitmapObject>(handle, HandleKind::Bitmap);
  if (!bm) return false;
  PixelView view = bm->View();
  *width = bm->width;
  *height = bm->height;
  // Rows are packed without padding, so pixel (x, y) is at y * width + x. The size_t cast makes
  // the product wider than int before it is taken.
  rgb->resize(size_t(bm->width) * bm->height);
  // The stored value goes through RgbOfValue, so that CutImages can compare pixels with a key
  // colour or with white whatever the bitmap's format.
  for (int y = 0; y < bm->height; ++y)
    for (int x = 0; x < bm->width; ++x) (*rgb)[size_t(y) * bm->width + x] = bm->RgbOfValue(view.Get(x, y));
  return true;
}

// The list's images cut from a bitmap (and a mask bitmap, or a mask
// colour): width / list width of them, side by side.
bool CutImages(const ImageListObject& list, HBITMAP image, HBITMAP mask, bool byColor, COLORREF maskColor,
               std::vector<IconImage>* out) {
  int w, h;
  std::vector<uint32_t> pixels;
  if (!ReadPixels(image, &w, &h, &pixels)) return Fail(ERROR_INVALID_PARAMETER, false);
  int mw = 0, mh = 0;
  std::vector<uint32_t> maskPixels;
  // The mask bitmap counts only for a masked list, and a key colour takes its place.
  bool withMask = list.masked && mask && !byColor;
  if (withMask && !ReadPixels(mask, &mw, &mh, &maskPixels)) return Fail(ERROR_INVALID_PARAMETER, false);
  const uint32_t keyRgb = RgbOfColorRef(maskColor);
  // A leftover narrower than one image is dropped: a bitmap 70 wide cut at 16 gives 4 images and
  // leaves 6 columns. The divisor is above 0 because creation and resizing refuse smaller sizes.
  for (int n = 0; n < w / list.width; ++n) {
    IconImage cut;
    cut.width = list.width;
    cut.height = list.height;
    cut.rgb.assign(size_t(list.width) * list.height, 0);
    // A masked image starts out wholly transparent, so the rows below a bitmap shorter than the
    // list's height stay see-through.
    cut.mask.assign(size_t(list.width) * list.height, list.masked ? 1 : 0);
    for (int y = 0; y < list.height && y < h; ++y)
      for (int x = 0; x < list.width; ++x) {
        int sx = n * list.width + x;
        size_t to = size_t(y) * list.width + x;
        uint32_t rgb = pixels[size_t(y) * w + sx];
        uint8_t transparent = 0;
        // By colour, only an exact match is transparent. By mask bitmap, white is transparent, and
        // so is a place the mask bitmap doesn't reach.
        if (byColor && list.masked) transparent = rgb == keyRgb;
        else if (withMask) transparent = sx < mw && y < mh ? maskPixels[size_t(y) * mw + sx] == 0xFFFFFFu : 1;
        cut.mask[to] = transparent;
        // AddMasked blackens what the mask hides, so drawing leaves it alone.
        cut.rgb[to] = byColor && transparent ? 0 : rgb;
      }
    out->push_back(std::move(cut));
  }
  return true;
}

// The part (x0, y0, w, h) of an image.
IconImage Crop(const IconImage& image, int x0, int y0, int w, int h) {
  // The rectangle isn't checked here: it must lie inside the image, which Draw ensures by clamping
  // first.
  IconImage part;
  part.width = w;
  part.height = h;
  part.rgb.resize(size_t(w) * h);
  part.mask.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // In an image 16 wide, a part starting at (4, 2) takes its first pixel from 2 * 16 + 4 = 36
      // and puts it at 0.
      size_t from = size_t(y0 + y) * image.width + (x0 + x), to = size_t(y) * w + x;
      part.rgb[to] = image.rgb[from];
      part.mask[to] = image.mask[from];
    }
  return part;
}

// The style picks one of three ways, tested in this order: the mask alone, the image alone (also
// for lists without masks), or mask and image together over an optional background.
BOOL Draw(const IMAGELISTDRAWPARAMS& p) {
  auto list = LookupList(p.himl);
  if (!list) return FALSE;
  // Held until the drawing is done, because `image` below refers into the list's vector. The mutex
  // is recursive, so GDI calls made meanwhile on this thread can lock it again.
  Guard guard(GdiLock());
  if (p.i < 0 || size_t(p.i) >= list->images.size()) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const IconImage& image = list->images[size_t(p.i)];
  int x0 = p.xBitmap, y0 = p.yBitmap;
  if (x0 < 0 || y0 < 0 || x0 >= image.width || y0 >= image.height || p.cx < 0 || p.cy < 0)
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // A size of 0 means the rest of the image, and larger sizes are cut to it: with an image 32 wide
  // and xBitmap 20, both cx 0 and cx 30 give 12.
  int w = p.cx ? p.cx : image.width - x0;
  int h = p.cy ? p.cy : image.height - y0;
  if (w > image.width - x0) w = image.width - x0;
  if (h > image.height - y0) h = image.height - y0;
  IconImage part = Crop(image, x0, y0, w, h);
  // The caller's raster operation counts only with ILD_ROP, and only the image-alone branch uses
  // it.
  DWORD rop = (p.fStyle & ILD_ROP) ? p.dwRop : SRCCOPY;
  if (p.fStyle & ILD_MASK) return DrawIconImage(p.hdcDst, p.x, p.y, w, h, part, DI_MASK, SRCCOPY);
  if ((p.fStyle & ILD_IMAGE) || !list->masked) return DrawIconImage(p.hdcDst, p.x, p.y, w, h, part, DI_IMAGE, rop);
  // ILD_TRANSPARENT wins over a given colour. Otherwise CLR_DEFAULT takes the list's own colour,
  // which may itself be CLR_NONE.
  COLORREF background = (p.fStyle & ILD_TRANSPARENT) ? CLR_NONE : p.rgbBk == CLR_DEFAULT ? list->background : p.rgbBk;
  if (background != CLR_NONE) {
    // The background colour shows where the mask is set.
    HBRUSH brush = CreateSolidBrush(background);
    RECT box{p.x, p.y, p.x + w, p.y + h};
    FillRect(p.hdcDst, &box, brush);
    DeleteObject(brush);
  }
  // The mask is ANDed and the image XORed: a pixel with mask 1 and black image keeps what lies
  // beneath, including the box just filled, and one with mask 0 becomes the image's colour.
  return DrawIconImage(p.hdcDst, p.x, p.y, w, h, part, DI_NORMAL, SRCINVERT);
}

}  // namespace
}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

// Of the flags only ILC_MASK has an effect, and the initial and grow counts are merely checked,
// since the vector grows by itself.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  // The product is taken in 64 bits, because 70000 * 70000 doesn't fit in 32.
  if (cx <= 0 || cy <= 0 || cInitial < 0 || cGrow < 0 || uint64_t(cx) * uint64_t(cy) > kMaxPixels)
    return Fail(ERROR_INVALID_PARAMETER, HIMAGELIST(0));
  auto list = std::make_shared<ImageListObject>();
  list->width = cx;
  list->height = cy;
  list->masked = (flags & ILC_MASK) != 0;
  return RegisterHandle(list);
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  // The lookup checks the handle's kind, so a handle to some other object is refused and not
  // unregistered.
  if (!LookupList(himl)) return FALSE;
  return UnregisterHandle(himl);
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  auto list = LookupList(himl);
  if (!list) return 0;
  Guard guard(GdiLock());
  return int(list->images.size());
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  auto list = LookupList(himl);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->width;
  *cy = list->height;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
  auto list = LookupList(himl);
  if (!list) return FALSE;
  if (cx <= 0 || cy <= 0 || uint64_t(cx) * uint64_t(cy) > kMaxPixels) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Guard guard(GdiLock());
  list->width = cx;
  list->height = cy;
  // The old images have the old size, so they can't stay.
  list->images.clear();
  return TRUE;
}

// CLR_NONE is returned both for a bad handle and for a list that had no background.
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  auto list = LookupList(himl);
  if (!list) return CLR_NONE;
  Guard guard(GdiLock());
  COLORREF old = list->background;
  list->background = clrBk;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
  auto list = LookupList(himl);
  if (!list) return CLR_NONE;
  Guard guard(GdiLock());
  return list->background;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  auto list = LookupList(himl);
  if (!list) return -1;
  Guard guard(GdiLock());
  std::vector<IconImage> cut;
  // The images are cut into a vector of their own first, so a failure leaves the list as it was.
  if (!CutImages(*list, hbmImage, hbmMask, false, 0, &cut)) return -1;
  int first = int(list->images.size());
  for (IconImage& image : cut) list->images.push_back(std::move(image));
  return first;
}

// Works as ImageList_Add does, with the mask taken from a colour. In a list without masks the
// colour changes nothing.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  auto list = LookupList(himl);
  if (!list) return -1;
  Guard guard(GdiLock());
  std::vector<IconImage> cut;
  if (!CutImages(*list, hbmImage, 0, true, crMask, &cut)) return -1;
  int first = int(list->images.size());
  for (IconImage& image : cut) list->images.push_back(std::move(image));
  return first;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask) {
  auto list = LookupList(himl);
  if (!list) return FALSE;
  Guard guard(GdiLock());
  if (i < 0 || size_t(i) >= list->images.size()) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::vector<IconImage> cut;
  // Only the first image cut from the bitmap is used; a bitmap narrower than one image yields none
  // and fails.
  if (!CutImages(*list, hbmImage, hbmMask, false, 0, &cut) || cut.empty()) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  list->images[size_t(i)] = std::move(cut[0]);
  return TRUE;
}

// Index -1 appends, and an existing index is overwritten. The icon is scaled to the list's size,
// and the index it ended up at is returned.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  auto list = LookupList(himl);
  if (!list) return -1;
  auto icon = LookupIcon(hicon);
  if (!icon) return -1;
  Guard guard(GdiLock());
  if (i < -1 || (i >= 0 && size_t(i) >= list->images.size())) return Fail(ERROR_INVALID_PARAMETER, -1);
  IconImage image = StretchImage(icon->image, list->width, list->height);
  if (i == -1) {
    list->images.push_back(std::move(image));
    return int(list->images.size()) - 1;
  }
  list->images[size_t(i)] = std::move(image);
  return i;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  auto list = LookupList(himl);
  if (!list) return FALSE;
  Guard guard(GdiLock());
  // -1 empties the list; the list itself and its handle stay.
  if (i == -1) {
    list->images.clear();
    return TRUE;
  }
  if (i < 0 || size_t(i) >= list->images.size()) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  list->images.erase(list->images.begin() + i);
  return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT) {
  auto list = LookupList(himl);
  if (!list) return 0;
  Guard guard(GdiLock());
  if (i < 0 || size_t(i) >= list->images.size()) return Fail(ERROR_INVALID_PARAMETER, HICON(0));
  // A copy, since the list keeps its image while the new icon takes this one over.
  IconImage image = list->images[size_t(i)];
  // An image that came from an icon may carry mask bits that a list without masks ignores when
  // drawing, so they are cleared for the icon too.
  if (!list->masked) image.mask.assign(image.mask.size(), 0);
  return RegisterIcon(MakeIcon(true, std::move(image), POINT{0, 0}));
}

BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* p) {
  if (!p || (p->cbSize != sizeof(IMAGELISTDRAWPARAMS) && p->cbSize != 56)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return Draw(*p);
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT fStyle) {
  // Zeroing leaves xBitmap and yBitmap at 0, so drawing starts from the image's top left corner.
  IMAGELISTDRAWPARAMS p{};
  p.cbSize = sizeof p;
  p.himl = himl;
  p.i = i;
  p.hdcDst = hdcDst;
  p.x = x;
  p.y = y;
  p.cx = dx;
  p.cy = dy;
  p.rgbBk = rgbBk;
  p.rgbFg = rgbFg;
  p.fStyle = fStyle;
  p.dwRop = SRCCOPY;
  return Draw(p);
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  // Size 0, 0 draws the whole image, and CLR_DEFAULT asks for the list's own background.
  return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST himl) {
  auto list = LookupList(himl);
  if (!list) return 0;
  Guard guard(GdiLock());
  auto copy = std::make_shared<ImageListObject>();
  copy->width = list->width;
  copy->height = list->height;
  copy->masked = list->masked;
  copy->background = list->background;
  // The pixels are copied, so later changes to either list don't show in the other.
  copy->images = list->images;
  return RegisterHandle(copy);
}

}  // extern "C"
