// The vector templates: sharing and windows, assignment, length changes,
// element arithmetic, products and norms, and the byte image.
#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "LinearTestSupport.h"
#include "NumTestSupport.h"
#include "pwVector.h"

namespace {

// Exercises vectors that are windows on counted storage: a start, a length and a stride over a
// block that several vectors may hold. Many tests begin with the view from EverySecond, because
// code that ignores the stride would then hit the odd elements between. GetMem and GetPointer tell
// whether storage is shared or new, GetNumOfRef tells how many others hold it, and Values reads
// the elements back. Refused calls are checked for their text and for the state they leave behind,
// which differs between resizing and windowing. The last tests fix the byte image for three
// element types.
typedef pwColumnVector<double> Col;
typedef pwLineVector<double> Line;
typedef pwTVec3<double> Vec3;

// A column over every second element of the six values 0 ... 5 (0, 2, 4),
// sharing the block of `all`.
Col EverySecond(Col& all) {
  // What the caller had in `all` is replaced. The view takes its own reference, so the block
  // outlives `all` if the view is kept longer.
  all = Column({0, 1, 2, 3, 4, 5});
  Col v;
  v.Set(all, 0, 3, 2);
  return v;
}

TEST(VectorTest, CopiesShareTheStorage) {
  Col a = Column({1, 2, 3});
  {
    Col b(a);
    a[0] = 9;
    EXPECT_EQ(b[0], 9.0);
    EXPECT_EQ(b.GetPointer(), a.GetPointer());
    // GetNumOfRef counts the other holders, so it is 1 while b lives and 0 once a is alone.
    EXPECT_EQ(a.GetNumOfRef(), 1);
    EXPECT_EQ(a.IsShared(), 1);
  }
  EXPECT_EQ(a.GetNumOfRef(), 0);
  EXPECT_EQ(a.IsShared(), 0);
}

TEST(VectorTest, ArrayConstructorSharesTheArrayBlock) {
  pwSimpleArray<double> array(3, 1.5);
  Col v(array);
  EXPECT_EQ(v.GetMem(), array.GetMem());
  EXPECT_EQ(v.Tab(), 1);
  EXPECT_EQ(v.Len(), 3);
  v[2] = 4;
  EXPECT_EQ(array[2], 4.0);
  // pwGetMemRef counts every holder, here the array and v, where GetNumOfRef would leave out the
  // vector asked.
  EXPECT_EQ(pwGetMemRef(array.GetMem()), 2);
}

TEST(VectorTest, AssignmentWritesInPlaceOnlyAtEqualLength) {
  Col all;
  Col view = EverySecond(all);
  // At equal length the values go through the stride into the shared block, to offsets 0, 2 and 4,
  // so `all` changes too.
  view = Column({7, 8, 9});
  EXPECT_EQ(Values(all), (std::vector<double>{7, 1, 8, 3, 9, 5}));
  EXPECT_EQ(view.GetMem(), all.GetMem());

  // At another length the view lets go of the shared block and gets its own with stride 1; `all`
  // keeps its values.
  view = Column({1, 2});
  EXPECT_NE(view.GetMem(), all.GetMem());
  EXPECT_EQ(view.Tab(), 1);
  EXPECT_EQ(Values(view), (std::vector<double>{1, 2}));
  EXPECT_EQ(Values(all), (std::vector<double>{7, 1, 8, 3, 9, 5}));

  view = Col();
  EXPECT_EQ(view.Len(), 0);
  EXPECT_EQ(view.GetMem(), nullptr);
  EXPECT_EQ(view.GetPointer(), nullptr);
}

TEST(VectorTest, AssignmentFromAnOverlappingViewReadsTheOldValues) {
  Col v = Column({1, 2, 3, 4});
  Col reversed;
  reversed.Set(v, 3, 4, -1);
  // Copying element by element from the front would overwrite values still to be read and give 4,
  // 3, 3, 4.
  v = reversed;
  EXPECT_EQ(Values(v), (std::vector<double>{4, 3, 2, 1}));

  Col shifted;
  shifted.Set(v, 1, 3);
  Col head;
  // v is 4, 3, 2, 1 by now. The first three places receive 3, 2, 1, and the last place keeps its
  // 1.
  v.Left(head, 3);
  head = shifted;  // overlapping windows of one block, one element apart
  EXPECT_EQ(Values(v), (std::vector<double>{3, 2, 1, 1}));
}

TEST(VectorTest, AssignmentFromAWrapperOfItsOwnElementsAtAnotherLength) {
  Col v = Column({1, 2, 3});
  Col wrap;
  // wrap reaches the elements of v through a bare pointer, so it would read freed memory if v
  // dropped its block before copying.
  wrap.SetDirectly(v.GetPointer(), 2, 1);
  v = wrap;  // the new block is filled before the old one goes
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2}));
}

