// MIcon: one icon, the drawing layer's icon handle (kind TYPE_ICON) together
// with the two bitmaps it is made of: the colour image (the XOR image) and
// the one-bit mask (the AND image, black and white, white where the
// background shows through).
//
// The drawing layer copies the bitmaps into the handle, so the icon keeps
// its own two MBmps beside it and owns all three; the handle and both
// images are there together or not at all, and an empty icon answers width
// and height 0. Every handle is made with the icon flag and hot spot (0, 0)
// from the mask and the colour image. Copies are deep: a copy makes its own
// handle and its own two bitmaps, so no two icons ever share one.
//
// ICO files are read and written by IconFile.h; reading hands out new icons
// in directory order.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "MHandle.h"

class MBmp;

class MIcon : public MHandle {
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

  // The colour image's size; 0 without one.
  int32_t Width() const;
  int32_t Height() const;
  // A new copy of the mask or colour image, the caller's; null when the
  // icon is empty.
  MBmp* GetANDImage() const;
  MBmp* GetXORImage() const;
  // The images themselves (null when empty), for the file writer.
  MBmp* ANDImage() const { return AndImage; }
  MBmp* XORImage() const { return XorImage; }
  // Empties the icon, then copies of the mask and the colour image (the
  // mask first) become its images and a new handle is made from them.
  void SetImage(const MBmp& mask, const MBmp& colour);
  // The first image of an ICO file; 1, or 0 and the icon left empty.
  int Load(const char* path);
  // This icon alone as an ICO file; 1 when it was written whole.
  int Save(const char* path);

 protected:
  void Delete();
  void Copy(const MIcon& source);

 private:
  friend bool ParseIconBuffer(const BYTE*, size_t, std::vector<std::unique_ptr<MIcon>>*);
  // Takes both images and makes the handle from them.
  void Adopt(MBmp* mask, MBmp* colour);

  MBmp* AndImage;  // owned; null when empty
  MBmp* XorImage;  // owned; null when empty
};

// The icons of an ICO file, in directory order; false and none when it
// cannot be read (nothing is reported).
bool ReadIconFile(const char* path, std::vector<std::unique_ptr<MIcon>>* icons);
// The icons of ICO bytes; false and none when any part is bad.
bool ParseIconBuffer(const BYTE* bytes, size_t length, std::vector<std::unique_ptr<MIcon>>* icons);
// The icons as one ICO file; 1 when it was written whole, else 0.
int WriteIconFile(const char* path, const std::vector<MIcon*>& icons);
