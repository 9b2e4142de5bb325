// The hosts' main window: a real overlapped window of a "ZELKWINDOW" class,
// the thread's class-library main window, that ends the application on
// message 0x465 and on being closed, and stays hidden in batch mode.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <vector>

#include "TestFiles.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"
#include "platform/winicon.h"
#include "platform/winresource.h"
#include "platform/zkpresent.h"
#include "platform/zkwindowsurface.h"
#include "res/ResourceTemplates.h"
#include "zelkwnd.h"

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkSetUnattended(FALSE);
    window_ = CreateMainWindows((HINSTANCE)GetModuleHandleA(nullptr), "Sales", "AA_ZELK_ICON", nullptr);
    ASSERT_NE(window_, nullptr);
    hwnd_ = GetMainWindowHandle(window_);
  }
  void TearDown() override {
    DestroyMainWindows(window_);
    ZkSetUnattended(FALSE);
    // Nothing of the window may be left for the next test's loop.
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    }
  }
  // The quit message the window left, if any, with its code.
  bool TakeQuit(int* code) {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        *code = (int)msg.wParam;
        return true;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return false;
  }

  ZelkMainWindow* window_ = nullptr;
  HWND hwnd_ = 0;
};

TEST_F(MainWindowTest, IsAnOverlappedWindowOfAZelkWindowClass) {
  char name[64] = {};
  ASSERT_GT(GetClassNameA(hwnd_, name, sizeof name), 0);
  EXPECT_EQ(strncmp(name, "ZELKWINDOW", 10), 0) << name;
  char title[64] = {};
  GetWindowTextA(hwnd_, title, sizeof title);
  EXPECT_STREQ(title, "Sales");
  DWORD style = (DWORD)GetWindowLongA(hwnd_, GWL_STYLE);
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, (DWORD)WS_OVERLAPPEDWINDOW);
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_EQ(GetParent(hwnd_), (HWND)0);
  // It is the thread's class-library main window.
  ASSERT_NE(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(AfxGetMainWnd()->m_hWnd, hwnd_);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd_), AfxGetMainWnd());
}