TEST(VectorTest, SizingRefusesEmptyAndNegativeLengths) {
  // The length constructor refuses 0, while Set(0) and resize(0) below are accepted and leave an
  // empty vector without a block.
  for (int n : {0, -1}) EXPECT_EQ(BadParametersText([&] { Col v(n); }), Invalid("pwNewWithRef : n <= 0 ")) << n;
  Col v = Column({1, 2});
  v.Set(0);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.GetPointer(), nullptr);
  v = Column({1, 2});
  v.resize(0);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.GetMem(), nullptr);
}

TEST(VectorTest, RefusedNegativeLengthLeavesAnEmptyVector) {
  // Four bytes are enough for FromMem here: the length comes first and is refused before an
  // element is read.
  unsigned char image[4];
  int32_t minus = -2;
  memcpy(image, &minus, 4);
  struct Case {
    const char* name;
    void (*resize)(Col&, unsigned char*);
  } cases[] = {
      {"Set", [](Col& v, unsigned char*) { v.Set(-2); }},
      {"Init", [](Col& v, unsigned char*) { v.Init(-2); }},
      {"FromMem", [](Col& v, unsigned char* p) { v.FromMem(p); }},
  };
  for (const Case& c : cases) {
    Col v = Column({1, 2, 3});
    // A second holder keeps the block alive, so its count shows whether v gave up its reference.
    Col other(v);
    EXPECT_EQ(BadParametersText([&] { c.resize(v, image); }), Invalid("pwNewWithRef : n <= 0 ")) << c.name;
    // A refused resize is not rolled back: v has already lost its old values when the exception
    // arrives. Callers who need them must keep another holder.
    EXPECT_EQ(v.Len(), 0) << c.name;
    EXPECT_EQ(v.GetPointer(), nullptr) << c.name;
    EXPECT_EQ(v.GetMem(), nullptr) << c.name;
    EXPECT_EQ(other.GetNumOfRef(), 0) << c.name;  // the reference was given back
  }
}

TEST(VectorTest, InitKeepsTheStorageAtTheSameLength) {
  Col all;
  Col view = EverySecond(all);
  // The same length keeps block and stride, so the view still writes into `all`. Only a new length
  // brings a separate block with stride 1.
  view.Init(3);
  EXPECT_EQ(view.GetMem(), all.GetMem());
  EXPECT_EQ(view.Tab(), 2);
  view.Init(2);
  EXPECT_NE(view.GetMem(), all.GetMem());
  EXPECT_EQ(view.Tab(), 1);
}

TEST(VectorTest, WindowBoundsAreChecked) {
  const std::string left = Invalid("pwVector<T>::Left: Out of Range");
  const std::string right = Invalid("pwVector<T>::Right: Out of Range");
  const std::string mid = Invalid("pwVector<T>::Mid: Out of Range");
  struct Case {
    const char* name;
    // The second argument becomes a window on the first. The lambdas capture nothing, so they
    // convert to plain function pointers.
    void (*take)(const Col&, Col&);
    const std::string* text;  // null: allowed
  } cases[] = {
      {"Left 0", [](const Col& v, Col& d) { v.Left(d, 0); }, &left},
      {"Left 4", [](const Col& v, Col& d) { v.Left(d, 4); }, &left},
      {"Left 3", [](const Col& v, Col& d) { v.Left(d, 3); }, nullptr},
      {"Right 0", [](const Col& v, Col& d) { v.Right(d, 0); }, &right},
      {"Right 4", [](const Col& v, Col& d) { v.Right(d, 4); }, &right},
      {"Right 1", [](const Col& v, Col& d) { v.Right(d, 1); }, nullptr},
      {"Mid -1 1", [](const Col& v, Col& d) { v.Mid(d, -1, 1); }, &mid},
      {"Mid 2 2", [](const Col& v, Col& d) { v.Mid(d, 2, 2); }, &mid},
      {"Mid 1 0", [](const Col& v, Col& d) { v.Mid(d, 1, 0); }, &mid},
      {"Mid 2 1", [](const Col& v, Col& d) { v.Mid(d, 2, 1); }, nullptr},
  };
  // With length 3, Left and Right accept 1 to 3 elements. Mid needs a start of at least 0, at
  // least one element and an end within the vector: start 2 with 2 elements would end at 4.
  Col v = Column({1, 2, 3});
  for (const Case& c : cases) {
    // The target starts with values of its own, so a refused call that had already touched it
    // would be noticed.
    Col d = Column({8, 9});
    std::string text = BadParametersText([&] { c.take(v, d); });
    if (c.text) {
      EXPECT_EQ(text, *c.text) << c.name;
      EXPECT_EQ(Values(d), (std::vector<double>{8, 9})) << c.name;
    } else {
      EXPECT_EQ(text, "<nothing thrown>") << c.name;
      EXPECT_EQ(d.GetMem(), v.GetMem()) << c.name;
    }
  }
  Col d;
  v.Left(d, 3);
  EXPECT_EQ(d.GetPointer(), v.GetPointer());
  v.Mid(d, 2, 1);
  // Equal addresses prove a window and not a copy.
  EXPECT_EQ(&d[0], &v[2]);
  v.Right(d, 2);
  EXPECT_EQ(Values(d), (std::vector<double>{2, 3}));
}

