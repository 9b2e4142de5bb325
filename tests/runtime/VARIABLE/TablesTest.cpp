// The process-wide registries: the class table behind its cache, the
// dictionary tables, keywords, live instances, libraries and handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Object.h"
#include "TABLES.h"
#include "Token.h"
#include "ValueTest.h"
#include "ZelkError.h"

namespace {

// Classes are opaque to the tables; these stand in for them, and the
// fixture records what the class table destroys.
char g_classes[4];
// No class object lies behind these pointers, so they may be compared and stored but never
// dereferenced or handed to the real DestroyClass.
VarClass* const kClass49 = reinterpret_cast<VarClass*>(&g_classes[0]);
VarClass* const kClass72 = reinterpret_cast<VarClass*>(&g_classes[1]);  // 72 mod 23 = 3, as 49
VarClass* const kClassOther = reinterpret_cast<VarClass*>(&g_classes[2]);

// Global because DestroyClass is a plain function pointer: only a lambda without captures converts
// to it, so the recording lambda cannot reach a fixture member.
std::vector<VarClass*> g_destroyed;

class ClassTableTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    // The old hook has to be saved before the next line overwrites it; TearDown puts it back.
    SavedDestroy = ClassRegistry::DestroyClass;
    ClassRegistry::DestroyClass = [](VarClass* cls) { g_destroyed.push_back(cls); };
    g_destroyed.clear();
    ClassRegistry::ClearClassCache();
  }
  void TearDown() override {
    // Removal runs while the recording hook is still installed, because removing an entry destroys
    // its class and these are not real ones. An ID that the test already removed is simply asked
    // for again.
    for (uint16_t id : Defined) ClassRegistry::Class.RemoveWord(id);
    ClassRegistry::ClearClassCache();
    ClassRegistry::DestroyClass = SavedDestroy;
    ValueTest::TearDown();
  }
  // Writes to the table alone and leaves the cache as it is, so the next look-up has to miss
  // before it finds the class.
  void Define(uint16_t id, VarClass* cls) {
    static_cast<ClassTableItem*>(ClassRegistry::Class.InsertWord(id))->Class = cls;
    Defined.push_back(id);
  }
  // The cache has 23 slots chosen by remainder: 49 and 72 both give 3. An ID of 0 marks an empty
  // slot.
  ClassCacheItem& Slot(uint16_t id) { return ClassRegistry::ClassCache[id % 23]; }

  std::vector<uint16_t> Defined;
  void (*SavedDestroy)(VarClass*) = nullptr;
};

// ---------------------------------------------------------------- classes

TEST_F(ClassTableTest, TheFirstLookUpFillsTheSlotAndTheSecondIsAnsweredFromIt) {
  Define(49, kClass49);
  EXPECT_EQ(Slot(49).ID, 0);
  EXPECT_EQ(ClassRegistry::_GetClass(49), kClass49);
  EXPECT_EQ(ClassRegistry::ClassCache[3].ID, 49);
  EXPECT_EQ(ClassRegistry::ClassCache[3].Class, kClass49);
  // Changing the table behind the cache shows that the table is not asked.
  ClassTableItem* item = ClassRegistry::Class.Look(49);
  item->Class = kClassOther;
  EXPECT_EQ(ClassRegistry::_GetClass(49), kClass49);
  // Puts the real entry back, so table and cache agree again.
  item->Class = kClass49;
}

TEST_F(ClassTableTest, ClassesSharingASlotEvictEachOtherAndAreBothFound) {
  Define(49, kClass49);
  Define(72, kClass72);
  struct Case {
    uint16_t id;
    VarClass* cls;
  };
  // Each look-up finds the slot held by the other ID, so it must compare the ID, go to the table
  // and overwrite the slot. Trusting the slot number alone would return the wrong class.
  for (const Case& c : {Case{49, kClass49}, Case{72, kClass72}, Case{49, kClass49}, Case{72, kClass72}}) {
    EXPECT_EQ(ClassRegistry::_GetClass(c.id), c.cls);
    EXPECT_EQ(ClassRegistry::ClassCache[3].ID, c.id);
  }
}

