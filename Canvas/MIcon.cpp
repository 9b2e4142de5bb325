/*
 * Makes icons from blank bitmaps, a system handle or ICO bytes, and writes them out again. Reading
 * runs from ReadIconFile, which fetches the whole file, to ParseIconBuffer, which turns each
 * parsed image into one icon; Load keeps a copy of the first. New bitmaps reach an icon through
 * Adopt, mask first and colour second, with the caller giving up its pointers.
 */
#include "MIcon.h"

#include "IconFile.h"
#include "MBmp.h"
#include "MPalette.h"
#include "ZelkHeap.h"

using namespace drawlib;

MIcon::MIcon() : IconImages(TYPE_ICON, true) {
  std::unique_ptr<MBmp> colour = FilledIconBitmap(false, 0x000000);
  std::unique_ptr<MBmp> mask = FilledIconBitmap(true, 0xFFFFFF);
  // With only one bitmap made, the icon stays empty and the unique_ptr frees the other.
  if (colour && mask) Adopt(mask.release(), colour.release());
}

MIcon::MIcon(const MIcon& other) : IconImages(TYPE_ICON, true) { CopyImages(other); }

MIcon::MIcon(HICON icon) : IconImages(TYPE_ICON, true) {
  ICONINFO info = {};
  if (!icon || !GetIconInfo(icon, &info)) return;
  if (info.hbmColor && info.hbmMask) {
    MPalette twoColours(kMaskColours, 2);
    auto* colour = new MBmp(info.hbmColor, HPALETTE(0));
    auto* mask = new MBmp(info.hbmMask, static_cast<HPALETTE>(twoColours.GetHandle()));
    Adopt(mask, colour);
  }
  // GetIconInfo hands over new bitmaps, so whichever exist are deleted here, even when one was
  // missing and nothing was adopted.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
}

MIcon::~MIcon() = default;

MIcon& MIcon::operator=(const MIcon& other) {
  if (this != &other) CopyImages(other);
  return *this;
}

int MIcon::Load(const char* path) {
  Delete();
  std::vector<std::unique_ptr<MIcon>> icons;
  if (!ReadIconFile(path, &icons) || icons.empty()) return 0;
  CopyImages(*icons[0]);
  return IsHandle() ? 1 : 0;
}

int MIcon::Save(const char* path) { return WriteIconFile(path, {this}); }

bool ParseIconBuffer(const BYTE* bytes, size_t length, std::vector<std::unique_ptr<MIcon>>* icons) {
  icons->clear();
  std::vector<IconFileImage> images;
  if (!ParseIconFileBytes(bytes, length, &images)) return false;
  // Built aside and swapped in at the end, so an image that fails halfway leaves the caller's list
  // empty, not half filled.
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
    // One null entry refuses the whole list before anything is written.
    if (!icon) return 0;
    IconFileSource source;
    source.mask = icon->ANDImage();
    source.colour = icon->XORImage();
    sources.push_back(source);
  }
  return WriteIconFileImages(path, kIconFileType, sources);
}
