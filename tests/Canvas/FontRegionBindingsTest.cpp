// MFont and Region as scripts see them: the font constructors by argument
// count, the size conventions at 120 pixels per inch, copies, and the
// region shapes, operators, hit tests and their errors.
#include "DrawObjectFixture.h"

using namespace drawtest;

namespace {

// Runs short scripts against the font and region objects and compares what they trace with an
// expected string. Script puts these handlers in front of every body, so a script error becomes
// part of the traced text as "[code text]" and can be compared like any other output. Most tests
// hand a table of script and expected trace to RunCases; the operator test has its own loop,
// because it also prepends shared objects. An error without text leaves a blank before the
// bracket, as in "[75 ]".
const char kHandlers[] =
    "global onError = <| param code, text; trace \"[\", code, \" \", text, \"]\"; |>;"
    "handler ERR_WRONG_PARAMETERS, onError; handler ERR_ABSENT_ASSOCIATED_OBJECT, onError;"
    "handler ERR_NON_OBJECT, onError; handler ERR_NON_MEMBER, onError; handler ERR_MUST_BE_NUMBER, onError;";

// P is made public here because RunCases is a free function and prints the processor's error text
// when a case fails.
class FontRegionBindingsTest : public DrawObjectFixture {
 public:
  using DrawObjectFixture::P;
  std::string Script(const std::string& body) { return Traced(std::string(kHandlers) + body); }
};

struct Case {
  const char* script;
  const char* traced;
};

void RunCases(FontRegionBindingsTest& t, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c)
    EXPECT_EQ(t.Script(c->script), c->traced) << c->script << "\n" << t.P->Err;
}

TEST_F(FontRegionBindingsTest, FontConstructorsByArgumentCount) {
  // The meaning of the fourth argument depends on the count: with four it is the last number Print
  // shows (2), with five it is the angle (450) and the fifth takes that last place, where 0x1ff
  // comes out as 255. A size of 12.7 is cut to 12. An empty name makes no font: size and
  // attributes stay 0 and so does the ID. Assigning a font gives the copy an ID of its own, so
  // dropping g leaves f usable.
  const Case cases[] = {
      {"new f = instance MFont(); trace \"[\", f->Print(), \"] \", f->GetAngle(), \" \", f->GetID() != 0;",
       "[, 0, 0, 0] 0 TRUE"},
      {"new f = instance MFont(\"Serif\", 10, FT_BOLD | FT_ITALIC); trace f->Print(), \" \", f->GetAngle();",
       "Serif, 10, 3, 0 0"},
      {"new f = instance MFont(\"Serif\", 12.7, FT_UNDERLINE, 2); trace f->Print(), \" \", f->GetAngle();",
       "Serif, 12, 4, 2 0"},
      {"new f = instance MFont(\"Serif\", 9, 0, 450, 0x1ff); trace f->Print(), \" \", f->GetAngle();",
       "Serif, 9, 0, 255 450"},
      {"new f = instance MFont(\"\", 10, FT_BOLD); trace f->Print(), \" \", f->GetID();", ", 0, 0, 0 0"},
      {"new f = instance MFont(\"0123456789012345678901234567890123456789\", 10, 0); trace f->GetName();",
       "0123456789012345678901234567890"},
      {"new f = instance MFont(\"Serif\", 10, FT_STRIKEOUT); new g = f; g->ScaleFont(50);"
       " trace g->Print(), \" \", g->GetID() != f->GetID(); g = 0; trace \" \", f->Print();",
       "Serif, 10, 8, 0 TRUE Serif, 10, 8, 0"},
      {"new f = instance MFont(\"Serif\", 10, 0); new g = instance MFont(f->GetID()); trace g->Print();",
       "Serif, 10, 0, 0"},
  };
  RunCases(*this, std::begin(cases), std::end(cases));
}

TEST_F(FontRegionBindingsTest, FontSizesAt120PixelsPerInch) {
  // The mode is set before any script runs, since the expected sizes depend on 120 pixels per
  // inch.
  ZkSetScreenMode(32, 120);
  // Sizes are scaled by 96 / 120: 10 becomes 8, and 11 becomes 8.8, which ToCurrentMode rounds to
  // 9.
  const Case cases[] = {
      {"new f = instance MFont(\"Serif\", 10, 0); trace f->GetSizeForCurrentMode(), \" \","
       " typeof(f->GetSizeForCurrentMode());",
       "8 float"},
      {"new f = instance MFont(\"Serif\", 10, 0); f->SetSystemMode(); f->ToCurrentMode(); trace f->Print();",
       "Serif, 8, 0, 0"},
      {"new f = instance MFont(\"Serif\", 11, 0); f->ToCurrentMode(); trace f->GetSize();", "9"},
  };
  RunCases(*this, std::begin(cases), std::end(cases));
}

