// The edit control: its text model, messages, notifications to the parent,
// styles, undo, the clipboard, keys, the mouse and its pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ParentWindowSupport.h"
#include "controls/EditText.h"
#include "platform/ctlcombo.h"
#include "platform/ctledit.h"
#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace {

using controltest::PixelAt;
using zk::controls::EditMetrics;
using zk::controls::EditText;

// Character offsets of one laid-out line: length leaves out the line break, and breakLength is 2
// for a CR LF and 0 for a wrapped or last line. The next line starts at start + length +
// breakLength.
struct Shown {
  int start, length, breakLength;
};

// The metrics are in place before the text is set, so the lines read back are those for this
// width. A wrapWidth of 0 means no wrapping.
std::vector<Shown> LinesOf(const std::string& text, int wrapWidth) {
  EditText t;
  EditMetrics m;
  m.Multiline = true;
  m.WrapWidth = wrapWidth;
  t.Layout(m);
  t.SetText(text);
  std::vector<Shown> lines;
  for (int i = 0; i < t.LineCount(); ++i) lines.push_back({t.Line(i).Start, t.Line(i).Length, t.Line(i).BreakLength});
  return lines;
}

// With a wrap of 30 pixels five characters fit. In "aaa bbb\r\ncc" the first line takes "aaa "
// (4), the second "bbb" (3) plus a break of 2, so the third starts at 4 + 3 + 2 = 9. A CR LF at
// the very end still opens an empty last line, as "a\r\n" shows.
TEST(EditText, LinesBreakAtCrLfAndWrapAfterBlanks) {
  struct Case {
    const char* text;
    int wrap;  // pixels, 6 per character
    std::vector<Shown> lines;
  } cases[] = {
      {"", 0, {{0, 0, 0}}},
      {"one\r\ntwo", 0, {{0, 3, 2}, {5, 3, 0}}},
      {"a\r\n", 0, {{0, 1, 2}, {3, 0, 0}}},
      {"a\nb", 0, {{0, 3, 0}}},  // a lone LF is a character
      {"aaa bbb ccc", 30, {{0, 4, 0}, {4, 4, 0}, {8, 3, 0}}},
      {"abcdefghij", 24, {{0, 4, 0}, {4, 4, 0}, {8, 2, 0}}},  // a long word is cut
      {"ab    cd", 24, {{0, 6, 0}, {6, 2, 0}}},                 // blanks stay at the line's end
      {"aaa bbb\r\ncc", 30, {{0, 4, 0}, {4, 3, 2}, {9, 2, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<Shown> lines = LinesOf(c.text, c.wrap);
    // The sizes must agree before the loop indexes both vectors, hence an assertion that ends the
    // test.
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].start, c.lines[i].start) << c.text << " line " << i;
      EXPECT_EQ(lines[i].length, c.lines[i].length) << c.text << " line " << i;
      EXPECT_EQ(lines[i].breakLength, c.lines[i].breakLength) << c.text << " line " << i;
    }
  }
}

TEST(EditText, TabsAdvanceToTheStopsAndPositionsMapBack) {
  EditText t;
  EditMetrics m;
  m.Multiline = true;
  m.TabStops = {24};  // one stop: every 24 pixels
  t.Layout(m);
  // Worked through at 6 pixels a character: "a" ends at 6, the tab goes on to 24, "b" ends at 30,
  // and the next two tabs reach 48 and 72, where "c" starts.
  t.SetText("a\tb\t\tc");
  EXPECT_EQ(t.XOf(0, 1), 6);
  EXPECT_EQ(t.XOf(0, 2), 24);
  EXPECT_EQ(t.XOf(0, 3), 30);
  EXPECT_EQ(t.XOf(0, 5), 72);
  // Pixel 26 lies in "b", which spans 24 to 30, so the answer is its position, 2. A pixel far past
  // the text gives the end of the line, 6.
  EXPECT_EQ(t.PositionAt(0, 26), 2);
  EXPECT_EQ(t.PositionAt(0, 1000), 6);
}

TEST(EditText, OneStepOfUndoTakesARunOfTypingAndRedoes) {
  EditText t;
  t.SetText("x");
  t.Select(1, 1);
  // Three separate insertions at the caret are merged into one undo step, so a single Undo goes
  // from "xabc" straight back to "x".
  for (char c : std::string("abc")) t.ReplaceSelection(std::string(1, c), true, true);
  EXPECT_EQ(t.Text(), "xabc");
  ASSERT_TRUE(t.Undo());
  EXPECT_EQ(t.Text(), "x");
  EXPECT_EQ(t.Caret(), 1);
  // There is one level of undo, and undoing swaps: a second call brings back what the first took
  // away.
  ASSERT_TRUE(t.Undo());
  EXPECT_EQ(t.Text(), "xabc");
  // A caret move ends the run: the next typing is a step of its own.
  t.Select(0, 0);
  // The text is now "-xabc". Had the caret move not ended the run, this Undo would also have
  // removed "abc".
  t.ReplaceSelection("-", true, true);
  ASSERT_TRUE(t.Undo());
  EXPECT_EQ(t.Text(), "xabc");
  // Replacing the whole text drops the undo step, since its offsets refer to the old text.
  t.SetText("new");
  EXPECT_FALSE(t.CanUndo());
}

