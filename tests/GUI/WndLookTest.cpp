// The looks a script gives its window: the icon of its class, shared and
// own cursors, accelerator tables by name, font vectors (the default one
// with the character set of the system's language), colours, the caption
// between the placement hooks, and repainting of parts of the client area.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "DefaultFont.h"
#include "GUICORE.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"
#include "platform/winlanguage.h"

namespace {

// Fixture for windows driven from script and checked natively. Each test runs script source in the
// processor, then reads the result twice where it can: through the script's getters and through
// the native GWnd or the Win32 handle. The script globals w, v, f and c keep windows and values
// alive from one Run to the next, so a window lives until its global is overwritten or TearDown
// clears it.
class WndLookTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zklook"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Canvas\"); Zelk->Load(\"Frm\"); Zelk->Load(\"wndtestres\");"), 0) << P->Err;
    // W takes a template name, alone or with the module that holds the template. Placed replaces
    // both placement hooks with ones that trace their boolean argument, so the order and the flag
    // of the hook calls can be read from the output.
    ASSERT_EQ(Run("class W : GWnd {};\n"
                  "new W::W(object String) = <| param n; self->GWnd(n); |>;\n"
                  "new W::W(object String, object String) = <| param n, l; self->GWnd(n, l); |>;\n"
                  "class Placed : GWnd {};\n"
                  "new Placed::Placed(object String) = <| param n; self->GWnd(n); |>;\n"
                  "new Placed::_LoadPlacement(int, boolean) = <| param m, s; trace \"load \", s, \" \"; return TRUE; |>;\n"
                  "new Placed::_SavePlacement(int, boolean) = <| param m, s; trace \"save \", s, \" \"; |>;\n"
                  "global w = 0; global v = 0; global f = 0; global c = 0;\n"),
              0)
        << P->Err;
    // Whatever the set-up traced must not appear in the first output a test compares.
    P->ClearOutput();
  }
  // The globals are cleared and the messages pumped while the processor still exists, because the
  // windows belong to script objects. The language override goes back to 0 so that a character set
  // chosen by one test does not reach the next.
  void TearDown() override {
    P->ClearErrorStatus();
    Run("w = 0; v = 0; f = 0; c = 0;");
    ZkPumpMessages();
    ZkSetDefaultLangID(0);
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }
  // GUI errors are numbered upwards from this script constant. The tests here use Base() + 7 for a
  // resource name that is not found and Base() + 11 for an item id that is not found.
  int32_t Base() { return Eval("return ERR_WINDOW_MUST_BE_OPENED;"); }
  HWND Handle(const char* name = "w") { return static_cast<HWND>(Eval(std::string("return ") + name + "->GetID();")); }
  // FromHandlePermanent finds only windows already attached to a CWnd and makes no temporary
  // wrapper, so the pointer is the object the script works on. The named global must hold an open
  // window.
  GWnd* Native(const char* name = "w") { return static_cast<GWnd*>(CWnd::FromHandlePermanent(Handle(name))); }
  // Clears the output first, so the answer holds only what this source traced. A script error is
  // reported with its source but does not stop the test; the text traced up to then is still
  // returned.
  std::string Traced(const std::string& source) {
    P->ClearOutput();
    EXPECT_EQ(Run(source.c_str()), 0) << source << "\n" << P->Err;
    return P->Out;
  }
  // A popup window described in the WndList; `caption` false leaves the
  // border bits of the caption out.
  void Describe(const char* name, bool caption) {
    // The description is appended to the form's WndList under the given name, which is how a later
    // instance W(name) finds its template. Call it before the window is opened.
    ASSERT_EQ(Run((std::string("new d = instance FrmWnd(); d.Name = \"") + name +
                   "\"; d.Type = \"popup\"; d.IsVisible = TRUE; d.HasBorder = " + (caption ? "TRUE" : "FALSE") +
                   "; d.Caption = \"First\"; d.left = 0; d.top = 0; d.right = 200; d.bottom = 120;"
                   " Frm().WndList ,= d;")
                      .c_str()),
              0)
        << P->Err;
  }
};

