// IconImages: what an icon and a cursor are both made of, the drawing
// layer's handle together with the two bitmaps behind it, the colour image
// (the XOR image) and the one-bit mask (the AND image), and the hot spot
// the handle is made with.
//
// The layer copies the bitmaps into the handle, so the object keeps its own
// two MBmps beside it and owns all three; handle and images are there
// together or not at all, and an empty object answers width and height 0.
// Copies are deep. The two kinds differ in the handle's icon flag, in how
// it is destroyed and in whether the hot spot means anything (an icon's
// stays (0, 0)); MIcon and MCursor add their files and defaults.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "MHandle.h"

class MBmp;

class IconImages : public MHandle {
 public:
  ~IconImages() override;
  IconImages(const IconImages&) = delete;
  IconImages& operator=(const IconImages&) = delete;

  // The colour image's size; 0 without one.
  int32_t Width() const;
  int32_t Height() const;
  // A new copy of the mask or colour image, the caller's; null when empty.
  MBmp* GetANDImage() const;
  MBmp* GetXORImage() const;
  // The images themselves (null when empty), for the file writers.
  MBmp* ANDImage() const { return AndImage; }
  MBmp* XORImage() const { return XorImage; }
  // Empties the object, then copies of the mask and the colour image (the
  // mask first) become its images and a new handle is made from them with
  // the stored hot spot.
  void SetImage(const MBmp& mask, const MBmp& colour);

 protected:
  IconImages(TYPE_HANDLE type, bool isIcon) : MHandle(type), IsIcon(isIcon) {}
  // Destroys the handle and both images; the hot spot stays.
  void Delete();
  // A deep copy of the source's handle, images and hot spot; empty when the
  // source is, or when its handle cannot be made again.
  void CopyImages(const IconImages& source);
  // Takes both images and makes the handle from them; when it cannot be
  // made both are deleted and the object stays empty.
  void Adopt(MBmp* mask, MBmp* colour);

  const bool IsIcon;
  int32_t XHot = 0;  // pixels from the left
  int32_t YHot = 0;  // pixels from the top

 private:
  MBmp* AndImage = nullptr;  // owned; null when empty
  MBmp* XorImage = nullptr;  // owned; null when empty
};
