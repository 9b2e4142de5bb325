// The common dialogs answered from the scripted queue: what their hooks
// see, what they write back, and the failures they report.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/testhooks.h"
#include "platform/wincommdlg.h"

namespace {

// What FileHook and HelpSubclass saw, in order of arrival. The hooks are plain callbacks with no
// access to the fixture, so they share state through globals, and SetUp empties this list before
// each test.
std::vector<std::string> gHookSeen;
HWND gOwner = 0;
// A one-shot switch: FileHook clears it while refusing, so the following file is accepted.
bool gRefuseFirstOk = false;
// The window procedure that HelpSubclass replaced. FileHook stores it at WM_INITDIALOG, and the
// subclass needs it to pass on whatever it does not handle itself.
WNDPROC gHookWindowOld = nullptr;

// The hook window's subclass, as a class library installs it: the help
// notification becomes its help command.
LRESULT CALLBACK HelpSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Help is swallowed here and never reaches the old procedure, so FileHook logs no "notify -605"
  // for it.
  if (message == WM_NOTIFY && ((NMHDR*)lParam)->code == CDN_HELP) {
    gHookSeen.push_back("help command");
    return 0;
  }
  return CallWindowProcA(gHookWindowOld, hwnd, message, wParam, lParam);
}

// Logs the two messages the tests care about. WM_INITDIALOG brings the OPENFILENAMEA itself in
// lParam, while WM_NOTIFY brings an OFNOTIFYA. Returning FALSE leaves the rest to the default
// handling.
UINT_PTR CALLBACK FileHook(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    OPENFILENAMEA* ofn = (OPENFILENAMEA*)lParam;
    char cls[16];
    GetClassNameA(GetParent(hwnd), cls, sizeof cls);
    // The hook runs in a child window, so the dialog is its parent. The owner's state is sampled
    // now because it must be disabled while the dialog is up, and the tests see it enabled again
    // afterwards.
    gHookSeen.push_back(std::string("init data=") + std::to_string(ofn->lCustData) + " parent=" + cls +
                        (IsWindowEnabled(gOwner) ? " owner enabled" : " owner disabled"));
    // Installed during initialization, so the notifications that follow go through HelpSubclass
    // first and come back here through the saved procedure.
    gHookWindowOld = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)HelpSubclass);
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    OFNOTIFYA* note = (OFNOTIFYA*)lParam;
    // The file name is added just when the notification carries one: "notify -601" has none,
    // "notify -606 /data/notes/a.txt" does.
    gHookSeen.push_back("notify " + std::to_string((int)note->hdr.code) +
                        (note->pszFile ? std::string(" ") + note->pszFile : std::string()));
    if (note->hdr.code == CDN_FILEOK && gRefuseFirstOk) {
      gRefuseFirstOk = false;
      // A refusal takes both parts: a nonzero DWLP_MSGRESULT and TRUE as the return value. With
      // FALSE the stored result would not count.
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  return FALSE;
}

// Gives each test an empty answer queue and log, a visible owner window and an OPENFILENAMEA with
// the hook enabled. Tests queue their answers before they open a dialog, since the call takes them
// from the queue while it runs.
class CommonDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkClearAnswers();
    ZkClearUiLog();
    gHookSeen.clear();
    gRefuseFirstOk = false;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CDOWNER";
    // The result is not checked: when an earlier test in the same process has registered the
    // class, this call fails and the existing class serves.
    RegisterClassA(&wc);
    gOwner = CreateWindowExA(0, "CDOWNER", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
    memset(file_, 0, sizeof file_);
    memset(&ofn_, 0, sizeof ofn_);
    ofn_.lStructSize = sizeof ofn_;
    ofn_.hwndOwner = gOwner;
    // Pairs of label and pattern, ended by an empty string. The literal's own terminator supplies
    // the second of the two closing zeros.
    ofn_.lpstrFilter = "Text\0*.txt\0All\0*.*\0";
    // The index counts from 1, so this selects the "Text" pair.
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    ofn_.lpfnHook = FileHook;
    ofn_.lCustData = 55;
  }
  void TearDown() override {
    DestroyWindow(gOwner);
    ZkClearAnswers();
    ZkPumpMessages();
  }
  std::string Log() {
    char log[2048];
    ZkGetUiLog(log, sizeof log);
    return log;
  }
  // Receives the chosen path or, when nMaxFile is too small, the size needed in its first two
  // bytes.
  char file_[260];
  OPENFILENAMEA ofn_;
};

