// pwSimpleArray of the library's own classes: matrices and vectors, whose
// copies share their values, as elements that are default-constructed,
// carried across reallocations, assigned and reordered.
#include <gtest/gtest.h>

#include "ArrayTestSupport.h"
#include "pwMatrix.h"
#include "pwVector.h"

namespace {

typedef pwMatrix<double> Matrix;
typedef pwSimpleArray<Matrix> Matrices;

Matrix Filled(int lines, int columns, double first) {
  Matrix m(lines, columns);
  for (int i = 0; i < lines; ++i)
    for (int j = 0; j < columns; ++j) m(i, j) = first + i * columns + j;
  return m;
}

TEST(SimpleArrayOfObjectsTest, NewElementsAreEmptyObjects) {
  Matrices matrices(2);
  EXPECT_EQ(matrices[1].LineLen(), 0);
  EXPECT_EQ(matrices[1].GetMem(), nullptr);
  pwSimpleArray<pwColumnVector<double> > columns(1);
  columns.resize(3);
  EXPECT_EQ(columns[2].Len(), 0);
  EXPECT_EQ(columns[2].GetMem(), nullptr);
  EXPECT_EQ(matrices.GetSizeOfType(), static_cast<int>(sizeof(Matrix)));
}

TEST(SimpleArrayOfObjectsTest, GrowingKeepsTheValueBlocksOfEarlierElements) {
  Matrices matrices;
  matrices.push_back(Filled(2, 2, 1));
  void* values = matrices[0].GetMem();
  matrices.push_back(Filled(1, 3, 10));
  EXPECT_EQ(matrices[0].GetMem(), values);
  EXPECT_EQ(pwGetMemRef(values), 1);  // the old element went with the old block
  EXPECT_EQ(matrices[0](1, 1), 4);
  EXPECT_EQ(matrices[1](0, 2), 12);
}

TEST(SimpleArrayOfObjectsTest, AppendedMatrixIsACopyNotAView) {
  Matrices matrices(1);
  Matrix source = Filled(2, 3, 0);
  matrices.Concat(source);
  EXPECT_EQ(matrices[1].ColumnLen(), 2);
  EXPECT_EQ(matrices[1].LineLen(), 3);
  EXPECT_NE(matrices[1].GetMem(), source.GetMem());
  source(0, 0) = 99;
  EXPECT_EQ(matrices[1](0, 0), 0);
}

TEST(SimpleArrayOfObjectsTest, ReorderingExchangesWholeElements) {
  // A copy of a matrix shares its values, so exchanging by copies would leave
  // both places with one value; the array exchanges the objects themselves.
  Matrices matrices;
  for (double first : {1.0, 5.0, 9.0}) matrices.push_back(Filled(2, 2, first));
  matrices.InverseOrder();
  EXPECT_EQ(matrices[0](0, 0), 9);
  EXPECT_EQ(matrices[1](0, 0), 5);
  EXPECT_EQ(matrices[2](0, 0), 1);
  matrices.CycleRightShift(1);
  EXPECT_EQ(matrices[0](0, 0), 1);
  EXPECT_EQ(matrices[1](0, 0), 9);
  matrices.Remove(0);
  matrices.Insert(Filled(1, 1, 7), 1);
  EXPECT_EQ(matrices[0](0, 0), 9);
  EXPECT_EQ(matrices[1](0, 0), 7);
  EXPECT_EQ(matrices[2](0, 0), 5);
}

TEST(SimpleArrayOfObjectsTest, RemovingFromASharedArrayDetachesTheKeptElements) {
  Matrices owner;
  owner.push_back(Filled(1, 1, 1));
  owner.push_back(Filled(1, 1, 2));
  Matrices window;
  window.SetSubWindow(owner, 0, 2);
  window.Remove(1);
  window[0](0, 0) = 50;
  EXPECT_EQ(owner[0](0, 0), 1);
}

TEST(SimpleArrayOfObjectsTest, ReleasingTheLastBlockFreesEveryElementsValues) {
  // The sanitizer build reports any value block left behind.
  pwSimpleArray<pwLineVector<double> > lines(3);
  for (int i = 0; i < 3; ++i) lines[i].Set(i + 1);
  Matrices matrices;
  matrices.Concat(Filled(3, 3, 0));
  matrices.Concat(matrices);
  matrices.Clear();
  lines.RemoveLast();
}

}  // namespace