TEST(VectorTest, WindowsOfTheVectorItselfKeepTheStorageAlive) {
  // The only holder narrows itself: the block must survive the exchange.
  Col v = Column({1, 2, 3, 4});
  v.Mid(v, 1, 2);
  EXPECT_EQ(Values(v), (std::vector<double>{2, 3}));
  // The exchange leaves no reference too many; one left over would keep the block from being
  // freed.
  EXPECT_EQ(v.GetNumOfRef(), 0);
  v.Left(v, 1);
  EXPECT_EQ(Values(v), (std::vector<double>{2}));
  Col w = Column({5, 6, 7});
  w.Right(w, 2);
  EXPECT_EQ(Values(w), (std::vector<double>{6, 7}));
  // The start counts from the current window, not from the block: w is 6, 7 here, so index 1 is
  // the 7.
  w.Set(w, 1, 1);
  EXPECT_EQ(Values(w), (std::vector<double>{7}));
  w.Move(w);
  EXPECT_EQ(Values(w), (std::vector<double>{7}));
}

TEST(VectorTest, SetWindowBoundsAreChecked) {
  Col all = Column({0, 1, 2, 3, 4, 5});
  Col everySecond;
  everySecond.Set(all, 0, 3, 2);  // 0, 2, 4
  struct Case {
    int start, n, stride;  // stride 0: the three-argument forms
    bool allowed;
  } cases[] = {
      {0, 3, 0, true},  {1, 2, 0, true}, {3, 0, 0, true},  {2, 2, 0, false},
      {-1, 1, 0, false}, {0, -1, 0, false}, {4, 0, 0, false},
      {0, 3, 2, true},  {2, 3, -2, true}, {0, 2, 4, true},  {0, 3, 4, false},
      {1, 2, -4, false}, {3, 1, 1, false}, {0, 0, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ", " << c.n << ", " << c.stride);
    Col d = Column({8});
    if (c.stride == 0) {
      EXPECT_EQ(BadParametersText([&] { d.Set(everySecond, c.start, c.n); }),
                c.allowed ? "<nothing thrown>" : Invalid("pwVector<T>::Set: Out of Range"));
      Col e = Column({8});
      EXPECT_EQ(BadParametersText([&] { e.SetSubWindow(everySecond, c.start, c.n); }),
                c.allowed ? "<nothing thrown>" : Invalid("pwVector<T>::SetSubWindow: Out of Range"));
    } else {
      // This stride counts elements in memory, not steps of the source.
      EXPECT_EQ(BadParametersText([&] { d.Set(everySecond, c.start, c.n, c.stride); }),
                c.allowed ? "<nothing thrown>" : Invalid("pwVector<T>::Set: Out of Range"));
    }
    // A refused call leaves the target as it was.
    if (!c.allowed) {
      EXPECT_EQ(Values(d), std::vector<double>{8});
    }
  }
  Col d;
  d.Set(everySecond, 2, 3, -2);  // 4, 2, 0
  EXPECT_EQ(Values(d), (std::vector<double>{4, 2, 0}));
  // This form steps along the source, so elements 1 and 2 are at offsets 2 and 4, and the stride
  // of 2 is carried over.
  d.SetSubWindow(everySecond, 1, 2);
  EXPECT_EQ(Values(d), (std::vector<double>{2, 4}));
  EXPECT_EQ(d.Tab(), 2);
}

