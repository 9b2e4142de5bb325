// The scans that String and WString share, run over bytes and over UTF-16
// units alike: each table case must give the same answer for both element
// types.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "TextAlgorithms.h"

namespace {

using std::string;

// The same text as UTF-16 units (the cases hold ASCII only).
std::u16string Wide(const string& bytes) { return std::u16string(bytes.begin(), bytes.end()); }

// The case of aab in aaab pins down the scan: units 0 and 1 match, unit 2 fails, and the search
// goes on without returning to unit 1, so the answer is -1. An empty pattern is found at the start
// position itself, even at 3 in a text of 3 units, while a negative start finds nothing.
TEST(TextAlgorithmsTest, FindRunNeverStepsBackAfterAPartialMatch) {
  struct Case {
    string text, pattern;
    int64_t start;
    int32_t found;
  };
  const Case cases[] = {
      {"hello world", "world", 0, 6},
      {"hello world", "o", 5, 7},
      {"aaab", "aab", 0, -1},  // the occurrence begins inside a partial match
      {"abcabd", "abd", 0, 3},
      {"abc", "", 0, 0},
      {"abc", "", 3, 3},
      {"abc", "c", -1, -1},
      {"abc", "bc", 2, -1},
      {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    std::u16string text = Wide(c.text), pattern = Wide(c.pattern);
    EXPECT_EQ(c.found, textalgo::FindRun(c.text.data(), c.text.size(), c.pattern.data(), c.pattern.size(), c.start))
        << c.text << " / " << c.pattern;
    EXPECT_EQ(c.found, textalgo::FindRun(text.data(), text.size(), pattern.data(), pattern.size(), c.start))
        << c.text << " / " << c.pattern;
  }
}

// With equal set the scan looks for c, otherwise for the first element that differs from it: aab
// with a and false gives 2. A start at the length (6 in abcabc) or below zero gives -1.
TEST(TextAlgorithmsTest, FindElementAndFindNon) {
  struct Case {
    string text;
    char c;
    int64_t start;
    bool equal;
    int32_t found;
  };
  const Case cases[] = {
      {"abcabc", 'c', 0, true, 2}, {"abcabc", 'c', 3, true, 5}, {"abcabc", 'c', 6, true, -1},
      {"abcabc", 'c', -1, true, -1}, {"aab", 'a', 0, false, 2}, {"aaa", 'a', 0, false, -1},
  };
  for (const Case& c : cases) {
    std::u16string text = Wide(c.text);
    EXPECT_EQ(c.found, textalgo::FindElement(c.text.data(), c.text.size(), c.c, c.start, c.equal)) << c.text;
    EXPECT_EQ(c.found, textalgo::FindElement(text.data(), text.size(), char16_t(c.c), c.start, c.equal)) << c.text;
  }
}

TEST(TextAlgorithmsTest, LinePositionsStopAtTheEndAndAtAZero) {
  const string text("a\nbc\n\nd", 7);
  // The explicit length keeps the zero and the line feed behind it; a plain literal would end at
  // the zero.
  const string cut("a\n\0\n", 4);
  struct Case {
    const string* text;
    int32_t n;
    int32_t lines;  // CharToLine(n)
    int32_t place;  // LineToChar(n)
  };
  // The lines of text begin at 0, 2, 5 and 6, so LineToChar(2) is 5. CharToLine counts the line
  // feeds before n and accepts n equal to the length: 7 gives 3, but 8 gives -1. In cut, position
  // 2 is the zero itself and still counts, while position 3 lies behind it and gives -1.
  const Case cases[] = {
      {&text, 0, 0, 0}, {&text, 2, 1, 5}, {&text, 3, 1, 6}, {&text, 7, 3, -1},
      {&text, 8, -1, -1}, {&text, -1, -1, -1}, {&cut, 2, 1, -1}, {&cut, 3, -1, -1},
  };
  for (const Case& c : cases) {
    std::u16string wide = Wide(*c.text);
    EXPECT_EQ(c.lines, textalgo::CharToLine(c.text->data(), c.text->size(), c.n)) << c.n;
    EXPECT_EQ(c.lines, textalgo::CharToLine(wide.data(), wide.size(), c.n)) << c.n;
    EXPECT_EQ(c.place, textalgo::LineToChar(c.text->data(), c.text->size(), c.n)) << c.n;
    EXPECT_EQ(c.place, textalgo::LineToChar(wide.data(), wide.size(), c.n)) << c.n;
  }
}

// Narrows each token back to bytes, so that one expected list serves both element types; this
// holds for ASCII only.
template <class Ch>
std::vector<string> Tokens(const std::basic_string<Ch>& text, const std::basic_string<Ch>& set) {
  std::vector<string> out;
  // The callback receives a start and a length, not an end, and its true keeps the scan going to
  // the next token.
  textalgo::ForEachToken(text.data(), text.size(), set.data(), set.size(), [&](int64_t begin, int64_t n) {
    out.push_back(string(text.begin() + begin, text.begin() + begin + n));
    return true;
  });
  return out;
}

TEST(TextAlgorithmsTest, TokensEndWithTheFirstZeroOfTextAndSet) {
  struct Case {
    string text, set;
    std::vector<string> tokens;
  };
  // Runs of separators give no empty tokens. In the last case the set ends at its zero, so the
  // minus behind it does not separate and a-b stays whole.
  const Case cases[] = {
      {"a,b;;c", ",;", {"a", "b", "c"}},
      {",,", ",", {}},
      {"one two", "", {"one two"}},
      {string("a b\0c d", 7), " ", {"a", "b"}},
      {"a-b c", string(" \0-", 3), {"a-b", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.tokens, Tokens(c.text, c.set)) << c.text;
    EXPECT_EQ(c.tokens, Tokens(Wide(c.text), Wide(c.set))) << c.text;
  }
}

TEST(TextAlgorithmsTest, WordAroundAPosition) {
  auto isWord = [](auto e) { return e == '_' || (e >= 'a' && e <= 'z'); };
  struct Case {
    int64_t pos;
    bool inside;
    string word;
  };
  const string text = "ab cd_e!";
  // Position 2 holds a blank: it is inside the text, yet its word is empty. Position 8 equals the
  // length and is outside.
  const Case cases[] = {{0, true, "ab"}, {1, true, "ab"}, {2, true, ""}, {4, true, "cd_e"},
                        {7, true, ""},   {8, false, ""},  {-1, false, ""}};
  for (const Case& c : cases) {
    std::u16string wide = Wide(text);
    int64_t first = -9, end = -9;
    EXPECT_EQ(c.inside, textalgo::WordAround(text.data(), text.size(), c.pos, isWord, first, end)) << c.pos;
    // The bounds count only when the position was inside.
    if (c.inside) {
      EXPECT_EQ(c.word, text.substr(first, end - first)) << c.pos;
    }
    int64_t wideFirst = -9, wideEnd = -9;
    EXPECT_EQ(c.inside, textalgo::WordAround(wide.data(), wide.size(), c.pos, isWord, wideFirst, wideEnd)) << c.pos;
    if (c.inside) {
      EXPECT_EQ(std::make_pair(first, end), std::make_pair(wideFirst, wideEnd)) << c.pos;
    }
  }
}

// A range of length 0 may start at the end, as in InsideText(3, 0, 3). ReplaceEach starts at the
// given index, so the a at 1 survives in banono, and it answers false when nothing matched.
TEST(TextAlgorithmsTest, RangesAndReplacement) {
  EXPECT_TRUE(textalgo::InsideText(1, 2, 3));
  EXPECT_TRUE(textalgo::InsideText(3, 0, 3));
  EXPECT_FALSE(textalgo::InsideText(2, 2, 3));
  EXPECT_FALSE(textalgo::InsideText(-1, 1, 3));
  EXPECT_FALSE(textalgo::InsideText(0, -1, 3));
  string text = "banana";
  EXPECT_TRUE(textalgo::ReplaceEach(&text[0], text.size(), 2, 'a', 'o'));
  EXPECT_EQ("banono", text);
  EXPECT_FALSE(textalgo::ReplaceEach(&text[0], text.size(), 0, 'x', 'y'));
  std::u16string wide = u"banana";
  EXPECT_TRUE(textalgo::ReplaceEach(&wide[0], wide.size(), 0, u'n', u'm'));
  EXPECT_EQ(u"bamama", wide);
}

}  // namespace