// ---- The window -------------------------------------------------------------

struct Command {
  // The two halves of a WM_COMMAND wParam: the control's id from the low word, the notification
  // code from the high word.
  int id, code;
  HWND from;
};
std::vector<Command> g_commands;
// TearDown deletes whatever brush is still set here, so a test that deletes it earlier must also
// put this back to 0.
HBRUSH g_editBrush = 0;     // answered to WM_CTLCOLOREDIT when set
UINT g_lastColorMessage = 0;
std::vector<UINT> g_dialogMessages;  // WM_NEXTDLGCTL, DM_GETDEFID and WM_CLOSE the parent got

// Stands in for a dialog as well as a plain parent. WM_CLOSE is recorded and swallowed because
// DefWindowProcA would answer it by destroying the window, and the edit with it.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      g_commands.push_back({LOWORD(wParam), HIWORD(wParam), (HWND)lParam});
      return 0;
    case WM_NEXTDLGCTL:
    case WM_CLOSE:
      g_dialogMessages.push_back(message);
      return 0;
    case DM_GETDEFID:
      g_dialogMessages.push_back(message);
      // The low word names the default button, and DC_HASDEFID in the high word marks the answer
      // as valid.
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      g_lastColorMessage = message;
      // Without a brush the message goes on to DefWindowProcA, which supplies the default colours.
      if (g_editBrush) {
        SetTextColor((HDC)wParam, RGB(255, 255, 0));
        return (LRESULT)g_editBrush;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class EditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { controltest::RegisterParentClass("EDITTESTPARENT", ParentProc); }
  void SetUp() override {
    // If the parent cannot be opened, SetUp returns here and the test body is not run.
    ASSERT_NO_FATAL_FAILURE(controltest::OpenActiveParent("EDITTESTPARENT", &parent_));
    g_commands.clear();
    g_editBrush = 0;
  }
  void TearDown() override {
    // The parent goes before the brush, so that no paint can be answered with a deleted brush.
    controltest::CloseActiveParent(parent_);
    if (g_editBrush) DeleteObject(g_editBrush);
    g_editBrush = 0;
  }
  // Creates the edit with id 7 at (10, 10) in the parent, which is why the pixel tests add 10 to
  // client coordinates. It clears g_commands last, so a test counts from the moment Make returns;
  // a second Make also discards what the first edit has sent since.
  HWND Make(DWORD style, const char* text = "", int width = 120, int height = 60) {
    HWND edit = CreateWindowExA(0, "Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent_,
                                (HMENU)7, 0, nullptr);
    EXPECT_NE(edit, (HWND)0);
    g_commands.clear();
    return edit;
  }
  static std::string Text(HWND edit) {
    char buffer[512] = {};
    GetWindowTextA(edit, buffer, sizeof buffer);
    return buffer;
  }
  static std::vector<int> Codes() {
    std::vector<int> codes;
    for (const Command& c : g_commands) codes.push_back(c.code);
    return codes;
  }
  // Sends WM_CHAR straight to the control, so no focus or message pump is needed. The characters
  // are read as unsigned because a signed 0xE9 would be widened to a huge WPARAM.
  static void Type(HWND edit, const std::string& text) {
    for (unsigned char c : text) SendMessageA(edit, WM_CHAR, c, 1);
  }
  HWND parent_ = 0;
};

TEST_F(EditTest, LineMessagesAnswerTheLinesShown) {
  HWND edit = Make(ES_MULTILINE | ES_AUTOHSCROLL, "first\r\nsecond line\r\n\r\nend");
  struct Case {
    UINT message;
    WPARAM wParam;
    LRESULT expected;
  } cases[] = {
      {EM_GETLINECOUNT, 0, 4},  {EM_LINEINDEX, 0, 0},     {EM_LINEINDEX, 1, 7},    {EM_LINEINDEX, 2, 20},
      {EM_LINEINDEX, 3, 22},    {EM_LINEINDEX, 4, -1},    {EM_LINELENGTH, 0, 5},   {EM_LINELENGTH, 9, 11},
      {EM_LINELENGTH, 20, 0},   {EM_LINELENGTH, 25, 3},   {EM_LINEFROMCHAR, 0, 0}, {EM_LINEFROMCHAR, 5, 0},
      {EM_LINEFROMCHAR, 7, 1},  {EM_LINEFROMCHAR, 21, 2}, {EM_LINEFROMCHAR, 25, 3}, {EM_GETLIMITTEXT, 0, 30000},
      {EM_GETFIRSTVISIBLELINE, 0, 0}, {EM_CANUNDO, 0, 0}, {EM_GETMODIFY, 0, 0},
      {WM_GETTEXTLENGTH, 0, 25},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageA(edit, c.message, c.wParam, 0), c.expected) << std::hex << c.message << " " << c.wParam;

  // EM_GETLINE reads the buffer's capacity from its first WORD and then overwrites it with text,
  // so the capacity is written anew before the second call.
  char line[32] = {};
  *(WORD*)line = 31;
  EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 1, (LPARAM)line), 11);
  EXPECT_EQ(std::string(line, 11), "second line");
  *(WORD*)line = 3;  // a short buffer takes what fits, without a terminator
  EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 3, (LPARAM)line), 3);
  EXPECT_EQ(std::string(line, 3), "end");
  EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 4, (LPARAM)line), 0);

  // -1 means the caret's line; with a selection EM_LINELENGTH counts what
  // is not selected on the selection's lines.
  SendMessageA(edit, EM_SETSEL, 9, 9);
  EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, (WPARAM)-1, 0), 7);
  EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, (WPARAM)-1, 0), 11);
  SendMessageA(edit, EM_SETSEL, 2, 9);
  EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, (WPARAM)-1, 0), 2 + 9);
  // With a selection across lines, -1 stands for the line where the selection starts, not the one
  // where it ends.
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, (WPARAM)-1, 0), 0);
}

