// The hash-table family: hashes, growth, walk order, copies and the failure
// paths, on small concrete tables whose items carry an int.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "HASHTAB.h"

namespace {

// Counts destructor runs across the three item kinds and is shared by the whole process. Items of
// earlier tests also add to it, so a test that reads it must set it to 0 just before the step it
// measures.
int g_itemsDestroyed = 0;

// Adds an int to whichever keyed item type it is given. GetValue returns the address of Value, and
// that address is what LookPtr and RemovePtr are given to find the item again.
template <class Keyed>
class IntItem : public Keyed {
 public:
  using Keyed::Keyed;
  ~IntItem() override { ++g_itemsDestroyed; }
  void* GetValue() override { return &Value; }
  // The cast is unchecked, so the source must be the same IntItem instantiation. That holds when a
  // table is copied from another of its own kind, because the creation hooks below make one item
  // type per table.
  void CopyValue(HashTableItem* source) override { Value = static_cast<IntItem*>(source)->Value; }
  int32_t Value = 0;
};

using StrItem = IntItem<HashTableStrItem>;
using IDItem = IntItem<HashTableIDItem>;
using UIDItem = IntItem<HashTableUIDItem>;

// Text-keyed table whose three creation hooks, one per key form, return StrItem. The tests rely on
// this when they cast an inserted item to StrItem to reach Value. The using-declaration for
// operator= is needed because a class's own implicit assignment hides the one it inherits.
class StrTable : public HashTableStr {
 public:
  using HashTableStr::HashTableStr;
  using HashTable::operator=;

 protected:
  HashTableStrItem* CreateTableItem(TokenName& name) override { return new StrItem(name); }
  HashTableStrItem* CreateTableItem(const char* text, int length) override { return new StrItem(text, length); }
  HashTableStrItem* CreateTableItem(const char* text) override { return new StrItem(text); }
};

class IDTab : public HashTableID {
 public:
  using HashTableID::HashTableID;
  using HashTable::operator=;

 protected:
  HashTableIDItem* CreateTableItem(int32_t key) override { return new IDItem(key); }
};

class UIDTab : public HashTableUID {
 public:
  using HashTableUID::HashTableUID;
  using HashTable::operator=;

