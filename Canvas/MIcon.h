// MIcon: one icon, the drawing layer's icon handle (kind TYPE_ICON) with the
// colour image and the one-bit mask (black and white, white where the
// background shows through) it is made of, kept as IconImages.h describes.
// Every handle is made with the icon flag and hot spot (0, 0). Copies are
// deep: a copy makes its own handle and its own two bitmaps, so no two icons
// ever share one.
//
// ICO files are read and written by IconFile.h; reading hands out new icons
// in directory order.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "IconImages.h"

class MBmp;

class MIcon : public IconImages {
 public:
  // 32 x 32 and wholly transparent: the colour image black in the screen's
  // palette, the mask white.
  MIcon();
  MIcon(const MIcon& other);
  // A copy of the icon behind the handle, which stays the caller's: the
  // colour image true-colour, the mask black and white. A null handle (or
  // one without a description) gives an empty icon.
  explicit MIcon(HICON icon);
  ~MIcon() override;
  // Not used by the system; offered as a deep copy.
  MIcon& operator=(const MIcon& other);
  // The first image of an ICO file; 1, or 0 and the icon left empty.
  int Load(const char* path);
  // This icon alone as an ICO file; 1 when it was written whole.
  int Save(const char* path);

 private:
  friend bool ParseIconBuffer(const BYTE*, size_t, std::vector<std::unique_ptr<MIcon>>*);
};

// The icons of an ICO file, in directory order; false and none when it
// cannot be read (nothing is reported).
bool ReadIconFile(const char* path, std::vector<std::unique_ptr<MIcon>>* icons);
// The icons of ICO bytes; false and none when any part is bad.
bool ParseIconBuffer(const BYTE* bytes, size_t length, std::vector<std::unique_ptr<MIcon>>* icons);
// The icons as one ICO file; 1 when it was written whole, else 0.
int WriteIconFile(const char* path, const std::vector<MIcon*>& icons);
