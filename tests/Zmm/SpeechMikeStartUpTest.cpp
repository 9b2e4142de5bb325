// SpeechMike's start-up when its worker cannot make its window: the
// constructor gives up after the five seconds it waits, with core error 2;
// a microphone made afterwards opens and lights as usual.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <chrono>

#include "ProcessorHarness.h"
#include "TestFiles.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"

namespace {

LRESULT CALLBACK RefuseCreation(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return -1;
  return DefWindowProcA(window, message, wParam, lParam);
}

class SpeechMikeStartUp : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    setenv("ZELK_WINDIR", folder_.Path().c_str(), 1);
    folder_.Write("events", "");
    folder_.Write("zelkmedia.ini", "[DictCtrl]\nEvents=" + folder_ / "events" + "\nLights=" + folder_ / "lights.txt" +
                                       "\n[SoundCards]\nList=no\n");
    ASSERT_EQ(Run("Zelk->Load(\"soundcap\");"), 0);
  }
  void TearDown() override {
    ProcessorFixture::TearDown();
    unsetenv("ZELK_WINDIR");
  }
  TempFolder folder_;
};

TEST_F(SpeechMikeStartUp, WorkerWithoutAWindowEndsTheConstructionAfterFiveSeconds) {
  // The worker's class, registered first under the module's instance, so
  // that the worker finds it made and its window is refused.
  const HINSTANCE module = GetModuleHandleA("mediakit");
  ASSERT_NE(module, HINSTANCE(0));
  WNDCLASSA type = {};
  type.lpfnWndProc = RefuseCreation;
  type.hInstance = module;
  type.lpszClassName = "SpeechMikeWnd";
  ASSERT_NE(RegisterClassA(&type), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run("new refused = instance SpeechMike();"), ERR_INNER_ERROR);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(waited.count(), 4990);
  EXPECT_LT(waited.count(), 10000);
  ASSERT_TRUE(UnregisterClassA("SpeechMikeWnd", module));

  EXPECT_EQ(Run("new mike = instance SpeechMike(); mike->SetLight(10, TRUE); mike = 0;"), 0);
  EXPECT_EQ(folder_.Read("lights.txt"), "10\n");
}

}  // namespace