TEST_F(EditTest, SelectionMessages) {
  HWND edit = Make(0, "hello world");
  DWORD start = 99, end = 99;
  // An end of -1 means the end of the text, a reversed pair is put in order, and an end of 400 is
  // cut to 11. A start of -1 leaves nothing selected; its expected 11 is both the end of the text
  // and the end left by the case before it.
  struct Case {
    int from, to;
    DWORD start, end;
  } cases[] = {{0, -1, 0, 11}, {3, 5, 3, 5}, {5, 3, 3, 5}, {4, 400, 4, 11}, {-1, 0, 11, 11}, {2, 2, 2, 2}};
  for (const Case& c : cases) {
    SendMessageA(edit, EM_SETSEL, (WPARAM)c.from, (LPARAM)c.to);
    LRESULT packed = SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, c.start) << c.from << "," << c.to;
    EXPECT_EQ(end, c.end) << c.from << "," << c.to;
    EXPECT_EQ(packed, MAKELRESULT(c.start, c.end));
  }
  SendMessageA(edit, EM_SETSEL, 6, 11);
  SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)"there");
  EXPECT_EQ(Text(edit), "hello there");
  EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), 1);
  EXPECT_EQ(SendMessageA(edit, EM_CANUNDO, 0, 0), 1);
  EXPECT_EQ(SendMessageA(edit, EM_UNDO, 0, 0), 1);
  EXPECT_EQ(Text(edit), "hello world");
  // The first pair comes from the replacement and the second from the undo, which reports its
  // change in the same way.
  EXPECT_EQ(Codes(), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
}

TEST_F(EditTest, EveryTextChangeNotifiesTheParentAndSetTextClearsTheModifiedFlag) {
  HWND edit = Make(0);
  SetWindowTextA(edit, "abc");
  EXPECT_EQ(Codes(), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  // Entry 1 is the EN_CHANGE; the id is the one Make passes.
  EXPECT_EQ(g_commands[1].id, 7);
  EXPECT_EQ(g_commands[1].from, edit);
  EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), 0);
  EXPECT_EQ(SendMessageA(edit, EM_CANUNDO, 0, 0), 0);
  g_commands.clear();
  SendMessageA(edit, EM_SETSEL, 3, 3);
  Type(edit, "d");
  EXPECT_EQ(Codes(), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(Text(edit), "abcd");
  EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), 1);
  g_commands.clear();
  Type(edit, "\x08\x08");
  EXPECT_EQ(Text(edit), "ab");
  // Two backspaces, each with an EN_UPDATE and an EN_CHANGE.
  EXPECT_EQ(g_commands.size(), 4u);
}

