// Dying drawing objects announce themselves to the holders that watch, so
// that a holder (a drawing context) can stop using them before their
// handles go.
#include <gtest/gtest.h>

#include <vector>

#include "BGColor.h"
#include "FGColor.h"

namespace {

// Remembers what it was told, and whether the handle was still alive then.
class Holder : public DrawObjectWatcher {
 public:
  void DrawObjectGone(const MHandle* object) override {
    Gone.push_back(object);
    HandleAlive.push_back(GetObjectType(object->GetHandle()) != 0);
  }
  std::vector<const MHandle*> Gone;
  std::vector<bool> HandleAlive;
};

TEST(DrawObjectWatch, DyingPensAndBrushesAnnounceThemselvesBeforeTheirHandleGoes) {
  Holder holder;
  WatchDrawObjects(&holder);
  WatchDrawObjects(&holder);  // watched once
  FGColor* pen = new FGColor(0x00ff0000, 2, FG_DASH);
  BGColor* brush = new BGColor(0x0000ff00, 0x000000ff, 100);
  const MHandle* penAddress = pen;
  const MHandle* brushAddress = brush;
  delete pen;
  delete brush;
  UnwatchDrawObjects(&holder);
  delete new FGColor();  // no longer told
  ASSERT_GE(holder.Gone.size(), 2u);
  EXPECT_EQ(holder.Gone.front(), penAddress);
  EXPECT_TRUE(holder.HandleAlive.front());
  // Each object is told first by its own destructor, then again by the
  // base's (with its handle gone by then); nothing else is announced.
  const std::vector<const MHandle*> expected = {penAddress, penAddress, brushAddress, brushAddress};
  EXPECT_EQ(holder.Gone, expected);
  EXPECT_TRUE(holder.HandleAlive[2]);
}

// A holder that stops watching while it is told is not told again, and the
// others still are.
TEST(DrawObjectWatch, AHolderMayStopWatchingWhileItIsTold) {
  struct Quitter : Holder {
    void DrawObjectGone(const MHandle* object) override {
      Holder::DrawObjectGone(object);
      UnwatchDrawObjects(this);
    }
  } quitter;
  Holder other;
  WatchDrawObjects(&quitter);
  WatchDrawObjects(&other);
  delete new BGColor();
  UnwatchDrawObjects(&other);
  EXPECT_EQ(quitter.Gone.size(), 1u);
  EXPECT_EQ(other.Gone.size(), 2u);
}

}  // namespace