 protected:
  HashTableUIDItem* CreateTableItem(uint16_t key) override { return new UIDItem(key); }
};

// Builds the string from pointer and length, so a key containing a NUL comes back whole. The cast
// is unchecked: pass items of a text-keyed table.
std::string KeyOf(HashTableItem* item) {
  HashTableStrItem* s = static_cast<HashTableStrItem*>(item);
  return std::string(s->Key, s->KeyLength);
}

// Uses the table's own walk, so calling it moves the position that GetCurrent and GetNext of that
// table report.
std::vector<std::string> WalkKeys(HashTable& table) {
  std::vector<std::string> keys;
  for (HashTableItem* item = table.GetFirst(); item; item = table.GetNext()) keys.push_back(KeyOf(item));
  return keys;
}

std::vector<int32_t> WalkIDs(HashTable& table) {
  std::vector<int32_t> keys;
  for (HashTableItem* item = table.GetFirst(); item; item = table.GetNext())
    keys.push_back(static_cast<HashTableIDItem*>(item)->Key);
  return keys;
}

// Widens the 16-bit keys to int32_t so that expected orders can be written with the same vector
// type as for the ID tables.
std::vector<int32_t> WalkWords(HashTable& table) {
  std::vector<int32_t> keys;
  for (HashTableItem* item = table.GetFirst(); item; item = table.GetNext())
    keys.push_back(static_cast<HashTableUIDItem*>(item)->Key);
  return keys;
}

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// ---------------------------------------------------------------- hashes

TEST(HashTable, TextHashAndBucket) {
  struct Case {
    const char* text;
    uint32_t hash;
    // The bucket is the hash modulo the bucket count. As 46 is twice 23, the second bucket is
    // either the first or the first plus 23: "abc" has an odd hash and lands in 6 and then 29,
    // since the bucket in 46 must be odd too.
    uint32_t bucketOf23;
    uint32_t bucketOf46;
  };
  const Case cases[] = {
      {"", 0x9E3779B9u, 19, 19},     {"abc", 0x77A21213u, 6, 29},    {"a", 0xE377A1A9u, 9, 9},
      {"Vector", 0x1658ED9Au, 20, 20}, {"String", 0x14573BEAu, 9, 32}, {"key1", 0x7A2B6A47u, 22, 45},
  };
  StrTable t23(23), t46(46);
  for (const Case& c : cases) {
    EXPECT_EQ(HashTable::HashText(Bytes(c.text), (int32_t)strlen(c.text)), c.hash) << c.text;
    EXPECT_EQ(t23.GetHash(Bytes(c.text)), c.bucketOf23) << c.text;
    EXPECT_EQ(t46.GetHash(Bytes(c.text)), c.bucketOf46) << c.text;
  }
}

// The bucket is (key / n + key % n) % n on the key taken as unsigned. For 1000 in 23 buckets that
// is 43 + 11 = 54, which gives 8; in 46 buckets it is 21 + 34 = 55, which gives 9.
TEST(HashTable, IDBucketIsQuotientPlusRemainder) {
  struct Case {
    uint32_t key;
    uint32_t bucketOf23;
    uint32_t bucketOf46;
  };
  const Case cases[] = {
      {0, 0, 0},   {1, 1, 1},       {22, 22, 22},        {23, 1, 23},         {24, 2, 24},
      {46, 2, 1},  {1000, 8, 9},    {0xFFFFFFFFu, 6, 43}, {0x80000000u, 15, 45},
  };
  IDTab t23(23), t46(46);
  for (const Case& c : cases) {
    // The cast turns 0xFFFFFFFF into -1, yet the expected 6 follows from the unsigned value:
    // 186737708 + 11 leaves 6 modulo 23.
    EXPECT_EQ(t23.GetLongHash((int32_t)c.key), c.bucketOf23) << c.key;
    EXPECT_EQ(t46.GetLongHash((int32_t)c.key), c.bucketOf46) << c.key;
  }
  // Word keys follow the same rule: 65535 is 2849 x 23 + 8, and 2857 % 23 is 5.
  EXPECT_EQ(t23.GetWordHash(65535), 5u);
  EXPECT_EQ(t23.GetWordHash(1000), 8u);
}

TEST(HashTable, LengthOfTheHashedTextIsWrittenBackOnlyForScans) {
  StrTable t(23);
  struct Case {
    const char* text;
    int length;
    // The value the length variable must hold after the call, which is also the number of
    // characters hashed.
    int taken;
  };
  // Lengths below 32767 are taken literally, even across a NUL, so "ab\0cd" hashes five
  // characters. From 32767 upwards the length means "scan to the NUL", and 3 is written back for
  // "abc".
  const Case cases[] = {{"abc", 2, 2}, {"abc", 3, 3}, {"ab\0cd", 5, 5}, {"abc", 32767, 3}, {"abc", 40000, 3}};
  for (const Case& c : cases) {
    // A fresh copy is passed because GetHash may change its length argument, while the cases are
    // const.
    int length = c.length;
    const uint32_t bucket = t.GetHash(Bytes(c.text), length);
    EXPECT_EQ(length, c.taken) << c.length;
    EXPECT_EQ(bucket, HashTable::HashText(Bytes(c.text), c.taken) % 23) << c.length;
  }
}

// ---------------------------------------------------------------- walk order

TEST(HashTable, WalkGoesByAscendingBucketNewestFirstInABucket) {
  StrTable s(23);
  // buckets: "x" 9, "a" 9, "String" 9, "abc" 6, "y" 2, "" 19
  for (const char* key : {"x", "a", "String", "abc", "y", ""}) s.InsertStr(key);
  // Bucket 9 received "x", "a" and "String" in that order, so the walk yields them backwards
  // between bucket 6 and bucket 19.
  EXPECT_EQ(WalkKeys(s), (std::vector<std::string>{"y", "abc", "String", "a", "x", ""}));

  UIDTab u(23);
  // buckets: 2 -> 2, 24 -> 2, 0 -> 0, 22 -> 22, 47 -> 3
  for (uint16_t key : {2, 24, 0, 22, 47}) u.InsertWord(key);
  // Key 47 gives 2 + 1 = 3, so it comes before 22 although it is the larger key; 24 was linked
  // after 2 and so precedes it.
  EXPECT_EQ(WalkWords(u), (std::vector<int32_t>{0, 24, 2, 47, 22}));
}

TEST(HashTable, The47thInsertDoublesTo46BucketsAndReordersTheWalk) {
  IDTab t(23);
  // 46 items are exactly two per bucket, which is still allowed; growth needs one more.
  for (int32_t key = 0; key < 46; ++key) t.InsertLong(key);
  ASSERT_EQ(t.GetnBuckets(), 23u);
  ASSERT_EQ(t.GetnItems(), 46);
  // In 23 buckets key b and key 22 + b share bucket b (0 and 45 share 0).
  std::vector<int32_t> before = {45, 0};
  for (int32_t b = 1; b < 23; ++b) {
    before.push_back(22 + b);
    before.push_back(b);
  }
  // Within each pair the larger key was inserted later, so it stands at the head. Key 45 gives 1 +
  // 22 = 23, which wraps to bucket 0.
  EXPECT_EQ(WalkIDs(t), before);

  // Exceeds two items per bucket, so the count doubles and the items are spread again by the new
  // bucket count.
  t.InsertLong(46);
  EXPECT_EQ(t.GetnBuckets(), 46u);
  EXPECT_EQ(t.GetnItems(), 47);
  // In 46 buckets every key k < 46 is alone in bucket k; 46 joins bucket 1.
  std::vector<int32_t> after = {0, 46};
  for (int32_t k = 1; k < 46; ++k) after.push_back(k);
  EXPECT_EQ(WalkIDs(t), after);
  // An item left in its old bucket would still be counted but not found by key, so each key is
  // looked up again after the growth.
  for (int32_t key = 0; key <= 46; ++key) EXPECT_NE(t.LookLong(key), nullptr) << key;
}

TEST(HashTable, GrowthEndsAWalkUnderWay) {
  IDTab t(23);
  for (int32_t key = 0; key < 46; ++key) t.InsertLong(key);
  HashTableWalk walk(t);
  ASSERT_NE(walk.GetFirst(), nullptr);
  // This is the 47th item in 23 buckets, so it triggers the doubling. The walk's position belonged
  // to the old bucket layout, and it reports null rather than going on in the new one.
  t.InsertLong(100);
  EXPECT_EQ(walk.GetCurrent(), nullptr);
  EXPECT_EQ(walk.GetNext(), nullptr);
}

// ---------------------------------------------------------------- keys

TEST(HashTable, InsertingAPresentKeyReturnsThePresentItem) {
  StrTable s;
  IDTab i;
  UIDTab u;
  // The first calls create the items and the second round must hand back the same pointers, with
  // the count staying at 1 in each table.
  HashTableItem* first[] = {s.InsertStr("name"), i.InsertLong(-7), u.InsertWord(7)};
  HashTableItem* again[] = {s.InsertStr("name"), i.InsertLong(-7), u.InsertWord(7)};
  HashTable* tables[] = {&s, &i, &u};
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(first[k], nullptr);
    EXPECT_EQ(again[k], first[k]);
    EXPECT_EQ(tables[k]->GetnItems(), 1);
  }
  // The explicit-length form and the token-name form produce the same four-character key, so they
  // meet the item that the plain form made.
  EXPECT_EQ(s.InsertStr("name", 4), first[0]);
  char text[] = "name";
  TokenName name(text, 4);
  EXPECT_EQ(s.InsertTokName(name), first[0]);
  EXPECT_EQ(s.GetnItems(), 1);
}