// A parent that destroys the control that tells it of a change, as a
// script may when it handles the notification.
HWND g_destroyOn = 0;
int g_destroyCode = 0;
LRESULT CALLBACK DestroyingParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && (HWND)lParam == g_destroyOn && HIWORD(wParam) == g_destroyCode) {
    // Disarmed before the window is destroyed, so a notification sent during the destruction
    // cannot match and destroy it again.
    g_destroyOn = 0;
    DestroyWindow((HWND)lParam);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(EditTest, AControlDestroyedByItsParentInsideANotificationFinishesSafely) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DestroyingParentProc;
  wc.lpszClassName = "EDITTESTDESTROYER";
  RegisterClassA(&wc);
  struct Case {
    const char* cls;
    DWORD style;
    int code;
  } cases[] = {
      {"Edit", ES_AUTOHSCROLL, EN_UPDATE},
      {"Edit", ES_AUTOHSCROLL, EN_MAXTEXT},
      {"ComboBox", CBS_DROPDOWN, CBN_EDITUPDATE},
      {"ComboBox", CBS_DROPDOWNLIST, CBN_SELCHANGE},
  };
  // Each case prepares its control, then arms the parent, then sends the one input that causes the
  // notification. Arming earlier would let the preparation itself destroy the control.
  for (const Case& c : cases) {
    HWND host = CreateWindowExA(0, "EDITTESTDESTROYER", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
    HWND control = CreateWindowExA(0, c.cls, "", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 150, 80, host, (HMENU)3, 0,
                                   nullptr);
    ASSERT_NE(control, (HWND)0);
    // A limit of one character is set just for the EN_MAXTEXT case; the others get WM_NULL, which
    // does nothing.
    SendMessageA(control, c.code == EN_MAXTEXT ? EM_LIMITTEXT : WM_NULL, 1, 0);
    SendMessageA(control, CB_ADDSTRING, 0, (LPARAM)"item");
    // Uses up the limit of one, so that the 'b' sent below is refused and EN_MAXTEXT follows.
    if (c.code == EN_MAXTEXT) SendMessageA(control, WM_CHAR, 'a', 1);
    g_destroyOn = control;
    g_destroyCode = c.code;
    if (c.code == CBN_SELCHANGE) {
      // Moves from no selection to the item added above, which is a selection change.
      SendMessageA(control, WM_KEYDOWN, VK_DOWN, 1);
    } else {
      // The combo box passes typing to its edit child, found here by its id 1001. The notification
      // still names the combo box as sender, so that is the window the parent destroys.
      HWND target = c.code == CBN_EDITUPDATE ? GetDlgItem(control, 1001) : control;
      SendMessageA(target, WM_CHAR, 'b', 1);
    }
    // The sent message has returned even though the window went away while it was being handled.
    EXPECT_FALSE(IsWindow(control)) << c.cls << " " << c.code;
    DestroyWindow(host);
  }
}

TEST_F(EditTest, TheLimitCutsTypingAndPastingWithMaxText) {
  HWND edit = Make(ES_AUTOHSCROLL);
  SendMessageA(edit, EM_LIMITTEXT, 4, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 4);
  Type(edit, "abcdef");
  EXPECT_EQ(Text(edit), "abcd");
  // Four accepted characters give a pair each, and the refused "e" and "f" give one EN_MAXTEXT
  // each with no update or change.
  EXPECT_EQ(Codes(), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE,
                                       EN_CHANGE, EN_MAXTEXT, EN_MAXTEXT}));
  // Replacing a selection has the selection's room.
  SendMessageA(edit, EM_SETSEL, 1, 3);
  // The text "abcd" is at the limit of 4, but "bc" is selected, so 4 - 2 = 2 characters remain and
  // "x" fits.
  Type(edit, "x");
  EXPECT_EQ(Text(edit), "axd");
  // WM_SETTEXT is not limited; 0 removes the limit.
  SetWindowTextA(edit, "longer text");
  EXPECT_EQ(Text(edit), "longer text");
  SendMessageA(edit, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), ZK_EDIT_NO_LIMIT);
}

TEST_F(EditTest, StylesFilterWhatIsTyped) {
  // The upper and lower case rows include a byte above 127, so the mapping is checked beyond
  // ASCII. In a multi-line edit a typed CR is stored as CR LF. The last row is cut by width: 120
  // pixels less two margins of 1 leave 118, room for 19 characters of 6.
  struct Case {
    DWORD style;
    const char* typed;
    const char* expected;
  } cases[] = {
      {ES_UPPERCASE, "abC\xe9", "ABC\xc9"},
      {ES_LOWERCASE, "AbC\xc9", "abc\xe9"},
      {ES_NUMBER, "1a2-3", "123"},
      {ES_READONLY, "abc", ""},
      {0, "a\tb\rc", "abc"},                 // a single line takes no tab or line break
      {ES_MULTILINE, "a\tb\rc", "a\tb\r\nc"},
      {0, "this text is far too long for the field", "this text is far to"},  // no ES_AUTOHSCROLL: what fits
  };
  for (const Case& c : cases) {
    HWND edit = Make(c.style);
    Type(edit, c.typed);
    EXPECT_EQ(Text(edit), c.expected) << std::hex << c.style;
    DestroyWindow(edit);
  }
}

TEST_F(EditTest, ReadOnlyIsAStyleBitAndStillTakesProgramChanges) {
  HWND edit = Make(0, "abc");
  EXPECT_EQ(SendMessageA(edit, EM_SETREADONLY, TRUE, 0), 1);
  EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY);
  Type(edit, "x");
  EXPECT_EQ(Text(edit), "abc");
  // The style stops the user's typing but not EM_REPLACESEL, which is the program's own change.
  SendMessageA(edit, EM_SETSEL, 0, 1);
  SendMessageA(edit, EM_REPLACESEL, FALSE, (LPARAM)"z");
  EXPECT_EQ(Text(edit), "zbc");
  // FALSE as the wParam of EM_REPLACESEL asks for a replacement that cannot be undone.
  EXPECT_EQ(SendMessageA(edit, EM_CANUNDO, 0, 0), 0);
  SendMessageA(edit, EM_SETREADONLY, FALSE, 0);
  EXPECT_FALSE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY);
}

