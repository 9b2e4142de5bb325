// BMP files and BMP images in memory, to and from packed DIBs.
//
// A BMP file is the 14-byte file header ("BM", the file size, two reserved
// words, the bits offset) followed by a packed DIB (PackedDib.h). Reading
// keeps the DIB part in a new movable block for the caller, who frees it;
// writing puts a file header in front of a whole DIB block. Of the file
// header only the "BM" mark is read: where the pixels start follows from
// the DIB itself (right behind its colour table).
#pragma once

#include <stddef.h>
#include <windows.h>

namespace drawlib {

// The DIB of the BMP file at `path` in a new movable block, or 0. Error 54
// (file read error) with `shownPath` as its text when the file cannot be
// opened, its file header is short or not "BM", a read falls short, or the
// DIB behind it does not fit into the file's bytes; error 1 when the block
// cannot be locked; a block that cannot be allocated gives 0 without error.
HGLOBAL ReadBmpFile(const char* path, const char* shownPath);

// The DIB of a BMP image held in memory (the bytes from offset 14 on), in a
// new movable block, or 0 without error: fewer than 15 bytes, no "BM" mark,
// or no memory. The DIB itself is checked by whoever reads it.
HGLOBAL ReadBmpImage(const void* bytes, size_t length);

// Writes the DIB block as a BMP file, replacing any file there: file size
// 14 + the block's size, bits offset 14 + header + colour table. 1 on
// success; 0 for a null block; error 55 (file write error) with the
// system's text when the file cannot be created or written, error 1 when
// the block cannot be locked.
int WriteBmpFile(const char* path, HGLOBAL dib);

// Error 55 (file write error) with the system's text for the last error.
void ReportFileWriteError();

}  // namespace drawlib
