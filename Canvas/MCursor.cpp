/*
 * Keeps a cursor's hot spot in step with its handle and moves cursors to and from CUR files.
 * Reading goes from file to bytes to parsed images, each adopted by a cursor of its own; writing
 * gathers every cursor's images and hot spot before one write call.
 */
#include "MCursor.h"

#include "DrawFrame.h"
#include "IconFile.h"
#include "MBmp.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

using namespace drawlib;

MCursor::MCursor() : IconImages(TYPE_CURSOR, false) {
  // A black colour image under an all-ones mask leaves the screen unchanged: AND with 1 keeps each
  // pixel and XOR with 0 adds nothing.
  std::unique_ptr<MBmp> colour = FilledIconBitmap(true, 0x000000);
  std::unique_ptr<MBmp> mask = FilledIconBitmap(true, 0xFFFFFF);
  if (colour && mask) Adopt(mask.release(), colour.release());
}

MCursor::MCursor(Empty) : IconImages(TYPE_CURSOR, false) {}

MCursor::MCursor(const MCursor& other) : IconImages(TYPE_CURSOR, false) {
  // The hot spot goes in before the images, because the handle is made with the stored one.
  XHot = other.XHot;
  YHot = other.YHot;
  CopyImages(other);
}

MCursor::~MCursor() = default;

MCursor& MCursor::operator=(const MCursor& other) {
  if (this != &other) CopyImages(other);
  return *this;
}

void MCursor::SetXYHot(int32_t x, int32_t y) {
  if (!IsHandle()) return;
  // The new handle is made before the old one is destroyed, so a failure keeps the old handle and
  // hot spot.
  HICON handle = RemakeIconHandle(static_cast<HICON>(Hnd), false, x, y);
  if (!handle) return;
  DestroyCursor(static_cast<HCURSOR>(Hnd));
  Hnd = handle;
  XHot = x;
  YHot = y;
}

int MCursor::Load(const char* path) {
  Delete();
  std::vector<std::unique_ptr<MCursor>> cursors;
  if (!ReadCursorFile(path, &cursors) || cursors.empty()) return 0;
  CopyImages(*cursors[0]);
  return IsHandle() ? 1 : 0;
}

int MCursor::Save(const char* path) { return WriteCursorFile(path, {this}); }

bool ParseCursorBuffer(const BYTE* bytes, size_t length, std::vector<std::unique_ptr<MCursor>>* cursors) {
  cursors->clear();
  std::vector<IconFileImage> images;
  if (length < kIconHeaderBytes || !ParseIconFileBytes(bytes, length, &images)) return false;
  std::vector<std::unique_ptr<MCursor>> made;
  made.reserve(images.size());
  for (IconFileImage& image : images) {
    std::unique_ptr<MCursor> cursor(new MCursor(MCursor::Empty()));
    // Set ahead of Adopt, which makes the handle.
    cursor->XHot = image.word4;
    cursor->YHot = image.word6;
    cursor->Adopt(image.mask.release(), image.colour.release());
    // One bad image refuses the whole file; the cursors made so far are freed with the local
    // vector.
    if (!cursor->IsHandle()) return false;
    made.push_back(std::move(cursor));
  }
  cursors->swap(made);
  return true;
}

bool ReadCursorFile(const char* path, std::vector<std::unique_ptr<MCursor>>* cursors) {
  cursors->clear();
  BYTE* block = nullptr;
  size_t length = 0;
  // A null path is reported like a file that cannot be opened.
  switch (path ? ReadWholeFile(path, &block, &length) : WholeFileRead::kCannotOpen) {
    case WholeFileRead::kRead:
      break;
    case WholeFileRead::kCannotOpen:
      DrawSystemError(ERR_FILE_READ_ERROR);
      return false;
    case WholeFileRead::kShort:
      return false;
  }
  const bool read = ParseCursorBuffer(block, length, cursors);
  HFREE(block);
  return read;
}

int WriteCursorFile(const char* path, const std::vector<MCursor*>& cursors) {
  if (!path) return 0;
  std::vector<IconFileSource> sources;
  for (MCursor* cursor : cursors) {
    // A null entry anywhere fails the call before anything is written.
    if (!cursor) return 0;
    IconFileSource source;
    source.mask = cursor->ANDImage();
    source.colour = cursor->XORImage();
    // Only the low 16 bits are kept, so -1 is stored as 65535.
    source.word4 = uint16_t(cursor->GetXHot());
    source.word6 = uint16_t(cursor->GetYHot());
    sources.push_back(source);
  }
  return WriteIconFileImages(path, kCursorFileType, sources);
}