TEST_F(EditTest, ClipboardCutCopyPasteAndPasswordsStayOff) {
  HWND edit = Make(ES_AUTOHSCROLL, "alpha beta");
  SendMessageA(edit, EM_SETSEL, 0, 5);
  SendMessageA(edit, WM_COPY, 0, 0);
  SendMessageA(edit, EM_SETSEL, 10, 10);
  SendMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "alpha betaalpha");
  // Selects " beta", so the cut leaves "alphaalpha" and puts " beta" on the clipboard in place of
  // "alpha".
  SendMessageA(edit, EM_SETSEL, 5, 10);
  SendMessageA(edit, WM_CUT, 0, 0);
  EXPECT_EQ(Text(edit), "alphaalpha");
  SendMessageA(edit, EM_SETSEL, 0, 0);
  SendMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), " betaalphaalpha");
  SendMessageA(edit, EM_SETSEL, 0, 5);
  SendMessageA(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(edit), "alphaalpha");

  // A password field neither copies nor cuts; its character can change.
  HWND secret = Make(ES_PASSWORD | ES_AUTOHSCROLL, "hidden");
  EXPECT_EQ(SendMessageA(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
  SendMessageA(secret, EM_SETSEL, 0, -1);
  SendMessageA(secret, WM_CUT, 0, 0);
  EXPECT_EQ(Text(secret), "hidden");
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SendMessageA(edit, WM_PASTE, 0, 0);
  // The clipboard still holds " beta" from the cut above: neither WM_CLEAR nor the refused cut in
  // the password field changed it.
  EXPECT_EQ(Text(edit), " beta");

  // A multi-line text pasted into one line stops at its first break.
  OpenClipboard(parent_);
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 12);
  // Nine bytes are the eight characters and the terminating zero that CF_TEXT needs to mark its
  // end.
  memcpy(GlobalLock(block), "one\r\ntwo", 9);
  GlobalUnlock(block);
  // From here the system owns the block, so the test does not free it.
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  SetWindowTextA(edit, "");
  SendMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "one");
  HWND multi = Make(ES_MULTILINE);
  SendMessageA(multi, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(multi), "one\r\ntwo");
  EXPECT_EQ(SendMessageA(multi, EM_GETLINECOUNT, 0, 0), 2);
}

TEST_F(EditTest, AMultiLineEditWrapsToItsWidthUnlessItScrolls) {
  // 120 pixels less the margins of 1: 19 characters of 6 pixels.
  const char* text = "the quick brown fox jumps over the lazy dog";
  HWND wrapping = Make(ES_MULTILINE, text);
  EXPECT_EQ(SendMessageA(wrapping, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(wrapping, EM_LINEINDEX, 1, 0), 20);
  EXPECT_EQ(SendMessageA(wrapping, EM_LINEINDEX, 2, 0), 40);
  HWND scrolling = Make(ES_MULTILINE | ES_AUTOHSCROLL, text);
  EXPECT_EQ(SendMessageA(scrolling, EM_GETLINECOUNT, 0, 0), 1);
  // A narrower edit wraps again when it is resized.
  SetWindowPos(wrapping, 0, 0, 0, 62, 60, SWP_NOMOVE | SWP_NOZORDER);
  // A width of 62 leaves 60 pixels, or 10 characters: "the quick ", "brown fox ", "jumps over ",
  // "the lazy " and "dog".
  EXPECT_EQ(SendMessageA(wrapping, EM_GETLINECOUNT, 0, 0), 5);
}

TEST_F(EditTest, PositionsAndScrolling) {
  // A height of 39 shows three lines of 13 pixels out of six. With two characters and a break of
  // two on a line, line n starts at offset 4n.
  HWND edit = Make(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, "ab\r\ncd\r\nef\r\ngh\r\nij\r\nkl", 120, 39);
  EXPECT_EQ(SendMessageA(edit, EM_POSFROMCHAR, 1, 0), MAKELRESULT(1 + 6, 0));
  EXPECT_EQ(SendMessageA(edit, EM_POSFROMCHAR, 4, 0), MAKELRESULT(1, 13));
  EXPECT_EQ(SendMessageA(edit, EM_POSFROMCHAR, 99, 0), -1);
  EXPECT_EQ(SendMessageA(edit, EM_CHARFROMPOS, 0, MAKELPARAM(8, 14)), MAKELRESULT(5, 1));
  RECT format = {};
  SendMessageA(edit, EM_GETRECT, 0, (LPARAM)&format);
  EXPECT_EQ(format.left, 1);
  EXPECT_EQ(format.right, 119);
  EXPECT_EQ(format.bottom, 39);
  EXPECT_EQ(SendMessageA(edit, EM_LINESCROLL, 0, 2), 1);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  // The low word is the number of lines scrolled, negative for upward, and the high word says that
  // it scrolled. The first visible line is now 1.
  EXPECT_EQ(SendMessageA(edit, EM_SCROLL, SB_LINEUP, 0), MAKELRESULT((WORD)-1, 1));
  // The caret scrolled into view: line 4 becomes the last of three shown.
  SendMessageA(edit, EM_SETSEL, 16, 16);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
}

TEST_F(EditTest, AScrollingFieldKeepsTheCaretInViewAndAFixedOneDoesNotScroll) {
  HWND edit = Make(ES_AUTOHSCROLL, "", 60, 20);
  // 20 characters need 120 pixels, while the field has 58 between its margins, so the text has to
  // scroll.
  Type(edit, "abcdefghijklmnopqrst");
  EXPECT_EQ(Text(edit), "abcdefghijklmnopqrst");
  RECT format = {};
  SendMessageA(edit, EM_GETRECT, 0, (LPARAM)&format);
  LRESULT caret = SendMessageA(edit, EM_POSFROMCHAR, 20, 0);
  // The coordinates come back as 16-bit halves; the cast to short keeps an x left of the client
  // area negative.
  EXPECT_GE((short)LOWORD(caret), format.left);
  EXPECT_LT((short)LOWORD(caret), format.right);
  EXPECT_LT((short)LOWORD(SendMessageA(edit, EM_POSFROMCHAR, 0, 0)), 0);  // scrolled off to the left
  EXPECT_GT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);       // a single line answers its first character
  SendMessageA(edit, EM_SETSEL, 0, 0);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(SendMessageA(edit, EM_POSFROMCHAR, 0, 0), MAKELRESULT(1, 0));
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // Without ES_AUTOHSCROLL the field takes 9 characters and never scrolls.
  HWND fixed = Make(0, "", 60, 20);
  Type(fixed, "abcdefghijklmnopqrst");
  // 58 / 6 gives 9 whole characters, and the rest of the typing is refused.
  EXPECT_EQ(Text(fixed), "abcdefghi");
  EXPECT_EQ(SendMessageA(fixed, EM_POSFROMCHAR, 0, 0), MAKELRESULT(1, 0));
}