// With nothing queued the dialog ends as if Cancel was pressed. FALSE together with an extended
// error of 0 is what tells a cancel from a failure.
TEST_F(CommonDialogTest, UnansweredIsACancel) {
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_EQ((std::vector<std::string>{"init data=55 parent=#32770 owner disabled", "notify -601"}), gHookSeen);
  EXPECT_TRUE(IsWindowEnabled(gOwner));
  // The style field shows the flags: 0x02 overwrite prompt, 0x04 hide read-only and 0x20 enable
  // hook make 0x26. The answer 2 is IDCANCEL.
  EXPECT_EQ("dialog caption=\"Open\" text=\"\" style=0x00000026 answer=2\n", Log());
  EXPECT_EQ(0u, FindWindowA("#32770", nullptr));
}

TEST_F(CommonDialogTest, TheHookSeesHelpAndFileOkAndTheChoiceIsWritten) {
  ofn_.Flags |= OFN_SHOWHELP;
  // A help answer does not end the dialog, which goes on to take the next one from the queue.
  ASSERT_TRUE(ZkQueueDialogAnswer("file help"));
  ASSERT_TRUE(ZkQueueDialogAnswer("file /data/notes/a.txt"));
  EXPECT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_STREQ("/data/notes/a.txt", file_);
  // In "/data/notes/a.txt" the two folders with their slashes take 12 characters, so the name
  // starts at 12 and the extension, after the dot at 13, at 14.
  EXPECT_EQ(12, ofn_.nFileOffset);
  EXPECT_EQ(14, ofn_.nFileExtension);
  EXPECT_EQ(1u, ofn_.nFilterIndex);
  EXPECT_EQ(-605, (int)CDN_HELP);
  std::vector<std::string> expected = {"init data=55 parent=#32770 owner disabled", "notify -601", "help command",
                                       "notify -606 /data/notes/a.txt"};
  EXPECT_EQ(expected, gHookSeen);
  EXPECT_EQ("dialog caption=\"Open\" text=\"/data/notes/a.txt\" style=0x00000036 answer=1\n", Log());
}

// Both answers are consumed by a single call: the hook refuses the first file, the dialog stays
// open and the second file is the one written.
TEST_F(CommonDialogTest, AHookThatRefusesFileOkGetsTheNextAnswer) {
  gRefuseFirstOk = true;
  ZkQueueDialogAnswer("file /x/first.txt");
  ZkQueueDialogAnswer("file /x/second.txt");
  EXPECT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_STREQ("/x/second.txt", file_);
}

TEST_F(CommonDialogTest, SeveralFilesComeBackAsFolderAndNames) {
  ofn_.Flags |= OFN_ALLOWMULTISELECT | OFN_EXPLORER;
  ZkQueueDialogAnswer("file dir/a|dir/b");
  EXPECT_TRUE(GetOpenFileNameA(&ofn_));
  // The length is given because the text has zeros inside: "dir", "a" and "b" with a zero after
  // each, plus the closing zero, make 9 bytes.
  EXPECT_EQ(std::string("dir\0a\0b\0\0", 9), std::string(file_, 9));
  // The first name follows "dir" and its zero, hence 4. With several files there is no single
  // extension, so that offset is 0.
  EXPECT_EQ(4, ofn_.nFileOffset);
  EXPECT_EQ(0, ofn_.nFileExtension);
  // Without multiple selection only the first counts.
  ofn_.Flags &= ~(DWORD)OFN_ALLOWMULTISELECT;
  ZkQueueDialogAnswer("file dir/a|dir/b");
  EXPECT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(std::string("dir/a\0", 6), std::string(file_, 6));
}

TEST_F(CommonDialogTest, AShortBufferReportsTheSizeNeeded) {
  ofn_.nMaxFile = 5;
  ZkQueueDialogAnswer("file /long/path.txt");
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(0x3003u, CommDlgExtendedError());
  EXPECT_EQ((DWORD)FNERR_BUFFERTOOSMALL, CommDlgExtendedError());
  WORD needed;
  memcpy(&needed, file_, sizeof needed);
  // "/long/path.txt" has 14 characters, and the terminator makes 15.
  EXPECT_EQ(15, needed);
  // The next dialog starts clean.
  ofn_.nMaxFile = sizeof file_;
  // The failed call used up its answer, so this one finds the queue empty and is a plain cancel,
  // which also resets the extended error.
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(0u, CommDlgExtendedError());
}

