// The "Button" class: what each type answers, checks and clicks, the
// automatic radio group, mouse and keyboard presses, notifications and the
// painted look.
#include <gtest/gtest.h>
#include <windows.h>

#include "ControlTestSupport.h"
#include "../WindowTestSupport.h"

namespace {

using controltest::Command;
using controltest::Heard;
using controltest::Log;

// Adds a maker of buttons to the shared control fixture. Its default rectangle matters to the
// mouse and painting tests: a button left at 10, 10, 60 x 24 has its first pixel at (10, 10) and
// its last at (69, 33), the two corners those tests read.
class ButtonTest : public controltest::ControlTest {
 protected:
  // The id stands second here, right after the style, but last in the call to Child; the title and
  // style swap places as well.
  HWND Button(DWORD style, int id = 7, const char* text = "OK", int x = 10, int y = 10, int w = 60, int h = 24) {
    return Child("Button", text, style, x, y, w, h, id);
  }
};

// Compares the whole dialog code and not single bits, so a check box that also claimed to be a
// push button would fail, and so would a group box that answered DLGC_BUTTON.
TEST_F(ButtonTest, EachTypeAnswersItsDialogCode) {
  struct Case {
    DWORD type;
    LRESULT code;
  } cases[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_CHECKBOX, DLGC_BUTTON},
      {BS_AUTOCHECKBOX, DLGC_BUTTON},
      {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_3STATE, DLGC_BUTTON},
      {BS_AUTO3STATE, DLGC_BUTTON},
      {BS_GROUPBOX, DLGC_STATIC},
      {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_OWNERDRAW, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
  };
  for (const Case& c : cases) {
    HWND button = Button(c.type);
    // An assertion and not an expectation, since the messages below would otherwise go to a null
    // window.
    ASSERT_NE(button, (HWND)0) << c.type;
    EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), c.code) << "type " << c.type;
    DestroyWindow(button);
  }
}

// Pairs the value sent with BM_SETCHECK with the one read back. Two-state kinds turn
// BST_INDETERMINATE (2) into BST_CHECKED (1), three-state kinds cap larger values at 2, so 7 reads
// as 2, and push buttons and group boxes stay at 0.
TEST_F(ButtonTest, SetCheckKeepsWhatTheTypeCanHold) {
  struct Case {
    DWORD type;
    WPARAM set;
    LRESULT read;
  } cases[] = {
      {BS_PUSHBUTTON, BST_CHECKED, BST_UNCHECKED},     {BS_DEFPUSHBUTTON, BST_CHECKED, BST_UNCHECKED},
      {BS_CHECKBOX, BST_CHECKED, BST_CHECKED},         {BS_CHECKBOX, BST_INDETERMINATE, BST_CHECKED},
      {BS_AUTOCHECKBOX, BST_CHECKED, BST_CHECKED},     {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE},
      {BS_AUTO3STATE, 7, BST_INDETERMINATE},           {BS_RADIOBUTTON, BST_CHECKED, BST_CHECKED},
      {BS_AUTORADIOBUTTON, BST_INDETERMINATE, BST_CHECKED}, {BS_GROUPBOX, BST_CHECKED, BST_UNCHECKED},
      {BS_3STATE, BST_UNCHECKED, BST_UNCHECKED},
  };
  for (const Case& c : cases) {
    HWND button = Button(c.type);
    EXPECT_EQ(SendMessageA(button, BM_SETCHECK, c.set, 0), 0);
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), c.read) << "type " << c.type << " set " << c.set;
    // The low two bits of the state hold the check; masking with 3 leaves out the pushed and focus
    // bits, so both messages have to agree on the check alone.
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & 3, c.read);
    DestroyWindow(button);
  }
}