TEST_F(ClassTableTest, AnUndefinedClassIsNeverAnsweredFromTheCache) {
  Define(49, kClass49);
  ASSERT_EQ(ClassRegistry::_GetClass(49), kClass49);
  // Removing the entry destroys the class and must also empty its slot; otherwise the next look-up
  // would return a pointer to a destroyed class.
  EXPECT_EQ(ClassRegistry::Class.RemoveWord(49), 1);
  EXPECT_EQ(g_destroyed, std::vector<VarClass*>{kClass49});
  EXPECT_EQ(ClassRegistry::_GetClass(49), nullptr);
  // A failed look-up leaves the slot empty: misses are not cached.
  EXPECT_EQ(Slot(49).ID, 0);

  Define(72, kClass72);
  ClassRegistry::_GetClass(72);
  ClassRegistry::ClearClassCache();
  for (const ClassCacheItem& slot : ClassRegistry::ClassCache) EXPECT_EQ(slot.ID, 0);
  EXPECT_EQ(ClassRegistry::_GetClass(72), kClass72);
}

TEST_F(ClassTableTest, AMissingClassIsError30WithItsNameOnlyInTheReportingForm) {
  // GetNameID gives the ID a text, which the error message can then show.
  const uint16_t id = Token::GetNameID("MissingClass");
  EXPECT_EQ(ClassRegistry::_GetClass(id), nullptr);
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(ClassRegistry::GetClass(id), nullptr);
  EXPECT_EQ(LastErrorCode(), ERR_UNDEFINED_CLASS);
  EXPECT_EQ(LastErrorText(), "MissingClass");
}

TEST_F(ClassTableTest, AHandlerThatDefinesTheClassGetsItAnswered) {
  const uint16_t id = Token::GetNameID("LateClass");
  // The handler runs inside GetClass. It defines the class and clears the error status; only then
  // does GetClass look again and answer with the new class.
  Processor->Handler = [&](int32_t code) {
    if (code != ERR_UNDEFINED_CLASS) return;
    Define(id, kClassOther);
    Processor->ClearErrorStatus();
  };
  EXPECT_EQ(ClassRegistry::GetClass(id), kClassOther);
  EXPECT_FALSE(ErrorPending());
  // The error was reported once, although the look-up ended in success.
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{ERR_UNDEFINED_CLASS});
  EXPECT_EQ(Slot(id).Class, kClassOther);
}

TEST_F(ClassTableTest, AHandlerThatLeavesTheErrorGetsNoClass) {
  const uint16_t id = Token::GetNameID("StillMissing");
  // The class is now in the table, but the error status still stands, so GetClass answers null.
  // Defining the class is not enough; the handler must also clear the error.
  Processor->Handler = [&](int32_t) { Define(id, kClassOther); };
  EXPECT_EQ(ClassRegistry::GetClass(id), nullptr);
  EXPECT_EQ(LastErrorCode(), ERR_UNDEFINED_CLASS);
}

TEST_F(ClassTableTest, ClassTableItemsCannotBeCopied) {
  ZelkClassTable source;
  static_cast<ClassTableItem*>(source.InsertWord(100))->Class = kClass49;
  ZelkClassTable copy;
  copy = source;
  // The copy gets the key but no class pointer, and an inner error is set. Two tables holding one
  // class would each destroy it.
  EXPECT_EQ(LastErrorCode(), ERR_INNER_ERROR);
  ASSERT_NE(copy.Look(100), nullptr);
  EXPECT_EQ(copy.Look(100)->Class, nullptr);
  EXPECT_EQ(ClassRegistry::Class.GetnBuckets(), 201u);
}

// ---------------------------------------------------------------- dictionary

TEST(Dictionary, TheFirstEntryOfATextStaysAndEachIDFindsItsOwn) {
  DictinaryItem first("name", 70), second("name", 71), other("other", 72);
  IDTable byText;
  NameTable byID;
  for (DictinaryItem* entry : {&first, &second, &other}) {
    byText.Insert(entry);
    byID.Insert(entry);
  }
  // Three entries with two different texts make two items, since the second "name" does not
  // displace the first. By ID all three remain reachable.
  EXPECT_EQ(byText.GetnItems(), 2);
  EXPECT_EQ(byText.Look("name"), &first);
  EXPECT_EQ(byText.Look("other"), &other);
  EXPECT_EQ(byText.Look("nam"), nullptr);
  EXPECT_EQ(byID.Look(71), &second);
  EXPECT_EQ(byID.Look(70), &first);
  EXPECT_EQ(byID.Look(73), nullptr);
  EXPECT_TRUE(first == "name");
  EXPECT_FALSE(first == "Name");
  EXPECT_TRUE(second == 71);
}

