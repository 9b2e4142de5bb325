// The registry through which a dying drawing object tells the contexts
// that refer to it.
#include <gtest/gtest.h>

#include <vector>

#include "DrawObjectWatch.h"
#include "FGColor.h"

namespace {

// Checks the watcher registry with a recorder that notes each object reported as gone and can
// register itself again from inside the report. Registrations are counted per object, and pens
// leaving an inner scope set off the reports to recorders that outlive them.
struct Recorder : DrawObjectWatcher {
  std::vector<const MHandle*> gone;
  // When set, the next announcement re-registers for this object.
  const MHandle* rewatch = nullptr;
  void DrawObjectGone(const MHandle* object) override {
    gone.push_back(object);
    if (rewatch) WatchDrawObject(rewatch, this);
    rewatch = nullptr;
  }
};

TEST(DrawObjectWatch, RegistrationsTable) {
  FGColor a, b;
  Recorder one, two;
  WatchDrawObject(&a, &one);
  WatchDrawObject(&a, &one);  // twice counts once
  WatchDrawObject(&a, &two);
  WatchDrawObject(&b, &one);
  EXPECT_EQ(2, DrawObjectWatcherCount(&a));
  EXPECT_EQ(1, DrawObjectWatcherCount(&b));
  UnwatchDrawObject(&a, &two);
  UnwatchDrawObject(&a, &two);  // nothing left to remove
  EXPECT_EQ(1, DrawObjectWatcherCount(&a));
  // A null object or null watcher is ignored and leaves the counts as they were.
  WatchDrawObject(nullptr, &one);
  WatchDrawObject(&a, nullptr);
  EXPECT_EQ(1, DrawObjectWatcherCount(&a));
  UnwatchAllDrawObjects(&one);
  EXPECT_EQ(0, DrawObjectWatcherCount(&a));
  EXPECT_EQ(0, DrawObjectWatcherCount(&b));
  EXPECT_TRUE(one.gone.empty());
}

TEST(DrawObjectWatch, DyingObjectTellsEachWatcherOnce) {
  Recorder one, two;
  const MHandle* address;
  {
    FGColor pen;
    // Kept for comparison only; the pen no longer exists when it is used.
    address = &pen;
    WatchDrawObject(&pen, &one);
    WatchDrawObject(&pen, &two);
  }
  EXPECT_EQ((std::vector<const MHandle*>{address}), one.gone);
  EXPECT_EQ((std::vector<const MHandle*>{address}), two.gone);
  EXPECT_EQ(0, DrawObjectWatcherCount(address));
}

TEST(DrawObjectWatch, WatcherMayRegisterAgainWhileTold) {
  FGColor other;
  Recorder one;
  {
    FGColor pen;
    WatchDrawObject(&pen, &one);
    one.rewatch = &other;
  }
  EXPECT_EQ(1u, one.gone.size());
  EXPECT_EQ(1, DrawObjectWatcherCount(&other));
  // Needed because the recorder is destroyed before the other pen, whose end would then be
  // reported to a dead watcher.
  UnwatchAllDrawObjects(&one);
}

}  // namespace