// Separates the check from the notification: a plain check box, three-state box or radio button
// leaves its check to the program, so it reads 0 after a click yet still sends BN_CLICKED.
TEST_F(ButtonTest, ClicksChangeTheAutomaticKindsAndAlwaysNotify) {
  struct Case {
    DWORD type;
    // One entry for each click. The length also sets how many clicks are sent and how many
    // notifications are expected: {1, 2, 0, 1} means four of both, with the three-state cycle
    // wrapping round after the third.
    std::vector<LRESULT> checksAfterEachClick;
  } cases[] = {
      {BS_PUSHBUTTON, {0, 0}},
      {BS_CHECKBOX, {0, 0}},
      {BS_AUTOCHECKBOX, {1, 0, 1}},
      {BS_3STATE, {0, 0}},
      {BS_AUTO3STATE, {1, 2, 0, 1}},
      {BS_RADIOBUTTON, {0, 0}},
      {BS_AUTORADIOBUTTON, {1, 1}},
  };
  for (const Case& c : cases) {
    HWND button = Button(c.type | WS_GROUP);
    // Emptied after the button is made, so that the comparison below sees nothing but the clicks
    // of this case.
    Log().clear();
    std::vector<LRESULT> seen;
    for (size_t i = 0; i < c.checksAfterEachClick.size(); ++i) {
      SendMessageA(button, BM_CLICK, 0, 0);
      seen.push_back(SendMessageA(button, BM_GETCHECK, 0, 0));
    }
    EXPECT_EQ(seen, c.checksAfterEachClick) << "type " << c.type;
    // Builds one identical BN_CLICKED entry per click; comparing whole lists catches a missing, a
    // doubled and a foreign notification alike.
    std::vector<Heard> expected(c.checksAfterEachClick.size(), Command(button, BN_CLICKED));
    EXPECT_EQ(CommandsAndScrolls(), expected) << "type " << c.type;
    DestroyWindow(button);
  }
}

// Neither button may react to BM_CLICK, though the message is sent straight to the window and so
// does not pass through the mouse input that a disabled window is kept out of.
TEST_F(ButtonTest, AGroupBoxAndADisabledButtonIgnoreClicks) {
  HWND group = Button(BS_GROUPBOX, 1, "Group", 10, 10, 200, 100);
  HWND disabled = Button(BS_AUTOCHECKBOX | WS_DISABLED, 2, "x", 20, 40, 60, 20);
  SendMessageA(group, BM_CLICK, 0, 0);
  SendMessageA(disabled, BM_CLICK, 0, 0);
  EXPECT_TRUE(CommandsAndScrolls().empty());
  // Checked apart from the notifications, because a disabled box that toggled silently would pass
  // the line above.
  EXPECT_EQ(SendMessageA(disabled, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // WM_NCHITTEST takes screen coordinates. HTTRANSPARENT hands the mouse on to the windows
  // beneath, which is what lets controls lying inside a group box's rectangle be reached.
  EXPECT_EQ(SendMessageA(group, WM_NCHITTEST, 0, MAKELPARAM(115, 115)), HTTRANSPARENT);
}

// Creation order and WS_GROUP define the groups: a, push, b and c form the first, and next begins
// the second because it carries WS_GROUP itself. The positions play no part in the grouping.
TEST_F(ButtonTest, AnAutomaticRadioUnchecksTheOtherRadiosOfItsGroupOnly) {
  HWND a = Button(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 1, "a", 10, 10, 60, 20);
  HWND push = Button(BS_PUSHBUTTON, 2, "p", 10, 30, 60, 20);
  HWND b = Button(BS_AUTORADIOBUTTON, 3, "b", 10, 50, 60, 20);
  HWND c = Button(BS_RADIOBUTTON, 4, "c", 10, 70, 60, 20);
  HWND next = Button(BS_AUTORADIOBUTTON | WS_GROUP, 5, "n", 10, 90, 60, 20);
  // Both are checked by message first, so that the click on a has one check to clear inside its
  // group and one outside it to leave alone.
  SendMessageA(c, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(next, BM_SETCHECK, BST_CHECKED, 0);

  SendMessageA(a, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_CHECKED);
  // c is a plain radio button, which does not manage checks itself, but the automatic one that was
  // clicked still clears it.
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendMessageA(b, BM_CLICK, 0, 0);
  struct Expect {
    HWND button;
    LRESULT check;
  } expected[] = {{a, BST_UNCHECKED}, {push, BST_UNCHECKED}, {b, BST_CHECKED}, {c, BST_UNCHECKED},
                  {next, BST_CHECKED}};
  // push is in the table to show that a push button between the radios neither takes a check nor
  // ends the group: b, beyond it, still clears a.
  for (const Expect& e : expected) EXPECT_EQ(SendMessageA(e.button, BM_GETCHECK, 0, 0), e.check) << GetDlgCtrlID(e.button);
  // The checked radio is the group's tab stop.
  EXPECT_EQ(GetWindowLongA(a, GWL_STYLE) & WS_TABSTOP, 0);
  // a was made with WS_TABSTOP and b without it, so the click on b has to take the style from one
  // and give it to the other.
  EXPECT_NE(GetWindowLongA(b, GWL_STYLE) & WS_TABSTOP, 0);
  // Clicking the checked radio again changes nothing but still notifies.
  Log().clear();
  SendMessageA(b, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(CommandsAndScrolls(), std::vector<Heard>{Command(b, BN_CLICKED)});
}

// Follows the pushed bit, the focus bit and the mouse capture through two presses. A click depends
// on where the button is released, not on where it was pressed.
TEST_F(ButtonTest, AMousePressClicksOnlyWhenReleasedInside) {
  HWND button = Button(BS_PUSHBUTTON, 9);
  // Press inside and release inside: one click, the focus on the button.
  Click(30, 20);
  EXPECT_EQ(CommandsAndScrolls(), std::vector<Heard>{Command(button, BN_CLICKED)});
  EXPECT_EQ(GetFocus(), button);
  // The full state is compared: the release has cleared BST_PUSHED while the focus taken by the
  // press stays.
  EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0), (LRESULT)BST_FOCUS);

  // Press inside, move out, release outside: no click, drawn raised again.
  Log().clear();
  // Injected positions are screen coordinates; (130, 120) falls on the button and (250, 250) well
  // off it. The state is read after a pump, once the queued input has been delivered.
  ZkInjectMouseMove(130, 120);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkPumpMessages();
  EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0), (LRESULT)(BST_PUSHED | BST_FOCUS));
  // The capture is what brings the later move and release to the button although the mouse has
  // left it. Without it the button would stay pushed.
  EXPECT_EQ(GetCapture(), button);
  ZkInjectMouseMove(250, 250);
  ZkPumpMessages();
  // Masked, because the focus bit is still set here; the mouse button is down all the while, so
  // rising comes from the move alone.
  EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_TRUE(CommandsAndScrolls().empty());
  // A release outside must give up the capture as well, or the button would go on swallowing mouse
  // input meant for other windows.
  EXPECT_EQ(GetCapture(), (HWND)0);
  EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0), (LRESULT)BST_FOCUS);
}