TEST(HashTable, NameKeysAreCutTo33CharactersInEveryNameForm) {
  const std::string long40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  // Agrees with long40 in the first 33 characters and differs from there on, so the cut makes both
  // the same key.
  const std::string other40 = long40.substr(0, 33) + "-----+-";
  const std::string cut = long40.substr(0, 33);
  StrTable s;
  HashTableStrItem* item = s.InsertStr(long40.c_str());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->KeyLength, 33);
  EXPECT_EQ(KeyOf(item), cut);

  EXPECT_EQ(s.LookStr(long40.c_str()), item);
  EXPECT_EQ(s.LookStr(cut.c_str()), item);
  EXPECT_EQ(s.LookStr(other40.c_str()), item);
  EXPECT_EQ(s.InsertStr(long40.c_str()), item);
  // The characters are copied without a terminator, so the token-name form has to go by its length
  // here.
  std::vector<char> chars(long40.begin(), long40.end());
  TokenName name(chars.data(), 40);
  EXPECT_EQ(s.LookTokName(name), item);
  EXPECT_EQ(name.Length, 40);  // a length below 32767 is not written back
  EXPECT_EQ(s.InsertTokName(name), item);
  EXPECT_EQ(s.GetnItems(), 1);

  // A key with an explicit length is taken whole.
  HashTableStrItem* whole = s.InsertStr(long40.c_str(), 40);
  // The 40-character key and its 33-character cut are different keys, so both items live side by
  // side in one table.
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(whole, item);
  EXPECT_EQ(whole->KeyLength, 40);
  EXPECT_EQ(s.LookStr(long40.c_str(), 40), whole);
  EXPECT_EQ(s.GetnItems(), 2);

  // The removal key is cut as well and so hits the 33-character item, leaving the 40-character one
  // in place.
  EXPECT_EQ(s.RemoveStr(other40.c_str()), 1);
  EXPECT_EQ(s.LookStr(long40.c_str()), nullptr);
  EXPECT_EQ(s.LookStr(long40.c_str(), 40), whole);
}