TEST(VectorTest, MoveTakesOverTheStorage) {
  Col all;
  Col view = EverySecond(all);
  Col taker = Column({1});
  taker.Move(view);
  EXPECT_EQ(Values(taker), (std::vector<double>{0, 2, 4}));
  EXPECT_EQ(taker.Tab(), 2);
  EXPECT_EQ(view.Len(), 0);
  EXPECT_EQ(view.GetPointer(), nullptr);
  EXPECT_EQ(view.GetMem(), nullptr);
  EXPECT_EQ(view.Tab(), 2);  // the stride stays
  // Moving hands the reference on without adding one: the holders are `all` and taker, and view no
  // longer counts.
  EXPECT_EQ(all.GetNumOfRef(), 1);
}

TEST(VectorTest, CopyMakesSharedStoragePrivate) {
  Col all;
  Col view = EverySecond(all);
  // The block is shared with `all`, so Copy must allocate. The new block is packed, and the later
  // write to view[0] does not reach `all`.
  view.Copy();
  EXPECT_NE(view.GetMem(), all.GetMem());
  EXPECT_EQ(view.Tab(), 1);
  EXPECT_EQ(Values(view), (std::vector<double>{0, 2, 4}));
  view[0] = 9;
  EXPECT_EQ(all[0], 0.0);

  // A sole holder is left alone, whatever its stride.
  Col sole;
  {
    Col a;
    Col v = EverySecond(a);
    // When the scope ends, a is gone and v is already empty, which leaves sole as the only holder
    // of a block with stride 2.
    sole.Move(v);
  }
  void* block = sole.GetMem();
  sole.Copy();
  EXPECT_EQ(sole.GetMem(), block);
  EXPECT_EQ(sole.Tab(), 2);

  double memory[2] = {1, 2};
  Col wrap;
  wrap.SetDirectly(memory, 2, 1);
  EXPECT_EQ(wrap.IsExternShared(), 1);
  // Memory wrapped from outside counts as shared, so Copy moves the values into a block of the
  // vector's own.
  wrap.Copy();
  EXPECT_NE(wrap.GetPointer(), memory);
  EXPECT_EQ(Values(wrap), (std::vector<double>{1, 2}));
}

TEST(VectorTest, SetMemTakesTheNewReferenceFirst) {
  Col v = Column({1, 2});
  void* block = v.GetMem();
  int32_t notABlock[4] = {1, 2, 0, 0};  // the word before the data is not negative
  // The pointer starts two words into the array, so reading in front of it stays inside the array.
  // The refusal must come before v releases its own block, or v would be left without storage.
  EXPECT_EQ(BadParametersText([&] { v.SetMem(notABlock + 2); }),
            Invalid("pwIncMemRef : memory must be allocated with pwNewWithRef."));
  EXPECT_EQ(v.GetMem(), block);
  EXPECT_EQ(v[1], 2.0);
  // Setting the same block again must not count it twice, as the next line checks.
  v.SetMem(block);  // the same block: nothing
  EXPECT_EQ(pwGetMemRef(block), 1);
}

TEST(VectorTest, RemovingFromEmptyVectors) {
  Col v;
  // Removing at the back of an empty vector does nothing, whereas pop_front below throws.
  v.pop_back();
  v.RemoveLast();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(BadParametersText([&] { v.pop_front(); }), Invalid("Out of range"));
  Col one = Column({5});
  one.pop_back();
  EXPECT_TRUE(one.empty());
  EXPECT_EQ(one.GetMem(), nullptr);
}

TEST(VectorTest, RemoveDetachesAViewAndChecksTheIndex) {
  Col all;
  Col view = EverySecond(all);
  // Removing 2 from the view 0, 2, 4 gives it a packed block of its own. Closing the gap in place
  // would have changed `all`.
  view.Remove(1);
  EXPECT_EQ(Values(view), (std::vector<double>{0, 4}));
  EXPECT_EQ(view.Tab(), 1);
  EXPECT_EQ(Values(all), (std::vector<double>{0, 1, 2, 3, 4, 5}));
  // The length is 2 now, so 2 is the first index past the end.
  for (int i : {-1, 2}) {
    EXPECT_EQ(BadParametersText([&] { view.Remove(i); }), Invalid("Out of range")) << i;
    EXPECT_EQ(Values(view), (std::vector<double>{0, 4})) << i;
  }
  view.pop_front();
  view.pop_front();
  EXPECT_TRUE(view.empty());
  // A vector emptied by removal has stride 0, unlike one emptied by Move, which keeps its stride.
  EXPECT_EQ(view.Tab(), 0);
}