// The names mix upper and lower case on purpose: the lookup must not depend on case. All cases run
// on one open window, so each cursor also replaces the one before it.
TEST_F(WndLookTest, CursorNamesInAnyCaseGiveTheSharedSystemCursors) {
  Describe("Looks", true);
  ASSERT_EQ(Run("w = instance W(\"Looks\"); w->Open();"), 0) << P->Err;
  const struct {
    const char* name;
    int id;
  } cases[] = {
      {"ARROW", 32512},        {"IBeam", 32513},        {"wait", 32514},       {"Cross", 32515},
      {"2arrows_NWSE", 32642}, {"2ARROWS_nesw", 32643}, {"2arrows_we", 32644}, {"2arrows_ns", 32645},
      {"4Arrows", 32646},      {"NOCIRCLE", 32648},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("w->SetCursor(\"") + c.name + "\");").c_str()), 0) << c.name << P->Err;
    // LoadCursorA with a null instance returns the same shared handle on every call, so comparing
    // handles is enough to tell that the system's cursor is in use and not a copy.
    EXPECT_EQ(Native()->Cursor(), LoadCursorA(0, MAKEINTRESOURCEA(c.id))) << c.name;
    EXPECT_TRUE(Native()->IsCursorShared()) << c.name;
  }
}

TEST_F(WndLookTest, TheIBeamStaysWithTheSystemAfterTheNextCursorAndAnUnknownNameChangesNothing) {
  Describe("Looks", true);
  ASSERT_EQ(Run("w = instance W(\"Looks\"); w->Open(); w->SetCursor(\"IBEAM\");"), 0) << P->Err;
  const HCURSOR ibeam = Native()->Cursor();
  ASSERT_EQ(ibeam, LoadCursorA(0, IDC_IBEAM));
  // A failed lookup must leave the window's cursor as it was, and the error text must carry the
  // name that was asked for.
  EXPECT_EQ(Run("w->SetCursor(\"NoSuchCursor\");"), Base() + 7);
  EXPECT_NE(P->Err.find("NoSuchCursor"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  EXPECT_EQ(Native()->Cursor(), ibeam);
  ASSERT_EQ(Run("w->SetCursor(\"cross\");"), 0) << P->Err;
  // The shared cursor was not destroyed: the system hands out the same
  // live handle, and a window can take it again.
  EXPECT_EQ(LoadCursorA(0, IDC_IBEAM), ibeam);
  ASSERT_EQ(Run("w->SetCursor(\"ibeam\");"), 0) << P->Err;
  EXPECT_EQ(Native()->Cursor(), ibeam);
  // Over the client area the cursor shows at once.
  RECT frame;
  GetWindowRect(Handle(), &frame);
  POINT inside = {0, 0};
  ClientToScreen(Handle(), &inside);
  // The pointer is put 20 pixels inside the client area and the current cursor is removed. The
  // wait cursor found afterwards can then only come from the SetCursor call of the script, without
  // a mouse move.
  SetCursorPos(inside.x + 20, inside.y + 20);
  SetCursor(0);
  ASSERT_EQ(Run("w->SetCursor(\"wait\");"), 0) << P->Err;
  EXPECT_EQ(GetCursor(), LoadCursorA(0, IDC_WAIT));
}

TEST_F(WndLookTest, AnIconSetOnOneWindowIsTheIconOfEveryWindowOfItsClass) {
  // Both windows come from the same script class and template. The icon is read with GCLP_HICON,
  // which belongs to the window class and not to one window, so a change made through w must be
  // seen through v.
  ASSERT_EQ(Run("w = instance W(\"Red\", \"wndtestres\"); w->Open(); v = instance W(\"Red\", \"wndtestres\"); v->Open();"),
            0)
      << P->Err;
  const HICON before = reinterpret_cast<HICON>(GetClassLongPtrA(Handle("v"), GCLP_HICON));
  ASSERT_EQ(Run("w->SetIcon(\"LookIcon\", \"wndtestres\");"), 0) << P->Err;
  const HICON icon = Native()->Icon();
  ASSERT_NE(icon, HICON(0));
  EXPECT_NE(icon, before);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(Handle("v"), GCLP_HICON)), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(Handle("w"), GCLP_HICON)), icon);
  EXPECT_EQ(Native()->IconName(), "LookIcon");
  // A name no list or module holds: GUI error 7 with the name, the icon stays.
  EXPECT_EQ(Run("w->SetIcon(\"NoSuchIcon\", \"wndtestres\");"), Base() + 7);
  EXPECT_NE(P->Err.find("NoSuchIcon"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  EXPECT_EQ(Native()->Icon(), icon);
  EXPECT_EQ(Native()->IconName(), "LookIcon");
  // The window whose icon it is goes: the class shows the application
  // icon, not a destroyed one.
  HWND other = Handle("v");
  // The handle of v is taken beforehand and v stays open, so the class can still be asked for its
  // icon after w has gone.
  ASSERT_EQ(Run("w = 0;"), 0) << P->Err;
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(other, GCLP_HICON)), LoadIconA(0, IDI_APPLICATION));
}