TEST(HashTable, KeysDifferingAfterANulAreDistinctOnlyInTheLengthForms) {
  StrTable s;
  // Four characters including the NUL are the key, so the two literals differ in their last
  // character.
  HashTableStrItem* c = s.InsertStr("ab\0c", 4);
  HashTableStrItem* d = s.InsertStr("ab\0d", 4);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(c, d);
  EXPECT_EQ(s.LookStr("ab\0c", 4), c);
  EXPECT_EQ(s.LookStr("ab\0d", 4), d);
  EXPECT_EQ(s.LookStr("ab"), nullptr);

  // Without a length the key ends at the NUL. Both literals become "ab", a third key beside the
  // two four-character ones.
  HashTableStrItem* first = s.InsertStr("ab\0c");
  EXPECT_EQ(s.InsertStr("ab\0d"), first);
  EXPECT_EQ(KeyOf(first), "ab");
  EXPECT_EQ(s.InsertStr("ab", 32767), first);  // a scan stops at the NUL
  EXPECT_EQ(s.GetnItems(), 3);
}

TEST(HashTable, TokenNameScansAreWrittenBack) {
  StrTable s;
  char text[] = "word";
  // 40000 asks for a scan; the insert replaces it with the real length, so the caller's TokenName
  // is changed by the call.
  TokenName name(text, 40000);
  HashTableStrItem* item = s.InsertTokName(name);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(name.Length, 4);
  EXPECT_EQ(KeyOf(item), "word");
  TokenName again(text, 32767);
  EXPECT_EQ(s.LookTokName(again), item);
  EXPECT_EQ(again.Length, 4);
  // By now the name holds length 4, so this removal runs with an explicit length and still matches
  // the scanned key.
  EXPECT_EQ(s.RemoveTokName(again), 1);
  EXPECT_EQ(s.GetnItems(), 0);
}

TEST(HashTable, AbsentKeysAreNotFoundNorRemoved) {
  StrTable s;
  IDTab i;
  UIDTab u;
  s.InsertStr("a");
  i.InsertLong(1);
  u.InsertWord(1);
  EXPECT_EQ(s.LookStr("b"), nullptr);
  EXPECT_EQ(s.RemoveStr("b"), 0);
  EXPECT_EQ(i.LookLong(24), nullptr);  // same bucket as 1
  EXPECT_EQ(i.RemoveLong(24), 0);
  EXPECT_EQ(u.LookWord(24), nullptr);
  EXPECT_EQ(u.RemoveWord(24), 0);
  // One item is left in each table, so the failed removals took nothing away.
  EXPECT_EQ(s.GetnItems() + i.GetnItems() + u.GetnItems(), 3);
}