TEST(Dictionary, AppendLinksDirectlyAfterTheEntry) {
  DictinaryItem head("a", 1), b("b", 2), c("c", 3);
  head.Append(&b);
  // Each Append goes right behind the head, so the later one comes first: a, c, b.
  head.Append(&c);
  EXPECT_EQ(head.Next, &c);
  EXPECT_EQ(c.Next, &b);
  EXPECT_EQ(b.Next, nullptr);
}

TEST(Dictionary, TablesGrowAndCopyWithoutLosingEntries) {
  std::vector<DictinaryItem*> entries;
  for (uint16_t n = 0; n < 60; ++n) entries.push_back(new DictinaryItem(("e" + std::to_string(n)).c_str(), n + 100));
  // Sixty entries, with IDs 100 to 159, make both tables double once from 23 to 46 buckets. Every
  // entry must still be found after that move and in the copies.
  IDTable byText(23);
  NameTable byID(23);
  for (DictinaryItem* entry : entries) {
    byText.Insert(entry);
    byID.Insert(entry);
  }
  EXPECT_EQ(byText.GetnBuckets(), 46u);
  EXPECT_EQ(byID.GetnBuckets(), 46u);
  IDTable textCopy;
  NameTable idCopy;
  textCopy = byText;
  idCopy = byID;
  for (DictinaryItem* entry : entries) {
    EXPECT_EQ(byText.Look(entry->Name), entry);
    EXPECT_EQ(byID.Look(entry->ID), entry);
    EXPECT_EQ(textCopy.Look(entry->Name), entry);
    EXPECT_EQ(idCopy.Look(entry->ID), entry);
  }
  // Clear drops the table's items but not the entries they point to, so the test still reads them
  // and deletes them itself.
  byText.Clear();
  EXPECT_STREQ(entries[0]->Name, "e0");  // entries are not owned by the tables
  for (DictinaryItem* entry : entries) delete entry;
}

// ---------------------------------------------------------------- keywords, handlers, method names

TEST(CommandTable, InsertingAPresentNameOverwritesItsCode) {
  CommandTable keywords(101);
  CommandTableItem* item = keywords.Insert(70, 75);
  ASSERT_NE(item, nullptr);
  // The same item comes back with its code changed, so pointers to it stay valid and the count
  // stays 1.
  EXPECT_EQ(keywords.Insert(70, 81), item);
  EXPECT_EQ(keywords.Look(70)->Code, 81);
  EXPECT_EQ(keywords.GetnItems(), 1);
  EXPECT_EQ(static_cast<CommandTableItem*>(keywords.InsertWord(71))->Code, 0);
}

TEST(HandlerTable, NewHandlersAreEmpty) {
  HandlerTable handlers;
  HandlerTableItem* item = static_cast<HandlerTableItem*>(handlers.InsertLong(30));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ClassID, 0);
  EXPECT_EQ(item->Name, 0);
  item->ClassID = 100;
  item->Name = 70;
  HandlerTable copy;
  // Handler items hold plain IDs, so a copied table takes their values along, unlike classes and
  // libraries.
  copy = handlers;
  EXPECT_EQ(copy.Look(30)->ClassID, 100);
  EXPECT_EQ(copy.Look(30)->Name, 70);
}

TEST(FullMethTable, BodiesAreKeyedByAddress) {
  Variable body;
  FullMethTable names;
  // The key is the body's address cut to 32 bits; going through KeyOf keeps insertion and look-up
  // on the same conversion.
  FullMethItem* item = static_cast<FullMethItem*>(names.InsertLong(FullMethTable::KeyOf(&body)));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Name.Name, 0);
  EXPECT_EQ(item->Name.ClassID, 0);
  EXPECT_EQ(item->Key, (int32_t)reinterpret_cast<uintptr_t>(&body));
}

