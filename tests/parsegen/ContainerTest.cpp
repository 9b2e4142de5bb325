// The engine's containers: growth steps, zero-filled slots, set order and
// the line reader, pinned by the exact capacities and results they give.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <type_traits>
#include <vector>

#include "CHashTable.h"
#include "HASHTAB.h"
#include "Input.h"
#include "set.h"
#include "string_t.h"
#include "vector.h"

namespace {

using Text = string_t<char>;
using TextInput = Input<char, Text>;

// Builds the string from pointer and length, so a comparison checks Length() as well as the
// characters, and a zero character inside the text is not taken for its end.
std::string Str(const Text& t) { return std::string(t.CStr(), t.Length()); }

TEST(StringT, AllocGivesZeroCharactersAndATerminatorBehindTheCapacity) {
  Text s;
  s.Free();
  s.Alloc(5, 8);
  EXPECT_EQ(s.Length(), 5);
  EXPECT_EQ(s.Capacity(), 8);
  // The bound is inclusive: a capacity of 8 means nine readable slots, 0 to 8, the last one kept
  // for the terminator.
  for (int i = 0; i <= s.Capacity(); ++i) EXPECT_EQ(s.Data()[i], 0) << i;
}

TEST(StringT, CapacityFromACString) {
  struct Case {
    const char* text;
    // Two characters still get room for 8, while twenty get exactly 20, the terminator's slot not
    // counted.
    int capacity;
  } cases[] = {{"ab", 8}, {"abcdefghijklmnopqrst", 20}};
  for (const Case& c : cases) {
    Text s(c.text);
    EXPECT_EQ(s.Length(), static_cast<int>(strlen(c.text)));
    EXPECT_EQ(s.Capacity(), c.capacity);
    EXPECT_STREQ(s.CStr(), c.text);
  }
}

TEST(StringT, AppendGrowsWhenTheTextWouldReachTheCapacity) {
  Text s;
  s.Alloc(0, 8);
  EXPECT_EQ(s.Append(3, 'x'), 3);
  EXPECT_EQ(s.Capacity(), 8);
  // 3 + 6 = 9 no longer fits below 8, so the buffer grows to 17, the 9 needed plus a step of 8.
  // The value returned is the new length.
  EXPECT_EQ(s.Append(6, 'y'), 9);
  EXPECT_EQ(s.Capacity(), 17);
  EXPECT_EQ(Str(s), "xxxyyyyyy");
  EXPECT_EQ(s.Data()[17], 0);
}

TEST(StringT, AppendOfItselfDoublesTheText) {
  Text s("abcdef");
  // The 12 characters do not fit the capacity of 8, so the buffer is replaced while it is also the
  // source. Releasing the old one before copying from it would lose the text.
  s.Append(s);
  EXPECT_EQ(Str(s), "abcdefabcdef");
}

TEST(StringT, DeleteCases) {
  struct Case {
    int pos, count;
    const char* result;
  } cases[] = {
      {2, -1, "ab"}, {4, 5, "abcdef"}, {1, 2, "adef"}, {-3, 1, "bcdef"}, {6, 1, "abcdef"}, {0, 6, ""},
  };
  // A count of -1 deletes to the end, and a negative position is taken as 0. A range that runs
  // past the end deletes nothing at all instead of being cut short: 4 + 5 is beyond 6, so the text
  // stays.
  for (const Case& c : cases) {
    Text s("abcdef");
    s.Delete(c.pos, c.count);
    EXPECT_EQ(Str(s), c.result) << c.pos << "," << c.count;
    // The whole tail up to the capacity must be zero, not just the one character that ends the
    // shortened text.
    for (int i = s.Length(); i <= s.Capacity(); ++i) EXPECT_EQ(s.Data()[i], 0);
  }
}

TEST(StringT, SetLengthShortensOrMakesRoomWithoutChangingTheLength) {
  Text s("abcdef");
  s.SetLength(2);
  EXPECT_EQ(Str(s), "ab");
  EXPECT_EQ(s.Capacity(), 8);
  EXPECT_EQ(s.Data()[2], 0);
  // A length above the current one only reserves room: the text stays at 2 characters, and the
  // capacity becomes exactly 30 with no step added.
  s.SetLength(30);
  EXPECT_EQ(s.Length(), 2);
  EXPECT_EQ(s.Capacity(), 30);
  EXPECT_EQ(s.Data()[30], 0);
}

TEST(StringT, PartCopyTakesTheSourcesStepAndCapacity) {
  Text source("abcdefghij");
  Text part(source, 3, 4);
  EXPECT_EQ(Str(part), "defg");
  // The part has 4 characters but takes over the source's capacity of 10, where a text built from
  // "defg" would get 8.
  EXPECT_EQ(part.Capacity(), 10);
  Text rest(source, 7, -1);
  EXPECT_EQ(Str(rest), "hij");
  // As a position, -1 means the start; as a count, it means everything up to the end.
  Text whole(source, -1, -1);
  EXPECT_EQ(Str(whole), "abcdefghij");
}

TEST(StringT, AtOutsideTheTextIsCodeOneWithItsText) {
  Text s("ab");
  EXPECT_EQ(s.At(1), 'b');
  // Index 2 equals the length, so the terminator's slot, although it exists in the buffer, is out
  // of reach through At.
  for (int i : {-1, 2}) {
    try {
      s.At(i);
      FAIL() << i;
    } catch (const Text::class_exception& e) {
      EXPECT_EQ(e.code, 1);
      EXPECT_STREQ(e.GetMessageText(), "out of string range");
    }
  }
}

TEST(StringT, AssignmentCopiesDeeply) {
  string_t<short> a;
  a.Alloc(0, 8);
  a.Append(3, 7);
  string_t<short> b;
  b = a;
  // Writing to the source after the copy shows whether the two share a buffer; b must still read
  // 7.
  a.At(0) = 1;
  EXPECT_EQ(b.Length(), 3);
  EXPECT_EQ(b.At(0), 7);
  // Self-assignment must not release the buffer it is about to copy from.
  b = b;
  EXPECT_EQ(b.At(2), 7);
}

TEST(Vector, TheEighthAdditionGrowsToSixteen) {
  parsegen::vector<int> v;
  v.Alloc(0, 8);
  for (int i = 0; i < 7; ++i) v.Add(i);
  EXPECT_EQ(v.Capacity(), 8);
  // Add answers the new length, not the index. A length of 8 would reach the capacity, so the
  // buffer grows by 8 already here, before it is completely full.
  EXPECT_EQ(v.Add(7), 8);
  EXPECT_EQ(v.Capacity(), 16);
  EXPECT_EQ(v.At(7), 7);
}

TEST(Vector, SetLengthDropsToZeroOrResizesTheBuffer) {
  parsegen::vector<int> v;
  for (int i = 1; i <= 5; ++i) v.Add(i);
  int capacity = v.Capacity();
  v.SetLength(3);
  EXPECT_EQ(v.Length(), 3);
  EXPECT_EQ(v.Capacity(), capacity);
  EXPECT_EQ(v.Data()[3], 0);
  EXPECT_EQ(v.Data()[4], 0);

  parsegen::vector<int> w;
  for (int i = 1; i <= 5; ++i) w.Add(i);
  // As with the strings, a larger value resizes the buffer only. The length stays 5, and the slots
  // from 5 to 19 must read zero.
  w.SetLength(20);
  EXPECT_EQ(w.Length(), 5);
  EXPECT_EQ(w.Capacity(), 20);
  for (int i = 5; i < 20; ++i) EXPECT_EQ(w.Data()[i], 0);
}

TEST(Vector, ClassElementsAreCopiedDeeplyAndReleased) {
  parsegen::vector<string_t<char>> texts;
  Text word("word");
  texts.Add(word);
  texts.Add(texts.At(0));  // an element of the vector itself
  word.At(0) = 'c';
  EXPECT_STREQ(texts.At(0).CStr(), "word");
  EXPECT_STREQ(texts.At(1).CStr(), "word");
  parsegen::vector<string_t<char>> copy(texts);
  // Dropping the second text here releases it in this vector only; the copy needs characters of
  // its own to still read "word" below.
  texts.SetLength(1);
  EXPECT_EQ(copy.Length(), 2);
  EXPECT_STREQ(copy.At(1).CStr(), "word");
}

TEST(Vector, DropLastNeverGoesBelowEmpty) {
  parsegen::vector<unsigned short> stack;
  for (unsigned short i = 0; i < 4; ++i) stack.Add(i);
  stack.DropLast(3);
  EXPECT_EQ(stack.Length(), 1);
  stack.DropLast(5);
  EXPECT_EQ(stack.Length(), 0);
}

TEST(Vector, AppendRawRefusesToWritePastTheBuffer) {
  parsegen::vector<char> bytes;
  // On an empty vector this reserves 4 slots and leaves the length at 0. AppendRaw, unlike Add,
  // does not grow the buffer, so room has to be made first.
  bytes.SetLength(4);
  bytes.AppendRaw("abcd", 4);
  EXPECT_EQ(bytes.Length(), 4);
  EXPECT_THROW(bytes.AppendRaw("e", 1), parsegen::vector<char>::class_exception);
}

TEST(Vector, AtOutsideIsCodeOne) {
  parsegen::vector<int> v;
  v.Add(1);
  try {
    v.At(1);
    FAIL();
  } catch (const exception_base& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_STREQ(e.GetMessageText(), "out of vector range");
  }
}

// Widens each element to int, so an unsigned short such as 0xFFFF compares as 65535 and a negative
// short keeps its sign.
template <class S>
std::vector<int> Elements(const S& s) {
  std::vector<int> out;
  for (int i = 0; i < s.Length(); ++i) out.push_back(s.Data()[i]);
  return out;
}

TEST(Set, DescendingShortsWithoutDuplicates) {
  parsegen::set<short, parsegen::LsComp> s(8);
  for (short x : {5, 9, 1}) EXPECT_TRUE(s.Insert(x).inserted);
  // A refused insertion answers where the equal element already stands: 9 leads the descending
  // order, so position 0. Find, in contrast, reports a missing element as Length().
  auto again = s.Insert(9);
  EXPECT_FALSE(again.inserted);
  EXPECT_EQ(again.position, 0);
  EXPECT_EQ(Elements(s), (std::vector<int>{9, 5, 1}));
  EXPECT_EQ(s.Find(4), s.Length());
}

TEST(Set, OrderFollowsTheElementType) {
  parsegen::set<unsigned short, parsegen::GrComp> up(8);
  // Compared as signed shorts, 0x8001 and 0xFFFF would be negative and sort before 0. The unsigned
  // long case below checks the same for the top bit of 32 bits.
  for (unsigned short x : {0x8001, 3, 0xFFFF, 0}) up.Insert(x);
  EXPECT_EQ(Elements(up), (std::vector<int>{0, 3, 0x8001, 0xFFFF}));

  parsegen::set<unsigned long, parsegen::LsComp> items(8);
  for (unsigned long x : {0x7FFF0000ul, 0x80000001ul, 5ul}) items.Insert(x);
  EXPECT_EQ(items.Data()[0], 0x80000001ul);
  EXPECT_EQ(items.Data()[2], 5ul);

  parsegen::set<int, parsegen::LsComp> down(8);
  for (int x : {-5, 7, 0}) down.Insert(x);
  EXPECT_EQ(Elements(down), (std::vector<int>{7, 0, -5}));
}

TEST(Set, PairsAreKeyedByTheFirstMemberAsASignedShort) {
  parsegen::set<parsegen::pair<short, short>, parsegen::GrComp> s(8);
  s.Insert(parsegen::pair<short, short>{3, 1});
  // Only the first member decides equality, so this pair counts as a duplicate and the stored
  // second member stays 1 instead of becoming 7.
  auto r = s.Insert(parsegen::pair<short, short>{3, 7});
  EXPECT_FALSE(r.inserted);
  EXPECT_EQ(s.Data()[r.position].second, 1);
  s.Insert(parsegen::pair<short, short>{-2, 0});
  EXPECT_EQ(s.Data()[0].first, -2);

  parsegen::set<parsegen::pair<short, unsigned short>, parsegen::GrComp> goto_set(64);
  goto_set.InsertAt(0, parsegen::pair<short, unsigned short>{-1, 40000});
  parsegen::set<parsegen::pair<short, unsigned short>, parsegen::GrComp> copy(goto_set);
  EXPECT_EQ(copy.Data()[0].second, 40000);
}

TEST(Set, PositionsOutsideTheSetAreCodeThree) {
  parsegen::set<short, parsegen::LsComp> s(8);
  s.Insert(1);
  struct Case {
    bool insert;
    int position;
  } cases[] = {{true, -1}, {true, 2}, {false, 1}, {false, -1}};
  // With one element in the set, InsertAt is refused from position 2, but Erase already at 1,
  // since there is nothing to remove there. No refused call may change the set.
  for (const Case& c : cases) {
    try {
      if (c.insert) {
        s.InsertAt(c.position, 0);
      } else {
        s.Erase(c.position);
      }
      FAIL() << c.position;
    } catch (const exception_base& e) {
      EXPECT_EQ(e.code, 3);
      EXPECT_STREQ(e.GetMessageText(), "Iterator out of set range");
    }
  }
  EXPECT_EQ(s.Length(), 1);
}

TEST(Set, EraseMovesTheTailAndZeroesTheLastSlot) {
  parsegen::set<short, parsegen::LsComp> s(8);
  for (short x : {1, 2, 3}) s.Insert(x);
  // The set holds 3, 2, 1, so position 0 is the largest element, not the first one inserted.
  s.Erase(0);
  EXPECT_EQ(Elements(s), (std::vector<int>{2, 1}));
  EXPECT_EQ(s.Data()[2], 0);
}

TEST(Set, AZeroStepGrowsByEight) {
  parsegen::set<short, parsegen::LsComp> s(0);
  s.Insert(1);
  EXPECT_EQ(s.Capacity(), 8);
}

TEST(InputReader, GetLineCases) {
  struct Case {
    const char* text;
    int line;
    const char* expected;
  } cases[] = {
      {"a\r\nbc\n", 1, "bc"}, {"x\r\n", 0, "x"}, {"a\n\nb", 1, ""}, {"a\nlast", 1, "last"},
  };
  for (const Case& c : cases) {
    TextInput in{Text(c.text)};
    // A position other than 0 shows that fetching a line leaves the reading position alone. Lines
    // count from 0 here, and neither "\r\n" nor "\n" is part of the result.
    in.pos = 1;
    Text out;
    in.GetLine(out, c.line);
    EXPECT_EQ(Str(out), c.expected) << c.text;
    EXPECT_EQ(in.pos, 1);
  }
}

TEST(InputReader, GetLineOfTheReadingPosition) {
  TextInput in{Text("first\nsecond line\r\nthird")};
  in.pos = 9;
  Text out;
  // Line -1 is the one that contains the position. Offset 9 lies inside "second line", which
  // starts at 6, and the line comes back from its start.
  in.GetLine(out, -1);
  EXPECT_EQ(Str(out), "second line");
  EXPECT_EQ(in.pos, 9);
}

TEST(InputReader, GetLineBeyondTheLastLineIsEndOfInput) {
  TextInput in{Text("a\nb\n")};
  Text out;
  try {
    // The newline at the end opens no third line, so index 2 fails. The exception carries 4, the
    // length of the input, and the position stays at 0.
    in.GetLine(out, 2);
    FAIL();
  } catch (const TextInput::class_exception& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.value, 4);
    EXPECT_STREQ(e.GetMessageText(), "End of input (4)");
  }
  EXPECT_EQ(in.pos, 0);
}

