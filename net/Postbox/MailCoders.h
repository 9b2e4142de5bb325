// The text coders of the mail extension: Base64 and the uuencode line format.
//
// Every coder works on a byte string that ends at its first zero byte (the
// input of a script text) and answers a byte string that ends at the first
// zero byte it produced, so a decoded zero byte ends the result. The coders
// are tolerant in fixed, documented ways rather than strict:
//
//   - Base64 is written without line breaks. The decoder takes whole groups
//     of four characters only, stops at "=", and gives an empty result when
//     a decoded group holds a byte of 128 or more. It skips nothing: a line
//     break or another character outside the alphabet counts as the value 0.
//   - UU lines carry at most 45 bytes, the value 0 is written as the
//     backquote, lines are separated by CR LF and the very last character
//     (the closing LF) is left out. The decoder skips codes below 32 between
//     lines, ends at a count of 0 and keeps exactly the count of bytes of a
//     line; a line cut short by the end of the input decodes as zero bits.
#pragma once

#include <stddef.h>

#include <string>

namespace postbox {

// The input bytes a coder takes: `data` up to its first zero byte or its
// `size`, whichever comes first.
size_t TextLength(const unsigned char* data, size_t size);

std::string Base64Encode(const unsigned char* data, size_t size);
std::string Base64Decode(const unsigned char* data, size_t size);
std::string UUEncode(const unsigned char* data, size_t size);
std::string UUDecode(const unsigned char* data, size_t size);

inline const unsigned char* Bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}
inline std::string Base64Encode(const std::string& text) { return Base64Encode(Bytes(text), text.size()); }
inline std::string Base64Decode(const std::string& text) { return Base64Decode(Bytes(text), text.size()); }
inline std::string UUEncode(const std::string& text) { return UUEncode(Bytes(text), text.size()); }
inline std::string UUDecode(const std::string& text) { return UUDecode(Bytes(text), text.size()); }

// The result of a decoder ends at the first zero byte it produced.
std::string CutAtZero(std::string bytes);

}  // namespace postbox
