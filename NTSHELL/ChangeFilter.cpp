#include "ChangeFilter.h"

PatternList ParsePatternList(const char* text) {
  PatternList list;
  if (!text || !*text) return list;
  list.Present = true;
  const char* piece = text;
  for (const char* p = text;; ++p) {
    if (*p == ';' || *p == 0) {
      if (p > piece) {
        // Patterns match the native paths handed out; a script may write
        // their separators either way.
        list.Patterns.emplace_back(piece, p);
        for (char& c : list.Patterns.back())
          if (c == '\\') c = '/';
      }
      if (*p == 0) break;
      piece = p + 1;
    }
  }
  return list;
}

bool WildcardMatch(const char* name, const char* pattern) {
  // The star last met and the name position it stood for: a later mismatch
  // lets that star take one more byte and tries again from there.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
      if (!*pattern) return true;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

bool PassesPatterns(const char* name, const PatternList& include, const PatternList& exclude) {
  if (include.Present) {
    bool matched = false;
    for (const std::string& pattern : include.Patterns)
      if (WildcardMatch(name, pattern.c_str())) {
        matched = true;
        break;
      }
    if (!matched) return false;
  }
  for (const std::string& pattern : exclude.Patterns)
    if (WildcardMatch(name, pattern.c_str())) return false;
  return true;
}
