// The two-dimensional table: layout, line windows, reshaping, copies.
#include <gtest/gtest.h>

#include "NumTestSupport.h"
#include "pwArray2D.h"

namespace {

typedef pwSimpleArray2D<double> Table;

// A 3 x 4 table whose element (i, j) is 10 i + j.
Table Numbered() {
  Table t(3, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) t(i, j) = 10 * i + j;
  return t;
}

TEST(Array2DTest, LinesFollowEachOther) {
  Table t(3, 4, 1.5);
  EXPECT_EQ(t.GetSize(), 12);
  EXPECT_EQ(t.Len(), 12);
  EXPECT_EQ(t.GetWidth(), 4);
  EXPECT_EQ(t.GetLenX(), 4);
  EXPECT_EQ(t.GetHeight(), 3);
  EXPECT_EQ(t.GetLenY(), 3);
  EXPECT_EQ(&t(2, 3), &t[11]);
  EXPECT_EQ(&t(1, 0), &t[4]);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t[i], 1.5);
}

TEST(Array2DTest, SizingRefusesEmptyNegativeAndOversizedTables) {
  struct Case {
    int lines, columns;
  } refused[] = {{0, 4}, {3, 0}, {-1, 4}, {4, -1}, {-2, -3}};  // -2 x -3 is positive, yet no table
  for (const Case& c : refused) {
    EXPECT_EQ(BadParametersText([&] { Table t(c.lines, c.columns); }), Invalid("pwNewWithRef : n <= 0 "))
        << c.lines << " x " << c.columns;
    EXPECT_EQ(BadParametersText([&] { Table t(c.lines, c.columns, 2.0); }), Invalid("pwNewWithRef : n <= 0 "))
        << c.lines << " x " << c.columns << " with a value";
  }
  // Products beyond an int would wrap (65536 x 65536 to 0, 46341 x 46341 to
  // a negative count) and index outside the elements.
  for (int side : {65536, 46341}) {
    EXPECT_THROW(Table t(side, side), pwErrNoMemory) << side;
    Table t(2, 2);
    EXPECT_THROW(t.Set(side, side), pwErrNoMemory) << side;
    EXPECT_EQ(t.GetMem(), nullptr);
  }
}

TEST(Array2DTest, LineIsAWindowThatKeepsTheBlock) {
  pwSimpleArray<double> line;
  {
    Table t = Numbered();
    t.GetLine(line, 1);
    EXPECT_EQ(line.Len(), 4);
    EXPECT_EQ(&line[0], &t(1, 0));
    EXPECT_EQ(pwGetMemRef(t.GetMem()), 2);
    line[0] = 7.0;
    EXPECT_EQ(t(1, 0), 7.0);
  }
  // The table is gone; the line's reference kept its elements.
  EXPECT_EQ(line[0], 7.0);
  EXPECT_EQ(line[3], 13.0);
  EXPECT_EQ(pwGetMemRef(line.GetMem()), 1);
}

TEST(Array2DTest, LineOutOfRangeLeavesTheTargetAsItWas) {
  Table t = Numbered();
  pwSimpleArray<double> target(2, 9.0);
  void* block = target.GetMem();
  for (int i : {3, -1}) {
    EXPECT_EQ(BadParametersText([&] { t.GetLine(target, i); }), Invalid("pwSimpleArray2D<T>::GetLine : out of range "))
        << i;
    EXPECT_EQ(target.GetMem(), block);
    EXPECT_EQ(target.Len(), 2);
    EXPECT_EQ(target[1], 9.0);
  }
}

TEST(Array2DTest, InitKeepsEqualExtentsAndSetAlwaysReallocates) {
  Table t = Numbered();
  double* before = t.GetPointer();
  t.Init(3, 4);
  EXPECT_EQ(t.GetPointer(), before);
  EXPECT_EQ(t(2, 3), 23.0);

  pwSimpleArray<double> old;
  t.GetLine(old, 0);  // holds the old block, so the new one cannot reuse its address
  t.Set(3, 4);
  EXPECT_NE(t.GetMem(), old.GetMem());
  EXPECT_EQ(pwGetMemRef(old.GetMem()), 1);
  EXPECT_EQ(old[3], 3.0);  // the old elements went to nobody else
}

TEST(Array2DTest, EmptyProductKeepsTheExtentsWithoutElements) {
  Table t = Numbered();
  t.Init(0, 5);
  EXPECT_EQ(t.GetWidth(), 5);
  EXPECT_EQ(t.GetHeight(), 0);
  EXPECT_EQ(t.Len(), 0);
  EXPECT_EQ(t.GetMem(), nullptr);
  EXPECT_EQ(t.GetPointer(), nullptr);

  Table copy(t);
  EXPECT_EQ(copy.GetWidth(), 5);
  EXPECT_EQ(copy.GetHeight(), 0);
  EXPECT_EQ(copy.GetMem(), nullptr);
}

TEST(Array2DTest, FailedReshapeKeepsTheRequestAndNoElements) {
  Table t = Numbered();
  EXPECT_EQ(BadParametersText([&] { t.Init(-1, 4); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(t.GetHeight(), -1);
  EXPECT_EQ(t.GetMem(), nullptr);
  EXPECT_EQ(t.Len(), 0);

  Table u = Numbered();
  EXPECT_EQ(BadParametersText([&] { u.Set(0, 4, 1.0); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(u.GetHeight(), 0);
  EXPECT_EQ(u.GetWidth(), 4);
  EXPECT_EQ(u.GetMem(), nullptr);
}

TEST(Array2DTest, SetWithAValueMayTakeItFromTheTableItself) {
  Table t = Numbered();
  t.Set(2, 2, t(2, 3));  // the old elements go before the new ones are filled
  EXPECT_EQ(t.GetSize(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i], 23.0);
}

TEST(Array2DTest, CopyNeverShares) {
  Table source = Numbered();
  Table copy(source);
  EXPECT_NE(copy.GetMem(), source.GetMem());
  copy(0, 0) = -1.0;
  EXPECT_EQ(source(0, 0), 0.0);
  EXPECT_EQ(copy.GetWidth(), 4);
  EXPECT_EQ(copy.GetHeight(), 3);
}

TEST(Array2DTest, AssignmentOfEqualSizeWritesInPlace) {
  Table target(3, 4, 0.0);
  pwSimpleArray<double> line;
  target.GetLine(line, 2);  // the block is shared with the line
  void* block = target.GetMem();
  target = Numbered();
  EXPECT_EQ(target.GetMem(), block);
  EXPECT_EQ(line[1], 21.0);
}

TEST(Array2DTest, AssigningAnEmptyTableEmptiesTheTarget) {
  Table target(2, 2, 1.0);
  target = Table();
  EXPECT_EQ(target.GetMem(), nullptr);
  EXPECT_EQ(target.Len(), 0);
  EXPECT_EQ(target.GetWidth(), 0);
  EXPECT_EQ(target.GetHeight(), 0);

  Table other(2, 3, 4.0);
  target = other;  // another size: a block of its own
  EXPECT_NE(target.GetMem(), other.GetMem());
  EXPECT_EQ(target(1, 2), 4.0);
}

TEST(Array2DTest, TableHasNoByteImage) {
  Table t(1, 1);
  unsigned char buffer[16];
  EXPECT_EQ(BadParametersText([&] { t.ToMem(buffer); }), Invalid("Have not pwPArray::ToMem"));
}

}  // namespace