TEST(VectorTest, AppendsGiveStrideOneStorage) {
  Col all;
  Col view = EverySecond(all);
  // The argument refers to storage that this call replaces, so its value, 2, has to survive the
  // change of block.
  view.push_back(view[1]);  // an element of the vector itself
  EXPECT_EQ(Values(view), (std::vector<double>{0, 2, 4, 2}));
  EXPECT_EQ(view.Tab(), 1);
  EXPECT_EQ(Values(all), (std::vector<double>{0, 1, 2, 3, 4, 5}));
  view.push_front(view.back());
  EXPECT_EQ(Values(view), (std::vector<double>{2, 0, 2, 4, 2}));
  view.Concat(7.0);
  // Source and target are the same vector. Exactly the six elements present at the start are
  // appended, giving twelve.
  view.Concat(view);
  EXPECT_EQ(Values(view), (std::vector<double>{2, 0, 2, 4, 2, 7, 2, 0, 2, 4, 2, 7}));
  view.resize(2);
  view.ReSet(3);
  EXPECT_EQ(view.Len(), 3);
  // Element 1 was 0 before the two length changes and must still read 0. What the added third
  // element holds is not checked.
  EXPECT_EQ(view[1], 0.0);
  Col empty;
  view.Concat(empty);
  EXPECT_EQ(view.Len(), 3);
}

TEST(VectorTest, InsertChecksTheIndex) {
  struct Case {
    int at;
    std::vector<double> want;  // empty: refused
  } cases[] = {{0, {9, 1, 2}}, {1, {1, 9, 2}}, {2, {1, 2, 9}}, {3, {}}, {-1, {}}};
  for (const Case& c : cases) {
    Col v = Column({1, 2});
    void* block = v.GetMem();
    if (c.want.empty()) {
      EXPECT_EQ(BadParametersText([&] { v.Insert(9, c.at); }), Invalid("pwVector<T>::Insert: Out of Range")) << c.at;
      // After a refusal the block is the same one, so nothing was reallocated before the index was
      // checked.
      EXPECT_EQ(v.GetMem(), block);
      EXPECT_EQ(Values(v), (std::vector<double>{1, 2}));
    } else {
      EXPECT_EQ(v.Insert(9, c.at), c.at);
      EXPECT_EQ(Values(v), c.want) << c.at;
    }
  }
}

TEST(VectorTest, IteratorsWalkWithTheStride) {
  Col all;
  Col view = EverySecond(all);
  std::vector<double> seen;
  for (double x : view) seen.push_back(x);
  EXPECT_EQ(seen, (std::vector<double>{0, 2, 4}));
  Col::iterator at = view.begin();
  ++at;
  EXPECT_EQ(at.GetStep(), 2);
  // Inserting moves the view to new packed storage, so `at` must not be used afterwards. The
  // returned iterator points at the new element and has step 1, not 2.
  Col::iterator inserted = view.insert(at, 7);
  EXPECT_EQ(Values(view), (std::vector<double>{0, 7, 2, 4}));
  EXPECT_EQ(inserted.GetPointer(), &view[1]);
  EXPECT_EQ(inserted.GetStep(), 1);
  view.insert(view.end(), 8);
  EXPECT_EQ(view.back(), 8.0);
  // The result points at the element after the erased one, here the 7 that moved to the front.
  Col::iterator next = view.erase(view.begin());
  EXPECT_EQ(*next, 7.0);
  EXPECT_EQ(BadParametersText([&] { view.erase(view.end()); }), Invalid("Out of range"));
  Col one = Column({3});
  // Erasing the only element leaves no storage, so the iterator returned is null with step 0.
  Col::iterator none = one.erase(one.begin());
  EXPECT_EQ(none.GetPointer(), nullptr);
  EXPECT_EQ(none.GetStep(), 0);
}

TEST(VectorTest, ArithmeticInPlace) {
  Col v = Column({2, 4, 6});
  v /= v[0];  // the divisor is taken before the first element changes
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2, 3}));
  // Worked through, 1, 2, 3 becomes 2, 3, 4, then 4, 6, 8, then 3, 5, 7.
  v += 1.0;
  v *= 2.0;
  v -= 1.0;
  EXPECT_EQ(Values(v), (std::vector<double>{3, 5, 7}));
  Col w = Column({1, 2, 4});
  v.Mul(w);
  EXPECT_EQ(Values(v), (std::vector<double>{3, 10, 28}));
  // Dividing by w undoes the product, and the next two lines cancel each other. All these values
  // are exact in doubles, so equality can be asked for.
  v.Div(w);
  v -= w;
  v += w;
  EXPECT_EQ(Values(v), (std::vector<double>{3, 5, 7}));
  v.Min(Column({4, 4, 4}));
  EXPECT_EQ(Values(v), (std::vector<double>{3, 4, 4}));
  v.Max(Column({1, 6, 1}));
  EXPECT_EQ(Values(v), (std::vector<double>{3, 6, 4}));

  Col reversed;
  reversed.Set(v, 2, 3, -1);
  v += reversed;  // read as it was: 3 + 4, 6 + 6, 4 + 3
  EXPECT_EQ(Values(v), (std::vector<double>{7, 12, 7}));
}

