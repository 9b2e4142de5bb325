// MCursor: one mouse cursor, the drawing layer's cursor handle (kind
// TYPE_CURSOR) made from a colour image and a one-bit mask, plus its hot
// spot, kept as IconImages.h describes.
//
// It is the icon's twin (MIcon.h): copies are deep, and CUR files share the
// ICO layout (IconFile.h) with type word 2 and each image's hot spot in the
// directory words at entry offsets 4 and 6. The handle is always made with
// the icon flag clear and the stored hot spot. The hot spot is not part of
// the picture: emptying the cursor keeps it, so the next SetImage uses it
// again. Both default images are black and white (an icon's colour image
// uses the screen's palette).
//
// A CUR file that cannot be opened or is empty reports error 54 with the
// system's text (an ICO file is read silently).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "IconImages.h"

class MBmp;

class MCursor : public IconImages {
 public:
  // 32 x 32, wholly transparent, hot spot (0, 0).
  MCursor();
  // A deep copy, hot spot included.
  MCursor(const MCursor& other);
  ~MCursor() override;
  // Not used by the system; offered as a deep copy.
  MCursor& operator=(const MCursor& other);

  int32_t GetXHot() const { return XHot; }
  int32_t GetYHot() const { return YHot; }
  // With a handle: the handle made anew with the hot spot, which is stored;
  // an empty cursor is left as it is, hot spot included.
  void SetXYHot(int32_t x, int32_t y);
  // The first image of a CUR file with its hot spot; 1, or 0 and empty.
  int Load(const char* path);
  // This cursor alone as a CUR file; 1 when it was written whole.
  int Save(const char* path);

 private:
  friend bool ParseCursorBuffer(const BYTE*, size_t, std::vector<std::unique_ptr<MCursor>>*);
  // An empty cursor, hot spot (0, 0), for the reader to fill.
  struct Empty {};
  explicit MCursor(Empty);
};

// The cursors of a CUR file in directory order. A file that cannot be
// opened or is empty reports error 54 with the system's text; false and
// none on any failure.
bool ReadCursorFile(const char* path, std::vector<std::unique_ptr<MCursor>>* cursors);
// The cursors of CUR bytes; false and none when any part is bad.
bool ParseCursorBuffer(const BYTE* bytes, size_t length, std::vector<std::unique_ptr<MCursor>>* cursors);
// The cursors as one CUR file; 1 when it was written whole, else 0.
int WriteCursorFile(const char* path, const std::vector<MCursor*>& cursors);
