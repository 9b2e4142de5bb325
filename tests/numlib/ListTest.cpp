// The intrusive lists: ring and chain order, moving between lists, and what
// a dying head takes with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pwList.h"

namespace {

// Heap elements that log their deletion and may refuse it (as a counted
// object with owners left does).
template <class Link>
struct Element : public Link {
  Element(char name, std::string* log, bool deletable = true) : Name(name), Log(log), Deletable(deletable) {}
  ~Element() override { *Log += Name; }
  int IsAllowDelete() const override { return Deletable ? 1 : 0; }
  char Name;
  std::string* Log;
  bool Deletable;
};

// The names along Next from the element after `from` back to `from`.
template <class Link>
std::string RingAfter(Link* from) {
  std::string names;
  for (Link* e = from->Next(); e != from; e = e->Next()) names += static_cast<Element<Link>*>(e)->Name;
  return names;
}

TEST(List1kTest, AddInsertsRightAfterTheHead) {
  std::string log;
  Element<pwList1kHead> a('a', &log);
  EXPECT_EQ(a.Len(), 1);
  EXPECT_EQ(a.Next(), &a);
  auto* b = new Element<pwList1kHead>('b', &log);
  auto* c = new Element<pwList1kHead>('c', &log);
  EXPECT_EQ(a.Add(b), b);
  a.Add(c);
  EXPECT_EQ(RingAfter<pwList1kHead>(&a), "cb");
  EXPECT_EQ(a.Len(), 3);
  EXPECT_EQ(b->Len(), 3);
  EXPECT_EQ(c->Len(), 3);

  EXPECT_EQ(a.Remove(), c);
  EXPECT_EQ(RingAfter<pwList1kHead>(&a), "b");
  EXPECT_EQ(c->Next(), c);
  EXPECT_EQ(c->Remove(), c);  // alone: itself, still alone
  EXPECT_EQ(c->Next(), c);
  delete c;
  EXPECT_EQ(log, "c");
}

TEST(List2kTest, AddBeforeTheHeadAppends) {
  std::string log;
  Element<pwList2kHead> a('a', &log), b('b', &log), c('c', &log);
  a.AddBefore(&b);
  a.AddBefore(&c);
  EXPECT_EQ(RingAfter<pwList2kHead>(&a), "bc");
  EXPECT_EQ(a.Prev(), &c);
  EXPECT_EQ(b.Prev(), &a);
  c.Remove();
  b.Remove();
}

TEST(List2kTest, AddingAnElementOfAnotherRingMovesIt) {
  std::string log;
  Element<pwList2kHead> a('a', &log), x('x', &log), y('y', &log), e('e', &log);
  x.AddAfter(&e);
  x.AddAfter(&y);  // x y e
  a.AddAfter(&y);
  EXPECT_EQ(RingAfter<pwList2kHead>(&x), "e");
  EXPECT_EQ(RingAfter<pwList2kHead>(&a), "y");
  a.AddAfter(&a);  // next to itself: nothing moves
  EXPECT_EQ(RingAfter<pwList2kHead>(&a), "y");
  y.Remove();
  e.Remove();
}

TEST(List2Test, AddAfterJoinsTheOldNeighbours) {
  std::string log;
  Element<pwList2Head> x('x', &log), y('y', &log), e('e', &log), h('h', &log);
  x.AddAfter(&y);
  x.AddAfter(&e);  // x e y
  EXPECT_EQ(x.Next(), &e);
  h.AddAfter(&e);
  EXPECT_EQ(x.Next(), &y);
  EXPECT_EQ(y.Prev(), &x);
  EXPECT_EQ(h.Next(), &e);
  EXPECT_EQ(e.Prev(), &h);
  EXPECT_EQ(e.Next(), nullptr);

  x.AddAfter(&x);  // next to itself would close the chain into a loop
  EXPECT_EQ(x.Next(), &y);
  EXPECT_EQ(x.Prev(), nullptr);
  e.Remove();
  y.Remove();
}

TEST(ListTest, EqualityComparesTheLinks) {
  pwList2kHead ring1, ring2;
  pwList2Head chain1, chain2;
  pwList1kHead single1, single2;
  EXPECT_EQ(ring1 == ring2, 0);  // each points at itself
  EXPECT_EQ(ring1 != ring2, 1);
  EXPECT_EQ(chain1 == chain2, 1);  // both null
  EXPECT_EQ(single1 == single2, 0);
}

TEST(ListTest, DyingHeadDeletesWhatItMayAndUnlinksTheRest) {
  std::string log;
  auto* kept = new Element<pwList2kHead>('k', &log, false);
  {
    Element<pwList2kHead> head('h', &log);
    head.AddBefore(new Element<pwList2kHead>('1', &log));
    head.AddBefore(kept);
    head.AddBefore(new Element<pwList2kHead>('2', &log));
  }
  EXPECT_EQ(log, "h12");  // its own destructor first, then its ring
  EXPECT_EQ(kept->Next(), kept);
  EXPECT_EQ(kept->Prev(), kept);
  delete kept;
}

TEST(ListTest, EveryKindTakesItsListDown) {
  std::string log;
  {
    Element<pwList1kHead> head('h', &log);
    head.Add(new Element<pwList1kHead>('2', &log));
    head.Add(new Element<pwList1kHead>('1', &log));
  }
  EXPECT_EQ(log, "h12");
  log.clear();
  {
    Element<pwList2Head> middle('m', &log);
    middle.AddAfter(new Element<pwList2Head>('a', &log));
    middle.AddBefore(new Element<pwList2Head>('b', &log));
    middle.Next()->AddAfter(new Element<pwList2Head>('c', &log));
  }
  EXPECT_EQ(log, "macb");  // the chain after the element first, then before it
}

TEST(ListTest, InternalLinkNamesItsObject) {
  int object;
  pwInternalList2k link(&object);
  pwInternalList2k other;
  link.AddAfter(&other);
  EXPECT_EQ(link.GetSelf(), &object);
  EXPECT_EQ(link.Next(), &other);
  pwInternalList2k copy(link);
  EXPECT_EQ(copy.GetSelf(), &object);
  EXPECT_EQ(copy.Next(), &copy);
  copy.SetSelf(nullptr);
  EXPECT_EQ(copy.GetSelf(), nullptr);
  other.Remove();
}

}  // namespace
