/*
 * Reads and builds the byte-level fields of curve files, assembling numbers from single bytes so
 * that the machine's byte order does not matter. The field reads all go through Bytes, so a file
 * that ends early fails them. Reads use File unchecked, so a successful Open must come first.
 */
#include "GimFileParts.h"

#include <string.h>
#include <windows.h>

#include "ZelkError.h"

bool GimFile::Open(const char* path, bool quiet) {
  Close();
  File = path ? ZkFopen(path, "rb") : nullptr;
  if (!File && !quiet) ZelkError(ERR_FILE_OPEN_ERROR, ZkNativePath(path ? path : "").c_str());
  return File != nullptr;
}

void GimFile::Close() {
  if (File) fclose(File);
  File = nullptr;
}

bool GimFile::Bytes(void* to, size_t n) { return fread(to, 1, n, File) == n; }

// Reads the bytes away instead of seeking, since a seek past the end can succeed and hide a
// truncated file.
bool GimFile::Skip(size_t n) {
  uint8_t scratch[8];
  while (n) {
    const size_t part = n < sizeof scratch ? n : sizeof scratch;
    if (!Bytes(scratch, part)) return false;
    n -= part;
  }
  return true;
}

bool GimFile::Int16(int16_t& v) {
  uint16_t u;
  if (!UInt16(u)) return false;
  v = static_cast<int16_t>(u);
  return true;
}

bool GimFile::UInt16(uint16_t& v) {
  uint8_t b[2];
  if (!Bytes(b, 2)) return false;
  v = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool GimFile::Float(float& v) {
  uint8_t b[4];
  if (!Bytes(b, 4)) return false;
  const uint32_t bits = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  memcpy(&v, &bits, sizeof v);
  return true;
}

bool GimFile::Line(char* to, int size, bool text) {
  if (size < 2) return false;
  int n = 0;
  while (n < size - 1) {
    int c = getc(File);
    if (c == EOF) break;
    // CR LF takes one place in the buffer; a CR before anything else is kept and the character
    // after it put back.
    if (text && c == '\r') {
      const int next = getc(File);
      if (next == '\n') c = '\n';
      else if (next != EOF) ungetc(next, File);
    }
    to[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  to[n] = 0;
  return n > 0;
}

// Keeps the low 16 bits, so unsigned codes up to 65535 fit as well as negatives: -2 gives FE FF.
void PutInt16(std::string& to, int32_t v) {
  to.push_back(static_cast<char>(v & 0xff));
  to.push_back(static_cast<char>((v >> 8) & 0xff));
}

void PutFloat(std::string& to, float v) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}