// ---------------------------------------------------------------- instances

class IDObject : public Object {
 public:
  explicit IDObject(int32_t id) : Object(nullptr, nullptr), ID(id) {}
  // InsertObject files an instance under this number, so a test can choose the key, including the
  // refused 0.
  int32_t GetID() const override { return ID; }
  int32_t ID;
};

TEST(ObjectList, InstancesAreEnteredUnderTheirIDWithoutLookingFirst) {
  IDObject zero(0), one(1), two(2);
  ObjectList active;
  EXPECT_EQ(active.GetnBuckets(), 1024u);
  EXPECT_EQ(active.InsertObject(&zero), nullptr);
  EXPECT_EQ(active.InsertObject(nullptr), nullptr);
  EXPECT_EQ(active.GetnItems(), 0);

  ObjectListItem* first = active.InsertObject(&one);
  // Entering an instance twice makes two items, as the list does not search first. Each RemovePtr
  // below takes out one of them, and the third finds none: 3 - 2 = 1 item left.
  ObjectListItem* again = active.InsertObject(&one);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(first, again);
  active.InsertObject(&two);
  EXPECT_EQ(active.GetnItems(), 3);
  EXPECT_EQ(static_cast<ObjectListItem*>(active.LookLong(2))->Instance, &two);
  EXPECT_EQ(active.RemovePtr(&one), 1);
  EXPECT_EQ(active.RemovePtr(&one), 1);
  EXPECT_EQ(active.RemovePtr(&one), 0);
  EXPECT_EQ(active.GetnItems(), 1);
}

TEST(ObjectList, GrowsLikeEveryTable) {
  std::vector<IDObject> objects;
  // All objects are in the vector before any address is entered; a later emplace_back could move
  // them and leave the list with stale pointers.
  for (int32_t id = 1; id <= 5; ++id) objects.emplace_back(id);
  ObjectList active(2);
  for (IDObject& object : objects) active.InsertObject(&object);
  EXPECT_EQ(active.GetnBuckets(), 4u);
  for (IDObject& object : objects) EXPECT_EQ(static_cast<ObjectListItem*>(active.LookLong(object.ID))->Instance, &object);
}

// ---------------------------------------------------------------- libraries

TEST(DLLTable, OnlyAFileNameGivenAsATextMakesAnItem) {
  DLLTable libraries;
  char name[] = "gui.so";
  TokenName token(name, 6);
  // A text with a length only looks up. Just the form without a length creates an item, after
  // which both other forms find it.
  EXPECT_EQ(libraries.InsertStr("gui.so", 6), nullptr);
  EXPECT_EQ(libraries.InsertTokName(token), nullptr);
  EXPECT_EQ(libraries.GetnItems(), 0);

  HashTableStrItem* made = libraries.InsertStr("gui.so");
  ASSERT_NE(made, nullptr);
  DLLTableItem* item = libraries.Look("gui.so");
  ASSERT_EQ(item, made);
  EXPECT_EQ(item->Module, 0u);
  EXPECT_EQ(item->LoadCount, 0);
  EXPECT_EQ(item->ErrorBase, 0);
  EXPECT_EQ(item->GetValue(), &item->LoadCount);
  EXPECT_EQ(libraries.InsertStr("gui.so", 6), made);
  EXPECT_EQ(libraries.InsertTokName(token), made);

  const std::string longName = "a_library_file_name_that_is_rather_long.so";
  DLLTableItem* cut = static_cast<DLLTableItem*>(libraries.InsertStr(longName.c_str()));
  ASSERT_NE(cut, nullptr);
  // Keys hold at most 33 characters, so this name of 42 is cut. Look has to cut its argument the
  // same way to find the item.
  EXPECT_EQ(std::string(cut->Key), longName.substr(0, 33));
  EXPECT_EQ(libraries.Look(longName.c_str()), cut);

  item->Module = 0x1234;
  item->LoadCount = 2;
  DLLTable copy;
  copy = libraries;
  EXPECT_EQ(copy.GetnItems(), 2);
  EXPECT_EQ(copy.Look("gui.so")->LoadCount, 0);  // library values are not copied
  EXPECT_EQ(libraries.RemoveStr("gui.so"), 1);
}

}  // namespace