TEST_F(WndLookTest, AcceleratorTablesByNameAndGUIError7ForAnUnknownOne) {
  ASSERT_EQ(Run("w = instance W(\"Red\", \"wndtestres\"); w->Open(); w->SetAccel(\"Keys\", \"wndtestres\");"), 0)
      << P->Err;
  const HACCEL table = Native()->AccelTable();
  EXPECT_NE(table, HACCEL(0));
  EXPECT_EQ(Native()->AccelName(), "Keys");
  // The failed call must not clear or replace the table already in use; the handle is compared
  // with the one read before.
  EXPECT_EQ(Run("w->SetAccel(\"NoKeys\", \"wndtestres\");"), Base() + 7);
  P->ClearErrorStatus();
  EXPECT_EQ(Native()->AccelTable(), table);
  EXPECT_EQ(Run("w->SetGlobalAccel(\"NoKeys\", \"wndtestres\");"), Base() + 7);
  P->ClearErrorStatus();
  // Set while closed, the global table waits for the window to open.
  ASSERT_EQ(Run("v = instance W(\"Red\", \"wndtestres\"); v->SetGlobalAccel(\"GlobalKeys\", \"wndtestres\");"), 0)
      << P->Err;
  GUIData* data = GuiData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetGlobalAccelTable(), 0u);
  ASSERT_EQ(Run("v->Open();"), 0) << P->Err;
  // The shared GUI data keeps the owner as a 32-bit number made from a CWnd pointer. The cast to
  // CWnd* must come before the conversion to an integer, since a base class part need not have the
  // same address as the whole object.
  EXPECT_EQ(data->GetGlobalAccelWnd(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(static_cast<CWnd*>(Native("v")))));
  EXPECT_NE(data->GetGlobalAccelTable(), 0u);
}

TEST_F(WndLookTest, AWindowFontNeverSetIsTheDefaultVectorWithTheLanguagesCharacterSet) {
  Describe("Looks", true);
  ASSERT_EQ(Run("w = instance W(\"Looks\"); w->Open();"), 0) << P->Err;
  const std::string face = zk::gui::GetDefaultFontName();
  const std::string size = std::to_string(zk::gui::GetDefaultFontSize());
  const struct {
    LANGID language;
    const char* charset;
  } cases[] = {{0x419, "204"}, {0x409, "0"}, {0x422, "0"}};
  for (const auto& c : cases) {
    // The language changes while the same window stays open and the answer changes with it, so the
    // character set is worked out when GetFont is called and not when the window opens. Of the
    // three, only 0x419 gives 204; the other two give 0.
    ZkSetDefaultLangID(c.language);
    // A font vector has four elements in this order: face, size, style and character set. A font
    // never set has style 0.
    EXPECT_EQ(Traced("f = w->GetFont(); trace f->Len(), \"|\", f[0], \"|\", f[1], \"|\", f[2], \"|\", f[3];"),
              "4|" + face + "|" + size + "|0|" + c.charset)
        << c.language;
  }
}