TEST_F(CommonDialogTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  ofn_.lpstrDefExt = "txt";
  ofn_.lpfnHook = nullptr;
  ofn_.Flags &= ~(DWORD)OFN_ENABLEHOOK;
  ZkQueueDialogAnswer("file /data/out");
  EXPECT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_STREQ("/data/out.txt", file_);
  // "/data/" takes 6 characters and "out." four more, so the added extension starts at 10.
  EXPECT_EQ(10, ofn_.nFileExtension);
  // An existing file: No keeps the dialog open for the next answer.
  char existing[] = "/tmp/zkcdXXXXXX.txt";
  // The 4 is the length of the ".txt" suffix that must stay after the X characters are replaced.
  // The call also creates the file, which is what triggers the overwrite question.
  int fd = mkstemps(existing, 4);
  ASSERT_GE(fd, 0);
  close(fd);
  ZkQueueDialogAnswer((std::string("file ") + existing).c_str());
  // Answers the overwrite question raised by the file queued just before. The box answers have
  // their own call, apart from the dialog answers.
  ZkQueueBoxAnswer(IDNO);
  ZkQueueDialogAnswer("file /data/other.txt");
  EXPECT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_STREQ("/data/other.txt", file_);
  // Named without its extension: the default one makes it the existing file.
  ZkQueueDialogAnswer((std::string("file ") + std::string(existing, strlen(existing) - 4)).c_str());
  ZkQueueBoxAnswer(IDYES);
  EXPECT_TRUE(GetSaveFileNameA(&ofn_));
  // The question has to be asked about the completed name, since the name without ".txt" is not
  // the file created above.
  EXPECT_STREQ(existing, file_);
  unlink(existing);
}

TEST_F(CommonDialogTest, WideFileDialogs) {
  WCHAR buffer[64] = {0};
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = buffer;
  // Counts WCHAR units, not bytes.
  ofn.nMaxFile = 64;
  // The answer is given in the ANSI code page, where 0xE9 is é, and must come back as U+00E9.
  ZkQueueDialogAnswer("file /d/\xE9t\xE9.txt");
  EXPECT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(u"/d/\u00E9t\u00E9.txt"), std::u16string((const char16_t*)buffer));
}

TEST_F(CommonDialogTest, BadStructuresFail) {
  ofn_.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ((DWORD)CDERR_STRUCTSIZE, CommDlgExtendedError());
  // The older, shorter structure size is accepted: the call gets past the size check and fails on
  // the null file buffer instead.
  ofn_.lStructSize = OPENFILENAME_SIZE_VERSION_400;
  ofn_.lpstrFile = nullptr;
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ((DWORD)CDERR_INITIALIZATION, CommDlgExtendedError());
  CHOOSECOLORA cc = {};
  EXPECT_FALSE(ChooseColorA(&cc));
  EXPECT_EQ((DWORD)CDERR_STRUCTSIZE, CommDlgExtendedError());
}

// SetUp does not clear this list, so a test that compares it must empty it first.
std::vector<std::string> gOtherHookSeen;

UINT_PTR CALLBACK OtherHook(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) gOtherHookSeen.push_back("init " + std::to_string(((CHOOSEFONTA*)lParam)->lCustData));
  if (message == WM_COMMAND) gOtherHookSeen.push_back("command " + std::to_string(LOWORD(wParam)));
  return FALSE;
}

