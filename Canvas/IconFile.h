// The ICO and CUR file format, read and written for MIcon and MCursor.
//
// Both files share one layout (little-endian): a 6-byte header (reserved
// word, type word 1 for icons and 2 for cursors, image count N), N directory
// entries of 16 bytes from offset 6 (width, height and colour-count bytes, a
// reserved byte, two words that hold planes and bit count in an icon file
// and the hot spot in a cursor file, the image's length and its offset),
// then the images: a 40-byte information header whose height counts image
// and mask (2 x H), the colour table, the colour rows and the 1-bit mask
// rows, both bottom-up and padded to 32 bits. So there is one reader and one
// writer, and the two words at entry offsets 4 and 6 travel unread: an icon
// ignores them, a cursor takes its hot spot from them.
//
// The reader trusts nothing of the file: the directory, every image extent
// and every part of an image (header, table, colour rows, mask) are checked
// against the bytes there are in 64-bit arithmetic before they are read, and
// nothing is allocated from a size the file states that has not been
// checked so. One bad entry fails the whole read. A width or height byte of
// 0 is read as 256 (the writer writes the low byte, so 256-pixel images
// survive the round trip).
//
// The images are made here as the pair of MBmps an icon or cursor holds: the
// colour (XOR) image from the header, table and rows, and the mask (AND)
// image, W x H in the two colours black and white, white where the
// background shows through.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class MBmp;

namespace drawlib {

enum : uint16_t {
  kIconFileType = 1,
  kCursorFileType = 2,
};

enum : uint32_t {
  kIconHeaderBytes = 6,
  kIconEntryBytes = 16,
};

// The mask's two colours, black then white. A constant of each translation
// unit: the drawing core is linked into more than one library, and one
// exported array would stand in each of them.
constexpr COLORREF kMaskColours[2] = {0x000000, 0xFFFFFF};

// One image as the reader made it.
struct IconFileImage {
  std::unique_ptr<MBmp> mask;    // the AND image
  std::unique_ptr<MBmp> colour;  // the XOR image
  uint16_t word4 = 0;            // entry offset 4: planes, or a cursor's xHot
  uint16_t word6 = 0;            // entry offset 6: bit count, or a cursor's yHot
};

// One image for the writer: both bitmaps stay the caller's.
struct IconFileSource {
  MBmp* mask = nullptr;
  MBmp* colour = nullptr;
  uint16_t word4 = 0;
  uint16_t word6 = 0;
};

// Parses the bytes of an ICO or CUR file (the type word is not examined).
// True with the images in directory order; false, and `images` empty, when
// the directory does not fit or any image is bad or cannot be made.
bool ParseIconFileBytes(const BYTE* bytes, size_t length, std::vector<IconFileImage>* images);

// How reading a whole file into memory ended.
enum class WholeFileRead {
  kRead,          // the bytes are in the block
  kCannotOpen,    // no such file, no access, or an empty file (last error ERROR_HANDLE_EOF)
  kShort,         // no memory for it, or fewer bytes read than it holds
};

// Reads the file (other writers denied) into a run-time heap block that the
// caller frees with HFREE; the block and its length on kRead.
WholeFileRead ReadWholeFile(const char* path, BYTE** block, size_t* length);

// Writes the images as one file of the type: the old file is deleted and a
// new one created; 1 when it was written whole, else 0 (a file that was
// begun may be left partly written).
int WriteIconFileImages(const char* path, uint16_t type, const std::vector<IconFileSource>& images);

// The 32 x 32 bitmap filled with one colour, made in the palette's colours
// (the screen palette when `twoColour` is false, else black and white);
// null when it cannot be made.
std::unique_ptr<MBmp> FilledIconBitmap(bool twoColour, COLORREF colour);

// A new icon (or, with `icon` false, cursor) handle from the two bitmaps
// and the hot spot; 0 when the drawing layer cannot make one.
HICON MakeIconHandle(MBmp* mask, MBmp* colour, bool icon, int32_t xHot, int32_t yHot);

// A new handle made from the description of an existing one, with its flag
// and hot spot replaced; 0 when there is no description.
HICON RemakeIconHandle(HICON handle, bool icon, int32_t xHot, int32_t yHot);

}  // namespace drawlib