TEST(HashTable, PutLinksAtTheHeadWithoutLookUpOrGrowth) {
  // With a single bucket all the items share one chain, which makes the position of each new item
  // visible in the walk.
  UIDTab u(1);
  u.InsertWord(5);
  u.InsertWord(6);
  UIDItem* extra = new UIDItem(5);
  EXPECT_EQ(u.PutWord(5, extra), extra);
  EXPECT_EQ(u.GetnItems(), 3);  // count 3 > 2 x 1 bucket, yet no growth
  EXPECT_EQ(u.GetnBuckets(), 1u);
  // Two items now have key 5. Look-up takes the first match in the chain, so the one linked last
  // hides the older one.
  EXPECT_EQ(u.LookWord(5), extra);
  EXPECT_EQ(WalkWords(u), (std::vector<int32_t>{5, 6, 5}));
}

// ---------------------------------------------------------------- removal and walks

TEST(HashTable, RemovingTheWalksCurrentItemEndsTheWalk) {
  IDTab t;
  for (int32_t key : {1, 2, 3}) t.InsertLong(key);
  HashTableItem* first = t.GetFirst();
  ASSERT_NE(first, nullptr);
  // The table's own walk stands on this item. Its position is dropped with the item, so neither
  // GetCurrent nor GetNext can reach deleted memory.
  EXPECT_EQ(t.RemoveLong(static_cast<HashTableIDItem*>(first)->Key), 1);
  EXPECT_EQ(t.GetCurrent(), nullptr);
  EXPECT_EQ(t.GetNext(), nullptr);

  // RemovePtr ends it the same way; removing another item does not.
  HashTableItem* current = t.GetFirst();
  static_cast<IDItem*>(current)->Value = 9;
  // A second position on the same table: it advances to the other remaining item while the table's
  // own walk stays on the first.
  HashTableWalk other(t);
  HashTableItem* second = other.GetFirst();
  second = other.GetNext();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(t.RemovePtr(second->GetValue()), 1);
  EXPECT_EQ(other.GetNext(), nullptr);
  // The removed item was not the one this walk stood on, so its position survives.
  EXPECT_EQ(t.GetCurrent(), current);
  EXPECT_EQ(t.GetNext(), nullptr);  // the last item was the one removed
}

TEST(HashTable, NestedWalksDoNotDisturbEachOther) {
  UIDTab t;
  for (uint16_t key : {2, 24, 0, 22, 47}) t.InsertWord(key);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  // The outer loop needs a HashTableWalk of its own. Two loops over the table's built-in walk
  // would share one position, and the inner one would use it up.
  HashTableWalk outer(t);
  for (HashTableItem* a = outer.GetFirst(); a; a = outer.GetNext()) {
    for (HashTableItem* b = t.GetFirst(); b; b = t.GetNext())
      pairs.push_back({static_cast<HashTableUIDItem*>(a)->Key, static_cast<HashTableUIDItem*>(b)->Key});
  }
  const std::vector<int32_t> order = {0, 24, 2, 47, 22};
  ASSERT_EQ(pairs.size(), 25u);
  for (size_t i = 0; i < pairs.size(); ++i) {
    // The outer key changes every five pairs and the inner one with each pair: pair 7 is order[1]
    // = 24 with order[2] = 2.
    EXPECT_EQ(pairs[i].first, order[i / 5]);
    EXPECT_EQ(pairs[i].second, order[i % 5]);
  }
}