TEST_F(CommonDialogTest, ChooseFont) {
  gOtherHookSeen.clear();
  LOGFONTA font = {};
  font.lfHeight = -16;
  strcpy(font.lfFaceName, "Courier");
  CHOOSEFONTA cf = {};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = gOwner;
  cf.lpLogFont = &font;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK | CF_SHOWHELP;
  cf.lpfnHook = OtherHook;
  cf.lCustData = 9;
  ZkQueueDialogAnswer("font help");
  ZkQueueDialogAnswer("font MS Sans Serif,12,bold,italic,#FF0000");
  EXPECT_TRUE(ChooseFontA(&cf));
  EXPECT_STREQ("MS Sans Serif", font.lfFaceName);
  // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels. The minus sign marks a character
  // height rather than a cell height.
  EXPECT_EQ(-16, font.lfHeight);
  EXPECT_EQ(700, font.lfWeight);
  EXPECT_EQ(1, font.lfItalic);
  EXPECT_EQ(0, font.lfUnderline);
  // Counted in tenths of a point.
  EXPECT_EQ(120, cf.iPointSize);
  // Screen font 0x2000, bold 0x0100 and italic 0x0200.
  EXPECT_EQ(0x2300, cf.nFontType);
  // A COLORREF keeps red in the low byte, so #FF0000 becomes 0x0000FF.
  EXPECT_EQ(0x0000FFu, cf.rgbColors);
  // 1038 is the Help button and 1 is IDOK. Both reach the hook as WM_COMMAND.
  EXPECT_EQ((std::vector<std::string>{"init 9", "command 1038", "command 1"}), gOtherHookSeen);
  // "ok" keeps the initial font.
  strcpy(font.lfFaceName, "Courier");
  // The previous call wrote its choice into this structure, so the initial font has to be set up
  // again.
  font.lfHeight = -16;
  font.lfWeight = 400;
  font.lfItalic = 0;
  ZkQueueDialogAnswer("font ok");
  EXPECT_TRUE(ChooseFontA(&cf));
  EXPECT_STREQ("Courier", font.lfFaceName);
  EXPECT_EQ(120, cf.iPointSize);
  // Screen font 0x2000 and regular 0x0400, which stands in for the bold and italic bits.
  EXPECT_EQ(0x2400, cf.nFontType);
  // 13 pixels are 9.75 points: kept as the whole 10 the size list shows.
  font.lfHeight = -13;
  ZkQueueDialogAnswer("font ok");
  EXPECT_TRUE(ChooseFontA(&cf));
  EXPECT_EQ(100, cf.iPointSize);
  EXPECT_FALSE(ChooseFontA(&cf));  // no answer left
  EXPECT_EQ(0u, CommDlgExtendedError());
}

TEST_F(CommonDialogTest, ChooseColor) {
  COLORREF custom[16] = {};
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = gOwner;
  cc.lpCustColors = custom;
  cc.rgbResult = 0x123456;
  cc.Flags = CC_RGBINIT | CC_ENABLEHOOK;
  cc.lpfnHook = OtherHook;
  ZkQueueDialogAnswer("color #FF8000");
  EXPECT_TRUE(ChooseColorA(&cc));
  // Red FF, green 80 and blue 00 with red in the low byte give 0x000080FF.
  EXPECT_EQ(0x000080FFu, cc.rgbResult);
  ZkQueueDialogAnswer("color ok");
  EXPECT_TRUE(ChooseColorA(&cc));
  // "ok" keeps the initial colour, which is by now the result of the previous call.
  EXPECT_EQ(0x000080FFu, cc.rgbResult);
  ZkQueueDialogAnswer("color cancel");
  ZkQueueDialogAnswer("color #000000");
  EXPECT_FALSE(ChooseColorA(&cc));
  // The cancel ended the dialog at once: had it gone on to the black still in the queue, the
  // result would be 0.
  EXPECT_EQ(0x000080FFu, cc.rgbResult);
  EXPECT_TRUE(IsWindowEnabled(gOwner));
}

TEST_F(CommonDialogTest, AnswerLines) {
  struct Case {
    const char* Line;
    BOOL Ok;
  } cases[] = {
      {"file /a/b", TRUE},         {"file cancel", TRUE},       {"file help", TRUE},
      {"file", FALSE},             {"file a||b", FALSE},        {"file ok", TRUE},
      {"font Arial,10", TRUE},     {"font Arial,10.5,bold", TRUE}, {"font Arial", FALSE},
      {"font Arial,x", FALSE},     {"font Arial,10,heavy", FALSE}, {"font ok", TRUE},
      {"color #00ff00", TRUE},     {"color red", FALSE},        {"color #12345G", FALSE},
      {"answer OK", FALSE},        {"menu 5", FALSE},
  };
  // A line is checked when it is queued, so a malformed step is refused here and not later, inside
  // a dialog.
  for (const Case& c : cases) EXPECT_EQ(c.Ok, ZkQueueDialogAnswer(c.Line)) << c.Line;
  // Drops the accepted lines, or the dialog below would take "/a/b" instead of the script's first
  // file.
  ZkClearAnswers();
  char path[] = "/tmp/zkuiXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char script[] = "file /s/one.txt\ncolor blue\nfont Arial,9\n";
  ASSERT_EQ((ssize_t)strlen(script), write(fd, script, strlen(script)));
  close(fd);
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, ZkLoadUiScript(path));
  std::string err = testing::internal::GetCapturedStderr();
  // The message names the script and the line, here 2 for "color blue".
  EXPECT_EQ(std::string(path) + "(2): a color step needs #RRGGBB\n", err);
  unlink(path);
  // The step before the bad line stays queued and usable.
  EXPECT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_STREQ("/s/one.txt", file_);
}

}  // namespace