// Only the low byte of the character set survives: 300 is 256 + 44 and comes back as 44, and 511
// comes back as 255. Without the fourth argument the character set is 0.
TEST_F(WndLookTest, SetFontKeepsTheLow8BitsOfTheCharacterSet) {
  Describe("Looks", true);
  ASSERT_EQ(Run("w = instance W(\"Looks\"); w->Open();"), 0) << P->Err;
  const struct {
    const char* call;
    const char* font;
  } cases[] = {
      {"w->SetFont(\"Arial\", 12, 1);", "Arial|12|1|0"},
      {"w->SetFont(\"Arial\", 12, 1, 300);", "Arial|12|1|44"},
      {"w->SetFont(\"Courier New\", 9, 6, 204);", "Courier New|9|6|204"},
      {"w->SetFont(\"Arial\", 10, 0, 511);", "Arial|10|0|255"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Traced(std::string(c.call) + "f = w->GetFont(); trace f[0], \"|\", f[1], \"|\", f[2], \"|\", f[3];"),
              c.font)
        << c.call;
  }
  EXPECT_NE(Native()->WndFont(), HFONT(0));
  // The answer is a copy: changing it leaves the window's font alone.
  EXPECT_EQ(Traced("f = w->GetFont(); f[0] = \"Changed\"; trace w->GetFont()[0];"), "Arial");
}

