// The matrix template: sharing and views, assignment, sizing, element
// arithmetic, the products, the Gram matrix and the byte image.
#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "LinearTestSupport.h"
#include "NumTestSupport.h"
#include "pwMatrix.h"

namespace {

// Checks pwMatrix by building small matrices, applying one operation and comparing the result with
// Values, which puts the shape in front of the elements so that a single comparison covers both.
// Block pointers, steps and reference counts show what element values cannot: whether a result is
// a view on the same storage or has storage of its own. Refused calls go through
// BadParametersText, which turns the exception into its message, and the operands are often
// compared again afterwards to see what state the refusal left them in.
typedef pwMatrix<double> Mat;
typedef pwColumnVector<double> Col;
typedef pwLineVector<double> Line;
typedef pwTVec3<double> Vec3;

// The elements line by line, with the shape in front.
std::vector<double> Values(const Mat& m) {
  // ColumnLen is the length of a column and so the number of lines. Numbered() gives {2, 3, 0, 1,
  // 2, 10, 11, 12}.
  std::vector<double> r = {static_cast<double>(m.ColumnLen()), static_cast<double>(m.LineLen())};
  for (int i = 0; i < m.ColumnLen(); ++i)
    for (int j = 0; j < m.LineLen(); ++j) r.push_back(m(i, j));
  return r;
}

// 2 x 3 with element (i, j) = 10 i + j.
Mat Numbered() { return Lines({{0, 1, 2}, {10, 11, 12}}); }

TEST(MatrixTest, CopiesShareTheStorage) {
  Mat a = Numbered();
  Mat b(a);
  a(1, 2) = 99;
  EXPECT_EQ(b(1, 2), 99.0);
  // GetNumOfRef counts the other holders: 1 while a and b share the block, 0 for a sole holder.
  EXPECT_EQ(a.GetNumOfRef(), 1);
  EXPECT_EQ(a.TabInLine(), 1);
  EXPECT_EQ(a.TabInColumn(), 3);
}

TEST(MatrixTest, TransposeIsAViewWithExchangedSteps) {
  Mat a = Numbered();
  Mat t = a.T();
  EXPECT_EQ(t.ColumnLen(), 3);
  EXPECT_EQ(t.LineLen(), 2);
  EXPECT_EQ(t.TabInLine(), 3);
  EXPECT_EQ(t.TabInColumn(), 1);
  EXPECT_EQ(t.GetMem(), a.GetMem());
  // Both indices reach offset 5 of the block: 2 * 1 + 1 * 3 through the steps of t, 1 * 3 + 2 * 1
  // through those of a.
  EXPECT_EQ(&t(2, 1), &a(1, 2));
  EXPECT_EQ(Values(t), (std::vector<double>{3, 2, 0, 10, 1, 11, 2, 12}));
}

TEST(MatrixTest, AssignmentWritesThroughAViewOnlyAtTheSameShape) {
  Mat m(3, 2);
  m.Fill(0);
  Mat view = m.T();
  view = Numbered();  // 2 x 3 onto the 2 x 3 view: m receives the transpose
  EXPECT_EQ(Values(m), (std::vector<double>{3, 2, 0, 10, 1, 11, 2, 12}));
  // A 3 x 3 source does not fit the 2 x 3 view, so view lets go of m's block and takes storage of
  // its own with ordinary steps. m keeps what the previous assignment wrote.
  view = Lines({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  EXPECT_NE(view.GetMem(), m.GetMem());
  EXPECT_EQ(view.TabInLine(), 1);
  EXPECT_EQ(view.TabInColumn(), 3);
  EXPECT_EQ(Values(m), (std::vector<double>{3, 2, 0, 10, 1, 11, 2, 12}));
  view = Mat();
  EXPECT_EQ(view.ColumnLen(), 0);
  EXPECT_EQ(view.GetMem(), nullptr);
}

TEST(MatrixTest, OverlappingSourcesAreReadAsTheyWere) {
  Mat a = Lines({{1, 2}, {3, 4}});
  // Source and target lie in one block with exchanged steps. A plain copy in place would set a(0,
  // 1) to 3 and then read that 3 back for a(1, 0), losing the 2.
  a = a.T();
  EXPECT_EQ(Values(a), (std::vector<double>{2, 2, 1, 3, 2, 4}));
  // The same hazard with a sum: a(0, 1) becomes 3 + 2 = 5, and a(1, 0) must still add the old 3 to
  // its 2, giving 5 and not 7.
  a += a.T();
  EXPECT_EQ(Values(a), (std::vector<double>{2, 2, 2, 5, 5, 8}));
  Mat b = Lines({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  Mat corner;
  // The arguments after the source are first line, first column, number of lines and number of
  // columns.
  corner.Set(b, 0, 0, 2, 2);
  Mat shifted;
  shifted.Set(b, 1, 1, 2, 2);
  // b(1, 1) is the first element of shifted and the last of corner. The difference 1 - 5 at b(0,
  // 0) needs the old 5, not the -4 that 5 - 9 leaves there.
  corner -= shifted;  // overlapping parts of one block
  EXPECT_EQ(Values(b), (std::vector<double>{3, 3, -4, -4, 3, -4, -4, 6, 7, 8, 9}));
}

TEST(MatrixTest, LinesAndColumnsAreViews) {
  Mat a = Numbered();
  Line line;
  a.GetLine(line, 1);
  EXPECT_EQ(line.Len(), 3);
  EXPECT_EQ(line.Tab(), 1);
  EXPECT_EQ(&line[0], &a(1, 0));
  Col column;
  a.GetColumn(column, 2);
  EXPECT_EQ(column.Len(), 2);
  // Neighbours in a column are one line apart, so the column vector steps over 3 elements at a
  // time.
  EXPECT_EQ(column.Tab(), 3);
  EXPECT_EQ(&column[0], &a(0, 2));
  // column[1] is a(1, 2) and line[0] is a(1, 0), so both writes must appear in the second line of
  // a.
  column[1] = 7;
  line[0] = 8;
  EXPECT_EQ(Values(a), (std::vector<double>{2, 3, 0, 1, 2, 8, 11, 7}));
  // pwGetMemRef counts every holder, here a, line and column, where GetNumOfRef would leave out
  // the one asked.
  EXPECT_EQ(pwGetMemRef(a.GetMem()), 3);
  // A line of the transpose is a column of the matrix.
  a.T().GetLine(line, 2);
  EXPECT_EQ(Values(line), (std::vector<double>{2, 7}));
}

TEST(MatrixTest, LineAndColumnIndicesAreChecked) {
  Mat a = Numbered();
  Line line = Column({5}).T();
  Col column = Column({6});
  // The indices just before the first line and just past the last. A refused call must leave line
  // on its old one-element view, hence the check for 5 after each.
  for (int i : {-1, 2}) {
    EXPECT_EQ(BadParametersText([&] { a.GetLine(line, i); }), Invalid("pwMatrix<T>::GetLine: Out of Range")) << i;
    EXPECT_EQ(Values(line), std::vector<double>{5});
  }
  for (int j : {-1, 3}) {
    EXPECT_EQ(BadParametersText([&] { a.GetColumn(column, j); }), Invalid("pwMatrix<T>::GetColumn: Out of Range"))
        << j;
    EXPECT_EQ(Values(column), std::vector<double>{6});
  }
}

TEST(MatrixTest, PartsAreViewsInsideTheSource) {
  Mat m = Lines({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  Mat part;
  part.Set(m, 1, 1, 2, 2);
  EXPECT_EQ(Values(part), (std::vector<double>{2, 2, 5, 6, 8, 9}));
  EXPECT_EQ(part.GetMem(), m.GetMem());
  struct Case {
    int line, column, lines, columns;
    bool allowed;
  } cases[] = {{0, 0, 3, 3, true},  {2, 2, 1, 1, true},   {3, 0, 0, 3, true},   {1, 1, 3, 1, false},
               {0, 2, 1, 2, false}, {-1, 0, 1, 1, false}, {0, -1, 1, 1, false}, {0, 0, -1, 1, false}};
  for (const Case& c : cases) {
    Mat d = Lines({{4}});
    EXPECT_EQ(BadParametersText([&] { d.Set(m, c.line, c.column, c.lines, c.columns); }),
              c.allowed ? "<nothing thrown>" : Invalid("pwMatrix<T>::Set: Out of Range"))
        << c.line << ", " << c.column << ", " << c.lines << ", " << c.columns;
    if (!c.allowed) {
      // The refusal comes before d gives up its own block, so the 1 x 1 matrix is still whole.
      EXPECT_EQ(Values(d), (std::vector<double>{1, 1, 4}));
    }
  }
  // A part of itself: the only holder keeps the block alive.
  Mat own = Lines({{1, 2}, {3, 4}});
  // If own released its block before taking the new reference, the count would fall to 0 and the
  // elements would be freed while the part still points at them.
  own.Set(own, 1, 0, 1, 2);
  EXPECT_EQ(Values(own), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(own.GetNumOfRef(), 0);
}

TEST(MatrixTest, InitKeepsAViewSetDetachesIt) {
  Mat m(3, 2);
  Mat view = m.T();
  // The view already is 2 x 3, so Init leaves block and steps alone; the step of 2 within a line
  // still comes from the 3 x 2 matrix below.
  view.Init(2, 3);
  EXPECT_EQ(view.GetMem(), m.GetMem());
  EXPECT_EQ(view.TabInLine(), 2);
  // Set takes fresh storage even at an unchanged shape, which cuts the tie to m and brings back
  // steps of 1 and 3.
  view.Set(2, 3);
  EXPECT_NE(view.GetMem(), m.GetMem());
  EXPECT_EQ(view.TabInLine(), 1);
  EXPECT_EQ(view.TabInColumn(), 3);
}

TEST(MatrixTest, SizingRefusesNegativeSizes) {
  struct Case {
    int lines, columns;
  } refused[] = {{-1, 3}, {3, -1}, {-2, -3}};  // -2 x -3 has a positive product, yet no matrix
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.lines << " x " << c.columns);
    EXPECT_EQ(BadParametersText([&] { Mat m(c.lines, c.columns); }), Invalid("pwNewWithRef : n <= 0 "));
    Mat m = Numbered();
    Mat other(m);
    EXPECT_EQ(BadParametersText([&] { m.Set(c.lines, c.columns); }), Invalid("pwNewWithRef : n <= 0 "));
    // Unlike a refused view, a refused size leaves the matrix empty: the old block has been let
    // go, so other is its sole holder and counts 0 further references.
    EXPECT_EQ(m.GetMem(), nullptr);
    EXPECT_EQ(m.GetPointer(), nullptr);
    EXPECT_EQ(m.ColumnLen(), 0);
    EXPECT_EQ(m.LineLen(), 0);
    EXPECT_EQ(other.GetNumOfRef(), 0);
    Mat n = Numbered();
    EXPECT_EQ(BadParametersText([&] { n.Init(c.lines, c.columns); }), Invalid("pwNewWithRef : n <= 0 "));
    EXPECT_EQ(n.GetPointer(), nullptr);
    // The image holds just the two 32-bit sizes, lines first, with no elements behind them, so the
    // refusal has to come from the sizes alone.
    unsigned char image[8];
    int32_t sizes[2] = {c.lines, c.columns};
    memcpy(image, sizes, 8);
    Mat r = Numbered();
    EXPECT_EQ(BadParametersText([&] { r.FromMem(image); }), Invalid("pwNewWithRef : n <= 0 "));
    EXPECT_EQ(r.GetPointer(), nullptr);
    EXPECT_EQ(r.LineLen(), 0);
  }
  // 46341 squared is 2147488281, just above the int limit of 2147483647, and 65536 squared is
  // 2^32. The second must not pass for a count of 0, which would quietly give an empty matrix as
  // in the next loop.
  for (int side : {65536, 46341}) {  // products that wrap to 0 and to a negative count
    EXPECT_THROW(Mat m(side, side), pwErrNoMemory) << side;
  }
  // One zero side is enough to make the matrix empty: both lengths read 0, no block is held and
  // nothing is thrown.
  for (auto size : {std::make_pair(0, 3), std::make_pair(2, 0), std::make_pair(0, 0)}) {
    Mat m(size.first, size.second);
    EXPECT_EQ(m.ColumnLen(), 0);
    EXPECT_EQ(m.LineLen(), 0);
    EXPECT_EQ(m.GetMem(), nullptr);
  }
}

TEST(MatrixTest, MoveAndCopy) {
  Mat a = Numbered();
  Mat t = a.T();
  Mat taker;
  // Move hands over block and steps as they are, so taker becomes the transposed view and t is
  // left empty.
  taker.Move(t);
  EXPECT_EQ(taker.TabInLine(), 3);
  EXPECT_EQ(taker.GetMem(), a.GetMem());
  EXPECT_EQ(t.GetMem(), nullptr);
  EXPECT_EQ(t.ColumnLen(), 0);
  // Moving a matrix onto itself must not empty it, as clearing the source at the end otherwise
  // would.
  taker.Move(taker);
  EXPECT_EQ(taker.ColumnLen(), 3);
  // Copy detaches from the shared block and lays the elements out line by line: the steps go from
  // 3 and 1 to 1 and 2 while the values stay.
  taker.Copy();
  EXPECT_NE(taker.GetMem(), a.GetMem());
  EXPECT_EQ(taker.TabInLine(), 1);
  EXPECT_EQ(taker.TabInColumn(), 2);
  EXPECT_EQ(Values(taker), (std::vector<double>{3, 2, 0, 10, 1, 11, 2, 12}));
  Mat empty;
  taker.Move(empty);
  EXPECT_EQ(taker.GetMem(), nullptr);
  EXPECT_EQ(taker.LineLen(), 0);
}

TEST(MatrixTest, SetEOnAnyShape) {
  Mat m(2, 3);
  // Ones go on the diagonal as far as the shorter side reaches, here (0, 0) and (1, 1); the third
  // column stays zero.
  m.SetE();
  EXPECT_EQ(Values(m), (std::vector<double>{2, 3, 1, 0, 0, 0, 1, 0}));
  pwMatrix<Vec3> v(2, 2);
  v.SetE();
  // The one of a vector element has 1 in each component.
  EXPECT_EQ(v(1, 1), Vec3(1, 1, 1));
  EXPECT_EQ(v(0, 1), Vec3(0, 0, 0));
  pwMatrix<pwComplex> c(1, 2);
  c.SetE();
  EXPECT_EQ(c(0, 0), pwComplex(1, 0));
  EXPECT_EQ(c(0, 1), pwComplex(0, 0));
}

TEST(MatrixTest, SelfTMulSelfIsTheGramMatrix) {
  Mat a = Lines({{1, 2}, {3, 4}, {5, 6}});
  Mat r = Numbered();
  // The result is the transpose times the matrix, so 3 x 2 gives 2 x 2: 1 + 9 + 25 = 35, 2 + 12 +
  // 30 = 44 and 4 + 16 + 36 = 56. The 2 x 3 target is resized.
  a.SelfTMulSelf(r);
  EXPECT_EQ(Values(r), (std::vector<double>{2, 2, 35, 44, 44, 56}));
  EXPECT_EQ(r.TabInLine(), 1);
  // A target of the right shape keeps its storage, also when it is the matrix.
  Mat s = Lines({{1, 2}, {3, 4}});
  void* block = s.GetMem();
  // The target is also the source, so no sum may read an element already overwritten: 1 + 9 = 10,
  // 2 + 12 = 14, 4 + 16 = 20.
  s.SelfTMulSelf(s);
  EXPECT_EQ(s.GetMem(), block);
  EXPECT_EQ(Values(s), (std::vector<double>{2, 2, 10, 14, 14, 20}));
  Mat wide = Lines({{1, 2, 3}});
  wide.SelfTMulSelf(wide);  // another shape: fresh storage, read before it goes
  EXPECT_EQ(Values(wide), (std::vector<double>{3, 3, 1, 2, 3, 2, 4, 6, 3, 6, 9}));
  // The plain transpose for complex elements: (i)(i) = -1.
  pwMatrix<pwComplex> c(1, 1);
  c(0, 0) = pwComplex(0, 1);
  pwMatrix<pwComplex> g;
  c.SelfTMulSelf(g);
  // A conjugating product would give +1 here.
  EXPECT_EQ(g(0, 0), pwComplex(-1, 0));
}

TEST(MatrixTest, ProductsCheckTheInnerDimension) {
  Mat a = Lines({{1, 2, 3}, {4, 5, 6}});
  Mat b = Lines({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
  Mat p = a * b;
  EXPECT_EQ(Values(p), (std::vector<double>{2, 4, 1, 2, 3, 6, 4, 5, 6, 15}));
  // The inner lengths are 3 and 2. With the transpose they are 3 and 3, and the next check gets 1
  // + 4 + 9 = 14 for its first element.
  EXPECT_EQ(BadParametersText([&] { a * a; }), Invalid("different size."));
  EXPECT_EQ(Values(a * a.T()), (std::vector<double>{2, 2, 14, 32, 32, 77}));
  Mat column = Lines({{1}, {2}});
  Mat none(0, 0);
  // Two empty matrices agree in their inner length of 0, so the product is empty and not refused.
  Mat r = none * none;
  EXPECT_EQ(r.ColumnLen(), 0);
  EXPECT_EQ(Values(column * Lines({{3, 4}})), (std::vector<double>{2, 2, 3, 4, 6, 8}));
}

TEST(MatrixTest, ShapesAreCheckedBeforeAnythingChanges) {
  Mat a = Numbered();
  // 3 x 2 has as many elements as 2 x 3, so a check of the element count alone would let these
  // operations through.
  Mat other(3, 2);
  other.Fill(1);
  struct Case {
    const char* name;
    void (*op)(Mat&, const Mat&);
  } cases[] = {
      {"+=", [](Mat& x, const Mat& y) { x += y; }},
      {"-=", [](Mat& x, const Mat& y) { x -= y; }},
      {"+", [](Mat& x, const Mat& y) { x + y; }},
      {"-", [](Mat& x, const Mat& y) { x - y; }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BadParametersText([&] { c.op(a, other); }), Invalid("different size.")) << c.name;
    EXPECT_EQ(Values(a), Values(Numbered())) << c.name;
    EXPECT_EQ(Values(other), (std::vector<double>{3, 2, 1, 1, 1, 1, 1, 1})) << c.name;
  }
}

TEST(MatrixTest, ElementArithmetic) {
  Mat a = Lines({{2, 4}, {6, 8}});
  a /= a(0, 0);  // the divisor is taken before the first element changes
  EXPECT_EQ(Values(a), (std::vector<double>{2, 2, 1, 2, 3, 4}));
  a *= 2.0;
  a += 1.0;
  a -= 3.0;
  EXPECT_EQ(Values(a), (std::vector<double>{2, 2, 0, 2, 4, 6}));
  EXPECT_EQ(Values(a + 1.0), (std::vector<double>{2, 2, 1, 3, 5, 7}));
  EXPECT_EQ(Values(a - 1.0), (std::vector<double>{2, 2, -1, 1, 3, 5}));
  EXPECT_EQ(Values(a * 0.5), (std::vector<double>{2, 2, 0, 1, 2, 3}));
  EXPECT_EQ(Values(a / 2.0), (std::vector<double>{2, 2, 0, 1, 2, 3}));
  // -0.0 compares equal to 0.0, so the sign of the zero is not tested.
  EXPECT_EQ(Values(-a), (std::vector<double>{2, 2, -0.0, -2, -4, -6}));
  EXPECT_EQ(Values(a + a.T()), (std::vector<double>{2, 2, 0, 6, 6, 12}));
  EXPECT_EQ(Values(a - a.T()), (std::vector<double>{2, 2, 0, -2, 2, 0}));
  Mat r = a.T() * 1.0;  // results are fresh, line after line
  EXPECT_EQ(r.TabInLine(), 1);
  EXPECT_EQ(r.GetNumOfRef(), 0);
  Mat empty;
  // Element operations on an empty matrix give an empty one; none of them tries to allocate a
  // block of 0 elements, which would throw.
  for (const Mat& e : {empty + 1.0, empty - 1.0, empty * 2.0, empty / 2.0, -empty}) {
    EXPECT_EQ(e.ColumnLen(), 0);
    EXPECT_EQ(e.GetMem(), nullptr);
  }
  pwMatrix<pwComplex> c(1, 1);
  c(0, 0) = pwComplex(1, 2);
  c *= pwComplex(3, 4);
  // (1 + 2i)(3 + 4i) = (3 - 8) + (4 + 6)i.
  EXPECT_EQ(c(0, 0), pwComplex(-5, 10));
  EXPECT_EQ((c / pwComplex(3, 4))(0, 0), pwComplex(1, 2));
}

TEST(MatrixTest, MatrixTimesColumn) {
  Mat a = Numbered();
  Col v = Column({1, 1, 2});
  // 0 + 1 + 2 * 2 = 5 and 10 + 11 + 2 * 12 = 45.
  EXPECT_EQ(Values(a * v), (std::vector<double>{5, 45}));
  EXPECT_EQ(BadParametersText([&] { a * Column({1, 2}); }), Invalid("different length."));
  Col empty;
  // The lengths agree at 0, so the length check passes and the refusal comes from allocating a
  // result of no elements. A product of two empty matrices gives an empty result instead.
  EXPECT_EQ(BadParametersText([&] { Mat() * empty; }), Invalid("pwNewWithRef : n <= 0 "));
}

TEST(MatrixTest, OuterProductAndLineTimesMatrix) {
  Col e = Column({1, 2, 3});
  Line l = Column({10, 20}).T();
  Mat outer = e * l;
  EXPECT_EQ(outer.ColumnLen(), 3);
  EXPECT_EQ(outer.LineLen(), 2);
  EXPECT_EQ(outer.TabInLine(), 1);
  EXPECT_EQ(outer.TabInColumn(), 2);
  EXPECT_EQ(outer(2, 1), 60.0);
  // A 0 x 2 result is reduced to the fully empty matrix, so the 2 of the line does not survive.
  Mat none = Col() * l;
  EXPECT_EQ(none.ColumnLen(), 0);
  EXPECT_EQ(none.GetMem(), nullptr);

  Line times = Column({1, 2}).T() * Numbered();
  // 1 * 0 + 2 * 10 = 20, 1 * 1 + 2 * 11 = 23 and 1 * 2 + 2 * 12 = 26.
  EXPECT_EQ(Values(times), (std::vector<double>{20, 23, 26}));
  EXPECT_EQ(BadParametersText([&] { e.T() * Numbered(); }), Invalid("different length."));
  EXPECT_EQ(BadParametersText([&] { Line() * Mat(); }), Invalid("pwNewWithRef : n <= 0 "));
}

TEST(MatrixTest, ExtentsFollowTheSteps) {
  Mat a = Numbered();
  EXPECT_EQ(a.PositiveLength(), 6);
  EXPECT_EQ(a.NegativeLength(), 0);
  Mat t = a.T();
  EXPECT_EQ(t.PositiveLength(), 6);
  Mat flipped;
  flipped.SetDirectly(&a(1, 2), 2, 3, -3, -1);  // both steps negative: the whole block backwards
  EXPECT_EQ(flipped(1, 2), 0.0);
  // The lengths are counted from the first element of the view. With both steps negative nothing
  // lies above it, leaving 1 for the element itself, and the furthest one is at 1 * -3 + 2 * -1 =
  // -5.
  EXPECT_EQ(flipped.PositiveLength(), 1);
  EXPECT_EQ(flipped.NegativeLength(), -5);
  EXPECT_EQ(flipped.CheckPointer(&a(0, 0), 6 * 8), 1);
  Mat part;
  part.Set(a, 0, 1, 2, 2);
  // The part starts at a(0, 1) and its last element is 1 * 3 + 1 * 1 = 4 further on, so it spans 5
  // elements, gap included.
  EXPECT_EQ(part.PositiveLength(), 5);
  EXPECT_EQ(part.CheckPointer(), 1);
  EXPECT_EQ(Mat().PositiveLength(), 0);
}

TEST(MatrixTest, SetMemTakesTheNewReferenceFirst) {
  Mat a = Numbered();
  void* block = a.GetMem();
  // The word before the data would hold the negated length in a counted block. Here it is +2, so
  // the pointer is refused, and a must not have released its own block by then.
  int32_t notABlock[4] = {1, 2, 0, 0};
  EXPECT_EQ(BadParametersText([&] { a.SetMem(notABlock + 2); }),
            Invalid("pwIncMemRef : memory must be allocated with pwNewWithRef."));
  EXPECT_EQ(a.GetMem(), block);
}

TEST(MatrixTest, ImageOfATransposedView) {
  Mat a = Numbered();
  Mat t = a.T();
  // Two 32-bit sizes and six doubles, 56 bytes in all.
  EXPECT_EQ(t.MemSize(), 8 + 6 * 8);
  std::vector<unsigned char> image(t.MemSize());
  EXPECT_EQ(t.ToMem(image.data()), 56);
  int32_t sizes[2];
  memcpy(sizes, image.data(), 8);
  EXPECT_EQ(sizes[0], 3);
  EXPECT_EQ(sizes[1], 2);
  std::vector<double> elements(6);
  memcpy(elements.data(), image.data() + 8, 48);
  // The elements are written in the order of the view's lines, not in the order of the storage,
  // which is 0, 1, 2, 10, 11, 12.
  EXPECT_EQ(elements, (std::vector<double>{0, 10, 1, 11, 2, 12}));

  Mat back = Numbered();
  Mat keep(back);
  EXPECT_EQ(back.FromMem(image.data()), 56);
  // Reading an image takes a fresh block instead of writing into the shared one, so keep still
  // holds the old elements.
  EXPECT_NE(back.GetMem(), keep.GetMem());
  EXPECT_EQ(Values(back), Values(t));
  EXPECT_EQ(back.TabInColumn(), 2);

  unsigned char empty[8];
  EXPECT_EQ(Mat().MemSize(), 8);
  EXPECT_EQ(Mat().ToMem(empty), 8);
  int32_t zero[2];
  memcpy(zero, empty, 8);
  EXPECT_EQ(zero[0], 0);
  EXPECT_EQ(zero[1], 0);
  // Sizes of 0 are a valid image of 8 bytes and empty the target.
  EXPECT_EQ(back.FromMem(empty), 8);
  EXPECT_EQ(back.GetMem(), nullptr);
}

TEST(MatrixTest, ImagesOfComplexAndSpaceElements) {
  pwMatrix<pwComplex> c(1, 2);
  c(0, 0) = pwComplex(1, 2);
  c(0, 1) = pwComplex(3, 4);
  // Large enough for the bigger of the two images, two space vectors of 24 bytes; the complex one
  // needs 8 + 2 * 16 = 40.
  unsigned char image[8 + 2 * 24];
  EXPECT_EQ(c.ToMem(image), 40);
  double parts[4];
  memcpy(parts, image + 8, 32);
  EXPECT_EQ(parts[1], 2.0);
  EXPECT_EQ(parts[2], 3.0);
  pwMatrix<pwComplex> cb;
  EXPECT_EQ(cb.FromMem(image), 40);
  EXPECT_EQ(cb(0, 1), pwComplex(3, 4));

  pwMatrix<Vec3> v(2, 1);
  v(0, 0) = Vec3(1, 2, 3);
  v(1, 0) = Vec3(4, 5, 6);
  EXPECT_EQ(v.MemSize(), 56);
  EXPECT_EQ(v.ToMem(image), 56);
  double z;
  // Past the sizes, the first vector and two components of the second lies the third component, 6.
  memcpy(&z, image + 8 + 24 + 16, 8);
  EXPECT_EQ(z, 6.0);
  pwMatrix<Vec3> vb;
  EXPECT_EQ(vb.FromMem(image), 56);
  EXPECT_EQ(vb(1, 0), Vec3(4, 5, 6));
}

}  // namespace
