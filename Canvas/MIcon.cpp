#include "MIcon.h"

#include "IconFile.h"
#include "MBmp.h"
#include "MPalette.h"
#include "ZelkHeap.h"

using namespace drawlib;

MIcon::MIcon() : MHandle(TYPE_ICON), AndImage(nullptr), XorImage(nullptr) {
  std::unique_ptr<MBmp> colour = FilledIconBitmap(false, 0x000000);
  std::unique_ptr<MBmp> mask = FilledIconBitmap(true, 0xFFFFFF);
  if (colour && mask) Adopt(mask.release(), colour.release());
}

MIcon::MIcon(const MIcon& other) : MHandle(TYPE_ICON), AndImage(nullptr), XorImage(nullptr) { Copy(other); }

MIcon::MIcon(HICON icon) : MHandle(TYPE_ICON), AndImage(nullptr), XorImage(nullptr) {
  ICONINFO info = {};
  if (!icon || !GetIconInfo(icon, &info)) return;
  if (info.hbmColor && info.hbmMask) {
    MPalette twoColours(kMaskColours, 2);
    auto* colour = new MBmp(info.hbmColor, HPALETTE(0));
    auto* mask = new MBmp(info.hbmMask, static_cast<HPALETTE>(twoColours.GetHandle()));
    Adopt(mask, colour);
  }
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
}

MIcon::~MIcon() { Delete(); }

MIcon& MIcon::operator=(const MIcon& other) {
  if (this != &other) Copy(other);
  return *this;
}

void MIcon::Delete() {
  if (Hnd) DestroyIcon(static_cast<HICON>(Hnd));
  Hnd = 0;
  delete AndImage;
  delete XorImage;
  AndImage = XorImage = nullptr;
}

void MIcon::Copy(const MIcon& source) {
  Delete();
  if (!source.IsHandle() || !source.AndImage || !source.XorImage) return;
  HICON handle = RemakeIconHandle(static_cast<HICON>(source.Hnd), true, 0, 0);
  if (!handle) return;
  Hnd = handle;
  AndImage = new MBmp(*source.AndImage);
  XorImage = new MBmp(*source.XorImage);
}

void MIcon::Adopt(MBmp* mask, MBmp* colour) {
  HICON handle = MakeIconHandle(mask, colour, true, 0, 0);
  if (!handle) {
    delete mask;
    delete colour;
    return;
  }
  Hnd = handle;
  AndImage = mask;
  XorImage = colour;
}

int32_t MIcon::Width() const { return XorImage ? XorImage->GetWidth() : 0; }
int32_t MIcon::Height() const { return XorImage ? XorImage->GetHeight() : 0; }

MBmp* MIcon::GetANDImage() const { return IsHandle() && AndImage ? new MBmp(*AndImage) : nullptr; }
MBmp* MIcon::GetXORImage() const { return IsHandle() && XorImage ? new MBmp(*XorImage) : nullptr; }

void MIcon::SetImage(const MBmp& mask, const MBmp& colour) {
  Delete();
  Adopt(new MBmp(mask), new MBmp(colour));
}

int MIcon::Load(const char* path) {
  Delete();
  std::vector<std::unique_ptr<MIcon>> icons;
  if (!ReadIconFile(path, &icons) || icons.empty()) return 0;
  Copy(*icons[0]);
  return IsHandle() ? 1 : 0;
}

int MIcon::Save(const char* path) { return WriteIconFile(path, {this}); }

bool ParseIconBuffer(const BYTE* bytes, size_t length, std::vector<std::unique_ptr<MIcon>>* icons) {
  icons->clear();
  std::vector<IconFileImage> images;
  if (!ParseIconFileBytes(bytes, length, &images)) return false;
  std::vector<std::unique_ptr<MIcon>> made;
  made.reserve(images.size());
  for (IconFileImage& image : images) {
    std::unique_ptr<MIcon> icon(new MIcon(HICON(0)));
    icon->Adopt(image.mask.release(), image.colour.release());
    if (!icon->IsHandle()) return false;
    made.push_back(std::move(icon));
  }
  icons->swap(made);
  return true;
}

bool ReadIconFile(const char* path, std::vector<std::unique_ptr<MIcon>>* icons) {
  icons->clear();
  BYTE* block = nullptr;
  size_t length = 0;
  if (!path || ReadWholeFile(path, &block, &length) != WholeFileRead::kRead) return false;
  const bool read = ParseIconBuffer(block, length, icons);
  HFREE(block);
  return read;
}

int WriteIconFile(const char* path, const std::vector<MIcon*>& icons) {
  if (!path) return 0;
  std::vector<IconFileSource> sources;
  for (MIcon* icon : icons) {
    if (!icon) return 0;
    IconFileSource source;
    source.mask = icon->ANDImage();
    source.colour = icon->XORImage();
    sources.push_back(source);
  }
  return WriteIconFileImages(path, kIconFileType, sources);
}