TEST(HashTable, AWalkOutlivingItsTableEndsQuietly) {
  HashTableWalk* walk;
  {
    IDTab t;
    t.InsertLong(1);
    // Allocated on the heap so that it outlives the inner block, at whose end the table is
    // destroyed while the walk still stands on an item.
    walk = new HashTableWalk(t);
    EXPECT_NE(walk->GetFirst(), nullptr);
  }
  EXPECT_EQ(walk->GetCurrent(), nullptr);
  EXPECT_EQ(walk->GetNext(), nullptr);
  EXPECT_EQ(walk->GetFirst(), nullptr);
  // The walk's destructor also runs after the table has gone, so it is part of what is being
  // tested.
  delete walk;
}

TEST(HashTable, LookPtrFindsTheItemOfAValue) {
  IDTab t;
  IDItem* a = static_cast<IDItem*>(t.InsertLong(1));
  IDItem* b = static_cast<IDItem*>(t.InsertLong(2));
  // The match is by address, not by content: both Values are 0 here, and each address still finds
  // its own item.
  EXPECT_EQ(t.LookPtr(&b->Value), b);
  EXPECT_EQ(t.LookPtr(&a->Value), a);
  int32_t elsewhere = 0;
  EXPECT_EQ(t.LookPtr(&elsewhere), nullptr);
  EXPECT_EQ(t.RemovePtr(&elsewhere), 0);
  // Reset here so that the count covers just the removal, which must delete exactly one item.
  g_itemsDestroyed = 0;
  EXPECT_EQ(t.RemovePtr(&a->Value), 1);
  EXPECT_EQ(g_itemsDestroyed, 1);
  EXPECT_EQ(t.LookLong(1), nullptr);
  EXPECT_EQ(t.GetnItems(), 1);
}

TEST(HashTable, ClearDeletesEveryItemAndKeepsTheBuckets) {
  IDTab t(23);
  for (int32_t key = 0; key < 60; ++key) t.InsertLong(key);
  const uint32_t buckets = t.GetnBuckets();
  // The 47th insert doubled the table once; 60 items stay below the 92 that 46 buckets may hold.
  ASSERT_EQ(buckets, 46u);
  // Starts the table's walk so that the GetNext after Clear shows the position was dropped with
  // the items.
  ASSERT_NE(t.GetFirst(), nullptr);
  g_itemsDestroyed = 0;
  t.Clear();
  EXPECT_EQ(g_itemsDestroyed, 60);
  EXPECT_EQ(t.GetnItems(), 0);
  EXPECT_EQ(t.GetnBuckets(), buckets);
  EXPECT_EQ(t.GetNext(), nullptr);
  EXPECT_EQ(t.GetFirst(), nullptr);
}

// ---------------------------------------------------------------- copies

TEST(HashTable, CopyConstructionGivesAnEmptyTableOfTheSameSize) {
  IDTab source(101);
  source.InsertLong(5);
  // Copy construction takes over the bucket count alone; items are copied by assignment.
  IDTab copy(source);
  EXPECT_EQ(copy.GetnBuckets(), 101u);
  EXPECT_EQ(copy.GetnItems(), 0);
  EXPECT_EQ(copy.LookLong(5), nullptr);
}

TEST(HashTable, AssignmentCopiesEveryItemAndValue) {
  UIDTab source(23);
  for (uint16_t key : {2, 24, 0}) static_cast<UIDItem*>(source.InsertWord(key))->Value = key * 10;
  // Starts with another bucket count and a key the source lacks. Both must be gone afterwards, as
  // assignment replaces the contents and does not merge.
  UIDTab target(7);
  target.InsertWord(99);
  target = source;
  EXPECT_EQ(target.GetnBuckets(), 23u);
  EXPECT_EQ(target.GetnItems(), 3);
  EXPECT_EQ(target.LookWord(99), nullptr);
  for (uint16_t key : {2, 24, 0}) {
    UIDItem* item = static_cast<UIDItem*>(target.LookWord(key));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Value, key * 10);
    // The target holds items of its own, so the pointers must differ although keys and values
    // agree.
    EXPECT_NE(item, source.LookWord(key));
  }
  // The copy re-inserts in the source's walk order, so a shared bucket
  // comes out reversed.
  EXPECT_EQ(WalkWords(source), (std::vector<int32_t>{0, 24, 2}));
  EXPECT_EQ(WalkWords(target), (std::vector<int32_t>{0, 2, 24}));

  StrTable texts;
  static_cast<StrItem*>(texts.InsertStr("a"))->Value = 1;
  // The copy must carry the key's length along; copied as plain text, this key would shrink to
  // "ab".
  static_cast<StrItem*>(texts.InsertStr("ab\0c", 4))->Value = 2;
  StrTable textCopy;
  textCopy = texts;
  EXPECT_EQ(textCopy.GetnItems(), 2);
  EXPECT_EQ(static_cast<StrItem*>(textCopy.LookStr("a"))->Value, 1);
  ASSERT_NE(textCopy.LookStr("ab\0c", 4), nullptr);
  EXPECT_EQ(static_cast<StrItem*>(textCopy.LookStr("ab\0c", 4))->Value, 2);
}