TEST(InputReader, LineAndColumnOfThePosition) {
  TextInput in{Text("ab\ncdef")};
  in.pos = 5;
  int32_t line = 0, column = 0;
  // The line counts from 1, unlike GetLine's index, but the column from 0: the second line starts
  // at offset 3, so offset 5 is column 2.
  in.GetLineCol(line, column);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 2);
}

TEST(InputReader, GetCharStopsAtTheEnd) {
  TextInput in{Text("q")};
  EXPECT_EQ(in.GetChar(), 'q');
  EXPECT_THROW(in.GetChar(), TextInput::class_exception);
  EXPECT_EQ(in.pos, 1);
}

TEST(HashTable, KeysAreBytesWithTheirLength) {
  CIndexedHashTable table;
  // Keys with zero bytes inside, as the raw bytes of position sets.
  const char a[] = {1, 0, 2, 0};
  // Differs from the first key only behind a zero byte, so a comparison that stopped at zero would
  // take the two for one.
  const char b[] = {1, 0, 2, 1};
  EXPECT_NE(table.AddIndexed(a, 4), nullptr);
  EXPECT_NE(table.AddIndexed(b, 4), nullptr);
  // A key already present yields null and adds no item. Each new item's value is its index in
  // order of addition, here 0 and 1.
  EXPECT_EQ(table.AddIndexed(a, 4), nullptr);
  EXPECT_EQ(table.LookStr(b, 4)->value, 1);
  EXPECT_EQ(table.LookStr(a, 3), nullptr);
  EXPECT_EQ(table.ItemAt(0)->value, 0);
  EXPECT_THROW(table.ItemAt(2), parsegen::vector<CHashTableItem*>::class_exception);
}