TEST(VectorTest, OperandsOfAnotherLengthAreRefusedFirst) {
  Col v = Column({1, 2, 3});
  Col two = Column({1, 2});
  struct Case {
    const char* name;
    void (*op)(Col&, const Col&);
  } cases[] = {
      {"+=", [](Col& a, const Col& b) { a += b; }},        {"-=", [](Col& a, const Col& b) { a -= b; }},
      {"Mul", [](Col& a, const Col& b) { a.Mul(b); }},     {"Div", [](Col& a, const Col& b) { a.Div(b); }},
      {"Min", [](Col& a, const Col& b) { a.Min(b); }},     {"Max", [](Col& a, const Col& b) { a.Max(b); }},
      {"ScalarMul", [](Col& a, const Col& b) { a.ScalarMul(b); }},
      {"+", [](Col& a, const Col& b) { a + b; }},          {"-", [](Col& a, const Col& b) { a - b; }},
      {"line * column", [](Col& a, const Col& b) { a.T() * b; }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BadParametersText([&] { c.op(v, two); }), Invalid("different length.")) << c.name;
    // The lengths must be compared before the first write; otherwise the two elements that do have
    // a partner would have changed.
    EXPECT_EQ(Values(v), (std::vector<double>{1, 2, 3})) << c.name;
  }
}

