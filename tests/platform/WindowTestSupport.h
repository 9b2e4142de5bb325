// Comparing and printing rectangles and points in window tests.
#ifndef ZELK_TESTS_PLATFORM_WINDOWTESTSUPPORT_H
#define ZELK_TESTS_PLATFORM_WINDOWTESTSUPPORT_H

#include <windows.h>

#include <ostream>

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void PrintTo(const RECT& r, std::ostream* out) {
  *out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

#endif
