// GifImage: the drawing library's own GIF codec. It reads the first image of
// a GIF87a or GIF89a file and writes one-image GIF87a files.
//
// One object holds one image and the whole codec state: the LZW string
// table (4096 codes, each a prefix code, -1 for a root, and a one-pixel
// suffix), the child/sibling chains the encoder walks to find a string's
// extension instead of hashing, the bit cursor over a 260-byte block buffer
// (one data sub-block plus the bytes carried over from the one before), the
// two descriptors, the colour table and the pixel buffer.
//
// Pixels are held top row first, each row starting on a byte boundary: at 1
// bit a byte holds 8 pixels (leftmost in the most significant bit), at 4
// bits 2 pixels (leftmost in the high nibble), at 8 bits one. A read image
// gets depth 1 for 1 colour bit, 4 for 2 to 4 bits and 8 for 5 to 8.
//
// Everything taken from a file is checked before it is used: sizes are
// checked before anything is allocated (an image above kMaxPixels pixels,
// or one without pixels, is refused), and a code's string is unwound through
// a stack as deep as the table, the longest chain it can hold; every chain
// runs to smaller codes, so unwinding always ends.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

struct GifColor {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

class GifImage {
 public:
  // The string table's capacity and the codes' widest width.
  static const int32_t kMaxCodes = 4096;
  static const int32_t kMaxCodeBits = 12;
  // The most pixels an image may have, as for every picture of the library.
  static const uint32_t kMaxPixels = 1u << 26;

  // For reading: no image, initial code width 9.
  GifImage();
  // For writing: `colorCount` entries of `palette`, a `width` x `height`
  // image of `pixels`, width * height pixels one after the other at the
  // depth of the colour count (the bytes that hold them are copied). More than 256 colours reports the module error TOO_MANY_COLORS
  // and leaves the object invalid.
  GifImage(int32_t colorCount, const RGBQUAD* palette, int32_t width, int32_t height, const BYTE* pixels);
  ~GifImage();
  GifImage(const GifImage&) = delete;
  GifImage& operator=(const GifImage&) = delete;

  // Writes the image as a GIF87a file; false when the object is invalid,
  // the file cannot be created or a write fails.
  bool Write(const char* path);
  // Replaces the image by the first image of the file; the new valid flag.
  bool Read(const char* path);
  // The same from bytes in memory.
  bool Read(const void* bytes, size_t size);
  // Frees colour table and pixels; no image afterwards.
  void Clear();

  bool IsValid() const { return Valid; }
  int32_t Width() const { return ImageWidth; }
  int32_t Height() const { return ImageHeight; }
  int32_t Left() const { return ImageLeft; }
  int32_t Top() const { return ImageTop; }
  uint8_t ImagePacked() const { return ImageFlags; }
  int32_t ScreenWidth() const { return ScreenW; }
  int32_t ScreenHeight() const { return ScreenH; }
  uint8_t ScreenPacked() const { return ScreenFlags; }
  uint8_t Background() const { return BackgroundIndex; }
  uint8_t Aspect() const { return AspectRatio; }
  // 1, 4 or 8.
  int32_t BitsPerPixel() const { return Depth; }
  // Bytes of one pixel row at the image's depth.
  uint32_t RowBytes() const;
  const BYTE* Pixels() const { return PixelData; }
  uint32_t PixelBytes() const { return PixelSize; }
  int32_t ColorCount() const { return Colors; }
  const GifColor* ColorTable() const { return ColorData; }
  // True when the last decode stopped at a full buffer on a code that was
  // not the end code (the file carries more data than the image needs).
  bool LooksCorrupted() const { return TrailingData; }

  // bits(n): the bits needed for n - 1 (1 when n < 2), counted up to 9.
  static int32_t BitsFor(int32_t count);
  // The pixel depth of a number of colour bits: 1, 4 or 8.
  static int32_t DepthForBits(int32_t bits);

 private:
  struct Entry {
    int32_t prefix;  // -1 for a root code
    uint8_t suffix;
  };
  struct Chain {
    int32_t child;    // first code extending this one, 0 for none
    int32_t sibling;  // next code with the same prefix, 0 for none
  };
  class Stream;

  void ResetTable();
  void SetInitialWidth(int32_t bits);

  bool WriteTo(Stream& out);
  bool WriteImageData(Stream& out);
  bool PutCode(Stream& out, int32_t code);
  bool FlushFullBytes(Stream& out);
  bool FlushLast(Stream& out);

  bool ReadFrom(Stream& in);
  bool ReadImageData(Stream& in);
  int32_t GetCode(Stream& in);
  bool Decode(Stream& in);
  void StorePixel(uint8_t pixel);
  // Stores the string of the code (the previous string and its first pixel
  // when the code is the next free one); answers its first pixel.
  uint8_t StoreString(int32_t code, int32_t previous, uint8_t first);
  bool Deinterlace();
  bool AllocatePixels();

  Entry* Table;
  uint8_t* Unwind;  // kMaxCodes + 1 pixels of unwound string
  Chain* Chains;
  int32_t NextCode;
  int32_t Capacity;
  int32_t FirstFree;
  int32_t InitialBits;
  int32_t ClearCode;
  int32_t EndCode;
  int32_t CodeBits;

  int32_t BitPos;
  int32_t ByteIndex;
  int32_t BytesLeft;
  bool DataEnded;
  uint8_t Block[260];

  uint32_t Mask[17];
  uint32_t Power[16];

  int32_t ScreenW;
  int32_t ScreenH;
  uint8_t ScreenFlags;
  uint8_t BackgroundIndex;
  uint8_t AspectRatio;

  int32_t ImageLeft;
  int32_t ImageTop;
  int32_t ImageWidth;
  int32_t ImageHeight;
  uint8_t ImageFlags;

  int32_t Colors;
  GifColor* ColorData;

  BYTE* PixelData;
  uint32_t PixelSize;
  int32_t Depth;

  // The decoder's place in the pixel buffer.
  uint64_t PixelsStored;
  uint64_t PixelsTotal;
  uint32_t OutByte;
  int32_t OutColumn;
  int32_t OutShift;

  bool Valid;
  bool TrailingData;
};
