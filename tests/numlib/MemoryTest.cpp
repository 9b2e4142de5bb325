// The library heap and the reference-counted blocks: header words, element
// lifetimes, the one-word-header blocks, and the refusals.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "NumTestSupport.h"
#include "pwBase.h"
#include "pwMemory.h"

#if defined(__SANITIZE_ADDRESS__)
// The refusals of an exhausted heap are tested with requests the heap cannot
// satisfy; the sanitizer's allocator must answer them with null as the C
// heap does instead of ending the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// An element that records the order of its constructions and destructions.
struct Tracer {
  static std::vector<const Tracer*> constructed, destroyed;
  Tracer() { constructed.push_back(this); }
  ~Tracer() { destroyed.push_back(this); }
  double payload;
};
std::vector<const Tracer*> Tracer::constructed, Tracer::destroyed;

class BlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tracer::constructed.clear();
    Tracer::destroyed.clear();
  }
};

const int32_t* Words(const void* data) { return static_cast<const int32_t*>(data) - 2; }

TEST_F(BlockTest, ZeroOrNegativeCountIsRefused) {
  for (int n : {0, -1, INT32_MIN}) {
    Tracer* p = nullptr;
    EXPECT_EQ(BadParametersText([&] { pwNewWithRef(p, n); }), Invalid("pwNewWithRef : n <= 0 ")) << n;
    EXPECT_EQ(p, nullptr);
  }
  EXPECT_TRUE(Tracer::constructed.empty());
}

TEST_F(BlockTest, FreshBlockCarriesCountOneAndNegatedLength) {
  double* d = nullptr;
  pwNewWithRef(d, 5);
  EXPECT_EQ(Words(d)[0], 1);
  EXPECT_EQ(Words(d)[1], -5);
  EXPECT_EQ(&pwGetMemRef(d), Words(d));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 8, 0u);
  EXPECT_EQ(pwMemLength(d), 5);
  pwDeleteWithRef(d);

  char* c = nullptr;
  pwNewWithRef(c, 3);  // the element count, not bytes
  EXPECT_EQ(Words(c)[1], -3);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 8, 0u);
  pwDeleteWithRef(c);
}

TEST_F(BlockTest, ClassElementsLiveFromMakingToLastRelease) {
  Tracer* p = nullptr;
  pwNewWithRef(p, 3);
  ASSERT_EQ(Tracer::constructed, (std::vector<const Tracer*>{p, p + 1, p + 2}));

  pwIncMemRef(p);
  EXPECT_EQ(pwGetMemRef(p), 2);
  pwDeleteWithRef(p);
  EXPECT_EQ(pwGetMemRef(p), 1);
  EXPECT_TRUE(Tracer::destroyed.empty());

  pwDeleteWithRef(p);  // the last one: first to last, then freed
  EXPECT_EQ(Tracer::destroyed, (std::vector<const Tracer*>{p, p + 1, p + 2}));
}

TEST_F(BlockTest, ReleasingNullDoesNothing) {
  pwDeleteWithRef(static_cast<Tracer*>(nullptr));
  pwFree(nullptr);
  EXPECT_TRUE(Tracer::destroyed.empty());
}

// A block with a one-word header [n][elements], as the library's array new
// lays it out; built by hand here.
Tracer* OneWordBlock(int32_t n) {
  int32_t* start = static_cast<int32_t*>(pwMalloc(4 + n * sizeof(Tracer)));
  start[0] = n;
  Tracer* data = reinterpret_cast<Tracer*>(start + 1);
  for (int32_t i = 0; i < n; ++i) new (data + i) Tracer;
  return data;
}

TEST_F(BlockTest, OneWordHeaderBlockIsFreedAtFirstRelease) {
  Tracer* p = OneWordBlock(2);
  pwDeleteWithRef(p);  // the sanitizer checks that the allocation start was freed
  EXPECT_EQ(Tracer::destroyed, (std::vector<const Tracer*>{p, p + 1}));

  Tracer* none = OneWordBlock(0);
  pwDeleteWithRef(none);
  EXPECT_EQ(Tracer::destroyed.size(), 2u);
}

TEST_F(BlockTest, CountOperationsRefuseWhatIsNoCountedBlock) {
  const std::string notCounted = "memory must be allocated with pwNewWithRef.";
  Tracer* p = OneWordBlock(1);
  struct Case {
    const char* name;
    void (*operation)(void*);
    std::string text;
  } cases[] = {
      {"inc", [](void* d) { pwIncMemRef(d); }, Invalid("pwIncMemRef : " + notCounted)},
      {"dec", [](void* d) { pwDecMemRef(d); }, Invalid("pwDecMemRef : " + notCounted)},
      {"get", [](void* d) { pwGetMemRef(d); }, Invalid("pwIncMemRef : " + notCounted)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BadParametersText([&] { c.operation(p); }), c.text) << c.name;
    EXPECT_EQ(reinterpret_cast<int32_t*>(p)[-1], 1) << c.name << ": header unchanged";
    // A null pointer is no block either, and is refused the same way.
    EXPECT_EQ(BadParametersText([&] { c.operation(nullptr); }), c.text) << c.name << " of null";
  }
  pwDeleteWithRef(p);
}

TEST_F(BlockTest, DecMemRefNeverFreesAndRefusesTheLastReference) {
  int* p = nullptr;
  pwNewWithRef(p, 4);
  pwIncMemRef(p);
  pwDecMemRef(p);
  EXPECT_EQ(pwGetMemRef(p), 1);
  EXPECT_EQ(BadParametersText([&] { pwDecMemRef(p); }), Invalid("pwDecMemRef : Number of reference <= 0."));
  EXPECT_EQ(pwGetMemRef(p), 0);  // left at 0, and still allocated
  p[3] = 7;
  pwFree(reinterpret_cast<char*>(p) - 8);
}

