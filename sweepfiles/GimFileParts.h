// The pieces the GIM readers share: an open file that closes itself, the
// reads of fixed-size little-endian fields that fail at the end of the file,
// and the line reads of the text forms.
//
// Lines are read as the C library's fgets reads them (at most size - 1
// characters, up to and including the line feed), which is the unit every
// line limit of the formats counts in. A text-mode read also turns a
// carriage return before a line feed into nothing, so that files with
// either line end read alike.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

class GimFile {
 public:
  GimFile() = default;
  GimFile(const GimFile&) = delete;
  GimFile& operator=(const GimFile&) = delete;
  ~GimFile() { Close(); }

  // Opens the path for reading; false when it cannot be opened, after core
  // error 65 naming its native path unless `quiet`.
  bool Open(const char* path, bool quiet = false);
  void Close();
  // Back to the first byte.
  void Rewind() { rewind(File); }

  // Exactly n bytes, or false.
  bool Bytes(void* to, size_t n);
  bool Skip(size_t n);
  bool Byte(uint8_t& b) { return Bytes(&b, 1); }
  bool Int16(int16_t& v);
  bool UInt16(uint16_t& v);
  bool Float(float& v);
  // A line of at most size - 1 characters, as fgets; false at the end of
  // the file. `text` translates CR LF into LF.
  bool Line(char* to, int size, bool text = false);
  // Up to n bytes from the current position; the count read.
  size_t Some(void* to, size_t n) { return fread(to, 1, n, File); }

 private:
  FILE* File = nullptr;
};

// Little-endian fields appended to a byte image.
void PutInt16(std::string& to, int32_t v);
void PutFloat(std::string& to, float v);
