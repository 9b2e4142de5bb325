// MetaFile and the Canvas metafile methods as scripts see them: the
// constructors, sizes, files and their errors, recording on a canvas and
// showing the picture on a bitmap.
#include <stdio.h>
#include <unistd.h>

#include "DrawObjectFixture.h"

using namespace drawtest;

namespace {

// Runs short scripts through the interpreter and compares everything they trace with an expected
// string, covering MetaFile's constructors, files and clipboard and the Canvas methods that record
// or show a picture. Script errors are part of that output: the handlers here trace the code and
// text in brackets, so a failing call appears in the string at the point where it happened. Script
// puts them in front of each body and fills in the test's folder. The RECORD macro supplies most
// cases with a finished recording and itself traces "4 0 ", the DC type while recording and after
// closing.
const char kHandlers[] =
    "global onError = <| param code, text; trace \"[\", code, \" \", text, \"]\"; |>;"
    "global onCode = <| param code, text; trace \"[\", code, \"]\"; |>;"
    "handler ERR_WRONG_PARAMETERS, onError; handler ERR_ABSENT_ASSOCIATED_OBJECT, onError;"
    "handler ERR_NON_OBJECT, onError;";

// Gives each test a folder of its own under /tmp. P is made public because RunCases, a free
// function, prints the interpreter's error text when a case fails.
class MetaFileBindingsTest : public DrawObjectFixture {
 public:
  using DrawObjectFixture::P;
  void SetUp() override {
    DrawObjectFixture::SetUp();
    // Has to be a writable array, as mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/metafilebindXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so the file goes first. A test that saves under another
    // name needs its own unlink here. When no file was saved, the failure is ignored.
    unlink((dir_ + "/a.wmf").c_str());
    rmdir(dir_.c_str());
    DrawObjectFixture::TearDown();
  }
  // The script with every DIR replaced by the test's folder.
  std::string Script(std::string body) {
    for (size_t at; (at = body.find("DIR")) != std::string::npos;) body.replace(at, 3, dir_);
    return Traced(std::string(kHandlers) + body);
  }
  std::string dir_;
};

struct Case {
  const char* script;
  const char* traced;
};

void RunCases(MetaFileBindingsTest& t, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) EXPECT_EQ(t.Script(c->script), c->traced) << c->script << "\n" << t.P->Err;
}

// A recording of a red bar into m on a screen canvas.
#define RECORD(m, w, h)                                                               \
  "new " m " = instance MetaFile(" w ", " h "); new c = instance Canvas(); c->OpenMetaFile(" m ");" \
  " trace c->GetDCType(), \" \"; c->SetBgColor(255, 0, 0); c->Bar(2, 2, 8, 8); c->CloseMetaFile();" \
  " trace c->GetDCType(), \" \";"

TEST_F(MetaFileBindingsTest, ConstructorsAndSizes) {
  // Fractions are cut, 20.7 to 20. An array of the wrong length fails in the constructor with 3,
  // and the later GetWidth on that object adds 43. With three values the size comes from the array
  // and not from the recording, and every copy gets a handle of its own. A missing file raises no
  // error but leaves width and handle at 0.
  const Case cases[] = {
      {"new m = instance MetaFile(30, 20.7); trace m->GetWidth(), \" \", m->GetHeight(), \" \", m->GetID();",
       "30 20 0"},
      {"new m = instance MetaFile(<< 1, 2 >>); m->GetWidth();", "[3 ][43 MetaFile]"},
      {"new m = instance MetaFile(<< >>); m->GetWidth();", "[3 ][43 MetaFile]"},
      {RECORD("t", "50", "40") " trace t->GetWidth(), \" \", t->GetHeight(), \" \", t->GetID() != 0;",
       "4 0 50 40 TRUE"},
      {RECORD("t", "50", "40") " new v = instance MetaFile(<< t->GetID(), 60, 70 >>);"
                               " trace v->GetWidth(), \" \", v->GetHeight(), \" \", v->GetID() != t->GetID();",
       "4 0 60 70 TRUE"},
      {RECORD("t", "50", "40") " new a = instance MetaFile(t); new b = t;"
                               " trace a->GetWidth(), \" \", a->GetID() != t->GetID(), \" \", b->GetHeight(),"
                               " \" \", b->GetID() != t->GetID();",
       "4 0 50 TRUE 40 TRUE"},
      {"new m = instance MetaFile(\"DIR/none.wmf\"); trace m->GetWidth(), \" \", m->GetID();", "0 0"},
  };
  RunCases(*this, std::begin(cases), std::end(cases));
}