TEST(HashTable, CStringKeysCountTheirTerminator) {
  CHashTable table;
  table.Insert("name")->value = 7;
  EXPECT_EQ(table.LookStr("name", 5)->value, 7);
  EXPECT_EQ(table.LookStr("name", 4), nullptr);
}

TEST(HashTable, ManyItemsStayFindableAcrossGrowth) {
  CIndexedHashTable table;
  char key[16];
  for (int i = 0; i < 500; ++i) {
    snprintf(key, sizeof key, "k%d", i);
    // The terminator is counted in the key because Look, which is given no length, counts it too.
    table.AddIndexed(key, static_cast<int32_t>(strlen(key)) + 1);
  }
  EXPECT_EQ(table.Count(), 500);
  for (int i = 0; i < 500; ++i) {
    snprintf(key, sizeof key, "k%d", i);
    ASSERT_NE(table.Look(key), nullptr) << key;
    EXPECT_EQ(table.Look(key)->value, i);
  }
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.ItemCount(), 0);
  EXPECT_EQ(table.Look("k1"), nullptr);
}

// The engine's tables are the run time's text-keyed table, so a table of
// the engine is also found, walked and released as one of the run time.
static_assert(std::is_base_of<HashTableStr, CHashTable>::value, "the engine's table is the run time's");
// The downcast in the walk below relies on this inheritance.
static_assert(std::is_base_of<HashTableStrItem, CHashTableItem>::value, "the engine's items are the run time's");