TEST(HashTable, SelfAssignmentChangesNothing) {
  IDTab t;
  IDItem* item = static_cast<IDItem*>(t.InsertLong(3));
  item->Value = 33;
  HashTable& same = t;
  t = static_cast<IDTab&>(same);
  EXPECT_EQ(t.GetnItems(), 1);
  // The same pointer shows that the table was not cleared and filled again.
  EXPECT_EQ(t.LookLong(3), item);
  EXPECT_EQ(item->Value, 33);
}

TEST(HashTable, MoveEmptiesTheSourceButKeepsItsBuckets) {
  IDTab source(46);
  static_cast<IDItem*>(source.InsertLong(8))->Value = 80;
  IDTab target;
  target.Move(source);
  EXPECT_EQ(source.GetnItems(), 0);
  // The source remains a usable empty table: its items are gone but its 46 buckets are not given
  // up.
  EXPECT_EQ(source.GetnBuckets(), 46u);
  ASSERT_NE(target.LookLong(8), nullptr);
  EXPECT_EQ(static_cast<IDItem*>(target.LookLong(8))->Value, 80);
}

TEST(HashTable, NoBucketCountGivesTheDefault) {
  IDTab none(0);
  EXPECT_EQ(none.GetnBuckets(), 23u);
  // A count this large is refused like zero and replaced by 23.
  IDTab huge(0x40000000u);
  EXPECT_EQ(huge.GetnBuckets(), 23u);
}

TEST(HashTableStrItem, CopiesOwnTheirKeys) {
  StrItem* a = new StrItem("key");
  StrItem b(*a);
  // Deleting the original first means that a key buffer shared with the copy would be gone before
  // the next line reads it.
  delete a;
  EXPECT_STREQ(b.Key, "key");
  StrItem c;
  EXPECT_EQ(c.Key, nullptr);
  EXPECT_EQ(c.KeyLength, 0);
  c = b;
  EXPECT_STREQ(c.Key, "key");
  EXPECT_NE(c.Key, b.Key);
}

TEST(HashTableStrItem, KeysAreTakenAsEachFormSays) {
  char shortText[] = "ab";
  char longText[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  struct Case {
    HashTableStrItem* item;
    const char* key;
    int32_t length;
  };
  // A scan or a plain text is cut at 33 characters, an explicit length is kept (36 stays 36), and
  // a negative length gives an empty key.
  const Case cases[] = {
      {new StrItem(TokenName(shortText, 40000)), "ab", 2},
      {new StrItem(TokenName(longText, 40000)), "abcdefghijklmnopqrstuvwxyz0123456", 33},
      {new StrItem(TokenName(longText, 5)), "abcde", 5},
      {new StrItem(longText), "abcdefghijklmnopqrstuvwxyz0123456", 33},
      {new StrItem(longText, 36), longText, 36},
      {new StrItem(longText, -1), "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(c.item->Key, c.item->KeyLength), c.key);
    EXPECT_EQ(c.item->KeyLength, c.length);
    // A terminator follows the key in each form, even where the source text goes on, as after
    // "abcde".
    EXPECT_EQ(c.item->Key[c.item->KeyLength], 0);
    delete c.item;
  }
}

}  // namespace
