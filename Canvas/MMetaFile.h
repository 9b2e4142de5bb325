// MMetaFile: a recorded picture held as a Windows metafile of the drawing
// layer, with the size at which it is shown.
//
// The handle (kind TYPE_METAFILE) is an HMETAFILE the object owns, or 0 for
// an empty metafile, which may still carry a size (a recording gives its
// picture that size). xExt and yExt are the size in screen pixels; MM is the
// mapping mode to play it in (8, anisotropic, unless a clipboard picture
// brings another). `inch` is the number of units per inch of the sizes that
// go to files and the clipboard: the screen's HiMetric units per logical
// inch by default (about 2540 at 96 dpi), the file's value after a
// placeable load, and for converted enhanced metafiles a value halved until
// the box still fits a signed 16-bit field. Copies are deep.
//
// Files are placeable Windows metafiles (a 22-byte header with key
// 0x9AC6CDD7, the box in `inch` units, the inch, and a checksum of offsets 0
// to 17, then the metafile) and, for reading, enhanced metafiles, which are
// converted. Bytes from files and the clipboard are checked before use (see
// MetaFileBytes.h): a size claimed by a file is never allocated before it
// is compared with what the file holds.
//
// The printer's path of Canvas::Show plays a metafile through
// PlayOnto (below), which the printer target calls.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include <vector>

#include "MHandle.h"

class Variable;

class MMetaFile : public MHandle {
 public:
  // Then Load of the file the value names; a failed load leaves it empty.
  explicit MMetaFile(const Variable& fileName);
  // Then SetMETAFILEPICT (the picture stays the caller's).
  explicit MMetaFile(const METAFILEPICT& picture);
  // An empty metafile of that size in pixels, MM 8.
  MMetaFile(int32_t width, int32_t height);
  MMetaFile(const MMetaFile& other);
  // Converted from an enhanced metafile, which stays the caller's.
  explicit MMetaFile(HENHMETAFILE enhanced);
  // A copy of a Windows metafile (the caller's) with that size.
  MMetaFile(HMETAFILE metafile, int32_t width, int32_t height);
  ~MMetaFile() override;
  // A deep copy; the two never own one metafile.
  MMetaFile& operator=(const MMetaFile& other);

  int32_t xExt() const { return XExt; }
  int32_t yExt() const { return YExt; }
  int32_t MM() const { return MapMode; }
  int32_t GetInch() const { return Inch; }
  HMETAFILE GetMetaFile() const { return HMETAFILE(Hnd); }
  bool HasPicture() const { return Hnd != 0; }
  // The size a recording gives an empty target.
  void SetSize(int32_t width, int32_t height) {
    XExt = width;
    YExt = height;
  }

  // Destroys the metafile: no handle, sizes 0, MM 8; inch stays.
  void Delete();

  // 1 on success, 0 on failure. The value is the file name (a String or
  // WString); the path form is the run time's (260 characters at most).
  int Load(const Variable& fileName);
  int LoadFile(const char* path);
  // Placeable or enhanced metafile bytes as a file holds them.
  int LoadBytes(const uint8_t* data, size_t length);
  int Save(const Variable& fileName);
  int SaveFile(const char* path);

  // Enhanced metafile into this one (the handle stays the caller's).
  int Convert(HENHMETAFILE enhanced);
  // Appends the records of another metafile (the caller's), its objects
  // renumbered after this one's; an empty metafile becomes a copy.
  void CmpMet(HMETAFILE other);
  // A new metafile (the caller's) that is a copy of the given one with the
  // first record of `function` given the values as parameters; 0 when the
  // metafile's bytes cannot be had.
  static HMETAFILE PatchMetaRecord(HMETAFILE metafile, uint16_t function, const int32_t* values, int32_t count);

  // MM; the extents in 0.01 mm (at the screen's inch, whatever this
  // object's inch is); a new copy of the metafile (0 when there is none),
  // which the receiver owns.
  void GetMETAFILEPICT(METAFILEPICT& picture) const;
  bool ClipboardToMetaFile();
  bool MetaFileToClipboard();

  // Plays the metafile onto the device context into the rectangle (device
  // units), `rect`'s right and bottom 0 meaning the picture's own size
  // converted from the context's logical units. The context's state is
  // saved and restored. Answers the play result; FALSE without a picture.
  // This is the path both Canvas::Stretch and the printer's Show take.
  BOOL PlayOnto(HDC dc, const RECT& rect, HWND window) const;

  // The bytes of a metafile handle; empty when it has none.
  static std::vector<uint8_t> BytesOf(HMETAFILE metafile);
  // The screen's HiMetric units per logical inch.
  static int32_t GetDispayInch();

 protected:
  // Pixels to `inch` units and back, with the screen's logical pixels.
  void SizeToHiMetric(int32_t& w, int32_t& h) const;
  void HiMetricToSize(int32_t& w, int32_t& h) const;
  void SetMETAFILEPICT(const METAFILEPICT& picture);
  static HMETAFILE Copy(HMETAFILE metafile);

 private:
  void InitEmpty();

  int32_t Inch;     // units per inch of file and clipboard sizes (16 bits used)
  int32_t XExt;     // width in screen pixels
  int32_t YExt;     // height in screen pixels
  int32_t MapMode;  // mapping mode of playing, MM_ANISOTROPIC by default
};
