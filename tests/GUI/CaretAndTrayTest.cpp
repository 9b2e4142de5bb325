// The caret's count and the taskbar icon's native object, below the script
// classes: only carets that were made count, a refused one neither blocks
// the next nor keeps the first one's caret; the taskbar icon adds, changes
// and removes its one icon (id 0) of its window. And the binding groups of
// both classes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <windows.h>

#include "CARET.h"
#include "GuiBindings.h"
#include "platform/testhooks.h"
#include "tbicon.h"

namespace {

class CaretAndTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Window = CreateWindowExA(0, "STATIC", "native", WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, 0, 0, 0, nullptr);
    ASSERT_NE(0u, Window);
    ASSERT_EQ(0, GCaret::CaretCount);
  }
  void TearDown() override {
    DestroyWindow(Window);
    ZkPumpMessages();
  }
  HWND Window = 0;
};

TEST_F(CaretAndTrayTest, OnlyMadeCaretsCount) {
  auto* first = new GCaret();
  ASSERT_TRUE(first->Create(Window, 2, 10));
  EXPECT_EQ(1, GCaret::CaretCount);
  EXPECT_TRUE(SetCaretPos(3, 4));  // the caret exists

  auto* refused = new GCaret();
  EXPECT_FALSE(refused->Create(Window, 2, 10));
  EXPECT_EQ(HWND(0), refused->Window());
  EXPECT_EQ(1, GCaret::CaretCount);

  // The first goes while the refused one lives: so does its caret.
  delete first;
  EXPECT_EQ(0, GCaret::CaretCount);
  EXPECT_FALSE(SetCaretPos(3, 4));

  auto* next = new GCaret();
  EXPECT_TRUE(next->Create(Window, 1, 1));
  delete refused;
  EXPECT_EQ(1, GCaret::CaretCount);
  EXPECT_TRUE(SetCaretPos(5, 6));
  delete next;
  EXPECT_EQ(0, GCaret::CaretCount);
}

TEST_F(CaretAndTrayTest, CaretOfAGoneWindowLeavesTheNextCaretAlone) {
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  auto* caret = new GCaret();
  ASSERT_TRUE(caret->Create(other, 2, 10));
  DestroyWindow(other);
  // Someone else's caret, made after the window took ours along.
  ASSERT_TRUE(CreateCaret(Window, 0, 1, 1));
  delete caret;
  EXPECT_EQ(0, GCaret::CaretCount);
  EXPECT_TRUE(DestroyCaret());
}

TEST_F(CaretAndTrayTest, TaskbarIconKeepsOneIconOfItsWindow) {
  HICON image = LoadIconA(0, IDI_APPLICATION);
  const int before = ZkNotifyIconCount();
  auto* icon = new GTaskbarIcon(Window);
  ASSERT_TRUE(icon->Add(image, std::string(70, 'x').c_str()));
  char tip[80] = "";
  ASSERT_TRUE(ZkNotifyIconTip(Window, 0, tip, sizeof tip));
  EXPECT_EQ(std::string(63, 'x'), tip);

  GTaskbarIcon second(Window);
  EXPECT_FALSE(second.Add(image, "second"));
  EXPECT_FALSE(second.ChangeTip("never added"));

  EXPECT_TRUE(icon->ChangeTip("short"));
  EXPECT_TRUE(icon->ChangeIcon(image));
  ASSERT_TRUE(ZkNotifyIconTip(Window, 0, tip, sizeof tip));
  EXPECT_STREQ("short", tip);
  EXPECT_EQ(icon->TaskbarIconWindow(), Window);

  // The window's going takes the icon from the area.
  icon->ClearTaskbarScriptValue();
  EXPECT_EQ(before, ZkNotifyIconCount());
  EXPECT_FALSE(icon->ChangeTip("late"));
  delete icon;
  EXPECT_EQ(before, ZkNotifyIconCount());
}

TEST(CaretAndTrayBindings, EachGroupHasItsRecordsOnce) {
  struct Group {
    ZkBindingGroup (*Make)();
    int Count;
    std::string Prefix;
  } groups[] = {
      {GTaskbarIconBindings, 6, "GTaskbarIcon::"},
      {GCaretBindings, 7, "GCaret::"},
  };
  for (const Group& g : groups) {
    const ZkBindingGroup group = g.Make();
    ASSERT_EQ(g.Count, group.Count) << g.Prefix;
    std::set<std::string> signatures;
    for (int i = 0; i < group.Count; ++i) {
      ASSERT_NE(group.Records[i].Handler, nullptr) << g.Prefix << i;
      const std::string signature = group.Records[i].Signature;
      EXPECT_EQ(0, signature.compare(0, g.Prefix.size(), g.Prefix)) << signature;
      EXPECT_TRUE(signatures.insert(signature).second) << signature;
    }
  }
}

}  // namespace
