// TextAlgorithms: the scans that the built-in classes `String` and `WString`
// share, written once over the element type: a byte (char) of a String, a
// UTF-16 unit (char16_t) of a WString.
//
// A text here is a pointer to its elements and their count; nothing is owned,
// and only ReplaceEach writes (in place). Each class reads its object's text
// its own way (String edits its buffer in place, WString works on a copy of
// its units) and hands it to these functions, so that both answer alike.
// Positions and counts come from scripts: they are taken in 64 bits and
// checked before any element is read.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace textalgo {

// Whether the range of n elements from pos lies inside a text of len
// elements. Mid(pos, n) asks it as it is, Tail(pos) with n = 0, Left(n) and
// Right(n) with pos = 0.
inline bool InsideText(int64_t pos, int64_t n, int64_t len) { return n >= 0 && pos >= 0 && pos + n <= len; }

// The elements before the first zero element (all of them when there is
// none).
template <class Ch>
int64_t UpToZero(const Ch* text, int64_t len) {
  int64_t n = 0;
  while (n < len && text[n] != 0) ++n;
  return n;
}

// Find(pattern[, start]): the first position at or after start where the
// pattern begins, or -1. The scan never steps back after a partial match:
// after a mismatch the same text element is compared with the first pattern
// element again, so an occurrence that begins inside a partial match is not
// found (aab in aaab answers -1). This is the method's documented
// behaviour, which scripts rely on; it is kept on purpose.
template <class Ch>
int32_t FindRun(const Ch* text, int64_t len, const Ch* pattern, int64_t m, int64_t start) {
  if (start < 0 || start + m > len) return -1;
  int64_t i = start;
  int64_t k = 0;
  while (i < len && k < m) {
    if (text[i] == pattern[k]) {
      ++i;
      ++k;
    } else if (k > 0) {
      k = 0;
    } else {
      ++i;
    }
  }
  return k == m ? static_cast<int32_t>(i - m) : -1;
}

// Find(c[, start]) (equal) and FindNon(c[, start]) (not equal): the first
// position at or after start whose element is, or is not, c; -1 when there
// is none.
template <class Ch>
int32_t FindElement(const Ch* text, int64_t len, Ch c, int64_t start, bool equal) {
  if (start < 0) return -1;
  for (int64_t i = start; i < len; ++i)
    if ((text[i] == c) == equal) return static_cast<int32_t>(i);
  return -1;
}

// CharToLine(n): the line feeds among the first n elements; -1 when n is
// negative or the text ends (or holds a zero element) before n elements.
template <class Ch>
int32_t CharToLine(const Ch* text, int64_t len, int32_t n) {
  if (n < 0) return -1;
  int32_t lines = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (i >= len || text[i] == 0) return -1;
    if (text[i] == 10) ++lines;
  }
  return lines;
}

// LineToChar(n): the position just behind the n-th line feed (0 for n = 0);
// -1 when n is negative or the text ends (or holds a zero element) first.
template <class Ch>
int32_t LineToChar(const Ch* text, int64_t len, int32_t n) {
  if (n < 0) return -1;
  int64_t i = 0;
  for (int32_t passed = 0; passed < n; ++i) {
    if (i >= len || text[i] == 0) return -1;
    if (text[i] == 10) ++passed;
  }
  return static_cast<int32_t>(i);
}

// Tokenize(set): calls take(begin, length) for each run of the text that
// holds no element of the set, in order; both the text and the set end at
// their first zero element. Stops early when take answers false.
template <class Ch, class Take>
void ForEachToken(const Ch* text, int64_t len, const Ch* set, int64_t setLen, Take take) {
  len = UpToZero(text, len);
  setLen = UpToZero(set, setLen);
  auto inSet = [&](Ch c) {
    for (int64_t k = 0; k < setLen; ++k)
      if (set[k] == c) return true;
    return false;
  };
  int64_t i = 0;
  while (i < len) {
    while (i < len && inSet(text[i])) ++i;
    int64_t begin = i;
    while (i < len && !inSet(text[i])) ++i;
    if (i == begin) continue;
    if (!take(begin, i - begin)) return;
  }
}

// GetWord(pos): the bounds [first, end) of the run of word elements around
// pos, empty at pos when the element there is no word element; false when
// pos lies outside the text.
template <class Ch, class IsWord>
bool WordAround(const Ch* text, int64_t len, int64_t pos, IsWord isWord, int64_t& first, int64_t& end) {
  if (pos < 0 || pos >= len) return false;
  first = end = pos;
  if (!isWord(text[pos])) return true;
  while (first > 0 && isWord(text[first - 1])) --first;
  while (end < len && isWord(text[end])) ++end;
  return true;
}

// ReplaceChar(start, from, to): every element from start on that is `from`
// becomes `to`; whether any did.
template <class Ch>
bool ReplaceEach(Ch* text, int64_t len, int64_t start, Ch from, Ch to) {
  bool changed = false;
  for (int64_t i = start < 0 ? len : start; i < len; ++i)
    if (text[i] == from) {
      text[i] = to;
      changed = true;
    }
  return changed;
}

// The orders of the comparison operators, from a three-way result.
inline bool Less(int order) { return order < 0; }
inline bool LessEq(int order) { return order <= 0; }
inline bool Greater(int order) { return order > 0; }
inline bool GreaterEq(int order) { return order >= 0; }
inline bool Equal(int order) { return order == 0; }
inline bool NotEqual(int order) { return order != 0; }

}  // namespace textalgo
