// The patterns of change dispatch: how a filter text splits, and the
// case-sensitive wildcard match.
#include <gtest/gtest.h>

#include "ChangeFilter.h"

namespace {

TEST(ChangeFilter, WildcardMatch) {
  const struct {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"aXbYbZc", "a*b*c", true},  // the star goes back and takes more
      {"abc", "ab?", true},
      {"ab", "ab?", false},  // "?" wants a byte
      {"b.txt", "*.txt", true},
      {"d.TXT", "*.txt", false},  // bytes compare exactly
      {"", "*", true},
      {"", "", true},
      {"x", "", false},
      {"abc", "abc**", true},  // stars left at the end are skipped
      {"abcd", "a*c", false},
      {"sub\\x.txt", "sub\\*", true},
      {"xsub\\x.txt", "sub\\*", false},  // before the first star a mismatch ends it
      {"aaab", "*ab", true},
      {"ab", "*?*?*", true},
      {"a", "*?*?*", false},
  };
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(ChangeFilter, PatternListsSplitAtSemicolons) {
  const struct {
    const char* text;
    bool present;
    std::vector<std::string> patterns;
  } cases[] = {
      {nullptr, false, {}},
      {"", false, {}},
      {";;", true, {}},
      {";*.txt;;", true, {"*.txt"}},
      {"*.txt;*.log", true, {"*.txt", "*.log"}},
  };
  for (const auto& c : cases) {
    const PatternList list = ParsePatternList(c.text);
    EXPECT_EQ(list.Present, c.present) << (c.text ? c.text : "(null)");
    EXPECT_EQ(list.Patterns, c.patterns) << (c.text ? c.text : "(null)");
  }
}

TEST(ChangeFilter, IncludeAndExcludeLists) {
  const PatternList none = ParsePatternList(nullptr);
  const PatternList empty = ParsePatternList(";");
  const PatternList text = ParsePatternList("*.txt");
  const PatternList tmp = ParsePatternList("~*");
  EXPECT_TRUE(PassesPatterns("a.bin", none, none));
  EXPECT_FALSE(PassesPatterns("a.txt", empty, none));  // an include list without patterns lets nothing by
  EXPECT_TRUE(PassesPatterns("a.txt", none, empty));   // an exclude list without patterns drops nothing
  EXPECT_TRUE(PassesPatterns("a.txt", text, tmp));
  EXPECT_FALSE(PassesPatterns("~a.txt", text, tmp));
  EXPECT_FALSE(PassesPatterns("a.log", text, none));
}

}  // namespace
