// pwString: the text type of the numeric library, a pwArray<char> with text
// operations.
//
// The characters are 8-bit, compared as signed values, and the length never
// counts a terminating 0. A string owns its characters in a block, shares or
// views another string's block, or wraps characters of the caller: made from
// a `char *` it wraps that memory without copying, so the caller keeps the
// memory alive (and writable, if the string is written) while the string
// uses it. Copies and the results of joins and substrings own their
// characters. Tokens of Tokenize are views without a reference and stay
// valid only while the source's characters stay where they are; tokens of
// GetToken hold a reference to the source's block.
//
// GetCString hands out the characters followed by a 0: in place when the
// block holds a 0 right after them, otherwise in a new block of length + 1
// characters that the string then holds (the length does not change), so
// that pointers taken from the string before no longer reach its characters.
//
// The byte image is that of pwArray<char>: [int32 n][n characters].
#pragma once

#include "pwArray.h"
#include "pwExport.h"

class PW_EXPORT pwString : public pwArray<char> {
 public:
  // What GetToken found.
  enum TOKEN {
    Identifier = 0,     // a letter or '_', then letters, digits and '_'
    IntegerNumber = 1,  // digits
    RealNumber = 2,     // digits with a fraction ".d..." or an exponent "ed..." / "e-d..."
    QuotedString = 3,   // from a double quote to the next, both included
    SingleChar = 4,     // any other character
    EndOfText = 5,      // nothing but white space left
  };

  // Empty.
  pwString() {}
  // n characters left unset; 0 gives the empty string, n < 0 throws.
  explicit pwString(int n);
  // Wraps the zero-terminated s without copying; null or "" give the empty
  // string.
  pwString(char* s);
  // Wraps n characters at s; n < 0 throws.
  pwString(char* s, int n);
  // Always a copy with its own block.
  pwString(const pwString& src) : pwArray<char>(src) {}
  ~pwString() override;
  pwString& operator=(const pwString& src) {
    pwArray<char>::operator=(src);
    return *this;
  }

  // ---- comparisons, 1 or 0
  int operator==(const pwString& s) const;
  int operator!=(const pwString& s) const { return !(*this == s); }
  // Equal to a zero-terminated text of exactly these characters.
  int operator==(const char* s) const;
  int operator!=(const char* s) const { return !(*this == s); }
  // Lexicographic on signed characters; a prefix is smaller.
  int operator<(const pwString& s) const { return Compare(s) < 0; }
  int operator>(const pwString& s) const { return Compare(s) > 0; }
  int operator<=(const pwString& s) const { return Compare(s) <= 0; }
  int operator>=(const pwString& s) const { return Compare(s) >= 0; }

  // ---- joining; the results own their characters
  pwString GetUnion(const pwString& s) const;
  pwString operator+(const pwString& s) const { return GetUnion(s); }
  pwString& operator+=(const pwString& s);

  // ---- search: the first index from k on, or -1; k < 0 throws
  int Find(char c, int k) const;
  int Find(const pwString& s, int k) const;
  int Find(char c) const { return Find(c, 0); }
  int Find(const pwString& s) const { return Find(s, 0); }

  // ---- substrings, each a copy that owns its characters
  pwString Left(int n) const;
  pwString Right(int n) const;
  pwString Mid(int i, int n) const;

  char* GetCString();
  operator char*() { return GetCString(); }

  // The number of line feeds.
  int GetNumberOfString() const;

  // Splits the text at the characters of `delimiters` into the runs between
  // them; the elements wrap the runs inside this string. No run empties the
  // target.
  void Tokenize(pwSimpleArray<pwString>& target, const pwString& delimiters) const;

  // Scans the token that starts at or after position p (after white space),
  // makes t a view of it that holds a reference to this string's block, and
  // moves p behind it. At the end of the text t is emptied when p already was
  // at or past the end, and left as it was when only white space remained.
  TOKEN GetToken(int& p, pwString& t) const;

 private:
  // Negative, 0 or positive as this string sorts before, with or after s.
  int Compare(const pwString& s) const;
  // The end of the number that starts with a digit at `start`; `real` tells
  // whether it took a fraction or an exponent.
  int ScanNumber(int start, bool& real) const;
  // A copy of n characters from position i.
  pwString CopyOf(int i, int n) const;
};

// The byte image of a string: its MemSize, ToMem and FromMem.
PW_EXPORT int pwMemSize(const pwString& s);
PW_EXPORT int pwToMem(unsigned char* buffer, const pwString& s);
PW_EXPORT int pwFromMem(unsigned char* buffer, pwString& s);