TEST_F(EditTest, DialogCodesAndFocusNotifications) {
  HWND single = Make(0), multi = Make(ES_MULTILINE | ES_WANTRETURN);
  EXPECT_EQ(SendMessageA(single, WM_GETDLGCODE, 0, 0), (LRESULT)(DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS));
  // ES_WANTRETURN is set as well, but the extra DLGC_WANTALLKEYS is what sets the multi-line
  // answer apart from the single-line one.
  EXPECT_EQ(SendMessageA(multi, WM_GETDLGCODE, 0, 0),
            (LRESULT)(DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS));
  g_commands.clear();
  SetFocus(single);
  SetFocus(multi);
  // Ends the test on a wrong count, since the entries are indexed below. Moving the focus reports
  // the loss by the old edit before the gain by the new one.
  ASSERT_EQ(g_commands.size(), 3u);
  EXPECT_EQ(g_commands[0].code, EN_SETFOCUS);
  EXPECT_EQ(g_commands[1].code, EN_KILLFOCUS);
  EXPECT_EQ(g_commands[1].from, single);
  EXPECT_EQ(g_commands[2].code, EN_SETFOCUS);
}

TEST_F(EditTest, InADialogAMultiLineEditHandsTabEnterAndEscapeToTheDialog) {
  struct Case {
    DWORD style;
    UINT key;
    std::vector<UINT> dialogMessages;
    int commandId;  // the default button's command, 0 for none
    const char* text;
  } cases[] = {
      {ES_MULTILINE, VK_TAB, {WM_NEXTDLGCTL}, 0, "ab"},
      {ES_MULTILINE, VK_RETURN, {DM_GETDEFID}, IDOK, "ab"},
      {ES_MULTILINE | ES_WANTRETURN, VK_RETURN, {}, 0, "ab\r\n"},
      {ES_MULTILINE, VK_ESCAPE, {WM_CLOSE}, 0, "ab"},
  };
  for (const Case& c : cases) {
    HWND edit = Make(c.style, "ab");
    SendMessageA(edit, EM_SETSEL, 2, 2);
    MSG asked = {edit, WM_KEYDOWN, c.key, 0, 0, {0, 0}};
    // A WM_GETDLGCODE that carries a message is how the edit learns that it is in a dialog, so it
    // has to come before the key. The edit made after the loop is never asked and keeps Tab and
    // Enter as text.
    SendMessageA(edit, WM_GETDLGCODE, c.key, (LPARAM)&asked);
    g_dialogMessages.clear();
    g_commands.clear();
    SendMessageA(edit, WM_KEYDOWN, c.key, 1);
    // The character that follows the key in real input is sent too, to check that a key handed to
    // the dialog does not also end up in the text.
    SendMessageA(edit, WM_CHAR, c.key == VK_RETURN ? '\r' : c.key, 1);
    // Messages the edit posts instead of sending reach ParentProc in this pump, before the lists
    // are compared.
    ZkPumpMessages();
    EXPECT_EQ(g_dialogMessages, c.dialogMessages) << c.key;
    int command = 0;
    // The edit's own notifications carry id 7 and are passed over; what counts is a command with
    // the id that ParentProc gave as the default.
    for (const Command& cmd : g_commands)
      if (cmd.id == IDOK) command = IDOK;
    EXPECT_EQ(command, c.commandId) << c.key;
    EXPECT_EQ(Text(edit), c.text) << c.key;
    DestroyWindow(edit);
  }
  // Outside a dialog the same keys are text.
  HWND edit = Make(ES_MULTILINE);
  Type(edit, "a\tb\r");
  EXPECT_EQ(Text(edit), "a\tb\r\n");
}

