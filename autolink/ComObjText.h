// Text between the script side (ANSI, the run time's fixed code page) and
// COM (UTF-16 OLECHAR units), and the owned copies the client objects keep.
#pragma once

#include <string.h>

#include <string>

#include "ZelkHeap.h"
#include "platform/wincomtypes.h"

// The UTF-16 form of an ANSI text.
inline std::u16string ComWideText(const char* text) {
  if (!text) return std::u16string();
  std::u16string wide(strlen(text) + 1, u'\0');
  _B2U(text, reinterpret_cast<unsigned short*>(&wide[0]));
  wide.resize(wide.size() - 1);
  return wide;
}

// The ANSI form of a zero-ended UTF-16 text; empty for null.
inline std::string ComAnsiText(const OLECHAR* text) {
  if (!text) return std::string();
  size_t length = 0;
  while (text[length]) ++length;
  std::string ansi(2 * length + 1, '\0');
  _U2B(reinterpret_cast<const unsigned short*>(text), &ansi[0]);
  ansi.resize(strlen(ansi.c_str()));
  return ansi;
}

// A heap copy (new[]) of the text; the empty text for null.
inline char* ComCopyText(const char* text) {
  const size_t length = text ? strlen(text) : 0;
  char* copy = new char[length + 1];
  if (length) memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}
