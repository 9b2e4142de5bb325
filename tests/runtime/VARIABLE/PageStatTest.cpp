// The statistics object of the pool: its classes are declared through the
// processor only when missing, and every field mirrors the pool's counters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClassTest.h"
#include "PageAllocator.h"
#include "TABLES.h"

namespace {

// DeclareStatClasses builds the classes from these two lists, and the declaration test looks up
// the same names in the text, so a renamed field has to change here for both. Five names, such as
// CommitNumber, occur in both lists.
const char* const kAllocStatFields[] = {"ZelkAllocNumber", "ZelkFreeNumber", "AllAllocNumber", "AllFreeNumber",
                                        "FreeMemorySize",  "UseMemorySize",  "CommitNumber",   "DecommitNumber",
                                        "NumberOfCommitPage", "HeapStat"};
const char* const kHeapStatFields[] = {"Granularity",        "CommitNumber",      "DecommitNumber",
                                       "AllocNumber",        "FreeNumber",        "NumberOfCommitPage",
                                       "NumberOfFreeBlock",  "FreeMemorySize",    "UseMemorySize"};

// The processor's two services that GetStat uses, played over the class
// model: declarations are handed to the test, instances are made from the
// class table.
class StatServices : public ClassServices {
 public:
  explicit StatServices(ValueServices* engine) : ClassServices(engine) {}

  // Records the text before the hook runs. It returns 1 even when Declare is unset, so a test can
  // have a declaration that succeeds yet leaves the class undefined.
  int RunDeclaration(const char* text) override {
    Declarations.push_back(text);
    if (Declare) Declare();
    return 1;
  }
  // Finds the class by the ID of its name. An unknown class gives 0 and leaves the result
  // untouched.
  int MakeInstance(Variable& result, const char* className, VarRegister* args, int count) override {
    VarClass* cls = ClassRegistry::_GetClass(Token::GetNameID(className));
    if (!cls) return 0;
    result.Init(*cls, args, count);
    return 1;
  }

  std::vector<std::string> Declarations;
  std::function<void()> Declare;
};

class PageStatTest : public ClassTest {
 protected:
  // Stat replaces the installed services only after the base has finished its own setup.
  void SetUp() override {
    ClassTest::SetUp();
    SetValueServices(&Stat);
  }
  // Reverse order of SetUp: Classes goes back in first, so the base does not tear down with Stat
  // installed, and no pointer to Stat outlives the fixture.
  void TearDown() override {
    SetValueServices(&Classes);
    ClassTest::TearDown();
  }

  void DeclareStatClasses() {
    Define("ZelkMemoryAllocStat", {}, std::vector<const char*>(std::begin(kAllocStatFields), std::end(kAllocStatFields)));
    Define("ZelkMemoryHeapStat", {}, std::vector<const char*>(std::begin(kHeapStatFields), std::end(kHeapStatFields)));
  }
  static int32_t Long(const Variable& value, const char* name) { return Field(value, name).GetLong(); }

  StatServices Stat{&Engine};
};

TEST_F(PageStatTest, DeclaresBothClassesOnceThroughTheProcessor) {
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(4, 1 << 16, 0));
  // The hook defines the classes from within RunDeclaration, so they exist by the time the same
  // GetStat call asks for an instance.
  Stat.Declare = [&] { DeclareStatClasses(); };
  {
    Variable first;
    pool.GetStat(first);
    ASSERT_EQ(1u, Stat.Declarations.size());
    const std::string& text = Stat.Declarations[0];
    EXPECT_EQ(0u, text.find("class ZelkMemoryAllocStat {\r\n"));
    EXPECT_NE(std::string::npos, text.find("};\r\nclass ZelkMemoryHeapStat {\r\n"));
    for (const char* field : kAllocStatFields)
      EXPECT_NE(std::string::npos, text.find(std::string("\t") + field + ";\r\n")) << field;
    // The search for the second class's fields starts at its header. Without that offset a shared
    // name such as UseMemorySize would be found in the first class and prove nothing. The leading
    // tab in the pattern keeps AllocNumber from matching inside ZelkAllocNumber.
    size_t heapStart = text.find("class ZelkMemoryHeapStat");
    for (const char* field : kHeapStatFields)
      EXPECT_NE(std::string::npos, text.find(std::string("\t") + field + ";\r\n", heapStart)) << field;
    // The closing pattern is four characters long, so finding it last at size - 4 means nothing
    // follows the second class.
    EXPECT_EQ(text.size() - 4, text.rfind("};\r\n"));
    EXPECT_EQ(ClassRegistry::_GetClass(ID("ZelkMemoryAllocStat")), Obj(first)->GetClass());

    // The classes exist by now, so the count of declarations has to stay at 1.
    Variable second;
    pool.GetStat(second);
    EXPECT_EQ(1u, Stat.Declarations.size());
    EXPECT_EQ(ClassRegistry::_GetClass(ID("ZelkMemoryAllocStat")), Obj(second)->GetClass());
  }
}