TEST(VectorTest, NewVectorsFromOperators) {
  Col v = Column({2, 4});
  EXPECT_EQ(Values(v + 1.0), (std::vector<double>{3, 5}));
  EXPECT_EQ(Values(v - 1.0), (std::vector<double>{1, 3}));
  EXPECT_EQ(Values(v * 0.5), (std::vector<double>{1, 2}));
  EXPECT_EQ(Values(v / 4.0), (std::vector<double>{0.5, 1}));
  EXPECT_EQ(Values(v + v), (std::vector<double>{4, 8}));
  EXPECT_EQ(Values(v - Column({1, 1})), (std::vector<double>{1, 3}));
  Line l = v.T();
  EXPECT_EQ(Values(l * 2.0), (std::vector<double>{4, 8}));
  EXPECT_EQ(Values(l - l), (std::vector<double>{0, 0}));
  Col r = v + 1.0;
  EXPECT_EQ(r.Tab(), 1);
  // The result has a block to itself, so changing it cannot affect an operand.
  EXPECT_EQ(r.GetNumOfRef(), 0);
  Col empty;
  // The result would have length 0, and the allocation refuses that. The text is therefore the
  // allocator's and not the one for different lengths.
  EXPECT_EQ(BadParametersText([&] { empty + 1.0; }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(BadParametersText([&] { empty - empty; }), Invalid("pwNewWithRef : n <= 0 "));
}

TEST(VectorTest, TransposeViewsTheSameStorage) {
  Col all;
  Col column = EverySecond(all);
  // Transposing changes the class and not the data: start, length, stride and block stay the same.
  // Writing back[2] after two transposes therefore lands at offset 4 of `all`.
  Line line = column.T();
  EXPECT_EQ(line.GetPointer(), column.GetPointer());
  EXPECT_EQ(line.Tab(), 2);
  EXPECT_EQ(line.Len(), 3);
  EXPECT_EQ(line.GetMem(), all.GetMem());
  Col back = line.T();
  back[2] = 9;
  EXPECT_EQ(all[4], 9.0);
}

TEST(VectorTest, ScalarProductAndNorm) {
  Col v = Column({3, 4});
  EXPECT_EQ(v.ScalarMul(Column({2, 1})), 10.0);
  EXPECT_EQ(v.T() * Column({2, 1}), 10.0);
  EXPECT_EQ(v.Norm(), 5.0);
  Col empty;
  // Sums over no elements are 0 and throw nothing, unlike the operators that must allocate a
  // result.
  EXPECT_EQ(empty.ScalarMul(empty), 0.0);
  EXPECT_EQ(empty.Norm(), 0.0);
  EXPECT_EQ(Line().operator*(Col()), 0.0);
}

// The squares are summed without conjugating, so the norm may be complex, and a norm of 0 does not
// mean that the vector is zero.
TEST(VectorTest, ComplexNormIsTheRootOfComplexSquares) {
  typedef pwColumnVector<pwComplex> CCol;
  struct Case {
    std::vector<pwComplex> values;
    pwComplex norm;
  } cases[] = {
      {{{1, 0}, {0, 1}}, {0, 0}},           // 1 + i^2 vanishes: no conjugate
      {{{3, 0}, {0, 4}}, {0, sqrt(7.0)}},   // 9 - 16: a root of -7
      {{{1, 1}}, {1, 1}},                   // (1 + i)^2 = 2i
      {{{3, 0}, {4, 0}}, {5, 0}},
      {{{0, 0}}, {0, 0}},
  };
  for (const Case& c : cases) {
    CCol v = ColumnOf<pwComplex>(c.values);
    pwComplex n = v.Norm();
    EXPECT_EQ(n.re, c.norm.re);
    EXPECT_EQ(n.im, c.norm.im);
  }
  EXPECT_EQ(CCol().Norm(), pwComplex(0, 0));
  // The first product is 3 - 8 + (4 + 6)i = -5 + 10i, and i * i takes off another 1.
  pwComplex dot = ColumnOf<pwComplex>({{1, 2}, {0, 1}}).ScalarMul(ColumnOf<pwComplex>({{3, 4}, {0, 1}}));
  EXPECT_EQ(dot, pwComplex(-6, 10));  // (1 + 2i)(3 + 4i) + i * i
}

TEST(VectorTest, ComplexMinAndMaxGoByModulus) {
  typedef pwColumnVector<pwComplex> CCol;
  CCol v = ColumnOf<pwComplex>({{3, 4}, {0, 1}, {5, 0}});
  // The moduli compared are 5 and 2, 1 and 2, 5 and 5, so only the first element is replaced.
  v.Min(ColumnOf<pwComplex>({{0, 2}, {0, 2}, {0, 5}}));
  EXPECT_EQ(v[0], pwComplex(0, 2));
  EXPECT_EQ(v[1], pwComplex(0, 1));
  EXPECT_EQ(v[2], pwComplex(5, 0));  // a tie keeps the vector's own element
  // Now the moduli are 2 and 3, 1 and 1, 5 and 5. Again only the first gives way, as ties keep the
  // old element here too.
  v.Max(ColumnOf<pwComplex>({{-3, 0}, {1, 0}, {0, -5}}));
  EXPECT_EQ(v[0], pwComplex(-3, 0));
  EXPECT_EQ(v[1], pwComplex(0, 1));
  EXPECT_EQ(v[2], pwComplex(5, 0));
}

TEST(VectorTest, SpaceVectorsWorkComponentByComponent) {
  typedef pwColumnVector<Vec3> VCol;
  VCol v = ColumnOf<Vec3>({Vec3(3, 0, 1), Vec3(4, 0, 0)});
  // Each component has its own norm: sqrt(9 + 16) = 5, then 0, then 1.
  EXPECT_EQ(v.Norm(), Vec3(5, 0, 1));
  EXPECT_EQ(v.ScalarMul(ColumnOf<Vec3>({Vec3(1, 2, 3), Vec3(1, 1, 1)})), Vec3(7, 0, 3));
  v.Mul(ColumnOf<Vec3>({Vec3(2, 2, 2), Vec3(0.5, 1, 1)}));
  EXPECT_EQ(v[0], Vec3(6, 0, 2));
  EXPECT_EQ(v[1], Vec3(2, 0, 0));
  // Min takes an element only when all three components are smaller.
  v.Min(ColumnOf<Vec3>({Vec3(1, -1, 1), Vec3(1, -1, 3)}));
  EXPECT_EQ(v[0], Vec3(1, -1, 1));
  EXPECT_EQ(v[1], Vec3(2, 0, 0));
}

TEST(VectorTest, ClassesAnswerWhatTheyAre) {
  struct Case {
    pwVector<double>* v;
    int column, line;
  } cases[] = {{new pwVector<double>, -1, -1}, {new Col, 1, 0}, {new Line, 0, 1}};
  for (Case& c : cases) {
    // Called through the base pointer, NewVector makes an empty vector of the object's own class,
    // which the caller must delete.
    pwVector<double>* made = c.v->NewVector();
    EXPECT_EQ(made->IsColumn(), c.column);
    EXPECT_EQ(made->IsLine(), c.line);
    EXPECT_EQ(made->Len(), 0);
    EXPECT_EQ(made->GetSizeOfType(), 8);
    delete made;
    delete c.v;
  }
  EXPECT_EQ(pwVector<pwComplex>().GetSizeOfType(), 16);
  EXPECT_EQ(pwVector<Vec3>().GetSizeOfType(), 24);
}

TEST(VectorTest, ExtentsCoverExactlyTheWindow) {
  Col all;
  Col view = EverySecond(all);  // offsets 0, 2, 4 of a block of 6
  // The positive length is one more than the highest offset from the start, 4 + 1. The negative
  // length is the lowest offset, 0 here.
  EXPECT_EQ(view.PositiveLength(), 5);
  EXPECT_EQ(view.NegativeLength(), 0);
  EXPECT_EQ(view.CheckPointer(), 1);
  Col last;
  last.Set(all, 1, 3, 2);  // offsets 1, 3, 5: reaches the last element
  EXPECT_EQ(last.CheckPointer(), 1);
  Col reversed;
  // The window starts at offset 5 and goes on to 3 and 1. Seen from its start these are 0, -2 and
  // -4, hence 1 and -4 below.
  reversed.Set(all, 5, 3, -2);
  EXPECT_EQ(reversed.PositiveLength(), 1);
  EXPECT_EQ(reversed.NegativeLength(), -4);
  EXPECT_EQ(Col().PositiveLength(), 0);
}

// An empty fixture that serves only to run the image test once for each element type in the list.
template <class TT>
class VectorImageTest : public testing::Test {};

typedef testing::Types<double, pwComplex, Vec3> ElementTypes;
TYPED_TEST_SUITE(VectorImageTest, ElementTypes);

// There is no general body, so a type added to the list needs its own specialization. Each must
// put k in its first double, because the image test reads that one.
template <class TT>
TT Element(double k);
template <>
double Element<double>(double k) {
  return k;
}
template <>
pwComplex Element<pwComplex>(double k) {
  return pwComplex(k, -k);
}
template <>
Vec3 Element<Vec3>(double k) {
  return Vec3(k, 2 * k, 3 * k);
}

TYPED_TEST(VectorImageTest, ImageDropsTheStride) {
  typedef pwColumnVector<TypeParam> V;
  const int s = sizeof(TypeParam);
  V all(7);
  for (int i = 0; i < 7; ++i) all[i] = Element<TypeParam>(i);
  V view;
  view.Set(all, 0, 3, 3);  // elements 0, 3, 6
  // The image is a four-byte count followed by the elements without gaps.
  EXPECT_EQ(view.MemSize(), 4 + 3 * s);
  std::vector<unsigned char> image(view.MemSize());
  EXPECT_EQ(view.ToMem(image.data()), 4 + 3 * s);
  int32_t n;
  memcpy(&n, image.data(), 4);
  EXPECT_EQ(n, 3);
  double second;
  // The second packed element starts after the count and one whole element. Element 1 there would
  // mean the stride of 3 had been ignored.
  memcpy(&second, image.data() + 4 + s, 8);
  EXPECT_EQ(second, 3.0);  // the first double of element 3

  V back(3);
  void* old = back.GetMem();
  // Holding the old block also keeps its address in use, so the fresh block cannot get the same
  // one by chance.
  pwColumnVector<TypeParam> keep(back);  // FromMem gives fresh storage even at the same length
  EXPECT_EQ(back.FromMem(image.data()), 4 + 3 * s);
  EXPECT_NE(back.GetMem(), old);
  EXPECT_EQ(back.Tab(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(back[i] == Element<TypeParam>(3 * i)) << i;

  V empty;
  unsigned char four[4];
  // An empty vector writes only its count. Reading that image back empties a vector that held
  // three elements.
  EXPECT_EQ(empty.ToMem(four), 4);
  EXPECT_EQ(back.FromMem(four), 4);
  EXPECT_TRUE(back.empty());
}

TEST(VectorTest, ComplexImageIsRealThenImaginary) {
  pwColumnVector<pwComplex> v(1);
  v[0] = pwComplex(1, 2);
  // Four bytes of count and two doubles; the real part starts at byte 4 and the imaginary part at
  // byte 12.
  unsigned char image[20];
  EXPECT_EQ(v.ToMem(image), 20);
  double re, im;
  memcpy(&re, image + 4, 8);
  memcpy(&im, image + 12, 8);
  EXPECT_EQ(re, 1.0);
  EXPECT_EQ(im, 2.0);
}

}  // namespace
