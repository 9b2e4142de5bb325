// pwSimpleArray of polynomials and of contours: a polynomial's copies share
// its coefficient block, so reallocating the array keeps each block; a
// contour's copies own their points, so a copied array shares nothing; the
// last holder of a block destroys the elements first to last.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "pwContour.h"
#include "pwSpline.h"

namespace {

typedef pwPolynom<double> Polynom;

Polynom Power(std::vector<double> koef) {
  pwColumnVector<double> k(static_cast<int>(koef.size()));
  for (size_t i = 0; i < koef.size(); ++i) k[static_cast<int>(i)] = koef[i];
  return Polynom(k, 0.0, Polynom::POWER_KOEF);
}

TEST(SimpleArrayOfPolynomsTest, ReallocationKeepsEachPolynomialsBlock) {
  pwSimpleArray<Polynom> polys(2);
  polys[0] = Power({1, 0, 0});
  polys[1] = Power({2, 1});
  void* first = polys[0].GetMem();
  void* second = polys[1].GetMem();
  Polynom held(polys[1]);  // a second holder of the second block
  EXPECT_EQ(pwGetMemRef(first), 1);
  EXPECT_EQ(pwGetMemRef(second), 2);

  struct {
    const char* what;
    std::function<void()> act;
    int length;
    int at;  // where the two polynomials stand afterwards
  } steps[] = {
      {"grow", [&] { polys.ReSet(5); }, 5, 0},
      {"append", [&] { polys.push_back(Power({3})); }, 6, 0},
      {"insert", [&] { polys.Insert(Power({4}), 0); }, 7, 1},
      {"remove", [&] { polys.Remove(0); }, 6, 0},
      {"shrink", [&] { polys.ReSet(2); }, 2, 0},
  };
  for (auto& s : steps) {
    s.act();
    ASSERT_EQ(polys.Len(), s.length) << s.what;
    EXPECT_EQ(polys[s.at].GetMem(), first) << s.what;
    EXPECT_EQ(polys[s.at + 1].GetMem(), second) << s.what;
    EXPECT_EQ(pwGetMemRef(first), 1) << s.what;
    EXPECT_EQ(pwGetMemRef(second), 2) << s.what;
    EXPECT_EQ(polys[s.at](3.0), 9.0) << s.what;
    EXPECT_EQ(polys[s.at + 1](3.0), 7.0) << s.what;
  }
  polys.Clear();
  EXPECT_EQ(pwGetMemRef(second), 1);
  EXPECT_EQ(held(1.0), 3.0);
}

pwSimpleContour2D Square(double side) {
  pwSimpleContour2D c;
  c.Init(4);
  c[0] = pwVec2(0, 0);
  c[1] = pwVec2(side, 0);
  c[2] = pwVec2(side, side);
  c[3] = pwVec2(0, side);
  return c;
}

TEST(SimpleArrayOfPolynomsTest, CopiedContourArrayOwnsItsPoints) {
  pwSimpleArray<pwSimpleContour2D> contours(2);
  contours[0] = Square(1);
  contours[1] = Square(2);
  pwSimpleArray<pwSimpleContour2D> copy(contours);
  pwSimpleArray<pwSimpleContour2D> assigned;
  assigned = contours;
  for (pwSimpleArray<pwSimpleContour2D>* other : {&copy, &assigned}) {
    ASSERT_EQ(other->Len(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NE((*other)[i].GetMem(), contours[i].GetMem());
      EXPECT_EQ(pwGetMemRef((*other)[i].GetMem()), 1);
      EXPECT_EQ((*other)[i].GetS(), contours[i].GetS());
    }
    (*other)[1][2] = pwVec2(5, 5);
  }
  EXPECT_EQ(contours[1][2].x, 2.0);
  EXPECT_EQ(contours[1].GetS(), 4.0);
  // Growing keeps the points of the contours already there.
  contours.ReSet(3);
  EXPECT_EQ(contours[0].GetLengthOfCurve(), 4.0);
  EXPECT_EQ(contours[1].GetS(), 4.0);
  EXPECT_EQ(contours[2].Len(), 0);
}

// A polynomial that records the order in which elements are destroyed.
std::vector<int> destroyed;

class CountedPolynom : public Polynom {
 public:
  CountedPolynom() : Id(-1) {}
  CountedPolynom(const CountedPolynom& other) : Polynom(other), Id(other.Id) {}
  CountedPolynom& operator=(const CountedPolynom& other) {
    Polynom::operator=(other);
    Id = other.Id;
    return *this;
  }
  ~CountedPolynom() override { destroyed.push_back(Id); }
  int Id;
};

TEST(SimpleArrayOfPolynomsTest, LastHolderDestroysTheElementsFirstToLast) {
  destroyed.clear();
  {
    pwSimpleArray<CountedPolynom> polys(4);
    for (int i = 0; i < 4; ++i) polys[i].Id = i;
    destroyed.clear();
    pwSimpleArray<CountedPolynom> window;
    window.SetSubWindow(polys, 1, 2);
    polys.Clear();  // the window still holds the block
    EXPECT_TRUE(destroyed.empty());
  }
  EXPECT_EQ(destroyed, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
