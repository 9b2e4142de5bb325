// The filters of change dispatch: the filter-flag bits, the ";"-separated
// pattern lists and the wildcard match.
//
// A pattern list keeps apart "no list" (a null or empty text: everything
// passes as include, nothing is dropped as exclude) and "a list without
// patterns" (a text of semicolons alone: as include it lets nothing pass).
// The match is bytewise and case-sensitive: "*" any run, "?" one byte.
#pragma once

#include <string>
#include <vector>

// Filter flags; the script default is 225 (1 + 32 + 64 + 128). Bit 2 means
// nothing.
enum ChangeFilterFlag : unsigned {
  kFilterNoPatterns = 1,    // include and exclude are not applied
  kFilterRelativePath = 4,  // match the path below the watched directory
  kFilterFileName = 8,      // match the name after the last "/" (wins over 4)
  kFilterAskFirst = 16,     // slot 8 is asked before the patterns
  kFilterNeverAsk = 32,     // slot 8 is never asked
  kFilterNoStarted = 64,    // no watch-started notices
  kFilterNoStopped = 128,   // no watch-stopped notices
};

struct PatternList {
  bool Present = false;               // false: no list at all
  std::vector<std::string> Patterns;  // may be empty while Present
};

// Splits at ";", skipping empty pieces; null or "" gives no list.
PatternList ParsePatternList(const char* text);

// The case-sensitive wildcard match of a whole name.
bool WildcardMatch(const char* name, const char* pattern);

// A name passes when there is no include list or one include pattern
// matches, and no exclude pattern matches.
bool PassesPatterns(const char* name, const PatternList& include, const PatternList& exclude);