TEST_F(PageStatTest, ClassesAlreadyDefinedAreNotDeclaredAgain) {
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(4, 1 << 16, 0));
  DeclareStatClasses();
  {
    Variable stat;
    pool.GetStat(stat);
    EXPECT_TRUE(Stat.Declarations.empty());
    EXPECT_EQ(4, Field(stat, "HeapStat").GetDim());
  }
}

// Declare stays unset here: the declaration reports success but defines nothing, MakeInstance then
// returns 0, and the result remains empty with no error raised. Both classes are requested in a
// single declaration.
TEST_F(PageStatTest, WithoutTheClassTheResultStaysEmpty) {
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(4, 1 << 16, 0));
  Variable stat;
  pool.GetStat(stat);
  EXPECT_EQ(1u, Stat.Declarations.size());
  EXPECT_EQ(ZV_EMPTY, stat.GetType());
  EXPECT_FALSE(ErrorPending());
}

TEST_F(PageStatTest, EveryFieldMirrorsTheCounters) {
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(4, 1 << 16, 0));
  DeclareStatClasses();

  // Enough 8-byte blocks to commit a second page of that class, a few of
  // every other class, one size beyond the pool, and releases of some.
  const int32_t blocksPerPage = pool.GetClassCounters(0).BlocksPerPage;
  std::vector<void*> small;
  for (int32_t i = 0; i < blocksPerPage + 10; ++i) small.push_back(pool.Alloc(8));
  // With classes of 8, 16, 24 and 32 bytes, the requests for 9 and 16 share the second class, and
  // those for 32 and 30 share the fourth.
  std::vector<void*> others = {pool.Alloc(9), pool.Alloc(16), pool.Alloc(24), pool.Alloc(32), pool.Alloc(30)};
  // One byte above the largest class, so this call and its release count for the pool as a whole
  // but for no class.
  void* large = pool.Alloc(33);
  for (int32_t i = 0; i < 7; ++i) pool.Free(small[i]);
  pool.Free(others[0]);
  pool.Free(large);
  const int32_t calls = blocksPerPage + 10 + 5 + 1;
  const int32_t releases = 7 + 1 + 1;

  {
    Variable stat;
    pool.GetStat(stat);
    ASSERT_EQ(ClassRegistry::_GetClass(ID("ZelkMemoryAllocStat")), Obj(stat)->GetClass());
    EXPECT_EQ(calls, Long(stat, "AllAllocNumber"));
    EXPECT_EQ(releases, Long(stat, "AllFreeNumber"));

    const Variable& heapStat = Field(stat, "HeapStat");
    ASSERT_EQ(ZV_VECTOR, heapStat.GetType());
    ASSERT_EQ(4, heapStat.GetDim());
    int32_t alloc = 0, release = 0, commit = 0, decommit = 0, pages = 0, freeBytes = 0;
    for (int32_t i = 0; i < 4; ++i) {
      SizeClassCounters c = pool.GetClassCounters(i);
      // The cast selects the non-const index operator; the element is only read.
      const Variable& element = const_cast<Variable&>(heapStat)[i];
      ASSERT_EQ(ClassRegistry::_GetClass(ID("ZelkMemoryHeapStat")), Obj(element)->GetClass()) << i;
      EXPECT_EQ(8 * (i + 1), Long(element, "Granularity")) << i;
      EXPECT_EQ(c.CommitCount, Long(element, "CommitNumber")) << i;
      EXPECT_EQ(c.DecommitCount, Long(element, "DecommitNumber")) << i;
      EXPECT_EQ(c.AllocCount, Long(element, "AllocNumber")) << i;
      EXPECT_EQ(c.ReleaseCount, Long(element, "FreeNumber")) << i;
      EXPECT_EQ(c.CommittedPages, Long(element, "NumberOfCommitPage")) << i;
      EXPECT_EQ(c.FreeBlocks, Long(element, "NumberOfFreeBlock")) << i;
      EXPECT_EQ(c.FreeBlocks * c.BlockSize, Long(element, "FreeMemorySize")) << i;
      // Used memory is whatever is not a free block, so the bytes of a page that lie outside its
      // blocks count as used too.
      EXPECT_EQ(c.CommittedPages * pool.GetPageSize() - c.FreeBlocks * c.BlockSize, Long(element, "UseMemorySize"))
          << i;
      // Sums over the classes, compared below with the fields of the whole pool.
      alloc += c.AllocCount;
      release += c.ReleaseCount;
      commit += c.CommitCount;
      decommit += c.DecommitCount;
      pages += c.CommittedPages;
      freeBytes += c.FreeBlocks * c.BlockSize;
    }
    // The values themselves, not only their agreement with the counters.
    const Variable& first = const_cast<Variable&>(heapStat)[0];
    EXPECT_EQ(blocksPerPage + 10, Long(first, "AllocNumber"));
    EXPECT_EQ(7, Long(first, "FreeNumber"));
    EXPECT_EQ(2, Long(first, "NumberOfCommitPage"));
    // Blocks of two pages, less those handed out, plus the 7 returned. With 510 blocks to a page
    // that is 1020 - 520 + 7 = 507.
    EXPECT_EQ(2 * blocksPerPage - (blocksPerPage + 10) + 7, Long(first, "NumberOfFreeBlock"));
    // One less than calls, because the 33-byte request belongs to no class; the release sum of 8
    // is likewise one below releases.
    EXPECT_EQ(blocksPerPage + 10 + 5, alloc);
    EXPECT_EQ(8, release);

    EXPECT_EQ(alloc, Long(stat, "ZelkAllocNumber"));
    EXPECT_EQ(release, Long(stat, "ZelkFreeNumber"));
    EXPECT_EQ(commit, Long(stat, "CommitNumber"));
    EXPECT_EQ(decommit, Long(stat, "DecommitNumber"));
    EXPECT_EQ(pages, Long(stat, "NumberOfCommitPage"));
    EXPECT_EQ(freeBytes, Long(stat, "FreeMemorySize"));
    EXPECT_EQ(pages * pool.GetPageSize() - freeBytes, Long(stat, "UseMemorySize"));
    EXPECT_FALSE(ErrorPending());
  }

  // Starts past the blocks already returned above, since freeing those again would be a double
  // free.
  for (size_t i = 7; i < small.size(); ++i) pool.Free(small[i]);
  for (size_t i = 1; i < others.size(); ++i) pool.Free(others[i]);
}

}  // namespace

namespace {

// Stands in for the engine behind ClassServices and keeps each text it is handed.
class DeclarationRecorder : public ValueServices {
 public:
  int RunDeclaration(const char* text) override {
    Texts.push_back(text);
    return 1;
  }
  std::vector<std::string> Texts;
};

// The text must reach the engine unchanged and the engine's 1 must come back; with no engine
// given, the call returns 0.
TEST(PageStatServices, TheClassModelHandsDeclarationsToTheEnginePart) {
  DeclarationRecorder engine;
  ClassServices withEngine(&engine);
  EXPECT_EQ(1, withEngine.RunDeclaration("class A {\r\n\tB;\r\n};\r\n"));
  ASSERT_EQ(1u, engine.Texts.size());
  EXPECT_EQ("class A {\r\n\tB;\r\n};\r\n", engine.Texts[0]);
  ClassServices alone;
  EXPECT_EQ(0, alone.RunDeclaration("class A {\r\n\tB;\r\n};\r\n"));
}

}  // namespace