TEST_F(FontRegionBindingsTest, RegionShapes) {
  // An empty rectangle still makes a region, with a non-zero ID and a box of zeros, while an empty
  // ellipse leaves the ID at 0. Polygon reports both coordinates of the first bad point and then
  // stops: for the element 3 there are two messages for x and two for y, none for the POINT after
  // it, and the earlier 5 x 5 region survives. MoveTo sets the top left corner instead of adding
  // an offset, so a 20 x 20 box ends at 120,70.
  const Case cases[] = {
      {"new r = instance Region(); trace r->GetID(), \" \", typeof(r->GetRect()), \" \", r->GetRect().right;",
       "0 RECT 0"},
      {"new r = instance Region(); r->Rect(instance RECT(10, 10, 10, 20)); new b = r->GetRect();"
       " trace r->GetID() != 0, \" \", b.left, b.top, b.right, b.bottom;",
       "TRUE 0000"},
      {"new r = instance Region(); r->Ellipse(instance RECT(10, 10, 10, 20)); trace r->GetID();", "0"},
      {"new r = instance Region(); r->Polygon(<< instance POINT(), instance POINT() >>); trace r->GetID();", "[75 ][75 ]0"},
      {"new r = instance Region(); new a = instance POINT(); a.x = 0; a.y = 0; new b = instance POINT(); b.x = 10;"
       " b.y = 0; new c = instance POINT(); c.x = 10; c.y = 10; new d = instance POINT(); d.x = 0; d.y = 10;"
       " r->Polygon(<< a, b, c, d >>);"
       " new q = r->GetRect(); trace q.left, \",\", q.top, \",\", q.right, \",\", q.bottom;",
       "0,0,10,10"},
      {"new r = instance Region(); r->Rect(instance RECT(0, 0, 5, 5)); r->Polygon(<< 3, instance POINT() >>);"
       " trace \" \", r->GetRect().right;",
       "[6 int::x][75 ][6 int::y][75 ] 5"},
      {"new r = instance Region(); r->Rect(instance RECT(10, 20, 30, 40)); r->MoveTo(100, 50); new q = r->GetRect();"
       " trace q.left, \",\", q.top, \",\", q.right, \",\", q.bottom;",
       "100,50,120,70"},
      {"new r = instance Region(); r->Round(instance RECT(0, 0, 20, 20), 6, 6); new p = instance POINT(); p.x = 10;"
       " p.y = 0; trace r->IsInRegion(p), \" \", r->IsInRegion(instance RECT(0, 0, 1, 1)), \" \","
       " r->IsInRegion(instance RECT(9, 9, 11, 11));",
       "TRUE FALSE TRUE"},
      {"new r = instance Region(); r->Rect(instance RECT(-134217727, 0, 10, 10)); trace"
       " r->IsInRegion(instance RECT(-134217727, 0, 1, 1)), \" \", r->IsInRegion(instance RECT(0, -134217727, 1, 1));",
       "TRUE FALSE"},
  };
  RunCases(*this, std::begin(cases), std::end(cases));
}

TEST_F(FontRegionBindingsTest, RegionOperatorsAndEquality) {
  // The setup has two equal squares, a region that was never given a shape (none) and one made
  // from an empty rectangle (e). It runs again before each case, so a case may reset or replace
  // its objects.
  const char* setup =
      "new a = instance Region(); a->Rect(instance RECT(0, 0, 10, 10));"
      "new b = instance Region(); b->Rect(instance RECT(0, 0, 10, 10));"
      "new none = instance Region(); new e = instance Region(); e->Rect(instance RECT(3, 3, 3, 3));"
      "global Box = <| param r; new q = r->GetRect(); return Printf(\"%d,%d,%d,%d\", q.left, q.top, q.right,"
      " q.bottom); |>;";
  // An operand without a region counts as empty, and an empty result has ID 0, as in a - b.
  // Equality is stricter: none and e both have a box of zeros, yet they differ because only e
  // holds a region.
  const Case cases[] = {
      {"new r = a - b; trace typeof(r), \" \", r->GetID(), \" \", Box(r);", "Region 0 0,0,0,0"},
      {"new r = a | b; trace r->GetID() != 0, \" \", Box(r), \" \", r == a;", "TRUE 0,0,10,10 TRUE"},
      {"new r = none | a; trace Box(r), \" \", r == a;", "0,0,10,10 TRUE"},
      {"new r = a & none; trace r->GetID();", "0"},
      {"new r = e ^ a; trace Box(r);", "0,0,10,10"},
      {"new r = a - e; trace Box(r);", "0,0,10,10"},
      {"trace none == instance Region(), \" \", none == e, \" \", e == none, \" \", a == b;", "TRUE FALSE FALSE TRUE"},
      {"new c = instance Region(); c->Copy(a); trace Box(c), \" \", c == a, \" \", c->GetID() != a->GetID();",
       "0,0,10,10 TRUE TRUE"},
      {"new c = a; a->Reset(); trace Box(c), \" \", a->GetID();", "0,0,10,10 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Script(std::string(setup) + c.script), c.traced) << c.script << "\n" << P->Err;
  }
}

}  // namespace
