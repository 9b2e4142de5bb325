/*
 * Builds an image list from icons fetched by name and converts between item images and list
 * indexes. MakeTreeImageList adds each icon either stretched or centred on the mask colour, and
 * one failed icon discards the whole list, so positions in a finished list match the names given.
 * TreeImageNames lays out the names in the order that TreeImageIndex and TreeItemImage count on.
 */
#include "TreeImages.h"

namespace {

// The icon's own size, read from its mask (a monochrome icon's mask holds
// the AND and XOR halves one above the other).
SIZE IconSize(HICON icon) {
  SIZE size = {0, 0};
  ICONINFO info = {};
  if (!GetIconInfo(icon, &info)) return size;
  BITMAP mask = {};
  if (info.hbmMask && GetObjectA(info.hbmMask, sizeof mask, &mask)) {
    size.cx = mask.bmWidth;
    // A 32 x 32 monochrome icon has a mask 64 high, which gives 64 / 2 = 32.
    size.cy = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
  }
  // GetIconInfo creates both bitmaps for the caller, so each call would leak them without this.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return size;
}

bool AddStretched(HIMAGELIST list, HICON icon, int size) {
  HICON copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, size, size, 0));
  if (!copy) return false;
  const bool added = ImageList_AddIcon(list, copy) >= 0;
  DestroyIcon(copy);
  return added;
}

bool AddCentred(HIMAGELIST list, HICON icon, int size, COLORREF maskColor) {
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  ReleaseDC(0, screen);
  bool added = false;
  if (dc && bitmap) {
    HGDIOBJ before = SelectObject(dc, bitmap);
    RECT all = {0, 0, size, size};
    HBRUSH fill = CreateSolidBrush(maskColor);
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    const SIZE own = IconSize(icon);
    // A 16-pixel icon in a 32-pixel image starts at 8; a 48-pixel one starts at -8 and loses 8
    // pixels on each side.
    DrawIconEx(dc, (size - own.cx) / 2, (size - own.cy) / 2, icon, own.cx, own.cy, 0, 0, DI_NORMAL);
    // The bitmap has to leave the DC before the image list reads it.
    SelectObject(dc, before);
    added = ImageList_AddMasked(list, bitmap, maskColor) >= 0;
  }
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  return added;
}

}  // namespace

std::vector<std::string> TreeImageNames(const std::vector<std::string>& names,
                                        const std::vector<std::string>& twins) {
  std::vector<std::string> all(names);
  for (size_t i = 0; i < names.size(); ++i) all.push_back(i < twins.size() ? twins[i] : names[i]);
  return all;
}

int TreeImageIndex(int image, bool expanded, int count) {
  // With count 5, image 2 gives index 2 closed and 7 open.
  if (image < 0 || image >= count) return kNoTreeImage;
  return expanded ? image + count : image;
}

int TreeItemImage(int index, int count) {
  // kNoTreeImage is tested first; with count 5 it would otherwise become 995.
  if (index == kNoTreeImage || index < count) return index;
  return index - count;
}

HIMAGELIST MakeTreeImageList(const std::vector<std::string>& names, int size, bool stretch, COLORREF maskColor,
                             const TreeIconLoader& load, std::string& failed) {
  failed.clear();
  const int count = static_cast<int>(names.size());
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, count, 1);
  if (!list) return 0;
  for (const std::string& name : names) {
    HICON icon = load ? load(name) : HICON(0);
    bool added = false;
    if (icon) {
      added = stretch ? AddStretched(list, icon, size) : AddCentred(list, icon, size, maskColor);
      // The list holds its own copy of the image, so the loader's icon is destroyed whether or not
      // it was added.
      DestroyIcon(icon);
    }
    if (!added) {
      failed = name;
      ImageList_Destroy(list);
      return 0;
    }
  }
  return list;
}
