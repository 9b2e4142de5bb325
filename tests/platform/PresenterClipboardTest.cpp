// The process's clipboard meeting a display's through the presenter: text
// published in UTF-8 when the clipboard closes after a change, another
// program's text fetched when it opens, and whether a user is present.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/winclip.h"
#include "platform/zkpresent.h"
#include "win/Presenter.h"
#include "win/ScriptedAnswers.h"

namespace {

std::vector<std::string> gPublished;
const char* gForeign = nullptr;  // what another program put on the display's clipboard
BOOL gRunning = TRUE;

void FakeWake() {}
void FakeStop() {}
BOOL FakeRunning() { return gRunning; }
void FakePublish(const char* utf8) { gPublished.push_back(utf8); }
char* FakeFetch() { return gForeign ? strdup(gForeign) : nullptr; }
void FakeFree(char* text) { free(text); }
const ZkPresenter kDisplay = {FakeWake, FakeStop, FakeRunning, FakePublish, FakeFetch, FakeFree};

class PresenterClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gPublished.clear();
    gForeign = nullptr;
    gRunning = TRUE;
    zk::win::UsePresenter(&kDisplay);
  }
  void TearDown() override {
    zk::win::UsePresenter(nullptr);
    if (OpenClipboard(0)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  static void Put(UINT format, const void* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    ASSERT_NE(0u, SetClipboardData(format, block));
  }
  static std::u16string Unicode() {
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    if (!block) return u"(none)";
    std::u16string text((const char16_t*)GlobalLock(block));
    GlobalUnlock(block);
    return text;
  }
};

TEST_F(PresenterClipboardTest, ClosingAfterAChangePublishesTheTextInUtf8) {
  struct Case {
    const char* Name;
    std::u16string Text;
    std::string Utf8;
  } cases[] = {
      {"ASCII", u"plain", "plain"},
      {"Latin and euro", u"Gr\u00FC\u00DFe \u20AC", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
      {"beyond the BMP", u"\U0001F600!", "\xF0\x9F\x98\x80!"},
  };
  for (const Case& c : cases) {
    gPublished.clear();
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    Put(CF_UNICODETEXT, c.Text.c_str(), (c.Text.size() + 1) * sizeof(char16_t));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ((std::vector<std::string>{c.Utf8}), gPublished) << c.Name;
  }
  // Opened and closed without a change: nothing goes out.
  gPublished.clear();
  ASSERT_TRUE(OpenClipboard(0));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_TRUE(gPublished.empty());
  // A change without text publishes the empty text (the display's clipboard
  // then holds nothing of another program's).
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ((std::vector<std::string>{""}), gPublished);
}

TEST_F(PresenterClipboardTest, AnotherProgramsTextReplacesTheContentsOnOpening) {
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  Put(CF_UNICODETEXT, u"ours", sizeof u"ours");
  ASSERT_TRUE(CloseClipboard());
  gForeign = "x \xE2\x86\x92 y";
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_EQ(u"x \u2192 y", Unicode());
  EXPECT_EQ(0u, GetClipboardOwner());
  ASSERT_TRUE(CloseClipboard());
  // Nothing from another program: the process's own contents stay.
  gForeign = nullptr;
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_EQ(u"x \u2192 y", Unicode());
  ASSERT_TRUE(CloseClipboard());
  // Without a presenter the display's clipboard is not asked.
  zk::win::UsePresenter(nullptr);
  gForeign = "not seen";
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_EQ(u"x \u2192 y", Unicode());
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(PresenterClipboardTest, AUserIsPresentOnlyWhileTheDisplayIsThere) {
  EXPECT_TRUE(zk::win::UserPresent());
  EXPECT_TRUE(ZkIsPresenting());
  gRunning = FALSE;  // the display went away
  EXPECT_FALSE(zk::win::UserPresent());
  EXPECT_FALSE(ZkIsPresenting());
  gRunning = TRUE;
  ZkSetUnattended(TRUE);
  EXPECT_FALSE(zk::win::UserPresent());
  ZkSetUnattended(FALSE);
  zk::win::UsePresenter(nullptr);
  // ZELK_DISPLAY=headless (as CTest sets it): no presenter, no user.
  setenv("ZELK_DISPLAY", "headless", 1);
  EXPECT_FALSE(zk::win::UserPresent());
}

TEST_F(PresenterClipboardTest, TheDisplaysFocusActivatesOnlyWindowsThatTakeActivation) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "PCFOCUS";
  RegisterClassA(&wc);
  HWND first = CreateWindowExA(0, "PCFOCUS", "first", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
  HWND never = CreateWindowExA(WS_EX_NOACTIVATE, "PCFOCUS", "never", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, 0, 0, 0,
                               nullptr);
  HWND other = CreateWindowExA(0, "PCFOCUS", "other", WS_POPUP | WS_VISIBLE, 120, 0, 50, 50, 0, 0, 0, nullptr);
  SetActiveWindow(first);
  MSG msg;
  struct Case {
    HWND Focused;
    HWND ActiveAfter;
  } cases[] = {{never, first}, {other, other}, {never, other}, {first, first}};
  for (const Case& c : cases) {
    zk::win::PresenterHost()->Focus(c.Focused, TRUE);
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(c.ActiveAfter, GetActiveWindow());
  }
  for (HWND hwnd : {first, never, other}) DestroyWindow(hwnd);
}

}  // namespace
