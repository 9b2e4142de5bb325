// The custom-control library bwcc32: BWCCRegister gives the instance the
// global check-box class "BorCheck", whose windows are check boxes whatever
// type their style names, and which the dialog templates of another
// module find by name.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "ControlTestSupport.h"
#include "../WindowTestSupport.h"

namespace {

// Loads the custom-control library at run time, has it register its check-box class for this
// program, and then clicks one window of each style to see which button type it took. The function
// pointer comes from GetProcAddress, so the tests need no import library. The fixture holds the
// module for the length of a test and releases it in TearDown.
typedef BOOL (*Registration)(HINSTANCE);

class CustomCheckClassTest : public controltest::ControlTest {
 protected:
  void SetUp() override {
    controltest::ControlTest::SetUp();
    Library = LoadLibraryA("bwcc32.dll");
    ASSERT_NE(Library, 0u);
    Register = reinterpret_cast<Registration>(GetProcAddress(Library, "BWCCRegister"));
    ASSERT_NE(Register, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, so the library may not have been
    // loaded.
    if (Library) FreeLibrary(Library);
    controltest::ControlTest::TearDown();
  }
  HMODULE Library = 0;
  Registration Register = nullptr;
};

TEST_F(CustomCheckClassTest, EveryStyleIsACheckBoxThatClicksAsItsKind) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  ASSERT_TRUE(Register(instance));
  EXPECT_TRUE(Register(instance)) << "a second registration";
  WNDCLASSA found;
  ASSERT_TRUE(GetClassInfoA(instance, "BorCheck", &found));
  EXPECT_TRUE(found.style & CS_GLOBALCLASS);
  struct Case {
    DWORD style;
    DWORD type;  // what the window holds
    // One entry per click, so its length also sets the number of clicks. An automatic type moves
    // on by itself, {1, 2, 0} for three states, while BS_CHECKBOX leaves the check to its owner
    // and stays at 0.
    std::vector<LRESULT> checksAfterEachClick;
  } cases[] = {
      {0, BS_AUTOCHECKBOX, {1, 0}},
      {BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX, {1, 0}},
      {BS_AUTORADIOBUTTON, BS_AUTOCHECKBOX, {1, 0}},
      {BS_AUTOCHECKBOX, BS_AUTOCHECKBOX, {1, 0}},
      {BS_CHECKBOX, BS_CHECKBOX, {0, 0}},
      {BS_AUTO3STATE, BS_AUTO3STATE, {1, 2, 0}},
      {BS_3STATE | BS_LEFTTEXT, BS_3STATE, {0}},
  };
  for (const Case& c : cases) {
    HWND check = Child("BorCheck", "Tick", c.style | WS_GROUP, 10, 10, 80, 16, 7);
    ASSERT_NE(check, HWND(0)) << c.style;
    EXPECT_EQ(GetWindowLongA(check, GWL_STYLE) & BS_TYPEMASK, LONG(c.type)) << c.style;
    // The low 16 bits outside the type must survive unchanged, such as BS_LEFTTEXT in the last
    // case. The mask 0xFFFF drops the general window styles above them.
    EXPECT_EQ(GetWindowLongA(check, GWL_STYLE) & ~BS_TYPEMASK & 0xFFFF, LONG(c.style & ~BS_TYPEMASK)) << c.style;
    std::vector<LRESULT> seen;
    for (size_t i = 0; i < c.checksAfterEachClick.size(); ++i) {
      SendMessageA(check, BM_CLICK, 0, 0);
      seen.push_back(SendMessageA(check, BM_GETCHECK, 0, 0));
    }
    EXPECT_EQ(seen, c.checksAfterEachClick) << c.style;
    EXPECT_EQ(SendMessageA(check, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_BUTTON));
    DestroyWindow(check);
  }
}

}  // namespace