// Drives the keyboard path by sending key messages straight to the box. The first half completes a
// press, the second breaks one off by moving the focus.
TEST_F(ButtonTest, SpaceClicksWhenItIsLetGoAndLosingTheFocusCancels) {
  HWND box = Button(BS_AUTOCHECKBOX, 3, "box");
  HWND other = Button(BS_PUSHBUTTON, 4, "other", 10, 60);
  // The box needs the focus first: BST_FOCUS is part of the state expected below, and the second
  // half depends on there being a focus to lose.
  SetFocus(box);
  SendMessageA(box, WM_KEYDOWN, VK_SPACE, 0);
  // Bit 30 of lParam says that the key was already down, which marks an auto-repeat.
  SendMessageA(box, WM_KEYDOWN, VK_SPACE, 0x40000000);  // a repeat counts as the same press
  EXPECT_EQ(SendMessageA(box, BM_GETSTATE, 0, 0), (LRESULT)(BST_PUSHED | BST_FOCUS));
  EXPECT_TRUE(CommandsAndScrolls().empty());
  SendMessageA(box, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(CommandsAndScrolls(), std::vector<Heard>{Command(box, BN_CLICKED)});
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);

  Log().clear();
  SendMessageA(box, WM_KEYDOWN, VK_SPACE, 0);
  SetFocus(other);
  // The key-up goes to the box even though other now has the focus, so the missing click shows
  // that the focus change itself ended the press.
  SendMessageA(box, WM_KEYUP, VK_SPACE, 0);
  EXPECT_TRUE(CommandsAndScrolls().empty());
  // What remains is the check from the first half, with neither pushed nor focus bit. A second
  // click would have toggled the box back to unchecked.
  EXPECT_EQ(SendMessageA(box, BM_GETSTATE, 0, 0), (LRESULT)BST_CHECKED);
}