TEST(HashTable, TheRunTimeTableHoldsTheItems) {
  CIndexedHashTable table;
  table.AddIndexed("a", 2);
  table.AddIndexed("b", 2);
  HashTableStr& base = table;
  EXPECT_EQ(base.GetnItems(), 2);
  EXPECT_EQ(base.GetnBuckets(), 23u);
  int walked = 0;
  for (HashTableItem* item = base.GetFirst(); item; item = base.GetNext()) {
    EXPECT_EQ(static_cast<CHashTableItem*>(item)->KeyLength, 2);
    ++walked;
  }
  EXPECT_EQ(walked, 2);
}

// Keys as long as the raw bytes of a large position or item set are taken
// whole, zero bytes and all, at every length.
TEST(HashTable, LongKeysAreTakenWhole) {
  // The lengths lie on both sides of 32767, the largest signed 16-bit value, and 70000 exceeds the
  // unsigned range as well, so a length narrowed to 16 bits would show.
  const int32_t lengths[] = {32766, 32767, 32768, 70000};
  for (int32_t length : lengths) {
    CIndexedHashTable table;
    // Keys equal up to a zero byte near the start and different after it.
    std::vector<std::string> keys;
    for (int k = 0; k < 60; ++k) {
      std::string key(length, 'x');
      key[3] = 0;
      // The pair k % 7 and k / 7 is unique for each k, so all keys differ: k = 10 puts 'b' four
      // bytes from the end. The middle byte is k itself, which for k = 0 is another zero byte.
      key[length - 1 - k % 7] = static_cast<char>('a' + k / 7);
      key[length / 2] = static_cast<char>(k);
      keys.push_back(key);
    }
    for (size_t k = 0; k < keys.size(); ++k)
      ASSERT_NE(table.AddIndexed(keys[k].data(), length), nullptr) << length << " " << k;
    // 60 items grew the table past its 23 buckets.
    EXPECT_GT(table.GetnBuckets(), 23u);
    EXPECT_EQ(table.Count(), 60);
    for (size_t k = 0; k < keys.size(); ++k) {
      CHashTableItem* item = table.LookStr(keys[k].data(), length);
      ASSERT_NE(item, nullptr) << length << " " << k;
      EXPECT_EQ(item->value, static_cast<int32_t>(k));
      EXPECT_EQ(item->KeyLength, length);
      EXPECT_EQ(memcmp(item->Key, keys[k].data(), length), 0);
    }
    // The first four bytes, up to and including the zero byte, are no key of their own.
    EXPECT_EQ(table.LookStr(keys[0].data(), 4), nullptr);
    EXPECT_EQ(table.AddIndexed(keys[5].data(), length), nullptr);
  }
}

TEST(ExceptionBase, UnknownCodesAndTheBaseText) {
  // The base class gives one fixed text whatever the code, while a container's exception adds the
  // number to a code it does not know.
  EXPECT_STREQ(exception_base(3).GetMessageText(), "Undefined exception code.");
  EXPECT_STREQ(parsegen::vector<int>::class_exception(9).GetMessageText(), "Undefined exception code 9.");
  using IntSet = parsegen::set<int, parsegen::LsComp>;
  EXPECT_STREQ(IntSet::class_exception(2).GetMessageText(), "Out of memory");
  EXPECT_STREQ(TextInput::class_exception(3, 0).GetMessageText(), "Line delimiter not defined.");
}

}  // namespace