TEST_F(EditTest, KeysMoveTheCaretAndShiftSelects) {
  HWND edit = Make(ES_MULTILINE | ES_AUTOHSCROLL, "one two\r\nthree");
  // Injected keys go to the window with the focus, unlike the messages Type sends.
  SetFocus(edit);
  // Keys go down in the order given and come up in reverse, so the modifiers listed first are held
  // while the last key is pressed.
  auto press = [](std::vector<UINT> keys) {
    for (UINT k : keys) ZkInjectKey(k, TRUE);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) ZkInjectKey(*it, FALSE);
    ZkPumpMessages();
  };
  auto sel = [edit]() {
    DWORD s = 0, e = 0;
    SendMessageA(edit, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
    return std::pair<int, int>((int)s, (int)e);
  };
  // "one two" is 0-6, its break 7-8 and "three" 9-13, so End stops at 7, before the break, and
  // Right steps over both break characters to 9.
  press({VK_END});
  EXPECT_EQ(sel(), std::make_pair(7, 7));
  press({VK_RIGHT});  // over the line break
  EXPECT_EQ(sel(), std::make_pair(9, 9));
  press({VK_SHIFT, VK_END});
  EXPECT_EQ(sel(), std::make_pair(9, 14));
  press({VK_UP});
  EXPECT_EQ(sel(), std::make_pair(5, 5));  // column 5 of the line above
  press({VK_CONTROL, VK_LEFT});
  EXPECT_EQ(sel(), std::make_pair(4, 4));
  press({VK_SHIFT, VK_CONTROL, VK_RIGHT});
  EXPECT_EQ(sel(), std::make_pair(4, 7));  // a word ends at the line break
  press({VK_DELETE});
  EXPECT_EQ(Text(edit), "one \r\nthree");
  press({VK_CONTROL, VK_HOME});
  // No Shift is held, so the key types a lower case "x".
  press({'X'});
  EXPECT_EQ(Text(edit), "xone \r\nthree");
  press({VK_CONTROL, 'Z'});
  EXPECT_EQ(Text(edit), "one \r\nthree");
}