// Moves the focus from plain to notify and back. Only the button with BS_NOTIFY may report it, so
// plain gaining, losing and regaining the focus has to leave no entry in the list.
TEST_F(ButtonTest, NotifyButtonsReportFocusAndDoubleClicks) {
  HWND plain = Button(BS_PUSHBUTTON, 1, "plain", 10, 10);
  HWND notify = Button(BS_PUSHBUTTON | BS_NOTIFY, 2, "notify", 10, 40);
  SetFocus(plain);
  SetFocus(notify);
  SetFocus(plain);
  // Sent directly, so the position is in the button's client coordinates. No release follows,
  // which is why the list ends with BN_DOUBLECLICKED and holds no BN_CLICKED.
  SendMessageA(notify, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  std::vector<Heard> expected = {Command(notify, BN_SETFOCUS), Command(notify, BN_KILLFOCUS),
                                 Command(notify, BN_DOUBLECLICKED)};
  EXPECT_EQ(CommandsAndScrolls(), expected);
}

// BM_SETSTYLE may replace the button type but has to keep the other style bits, and the dialog
// code must follow the new type at once.
TEST_F(ButtonTest, SetStyleChangesTheTypeOnly) {
  HWND button = Button(BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP);
  EXPECT_EQ(SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE), 0);
  // The low word holds the button styles, where BS_NOTIFY must survive next to the new type.
  // WS_TABSTOP lies above the mask and is therefore checked separately.
  EXPECT_EQ((DWORD)GetWindowLongA(button, GWL_STYLE) & 0xFFFF, (DWORD)(BS_DEFPUSHBUTTON | BS_NOTIFY));
  EXPECT_NE(GetWindowLongA(button, GWL_STYLE) & WS_TABSTOP, 0);
  EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), (LRESULT)(DLGC_BUTTON | DLGC_DEFPUSHBUTTON));
}

TEST_F(ButtonTest, SetStateAndImagesAnswerThePreviousValue) {
  HWND button = Button(BS_PUSHBUTTON | BS_BITMAP);
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  // Nothing gave the button the focus, so the pushed bit is the whole state.
  EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0), (LRESULT)BST_PUSHED);
  SendMessageA(button, BM_SETSTATE, FALSE, 0);
  EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0), 0);
  HBITMAP first = CreateBitmap(4, 4, 1, 32, nullptr), second = CreateBitmap(4, 4, 1, 32, nullptr);
  EXPECT_EQ(SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)first), 0);
  // BM_SETIMAGE answers the handle it replaces: 0 for the first bitmap, then the first one when
  // the second arrives.
  EXPECT_EQ(SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)second), (LRESULT)first);
  EXPECT_EQ(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0), (LRESULT)second);
  // The image is kept with its type, so asking for an icon while a bitmap is set answers 0 and not
  // the bitmap's handle.
  EXPECT_EQ(SendMessageA(button, BM_GETIMAGE, IMAGE_ICON, 0), 0);
  // The button goes before the bitmaps so that it does not hold a deleted one. The test made both
  // and deletes both, including the one that was replaced.
  DestroyWindow(button);
  DeleteObject(first);
  DeleteObject(second);
}

// A button that was given no font answers 0, not the handle of whichever font it draws with. The
// stock font used here needs no deleting.
TEST_F(ButtonTest, FontsAreKeptAndAnswered) {
  HWND button = Button(BS_PUSHBUTTON);
  HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  EXPECT_EQ(SendMessageA(button, WM_GETFONT, 0, 0), 0);
  SendMessageA(button, WM_SETFONT, (WPARAM)font, TRUE);
  EXPECT_EQ(SendMessageA(button, WM_GETFONT, 0, 0), (LRESULT)font);
}

