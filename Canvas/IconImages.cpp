/*
 * Owns an icon or cursor handle together with the mask and colour bitmaps that belong to it.
 * SetImage passes copies of the caller's bitmaps to Adopt, which makes the handle or deletes both;
 * CopyImages remakes the handle from the source's. Both empty the object through Delete first,
 * because Adopt overwrites handle and pointers without freeing them.
 */
#include "IconImages.h"

#include "IconFile.h"
#include "MBmp.h"

using namespace drawlib;

IconImages::~IconImages() { Delete(); }

void IconImages::Delete() {
  if (Hnd) {
    if (IsIcon) DestroyIcon(static_cast<HICON>(Hnd));
    else DestroyCursor(static_cast<HCURSOR>(Hnd));
  }
  Hnd = 0;
  delete AndImage;
  delete XorImage;
  AndImage = XorImage = nullptr;
}

void IconImages::CopyImages(const IconImages& source) {
  Delete();
  if (!source.IsHandle() || !source.AndImage || !source.XorImage) return;
  // The handle is made before the bitmaps are copied, so a failure returns with the object still
  // empty.
  HICON handle = RemakeIconHandle(static_cast<HICON>(source.Hnd), IsIcon, source.XHot, source.YHot);
  if (!handle) return;
  Hnd = handle;
  XHot = source.XHot;
  YHot = source.YHot;
  AndImage = new MBmp(*source.AndImage);
  XorImage = new MBmp(*source.XorImage);
}

void IconImages::Adopt(MBmp* mask, MBmp* colour) {
  HICON handle = MakeIconHandle(mask, colour, IsIcon, XHot, YHot);
  if (!handle) {
    delete mask;
    delete colour;
    return;
  }
  Hnd = handle;
  AndImage = mask;
  XorImage = colour;
}

int32_t IconImages::Width() const { return XorImage ? XorImage->GetWidth() : 0; }
int32_t IconImages::Height() const { return XorImage ? XorImage->GetHeight() : 0; }

MBmp* IconImages::GetANDImage() const { return IsHandle() && AndImage ? new MBmp(*AndImage) : nullptr; }
MBmp* IconImages::GetXORImage() const { return IsHandle() && XorImage ? new MBmp(*XorImage) : nullptr; }

void IconImages::SetImage(const MBmp& mask, const MBmp& colour) {
  Delete();
  Adopt(new MBmp(mask), new MBmp(colour));
}