TEST_F(EditTest, TheMouseSetsTheCaretDragsASelectionAndDoubleClickTakesAWord) {
  HWND edit = Make(ES_AUTOHSCROLL, "alpha beta gamma");
  // The mouse is injected in screen coordinates, so the client origin is converted once and added
  // to each point.
  POINT origin = {0, 0};
  ClientToScreen(edit, &origin);
  auto sel = [edit]() {
    DWORD s = 0, e = 0;
    SendMessageA(edit, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
    return std::pair<int, int>((int)s, (int)e);
  };
  // Character i spans pixels 1 + 6i .. 7 + 6i.
  ZkInjectMouseMove(origin.x + 1 + 6 * 6 + 1, origin.y + 5);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  // The press at client x 38 is in character 6, which spans 37 to 43, and this move to 62 is in
  // character 10, from 61 to 67. The drag therefore selects 6..10, "beta".
  ZkInjectMouseMove(origin.x + 1 + 6 * 10 + 1, origin.y + 5);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(sel(), std::make_pair(6, 10));
  // A capture left behind after the button is released would keep sending mouse input to this
  // edit.
  EXPECT_EQ(GetCapture(), (HWND)0);
  SendMessageA(edit, WM_LBUTTONDBLCLK, 0, MAKELPARAM(1 + 6 * 7 + 2, 5));
  EXPECT_EQ(sel(), std::make_pair(6, 11));  // the word and the blank after it
}

// WB_LEFT steps back one character and the other codes stay at the current position, cut to the
// length, so a word is a single character. No character counts as a delimiter.
int CALLBACK EveryCharacterAWord(LPSTR, int current, int length, int code) {
  if (code == WB_ISDELIMITER) return FALSE;
  return code == WB_LEFT ? current - 1 : (current < length ? current : length);
}

TEST_F(EditTest, AWordBreakProcedureDecidesTheWords) {
  HWND edit = Make(ES_AUTOHSCROLL, "alpha beta");
  SendMessageA(edit, EM_SETWORDBREAKPROC, 0, (LPARAM)EveryCharacterAWord);
  EXPECT_EQ(SendMessageA(edit, EM_GETWORDBREAKPROC, 0, 0), (LRESULT)EveryCharacterAWord);
  // x is 1 + 12 + 2 = 15, inside character 2, which spans 13 to 19. The built-in rule would have
  // taken "alpha " instead of one character.
  SendMessageA(edit, WM_LBUTTONDBLCLK, 0, MAKELPARAM(1 + 6 * 2 + 2, 5));
  DWORD s = 0, e = 0;
  SendMessageA(edit, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
  EXPECT_EQ(s, 2u);
  EXPECT_EQ(e, 3u);
}

TEST_F(EditTest, TheSelectionIsHighlightedWhileFocusedOrWithNoHideSel) {
  struct Case {
    DWORD style;
    bool focused;
    bool highlighted;
  } cases[] = {{ES_AUTOHSCROLL, true, true}, {ES_AUTOHSCROLL, false, false}, {ES_AUTOHSCROLL | ES_NOHIDESEL, false, true}};
  for (const Case& c : cases) {
    HWND edit = Make(c.style, "WWWW", 100, 20);
    SendMessageA(edit, EM_SETSEL, 1, 3);
    // Giving the focus to the parent makes sure the edit does not have it in the unfocused cases.
    SetFocus(c.focused ? edit : parent_);
    ZkPumpMessages();
    UpdateWindow(edit);
    // Characters 1 and 2 take pixels 7-18 of the client; the cell's last
    // row is background in the layer's font.
    uint32_t inside = PixelAt(parent_, 10 + 8, 10 + 12), outside = PixelAt(parent_, 10 + 30, 10 + 12);
    // The inner sample is at client x 8, inside the selection. The outer one is at 30, past the
    // end of the four characters at 1 + 4 * 6 = 25, so it shows the plain background in every
    // case.
    EXPECT_EQ(inside, c.highlighted ? 0x000080u : 0xFFFFFFu) << std::hex << c.style << " " << c.focused;
    EXPECT_EQ(outside, 0xFFFFFFu);
    DestroyWindow(edit);
  }
}

TEST_F(EditTest, PaintingUsesTheParentsBrushAndShowsPasswordsAsStars) {
  g_editBrush = CreateSolidBrush(RGB(0, 0, 255));
  HWND edit = Make(ES_AUTOHSCROLL, "", 100, 20);
  UpdateWindow(edit);
  EXPECT_EQ(g_lastColorMessage, (UINT)WM_CTLCOLOREDIT);
  // The sample is at the right of an empty field, so it can only be background. PixelAt gives red
  // in the high byte, the reverse of a COLORREF, so the blue brush reads as 0x0000FF.
  EXPECT_EQ(PixelAt(parent_, 10 + 90, 10 + 15), 0x0000FFu);
  // A read-only edit asks for its colours with WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT, and
  // the change repaints it without further prompting.
  SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
  UpdateWindow(edit);
  EXPECT_EQ(g_lastColorMessage, (UINT)WM_CTLCOLORSTATIC);
  DeleteObject(g_editBrush);
  // With the brush gone ParentProc falls back to the default colours, and TearDown does not delete
  // it twice.
  g_editBrush = 0;

  // Without an answer: the window colour; text in the window text colour.
  HWND plain = Make(ES_AUTOHSCROLL, "", 100, 20);
  // Moved away from the first edit, which still sits at (10, 10), so that the samples below read
  // this one alone.
  SetWindowPos(plain, 0, 150, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowTextA(plain, "IIII");
  UpdateWindow(plain);
  EXPECT_EQ(PixelAt(parent_, 150 + 90, 10 + 5), 0xFFFFFFu);
  int dark = 0;
  // Four characters end at pixel 25 and a line is 13 high, so 30 by 13 covers all the text.
  // Counting black pixels avoids depending on the exact shape of the letters.
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 13; ++y) dark += PixelAt(parent_, 150 + x, 10 + y) == 0;
  EXPECT_GT(dark, 0);

  // The same text as a password draws other pixels: stars, not the letters.
  HWND secret = Make(ES_AUTOHSCROLL | ES_PASSWORD, "", 100, 20);
  SetWindowPos(secret, 0, 150, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowTextA(secret, "IIII");
  UpdateWindow(secret);
  int differing = 0;
  // The two edits share x and differ by 30 in y, so the same offset in each is compared.
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 13; ++y) differing += PixelAt(parent_, 150 + x, 10 + y) != PixelAt(parent_, 150 + x, 40 + y);
  EXPECT_GT(differing, 0);
  // A password character of 0 shows the text itself, so now every one of the 390 pixels has to
  // match the plain edit.
  SendMessageA(secret, EM_SETPASSWORDCHAR, 0, 0);
  UpdateWindow(secret);
  differing = 0;
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 13; ++y) differing += PixelAt(parent_, 150 + x, 10 + y) != PixelAt(parent_, 150 + x, 40 + y);
  EXPECT_EQ(differing, 0);
}

}  // namespace