// Push button at (10, 10), 60 x 24: the raised edge's outer ring is light
// at the top left and dark at the bottom right; pushed in, the other way.
TEST_F(ButtonTest, APushButtonIsRaisedAndSinksWhilePushed) {
  // The points step inwards from two corners: (10, 10) and (69, 33) on the outer ring, (11, 11)
  // and (68, 32) on the inner one, and (14, 14) on the face inside both.
  HWND button = Button(BS_PUSHBUTTON);
  EXPECT_EQ(Pixel(10, 10), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Pixel(11, 11), Sys(COLOR_3DLIGHT));
  EXPECT_EQ(Pixel(69, 33), Sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(Pixel(68, 32), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(Pixel(14, 14), Sys(COLOR_BTNFACE));
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  // Pushed in is not a plain swap of the raised colours: the outer top left turns to
  // COLOR_BTNSHADOW, and the darkest colour moves to the inner ring.
  EXPECT_EQ(Pixel(10, 10), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(Pixel(11, 11), Sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(Pixel(69, 33), Sys(COLOR_BTNHIGHLIGHT));
}

// The focus rectangle runs 3 pixels inside the edge: (13, 13) to (67, 31).
TEST_F(ButtonTest, TheFocusIsADottedRectangleInsideTheEdge) {
  // The captions are empty so that nothing but the focus rectangle can change the counted row.
  HWND button = Button(BS_PUSHBUTTON, 7, "");
  HWND other = Button(BS_PUSHBUTTON, 8, "", 10, 60);
  SetFocus(other);
  // A strip one pixel high along the rectangle's top side: 67 - 13 = 54 pixels, all in the face
  // colour while the focus is elsewhere.
  int faceBefore = CountPixels(RECT{13, 13, 67, 14}, Sys(COLOR_BTNFACE));
  EXPECT_EQ(faceBefore, 54);
  SetFocus(button);
  int faceFocused = CountPixels(RECT{13, 13, 67, 14}, Sys(COLOR_BTNFACE));
  // Exactly half of 54 would be 27; the bounds leave 7 on either side, so the test does not depend
  // on which pixel the dots start with.
  EXPECT_GE(faceFocused, 20);  // dotted: about every other pixel changes
  EXPECT_LE(faceFocused, 34);
  EXPECT_EQ(CountPixels(RECT{13, 12, 67, 13}, Sys(COLOR_BTNFACE)), 54);  // the row above stays
  SetFocus(other);
  EXPECT_EQ(CountPixels(RECT{13, 13, 67, 14}, Sys(COLOR_BTNFACE)), 54);
}

TEST_F(ButtonTest, ADisabledCaptionIsGreyWithALightShadow) {
  HWND button = Button(BS_PUSHBUTTON | WS_DISABLED, 7, "WW");
  // Lies inside the edge, starting at row 12 below both rings at the top, so the highlight pixels
  // counted here belong to the caption's shadow and not to the raised edge.
  RECT text{20, 12, 60, 32};
  // Asks for more than 5 pixels and not for an exact number, which would tie the test to the
  // shapes of the font's letters.
  EXPECT_GT(CountPixels(text, Sys(COLOR_GRAYTEXT)), 5);
  EXPECT_GT(CountPixels(text, Sys(COLOR_BTNHIGHLIGHT)), 5);
  EXPECT_EQ(CountPixels(text, Sys(COLOR_BTNTEXT)), 0);
  EnableWindow(button, TRUE);
  EXPECT_EQ(CountPixels(text, Sys(COLOR_GRAYTEXT)), 0);
  EXPECT_GT(CountPixels(text, Sys(COLOR_BTNTEXT)), 5);
}

// Each change must reach the parent as one drawing request that names its cause. The pushed state
// is set and not taken back, so ODS_SELECTED stays on through both focus changes.
TEST_F(ButtonTest, AnOwnerDrawnButtonIsDrawnByItsParentToldWhatChanged) {
  HWND button = Button(BS_OWNERDRAW, 12, "", 10, 10, 60, 24);
  // For this pixel to hold the parent's colour the button must have been painted once; that is the
  // ODA_DRAWENTIRE entry that heads the list.
  EXPECT_EQ(Pixel(40, 20), 0xFF0000u);
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  SetFocus(button);
  SetFocus(parent_);
  // Reads a pixel so that painting still pending is done before the count; a stray extra request
  // would then show up as a fifth entry.
  Pixel(0, 0);
  struct Expect {
    UINT action;
    UINT state;
  } expected[] = {{ODA_DRAWENTIRE, 0},
                  {ODA_SELECT, ODS_SELECTED},
                  {ODA_FOCUS, ODS_SELECTED | ODS_FOCUS},
                  {ODA_FOCUS, ODS_SELECTED}};
  // A reference and not a copy, so the request caused by EnableWindow below appears in it too.
  const std::vector<DRAWITEMSTRUCT>& drawn = controltest::Drawn();
  ASSERT_EQ(drawn.size(), 4u);
  // Comes after the count because it adds a fifth entry. That one is checked here through back(),
  // while the loop below stays with the first four.
  EnableWindow(button, FALSE);
  EXPECT_EQ(drawn.back().itemAction, (UINT)ODA_DRAWENTIRE);
  EXPECT_EQ(drawn.back().itemState, (UINT)(ODS_SELECTED | ODS_DISABLED));
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(drawn[i].CtlType, (UINT)ODT_BUTTON) << i;
    EXPECT_EQ(drawn[i].CtlID, 12u) << i;
    EXPECT_EQ(drawn[i].hwndItem, button) << i;
    // The rectangle is in the button's own client coordinates, hence (0, 0) and not its place (10,
    // 10) in the parent.
    EXPECT_EQ(drawn[i].rcItem, (RECT{0, 0, 60, 24})) << i;
    EXPECT_EQ(drawn[i].itemAction, expected[i].action) << i;
    EXPECT_EQ(drawn[i].itemState, expected[i].state) << i;
  }
}

// The ring takes the outermost pixels, so the raised edge moves in by one: the highlight found at
// (10, 10) on a plain push button is at (11, 11) here.
TEST_F(ButtonTest, ADefaultButtonHasABlackRingOutsideItsEdge) {
  Button(BS_DEFPUSHBUTTON);
  EXPECT_EQ(Pixel(10, 10), 0x000000u);
  EXPECT_EQ(Pixel(69, 33), 0x000000u);
  EXPECT_EQ(Pixel(11, 11), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Pixel(68, 32), Sys(COLOR_3DDKSHADOW));
}

TEST_F(ButtonTest, EachKindAsksItsParentForColoursAndPaintsWithTheBrush) {
  struct Case {
    DWORD type;
    // Push buttons ask with WM_CTLCOLORBTN; check boxes, radio buttons and group boxes ask as
    // static controls do.
    UINT request;
  } cases[] = {
      {BS_PUSHBUTTON, WM_CTLCOLORBTN},      {BS_DEFPUSHBUTTON, WM_CTLCOLORBTN},
      {BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC}, {BS_AUTORADIOBUTTON, WM_CTLCOLORSTATIC},
      {BS_GROUPBOX, WM_CTLCOLORSTATIC},
  };
  controltest::AnswerBrush() = CreateSolidBrush(RGB(255, 0, 0));
  for (const Case& c : cases) {
    HWND button = Button(c.type, 5, "G", 10, 10, 60, 24);
    // Cleared after creation, so that the first entry is the request made by the painting that the
    // pixel read below brings about.
    Log().clear();
    // The face of a push button below its caption, the background right
    // of a box's caption, the margin before a group box's caption.
    uint32_t painted = Pixel(c.type == BS_GROUPBOX ? 19 : 40, c.type == BS_GROUPBOX ? 11 : 30);
    // Has to stop the test, since front() on an empty log is undefined.
    ASSERT_FALSE(Log().empty()) << "type " << c.type;
    EXPECT_EQ(Log().front(), (Heard{c.request, 0, (LPARAM)button})) << "type " << c.type;
    // RGB(255, 0, 0) is 0x0000FF as a COLORREF; the pixel reads 0xFF0000 because the surface keeps
    // red in the high byte.
    EXPECT_EQ(painted, 0xFF0000u) << "type " << c.type;
    DestroyWindow(button);
  }
}

// A check box at (10, 50), 100 x 20: its square is (10, 53)-(23, 66) with
// a sunken edge, the well from (12, 55), the tick's top pixel at (19, 56).
TEST_F(ButtonTest, ACheckBoxShowsItsTick) {
  // BS_3STATE is used because it can hold each of the three checks in the table.
  HWND box = Button(BS_3STATE, 6, "Check", 10, 50, 100, 20);
  struct Case {
    WPARAM check;
    uint32_t tick;
    uint32_t well;
  } cases[] = {
      {BST_UNCHECKED, Sys(COLOR_WINDOW), Sys(COLOR_WINDOW)},
      {BST_CHECKED, Sys(COLOR_WINDOWTEXT), Sys(COLOR_WINDOW)},
      {BST_INDETERMINATE, Sys(COLOR_GRAYTEXT), Sys(COLOR_BTNFACE)},
  };
  for (const Case& c : cases) {
    SendMessageA(box, BM_SETCHECK, c.check, 0);
    // Unchecked, both points have the window colour, so no tick is there. The third state differs
    // in both: a grey tick on a well in the button face colour.
    EXPECT_EQ(Pixel(19, 56), c.tick) << "check " << c.check;
    EXPECT_EQ(Pixel(12, 55), c.well) << "check " << c.check;
  }
  EXPECT_EQ(Pixel(10, 53), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(Pixel(11, 54), Sys(COLOR_3DDKSHADOW));
  // The square's right and bottom bounds are exclusive, so (22, 65) is its last pixel.
  EXPECT_EQ(Pixel(22, 65), Sys(COLOR_BTNHIGHLIGHT));
}

// Buttons of 60 x 24 at (10, 10): where the radio's dot, a left-text box's
// tick, a push-like box's edge and a group box's frame fall.
TEST_F(ButtonTest, TheOtherKindsPaintTheirMarksWhereExpected) {
  // The left-text points follow from the check box above: the 13 pixel square starts at 70 - 13 =
  // 57 across and 10 + (24 - 13) / 2 = 15 down, and the tick's top is 9 right and 3 below that, at
  // (66, 18).
  struct Case {
    DWORD style;
    WPARAM check;
    int x, y;
    int colour;
  } cases[] = {
      {BS_AUTORADIOBUTTON, BST_CHECKED, 15, 21, COLOR_WINDOWTEXT},
      {BS_AUTORADIOBUTTON, BST_UNCHECKED, 15, 21, COLOR_WINDOW},
      {BS_AUTOCHECKBOX | BS_LEFTTEXT, BST_CHECKED, 66, 18, COLOR_WINDOWTEXT},
      {BS_AUTOCHECKBOX | BS_LEFTTEXT, BST_UNCHECKED, 66, 18, COLOR_WINDOW},
      {BS_AUTOCHECKBOX | BS_LEFTTEXT, BST_CHECKED, 57, 15, COLOR_BTNSHADOW},
      {BS_AUTOCHECKBOX | BS_PUSHLIKE, BST_CHECKED, 10, 10, COLOR_BTNSHADOW},
      {BS_AUTOCHECKBOX | BS_PUSHLIKE, BST_UNCHECKED, 10, 10, COLOR_BTNHIGHLIGHT},
      {BS_GROUPBOX, BST_UNCHECKED, 10, 30, COLOR_BTNSHADOW},
      {BS_GROUPBOX, BST_UNCHECKED, 11, 30, COLOR_BTNHIGHLIGHT},
      {BS_GROUPBOX, BST_UNCHECKED, 50, 16, COLOR_BTNSHADOW},
  };
  for (const Case& c : cases) {
    // With an empty caption no text can cover the points, among them (50, 16) on the top line of
    // the group box's frame.
    HWND button = Button(c.style, 7, "", 10, 10, 60, 24);
    Pixel(0, 0);  // shown and painted before the check changes
    // No repaint is asked for, so the new mark can show only if setting the check redraws the
    // button.
    SendMessageA(button, BM_SETCHECK, c.check, 0);
    EXPECT_EQ(Pixel(c.x, c.y), Sys(c.colour)) << "style " << std::hex << c.style << " check " << c.check;
    DestroyWindow(button);
  }
}

// Reads the caption's place from the text log, not from pixels. With text 12 pixels wide its left
// is 10 + 2 + (56 - 12) / 2 = 34, and 35 once pushed.
TEST_F(ButtonTest, TheCaptionIsDrawnCentredAndMovesWhenPushed) {
  HWND button = Button(BS_PUSHBUTTON, 7, "OK", 10, 10, 60, 24);
  ZkTextLogReset(TRUE);
  // The button may have been painted before the log was started, so it is made to draw its caption
  // again.
  InvalidateRect(button, nullptr, FALSE);
  Pixel(0, 0);
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  Pixel(0, 0);
  ZkTextLogEntry up = {}, down = {};
  // The first entry is the raised caption and the last the pushed one. The second call runs only
  // if entry 0 exists, so the count is at least 1 when 1 is taken from it.
  bool logged = ZkTextLogGet(0, &up) && ZkTextLogGet(ZkTextLogCount() - 1, &down);
  // Stops the log before the assertion, which may leave the test early and would otherwise leave
  // it running for later tests.
  ZkTextLogReset(FALSE);
  ASSERT_TRUE(logged);
  EXPECT_EQ(std::u16string(up.text), u"OK");
  EXPECT_EQ(down.box.left - up.box.left, 1);
  EXPECT_EQ(down.box.top - up.box.top, 1);
  // Centred across the content (12 pixels of text in 56).
  EXPECT_EQ(up.box.left, 10 + 2 + (56 - (up.box.right - up.box.left)) / 2);
}

}  // namespace

namespace {

// A parent that destroys whatever control tells it anything.
LRESULT CALLBACK DestroyingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam is the control's window in these messages; a command without one has nothing to destroy
  // and takes the default path. The window dies inside its own notification, while the control's
  // code is still waiting for SendMessage to return.
  if ((message == WM_COMMAND || message == WM_VSCROLL) && lParam) {
    DestroyWindow((HWND)lParam);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Each way of notifying is tried on a fresh control: a click message, a key, the mouse, and a
// scroll bar by key and by mouse. The control must finish its handling without relying on the
// window that has just gone.
TEST(ControlsDestroyedByTheirParent, AClickOrAScrollThatEndsTheControlIsSafe) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DestroyingProc;
  wc.lpszClassName = "ZkDestroyingParent";
  RegisterClassA(&wc);
  // A popup without a border at (100, 100), so a control at 10, 10 of 60 x 60 covers 110 to 170 on
  // the screen both ways.
  HWND parent = CreateWindowExA(0, "ZkDestroyingParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, 0, 0, 0,
                                nullptr);
  ASSERT_NE(parent, (HWND)0);
  // The controls share one place and one id, which works because the parent has destroyed each
  // before the next is made.
  auto make = [parent](const char* cls, DWORD style) {
    return CreateWindowExA(0, cls, "x", WS_CHILD | WS_VISIBLE | style, 10, 10, 60, 60, parent, (HMENU)5, 0, nullptr);
  };
  // An automatic radio button has the most to do in a click: besides notifying, it sets its own
  // check and goes through its group.
  HWND clicked = make("Button", BS_AUTORADIOBUTTON | WS_GROUP);
  SendMessageA(clicked, BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindow(clicked));

  HWND keyed = make("Button", BS_AUTOCHECKBOX);
  SendMessageA(keyed, WM_KEYDOWN, VK_SPACE, 0);
  // The key-up brings the click, so the window disappears during this call and not during the
  // key-down.
  SendMessageA(keyed, WM_KEYUP, VK_SPACE, 0);
  EXPECT_FALSE(IsWindow(keyed));

  HWND pressed = make("Button", BS_PUSHBUTTON);
  ZkInjectMouseMove(130, 130);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  // The release is queued behind the press; the button notifies on the release and is destroyed
  // while it handles it.
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_FALSE(IsWindow(pressed));

  HWND bar = make("ScrollBar", SBS_VERT);
  // The range 0 to 10 gives the bar room to move down from its start.
  SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
  SendMessageA(bar, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_FALSE(IsWindow(bar));

  HWND held = make("ScrollBar", SBS_VERT);
  SetScrollRange(held, SB_CTL, 0, 10, FALSE);
  ZkInjectMouseMove(130, 165);  // the down arrow
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  // The arrow notifies on the press already, so this release arrives after the bar is gone.
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_FALSE(IsWindow(held));
  // The bar died in the middle of a press, and the capture must not stay with a window that no
  // longer exists.
  EXPECT_EQ(GetCapture(), (HWND)0);
  DestroyWindow(parent);
  ZkResetInput();
}

}  // namespace