TEST_F(MainWindowTest, WithoutTheIconResourceItHasNoIcon) {
  EXPECT_EQ(IsMainWindowIconCarried(window_), 0);
  EXPECT_EQ(SendMessageA(hwnd_, WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(MainWindowTest, TheEndMessageAndClosingEndTheApplicationAndKeepTheWindow) {
  struct Case {
    const char* How;
    UINT Message;
    WPARAM WParam;
  } cases[] = {
      {"end of the application", WM_ZELK_END_APPLICATION, 0},
      {"WM_CLOSE", WM_CLOSE, 0},
      {"the close command", WM_SYSCOMMAND, SC_CLOSE},
  };
  for (const Case& c : cases) {
    ShowWindow(hwnd_, SW_SHOW);
    PostMessageA(hwnd_, c.Message, c.WParam, 0);
    int code = -1;
    EXPECT_TRUE(TakeQuit(&code)) << c.How;
    EXPECT_EQ(code, 0) << c.How;
    EXPECT_TRUE(IsWindow(hwnd_)) << c.How;
  }
}

TEST_F(MainWindowTest, DestroyingTheWindowsLeavesNoQuitBehind) {
  DestroyMainWindows(window_);
  window_ = nullptr;
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  int code = -1;
  EXPECT_FALSE(TakeQuit(&code));
}

TEST_F(MainWindowTest, BatchModeHidesTheWindowAndKeepsTheProcessOffTheDisplay) {
  ShowWindow(hwnd_, SW_SHOW);
  ASSERT_TRUE(IsWindowVisible(hwnd_));
  SetBatch(window_, 1);
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_EQ(IsMainWindowBatch(window_), 1);
  EXPECT_TRUE(ZkIsUnattended());
  // Boxes answer unseen: the default button, with no user to wait for.
  EXPECT_EQ(MessageBoxA(hwnd_, "text", "caption", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

TEST_F(MainWindowTest, KeepsTheProcessorAndTheConsole) {
  Processor* processor = reinterpret_cast<Processor*>(&window_);
  SetProcessor(window_, processor);
  EXPECT_EQ(GetMainWindowProcessor(window_), processor);
  SetProcessor(window_, nullptr);
  EXPECT_EQ(GetMainWindowProcessor(window_), nullptr);
  EXPECT_EQ(HasMainWindowConsole(window_), 0);
  SetConsole(window_, 1);
  EXPECT_EQ(HasMainWindowConsole(window_), 1);
}

// A module that carries "AA_ZELK_ICON": a group of one 16 x 16 icon of one
// colour, in a copy of the test container.
class CarriedIconTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kColour = 0x00AA5500;
  void SetUp() override {
    const std::string image = ReadFile(ProgramFolder() + "zktestlib.so");
    ASSERT_GT(image.size(), 1000u) << "zktestlib.so is built beside the tests";
    Folder.Write("iconic.so", image);
    // The icon image: BITMAPINFOHEADER, 16 x 32 (colour and mask), 32 bits,
    // the colour rows, then the mask rows (0: the colour shows), 4 bytes each.
    std::vector<uint8_t> icon(40 + 16 * 16 * 4 + 16 * 4, 0);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; i++) icon[at + i] = (uint8_t)(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 16);
    put32(8, 32);
    icon[12] = 1;   // planes
    icon[14] = 32;  // bits per pixel
    for (int i = 0; i < 16 * 16; i++) put32(40 + 4 * i, kColour);
    zk::GroupDirectory group;
    group.Type = zk::kGroupIcon;
    zk::GroupEntry entry;
    entry.Width = 16;
    entry.Height = 16;
    entry.Planes = 1;
    entry.BitCount = 32;
    entry.BytesInRes = (uint32_t)icon.size();
    entry.ID = 1;
    group.Entries.push_back(entry);
    zk::ResourceItem image1;
    image1.TypeID = 3;  // RT_ICON
    image1.NameID = 1;
    image1.Language = 0x409;
    image1.Data = icon;
    zk::ResourceItem directory;
    directory.TypeID = 14;  // RT_GROUP_ICON
    directory.Name = "AA_ZELK_ICON";
    directory.Language = 0x409;
    directory.Data = zk::BuildGroupDirectory(group);
    const std::vector<uint8_t> section = zk::BuildResourceSection({image1, directory});
    const std::string path = Folder / "iconic.so";
    ASSERT_TRUE(zk::WriteImageResources(path.c_str(), section.data(), section.size()));
    Module = LoadLibraryA(path.c_str());
    ASSERT_NE(Module, 0u);
  }
  void TearDown() override {
    if (Module) FreeLibrary(Module);
  }
  TempFolder Folder;
  HMODULE Module = 0;
};

TEST_F(CarriedIconTest, TheCarriedIconIsTheWindowsAndStandsInItsCaption) {
  ZkSetUnattended(FALSE);
  ZelkMainWindow* window = CreateMainWindows((HINSTANCE)Module, "Iconic", "AA_ZELK_ICON", nullptr);
  ASSERT_NE(window, nullptr);
  HWND hwnd = GetMainWindowHandle(window);
  EXPECT_EQ(IsMainWindowIconCarried(window), 1);
  HICON big = (HICON)SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0);
  HICON small = (HICON)SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0);
  ASSERT_NE(big, 0u);
  EXPECT_EQ(big, small);
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(big, &info));
  BITMAP colour = {};
  ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof colour, &colour));
  // Loaded at the system's icon size.
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), colour.bmWidth);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), colour.bmHeight);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // Shown, the caption carries it at its left: frame 4, then 2 pixels in
  // and 1 down.
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  uint32_t pixels[2] = {0, 0};
  RECT corner{4 + 2, 4 + 1, 4 + 2 + 1, 4 + 1 + 1}, last{4 + 2 + 15, 4 + 1 + 15, 4 + 2 + 16, 4 + 1 + 16};
  zk::ReadSurfacePixels(hwnd, corner, &pixels[0], 1);
  zk::ReadSurfacePixels(hwnd, last, &pixels[1], 1);
  EXPECT_EQ(kColour, pixels[0]);
  EXPECT_EQ(kColour, pixels[1]);
  // A name the module does not carry gives no icon.
  DestroyMainWindows(window);
  window = CreateMainWindows((HINSTANCE)Module, "Plain", "NO_SUCH_ICON", nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(IsMainWindowIconCarried(window), 0);
  DestroyMainWindows(window);
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
  }
}

TEST(MainWindowNull, CallsWithoutAWindowDoNothing) {
  SetBatch(nullptr, 1);
  SetProcessor(nullptr, nullptr);
  SetConsole(nullptr, 1);
  DestroyMainWindows(nullptr);
  EXPECT_EQ(GetMainWindowHandle(nullptr), (HWND)0);
  EXPECT_EQ(IsMainWindowBatch(nullptr), 0);
  EXPECT_FALSE(ZkIsUnattended());
}

}  // namespace