TEST_F(WndLookTest, ItemFontsAndColoursGoToTheItemsControlPart) {
  ASSERT_EQ(Run("w = instance W(\"Boxes\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  // Item fonts follow the same low-byte rule as the window's font, so 300 is read back as 44 here
  // too.
  EXPECT_EQ(Traced("w->SetItemFont(102, \"Arial\", 10, 2, 300);"
                   "f = w->GetItemFont(102); trace f[0], \"|\", f[1], \"|\", f[2], \"|\", f[3];"),
            "Arial|10|2|44");
  const struct {
    const char* call;
  } missing[] = {
      {"w->GetItemFont(999);"},
      {"w->SetItemFont(999, \"Arial\", 10, 0);"},
      {"c = instance ColorRef(255); w->SetItemFgColor(999, c);"},
      {"c = instance ColorRef(255); w->SetItemBgColor(999, c);"},
  };
  // An id without a control gives the same error from the getter and the setters, and the message
  // names the id. The error is cleared each time so that the next case starts clean.
  for (const auto& m : missing) {
    EXPECT_EQ(Run(m.call), Base() + 11) << m.call;
    EXPECT_NE(P->Err.find("ID = 999"), std::string::npos) << m.call << P->Err;
    P->ClearErrorStatus();
  }
}

TEST_F(WndLookTest, ColoursComeBackAsNewColorRefsAndSetBgColorLeavesTheTemplatesResource) {
  ASSERT_EQ(Run("w = instance W(\"Red\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  EXPECT_EQ(Native()->BgColorResource(), "Red");
  // A COLORREF holds red in its lowest byte, so the pure red of the template reads as 255.
  EXPECT_EQ(Traced("c = w->GetBgColor(); trace typeof(c), \" \", c.clrf;"), "ColorRef 255");
  // 0x00ff00 is 65280 and 0x0000ff is 255. The background and foreground are kept apart: setting
  // one does not change the other.
  EXPECT_EQ(Traced("c = instance ColorRef(0x00ff00); w->SetBgColor(c); w->SetFgColor(instance ColorRef(0x0000ff));"
                   "trace w->GetBgColor().clrf, \" \", w->GetFgColor().clrf;"),
            "65280 255");
  // Once the script has set a colour, the window no longer names the template's colour resource as
  // its source.
  EXPECT_EQ(Native()->BgColorResource(), "");
  // Set while the window is closed, the colour waits and outlasts the
  // template's own colour.
  EXPECT_EQ(Traced("v = instance W(\"Red\", \"wndtestres\"); v->SetBgColor(instance ColorRef(0x123456)); v->Open();"
                   "trace v->GetBgColor().clrf;"),
            std::to_string(0x123456));
  EXPECT_EQ(Native("v")->BgColorResource(), "");
}

TEST_F(WndLookTest, TheCaptionIsSetBetweenThePlacementHooksOnlyWhenTheWindowHasOne) {
  Describe("Titled", true);
  Describe("Bare", false);
  // Opening runs only the load hook, with TRUE. A later caption change passes FALSE to both hooks,
  // so an override can tell the two situations apart.
  EXPECT_EQ(Traced("w = instance Placed(\"Titled\"); w->Open();"), "load TRUE ");
  // Placement is saved before the caption changes and loaded after it; the trace shows the order
  // save, load, and then the new caption.
  EXPECT_EQ(Traced("w->SetCaption(\"Second\"); trace w->GetCaption();"), "save FALSE load FALSE Second");
  EXPECT_EQ(Traced("w->EnableWString(TRUE); trace typeof(w->GetCaption());"), "WString");
  // Without a caption neither hook runs, GetCaption gives an empty string, and the text of the
  // native window stays the one from the description.
  EXPECT_EQ(Traced("v = instance Placed(\"Bare\"); v->Open(); v->SetCaption(\"Second\"); trace \"'\", v->GetCaption(), \"'\";"),
            "load TRUE ''");
  char text[32] = "";
  GetWindowTextA(Handle("v"), text, sizeof text);
  EXPECT_STREQ(text, "First");
}

TEST_F(WndLookTest, InvalidateValidateAndScrollMarkTheRepaintArea) {
  Describe("Looks", true);
  // Update paints what opening left invalid. The checks below compare exact rectangles, so they
  // need an empty update area to start from.
  ASSERT_EQ(Run("w = instance W(\"Looks\"); w->Open(); w->Update();"), 0) << P->Err;
  HWND hwnd = Handle();
  RECT update;
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
  ASSERT_EQ(Run("c = instance RECT(); c.left = 10; c.top = 20; c.right = 30; c.bottom = 40; w->Invalidate(c, FALSE);"),
            0)
      << P->Err;
  ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ(update.left, 10);
  EXPECT_EQ(update.top, 20);
  EXPECT_EQ(update.right, 30);
  EXPECT_EQ(update.bottom, 40);
  // Validating the same rectangle must empty the update area completely, or the scroll check after
  // it would measure a larger rectangle.
  ASSERT_EQ(Run("w->Validate(c);"), 0) << P->Err;
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
  // Scrolled down by 10, the top 10 rows of the rectangle are uncovered.
  ASSERT_EQ(Run("c.left = 0; c.top = 0; c.right = 100; c.bottom = 50; w->Scroll(c, 0, 10);"), 0) << P->Err;
  ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.top, 0);
  EXPECT_EQ(update.right, 100);
  EXPECT_EQ(update.bottom, 10);
  ASSERT_EQ(Run("w->Update();"), 0) << P->Err;
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
  // A region is found through its GetID.
  ASSERT_EQ(Run("c.left = 5; c.top = 6; c.right = 15; c.bottom = 16; f = instance Region(); f->Rect(c);"
                "w->Invalidate(f, TRUE);"),
            0)
      << P->Err;
  ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ(update.left, 5);
  EXPECT_EQ(update.bottom, 16);
  // Without a rectangle or region both calls cover the whole client area; the single boolean given
  // to Invalidate is the erase flag and not an area.
  ASSERT_EQ(Run("w->Validate(); w->Invalidate(TRUE);"), 0) << P->Err;
  RECT client;
  GetClientRect(hwnd, &client);
  ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ(update.right, client.right);
  EXPECT_EQ(update.bottom, client.bottom);
}

}  // namespace