// An element whose copy refuses the value 99, and a count of those alive.
struct Picky {
  static int live;
  int value;
  Picky() : value(0) { ++live; }
  Picky(const Picky& other) : value(other.value) {
    if (value == 99) throw BadParameters("picky");
    ++live;
  }
  ~Picky() { --live; }
};
int Picky::live = 0;

TEST(BlockBuilderTest, BuildsACountlessBlockFromElementsAnyStepApart) {
  double source[6] = {0, 1, 2, 3, 4, 5};
  struct Case {
    int start, step, count;
    std::vector<double> expected;
  } cases[] = {
      {0, 1, 3, {0, 1, 2}},
      {1, 2, 3, {1, 3, 5}},
      {5, -1, 4, {5, 4, 3, 2}},
      {2, 0, 2, {2, 2}},
  };
  for (const Case& c : cases) {
    pwBlockBuilder<double> builder(c.count);
    builder.CopyFrom(source + c.start, c.count, c.step);
    double* block = builder.Release();
    EXPECT_EQ(Words(block)[0], 0) << c.start << " " << c.step;
    EXPECT_EQ(Words(block)[1], -c.count) << c.start << " " << c.step;
    EXPECT_EQ(std::vector<double>(block, block + c.count), c.expected) << c.start << " " << c.step;
    pwIncMemRef(block);  // what an array does when it takes the block
    pwDeleteWithRef(block);
  }
  EXPECT_EQ(BadParametersText([] { pwBlockBuilder<double> none(0); }), Invalid("pwNewWithRef : n <= 0 "));
}

TEST(BlockBuilderTest, ACopyThatThrowsUndoesTheElementsBuiltSoFar) {
  Picky source[4];
  source[2].value = 99;
  const int before = Picky::live;
  EXPECT_EQ(BadParametersText([&] {
              pwBlockBuilder<Picky> builder(5);
              builder.AddDefault(1);
              builder.CopyFrom(source, 4);
            }),
            Invalid("picky"));
  EXPECT_EQ(Picky::live, before);  // the default one and two copies destroyed, the block freed
}

TEST(HeapTest, BlockTooLargeForTheSizeWordIsRefusedBeforeAllocation) {
  // 8 + n x sizeof(T) would wrap the 32-bit size and make a short block.
  struct Case {
    const char* type;
    void (*make)();
  } cases[] = {
      {"double x 2^29",
       [] {
         double* p;
         pwNewWithRef(p, 0x20000000);
       }},
      {"double x (2^29 - 1)",
       [] {
         double* p;
         pwNewWithRef(p, 0x1FFFFFFF);
       }},
      {"int x 2^30",
       [] {
         int* p;
         pwNewWithRef(p, 0x40000000);
       }},
  };
  for (const Case& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << c.type << ": nothing thrown";
    } catch (const pwErrNoMemory& e) {
      EXPECT_EQ(e.GetSize(), UINT32_MAX) << c.type;
    }
  }
}

TEST(HeapTest, ExhaustedHeapThrowsTheRequestedSize) {
  // The largest double block whose size fits 32 bits passes the size check
  // and is refused by the heap itself.
  try {
    double* p;
    pwNewWithRef(p, 0x1FFFFFFE);
    ADD_FAILURE() << "nothing thrown";
  } catch (const pwErrNoMemory& e) {
    EXPECT_EQ(e.GetSize(), 0xFFFFFFF8u);
  }
  try {
    pwMalloc(0xFFFFFFF0u);
    ADD_FAILURE() << "nothing thrown";
  } catch (const pwErrNoMemory& e) {
    EXPECT_EQ(e.GetSize(), 0xFFFFFFF0u);
    EXPECT_STREQ(e.GetMessageText(), "be not sufficient 4294967280 byte");
  }
  try {
    pwUsingNew::operator new(0xFFFFFFF0u);  // the library's new is pwMalloc
    ADD_FAILURE() << "nothing thrown";
  } catch (const pwErrNoMemory& e) {
    EXPECT_EQ(e.GetSize(), 0xFFFFFFF0u);
  }
}

TEST(HeapTest, FailedReallocKeepsTheOldBlock) {
  char* block = static_cast<char*>(pwMalloc(16));
  memcpy(block, "0123456789abcdef", 16);
  try {
    pwRealloc(block, 0xFFFFFFF0u);
    ADD_FAILURE() << "nothing thrown";
  } catch (const pwErrNoMemory& e) {
    EXPECT_EQ(e.GetSize(), 0xFFFFFFF0u);
  }
  EXPECT_EQ(memcmp(block, "0123456789abcdef", 16), 0);
  block = static_cast<char*>(pwRealloc(block, 32));
  EXPECT_EQ(memcmp(block, "0123456789abcdef", 16), 0);
  pwFree(block);
}

TEST(HeapTest, RequestsForNothingStillGiveABlock) {
  void* none = pwMalloc(0);
  EXPECT_NE(none, nullptr);
  void* kept = pwRealloc(pwMalloc(8), 0);  // not freed behind the caller's back
  EXPECT_NE(kept, nullptr);
  pwFree(none);
  pwFree(kept);
}

TEST(HeapTest, ExceptionThrownInsideTheLibraryIsCaughtHereByItsBase) {
  int local = 5;
  try {
    pwIncMemRef(&local + 1);  // the word before is 5: no counted block
    ADD_FAILURE() << "nothing thrown";
  } catch (const pwExceptionWithMessage& e) {
    EXPECT_STREQ(e.GetMessageText(), "Invalid parameters : pwIncMemRef : memory must be allocated with pwNewWithRef.");
  }
}

}  // namespace
