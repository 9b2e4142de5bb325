/*
 * Moves packed DIBs between global memory blocks and BMP files or images. Both readers strip the
 * 14-byte file header and hand back an unlocked block; ReadBmpFile also checks the DIB's shape,
 * while ReadBmpImage tests only the mark and the length. WriteBmpFile checks the shape first, then
 * builds a new file header in front of the block's bytes. FileCloser closes the file on every way
 * out.
 */
#include "BmpFile.h"

#include <string.h>

#include "platform/winfileio.h"
#include "platform/winmap.h"

#include "DrawFrame.h"
#include "PackedDib.h"
#include "ZelkError.h"

namespace drawlib {

namespace {

constexpr WORD kBmpMark = 0x4D42;  // "BM"
// No DIB the drawing layer takes is larger: the pixel limit at 32 bits
// behind the longest header and table.
constexpr DWORD kLargestDib = kMaxDibPixels * 4 + kV5HeaderSize + 256 * 4 + 12;

}  // namespace

// Uses the thread's last error, so callers that do other work after the failure have to put that
// error back first.
void ReportFileWriteError() { DrawSystemError(ERR_FILE_WRITE_ERROR); }

namespace {

class FileCloser {
 public:
  explicit FileCloser(HANDLE h) : h_(h) {}
  ~FileCloser() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HANDLE get() const { return h_; }
 private:
  HANDLE h_;
};

}  // namespace

HGLOBAL ReadBmpFile(const char* path, const char* shownPath) {
  FileCloser file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, 0));
  if (file.get() == INVALID_HANDLE_VALUE) {
    ZelkError(ERR_FILE_READ_ERROR, shownPath);
    return 0;
  }
  DWORD high = 0;
  DWORD size = GetFileSize(file.get(), &high);
  BITMAPFILEHEADER header;
  DWORD done = 0;
  // The size is tested against the header before the subtraction, which is unsigned and would wrap
  // for a shorter file. A non-zero high part means 4 GB or more and is refused.
  if (size == INVALID_FILE_SIZE || high != 0 || size < sizeof header ||
      !ReadFile(file.get(), &header, sizeof header, &done, nullptr) || done != sizeof header ||
      header.bfType != kBmpMark || size - sizeof header > kLargestDib) {
    ZelkError(ERR_FILE_READ_ERROR, shownPath);
    return 0;
  }
  DWORD rest = size - DWORD(sizeof header);
  // A file that ends right after its header has rest 0; one byte is still asked for, so that there
  // is a block to lock.
  HGLOBAL block = GlobalAlloc(GHND, rest ? rest : 1);
  if (!block) return 0;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  DibShape shape;
  // The order matters: the shape is looked at only after all the bytes have arrived.
  bool ok = ReadFile(file.get(), bytes, rest, &done, nullptr) && done == rest &&
            ReadDibShape(bytes, rest, &shape);
  GlobalUnlock(block);
  if (!ok) {
    GlobalFree(block);
    ZelkError(ERR_FILE_READ_ERROR, shownPath);
    return 0;
  }
  return block;
}

HGLOBAL ReadBmpImage(const void* bytes, size_t length) {
  const BYTE* p = static_cast<const BYTE*>(bytes);
  // The length is tested before the two mark bytes are read, and leaves at least one byte for the
  // block.
  if (!p || length < kFileHeaderSize + 1 || p[0] != 'B' || p[1] != 'M') return 0;
  if (length - kFileHeaderSize > kLargestDib) return 0;
  SIZE_T rest = length - kFileHeaderSize;
  HGLOBAL block = GlobalAlloc(GHND, rest);
  if (!block) return 0;
  void* target = GlobalLock(block);
  if (!target) {
    GlobalFree(block);
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  memcpy(target, p + kFileHeaderSize, rest);
  GlobalUnlock(block);
  return block;
}

int WriteBmpFile(const char* path, HGLOBAL dib) {
  if (!dib) return 0;
  // GlobalSize can be somewhat more than was asked for at allocation; all of it is written and
  // counted in bfSize.
  SIZE_T size = GlobalSize(dib);
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(dib));
  if (!bytes) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  DibShape shape;
  // Checked before the file is opened, because CREATE_ALWAYS empties an existing file; a bad DIB
  // thus leaves it intact.
  if (!ReadDibShape(bytes, size, &shape)) {
    GlobalUnlock(dib);
    return 0;
  }
  BITMAPFILEHEADER header;
  header.bfType = kBmpMark;
  header.bfSize = DWORD(kFileHeaderSize + size);
  header.bfReserved1 = 0;
  header.bfReserved2 = 0;
  // Header and colour table (and the masks of a 40-byte bit-field header).
  header.bfOffBits = DWORD(kFileHeaderSize + shape.bitsOffset);
  FileCloser file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0));
  if (file.get() == INVALID_HANDLE_VALUE) {
    // Letting the block go clears the last error; the report needs it.
    DWORD error = GetLastError();
    GlobalUnlock(dib);
    SetLastError(error);
    ReportFileWriteError();
    return 0;
  }
  DWORD done = 0;
  bool ok = WriteFile(file.get(), &header, sizeof header, &done, nullptr) && done == sizeof header &&
            WriteFile(file.get(), bytes, DWORD(size), &done, nullptr) && done == size;
  // Taken before GlobalUnlock, which can change the last error.
  DWORD error = GetLastError();
  GlobalUnlock(dib);
  if (!ok) {
    SetLastError(error);
    ReportFileWriteError();
    return 0;
  }
  return 1;
}

}  // namespace drawlib