TEST_F(MetaFileBindingsTest, AnEnhancedMetafileHandleIsConverted) {
  // The frame is in hundredths of a millimetre, so this is 26 by 13 mm, expected back as 100 by
  // 50.
  RECT frame = {0, 0, 2600, 1300};
  HDC dc = CreateEnhMetaFileA(0, nullptr, &frame, nullptr);
  Rectangle(dc, 0, 0, 10, 10);
  HENHMETAFILE e = CloseEnhMetaFile(dc);
  // The handle travels as a plain decimal number in a one-element array, the form that takes its
  // size from the metafile itself.
  std::string script = "new m = instance MetaFile(<< " + std::to_string(uint32_t(e)) +
                       " >>); trace m->GetWidth(), \" \", m->GetHeight(), \" \", m->GetID() != 0;";
  EXPECT_EQ(Script(script), "100 50 TRUE") << P->Err;
  DeleteEnhMetaFile(e);
}

TEST_F(MetaFileBindingsTest, FilesAndTheClipboard) {
  // A failed Load does not keep the old picture: the width drops from 96 to 0. Saving a metafile
  // that was never recorded gives FALSE. In the clipboard case m starts as 1 by 1, so 96 by 48
  // proves that it was replaced.
  const Case cases[] = {
      {RECORD("t", "96", "48") " trace t->Save(\"DIR/a.wmf\"), \" \"; new m = instance MetaFile(\"DIR/a.wmf\");"
                               " trace m->GetWidth(), \" \", m->GetHeight(), \" \", m->Load(\"DIR/a.wmf\"), \" \","
                               " m->Load(\"DIR/missing.wmf\"), \" \", m->GetWidth();",
       "4 0 TRUE 96 48 TRUE FALSE 0"},
      {"new m = instance MetaFile(10, 10); trace m->Save(\"DIR/a.wmf\");", "FALSE"},
      {RECORD("t", "96", "48") " trace t->MetaFileToClipboard(), \" \"; new m = instance MetaFile(1, 1);"
                               " trace m->ClipboardToMetaFile(), \" \", m->GetWidth(), \" \", m->GetHeight();",
       "4 0 TRUE TRUE 96 48"},
  };
  RunCases(*this, std::begin(cases), std::end(cases));
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST_F(MetaFileBindingsTest, RecordedPictureShownOnAWindow) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "METAFILEBINDINGSTEST";
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "METAFILEBINDINGSTEST", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, 0, 0, 0, nullptr);
  ASSERT_NE(window, 0u);
  // The bar covers 2 to 8 of a 20 by 20 picture. Show at (10, 10) moves it to 12 to 18, so (13,
  // 13) is red and (5, 5) white; Play draws it in place, so (5, 5) is red; Stretch into 10 by 10
  // halves it to 1 to 4, so (2, 2) is red and (5, 5) white. The white bar before each step wipes
  // the previous one. Pixels print as blue, green, red, hence 0000ff for red.
  std::string script = RECORD("t", "20", "20")
      " global d = instance Canvas(HWND); d->OpenDC(TRUE);"
      " global px = <| param x, y; return Printf(\"%06x \", d->GetPixel(x, y).clrf); |>;"
      " d->SetBgColor(255, 255, 255); d->Bar(0, 0, 20, 20); d->Show(t, 10, 10); trace px(13, 13), px(5, 5);"
      " d->Bar(0, 0, 20, 20); d->Play(t); trace px(5, 5);"
      " d->Bar(0, 0, 20, 20); d->Stretch(t, instance RECT(0, 0, 10, 10)); trace px(2, 2), px(5, 5);"
      " d->CloseDC();";
  const std::string number = std::to_string(uint32_t(window));
  // The window's handle is known only at run time, so it is written into the script text as a
  // number.
  for (size_t at; (at = script.find("HWND")) != std::string::npos;) script.replace(at, 4, number);
  EXPECT_EQ(Script(script), "4 0 0000ff ffffff 0000ff 0000ff ffffff ") << P->Err;
  DestroyWindow(window);
}

TEST_F(MetaFileBindingsTest, CanvasMethodsAndTheirErrors) {
  // Opening and closing return EMPTY, and closing leaves a valid handle even when nothing was
  // drawn. In the second case the 3 comes from the constructor, and each of the four canvas calls
  // then reports its own 43 without stopping the script.
  const Case cases[] = {
      {"new c = instance Canvas(); new m = instance MetaFile(10, 10); trace c->OpenMetaFile(m), \" \","
       " c->GetDCType(), \" \", c->CloseMetaFile(), \" \", c->GetDCType(), \" \", m->GetID() != 0;",
       "EMPTY 4 EMPTY 0 TRUE"},
      // the handlers' own position, no class name
      {"new c = instance Canvas(); new m = instance MetaFile(<< 1, 2 >>); c->Show(m, 1, 2); c->Play(m);"
       " c->OpenMetaFile(m); c->Stretch(m, instance RECT(0, 0, 1, 1));",
       "[3 ][43 ][43 ][43 ][43 ]"},
  };
  RunCases(*this, std::begin(cases), std::end(cases));
}

}  // namespace
