// ColorRef, Palette and MPalette as scripts see them: exact colours, the
// count checks that refuse before anything changes, and the colour lists.
#include "DrawObjectFixture.h"

using namespace drawtest;

namespace {

// Every script first installs a handler that traces the error codes it
// meets (with their texts), so that a script runs on past them.
const char kHandlers[] =
    "global onError = <| param code, text; trace \"[\", code, \" \", text, \"]\"; |>;"
    "handler ERR_WRONG_PARAMETERS, onError; handler ERR_OUT_OF_VECTOR, onError;"
    "handler ERR_ABSENT_ASSOCIATED_OBJECT, onError; handler ERR_NON_OBJECT, onError;";

// P is made public here because RunCases is a free function and has to read P->Err for its failure
// messages.
class ColourBindingsTest : public DrawObjectFixture {
 public:
  using DrawObjectFixture::P;
  // The handlers stand before the body in one and the same program, so they are installed by the
  // time the body meets its first error. The result is everything the program traced, error codes
  // included.
  std::string Script(const std::string& body) { return Traced(std::string(kHandlers) + body); }
};

// The expected text is the whole trace in order, so an error shows at the place where it struck:
// "[3 ]85" means error 3 without a text, after which the script ran on and traced 85.
struct Case {
  const char* script;
  const char* traced;
};

// A row that fails does not stop the later ones, and its message gives the script and the
// processor's own error text, since the rows have no names.
void RunCases(ColourBindingsTest& t, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) EXPECT_EQ(t.Script(c->script), c->traced) << c->script << "\n" << t.P->Err;
}

// A colour is one number with red in the low byte, then green, then blue: 0x123456 has red 0x56 =
// 86, green 0x34 = 52 and blue 0x12 = 18.
TEST_F(ColourBindingsTest, ColorRef) {
  // The three-part constructor and SetRGB cut each part to its low byte, so (256, 0x1ff, -1) gives
  // 0, ff, ff. SetR and SetB keep the higher bits of their argument: 256 in red lands in green as
  // 00000100, and -1 in blue fills the top byte too. Filter drops the top byte and wraps instead
  // of stopping at 255: 0xc8 is 200, times 1.5 is 300, and its low byte is 2c.
  const Case cases[] = {
      {"new c = instance ColorRef(); trace c.clrf;", "0"},
      {"new c = instance ColorRef(256, 0x1ff, -1); trace Printf(\"%08x\", c.clrf);", "00ffff00"},
      {"new c = instance ColorRef(1.9, 2, 3); trace Printf(\"%08x\", c.clrf);", "00030201"},
      {"new c = instance ColorRef(0x123456); trace Printf(\"%d %d %d \", c->GetR(), c->GetG(), c->GetB()),"
       " typeof(c->GetR());",
       "86 52 18 char"},
      {"new c = instance ColorRef(0x000011); c->SetR(256); trace Printf(\"%08x\", c.clrf);", "00000100"},
      {"new c = instance ColorRef(0x00ffffff); c->SetG(0); trace Printf(\"%08x\", c.clrf);", "00ff00ff"},
      {"new c = instance ColorRef(0); c->SetB(-1); trace Printf(\"%08x\", c.clrf);", "ffff0000"},
      {"new c = instance ColorRef(0); c->SetRGB(0x101, 2, 3); trace Printf(\"%08x\", c.clrf);", "00030201"},
      {"new c = instance ColorRef(0xff0000c8); c->Filter(1.5, 1, 1); trace Printf(\"%08x\", c.clrf);", "0000002c"},
      {"new c = instance ColorRef(0x00808080); c->Filter(0.5, 2, 0.25); trace Printf(\"%08x\", c.clrf);",
       "00200040"},
      {"new c = instance ColorRef(0x0a0b0c); trace c->Print();", "0c, 0b, 0a"},
  };
  RunCases(*this, std::begin(cases), std::end(cases));
}

// A Palette made from a count is a grey ramp that ends in full white, entry i being i * 255 /
// (count - 1): four colours give 0, 85, 170, 255. Without arguments it has 256 entries, so entry 1
// is 0x010101 = 65793.
TEST_F(ColourBindingsTest, Palette) {
  // Calling p->Palette(...) on a finished object fills it anew, and a refused call must leave the
  // old colours: after the error, entry 3 is still 255. A String needs three bytes for each
  // colour, red first, so "abcde" is one byte short for two colours. Zero colours are accepted,
  // but then even index 0 is error 8. SetColor keeps the top byte, as 7f010203 shows.
  const Case cases[] = {
      {"new p = instance Palette(); trace p->GetColor(255).clrf, \" \", p->GetColor(1).clrf;", "16777215 65793"},
      {"new p = instance Palette(4); for (new i = 0; i < 4; i += 1) trace Printf(\"%d \", p->GetColor(i)->GetR());",
       "0 85 170 255 "},
      {"new p = instance Palette(4); p->Palette(300); trace Printf(\"%d\", p->GetColor(3)->GetR());", "[3 ]255"},
      {"new p = instance Palette(4); p->Palette(1); trace Printf(\"%d\", p->GetColor(1)->GetR());", "[3 ]85"},
      {"new p = instance Palette(2); p->GetColor(2); p->GetColor(-1);", "[8 ][8 ]"},
      {"new p = instance Palette(\"\\x01\\x02\\x03\\x04\\x05\\x06\", 2);"
       " trace Printf(\"%06x %06x\", p->GetColor(0).clrf, p->GetColor(1).clrf);",
       "030201 060504"},
      {"new p = instance Palette(2); p->Palette(\"abcde\", 2); trace Printf(\"%d\", p->GetColor(1)->GetR());", "[3 ]255"},
      {"new p = instance Palette(2); p->Palette(\"abc\", -1); trace Printf(\"%d\", p->GetColor(1)->GetR());", "[3 ]255"},
      {"new p = instance Palette(\"\", 0); p->GetColor(0);", "[8 ]"},
      {"new p = instance Palette(2); p->SetColor(1, instance ColorRef(0x7f010203));"
       " trace Printf(\"%08x\", p->GetColor(1).clrf); p->SetColor(2, instance ColorRef(0));",
       "7f010203[8 ]"},
      {"new p = instance Palette(<< instance ColorRef(5), instance ColorRef(6) >>); trace p->GetColor(1).clrf;",
       "6"},
  };
  RunCases(*this, std::begin(cases), std::end(cases));
}

// A refused constructor leaves an object with no native palette behind it, so the next method call
// reports error 43 with the class name. That is why the refused rows still call GetNumColors.
TEST_F(ColourBindingsTest, MPaletteConstructorsAndTheirChecks) {
  // The ramp differs from Palette's: the steps are 256 / count and white is not reached, so four
  // colours give 0, 64, 128, 192. The 48 characters are just enough for 16 colours, the last being
  // "def" = 64 65 66, while 17 would need 51. A wrong element in a list is named by its index,
  // counted from 0.
  const Case cases[] = {
      {"new p = instance MPalette(4); trace p->GetNumColors(), \":\";"
       " for (new i = 0; i < 4; i += 1) trace Printf(\" %d\", p->GetRGB(i)->GetG());",
       "4: 0 64 128 192"},
      {"new p = instance MPalette(0); trace p->GetNumColors(), \" \", p->GetRGB(0).clrf;", "0 0"},
      {"new p = instance MPalette(257); p->GetNumColors();", "[3 ][43 MPalette]"},
      {"new p = instance MPalette(-1); p->GetNumColors();", "[3 ][43 MPalette]"},
      {"new s = \"0123456789abcdef0123456789abcdef0123456789abcdef\"; new p = instance MPalette(s, 16);"
       " trace p->GetNumColors(), \" \", Printf(\"%06x\", p->GetRGB(15).clrf);",
       "16 666564"},
      {"new s = \"0123456789abcdef0123456789abcdef0123456789abcdef\"; new p = instance MPalette(s, 17);"
       " p->GetNumColors();",
       "[3 ][43 MPalette]"},
      {"new p = instance MPalette(\"\", 257); p->GetNumColors();", "[3 ][43 MPalette]"},
      {"new p = instance MPalette(instance Palette(3)); trace p->GetNumColors(), Printf(\" %d\", p->GetRGB(1)->GetB());",
       "3 127"},
      {"new p = instance MPalette(<< instance ColorRef(0x010203), instance ColorRef(0x0a0b0c) >>);"
       " trace p->GetNumColors(), \" \", Printf(\"%06x\", p->GetRGB(1).clrf);",
       "2 0a0b0c"},
      {"new p = instance MPalette(<< instance ColorRef(1), 5 >>); p->GetNumColors();",
       "[3 index = 1][43 MPalette]"},
      {"new p = instance MPalette(<< >>); trace p->GetNumColors();", "0"},
  };
  RunCases(*this, std::begin(cases), std::end(cases));
}

// Eight entries lie 0x20 apart, so an untouched entry is known by its value: entry 1 is 202020 and
// entry 5 is a0a0a0.
TEST_F(ColourBindingsTest, MPaletteEntries) {
  // SetColors checks the whole list before it writes: with a bad second element, entry 1 keeps
  // 202020. Reading past the end answers a ColorRef of 0 and no error, unlike Palette. GetIndex
  // finds the nearest entry: 0x70 is 0x10 away from entry 2 (0x80) but 0x30 from entry 1 (0x40).
  // Assigning p to q gives q a palette of its own, so neither changing q nor dropping it alters p.
  const Case cases[] = {
      {"new p = instance MPalette(8); p->SetColors(3, << instance ColorRef(0xff0000), instance ColorRef(0xff) >>);"
       " for (new i = 2; i < 6; i += 1) trace Printf(\"%06x \", p->GetRGB(i).clrf); trace p->GetNumColors();",
       "404040 ff0000 0000ff a0a0a0 8"},
      {"new p = instance MPalette(8); p->SetColors(7, instance ColorRef(0x123456)); trace Printf(\"%06x\","
       " p->GetRGB(7).clrf);",
       "123456"},
      {"new p = instance MPalette(8); p->SetColors(1, << instance ColorRef(1), \"x\" >>);"
       " trace Printf(\"%06x\", p->GetRGB(1).clrf);",
       "[3 index = 1]202020"},
      {"new p = instance MPalette(4); trace p->GetRGB(4).clrf, \" \", typeof(p->GetRGB(4));", "0 ColorRef"},
      {"new p = instance MPalette(4); trace p->GetIndex(instance ColorRef(0x707070)), \" \","
       " p->GetIndex(instance ColorRef(0xffffff));",
       "2 3"},
      {"new p = instance MPalette(3); new v = p->GetRGBPalette(); trace v->Len(), Printf(\" %d\", v[2]->GetR());", "3 170"},
      {"new p = instance MPalette(0); trace typeof(p->GetRGBPalette());", "empty"},
      {"new p = instance MPalette(4); new q = p; q->SetColors(3, instance ColorRef(0x123456));"
       " trace q->GetNumColors(), Printf(\" %06x %06x \", q->GetRGB(3).clrf, p->GetRGB(3).clrf),"
       " q->GetID() != p->GetID(); q = 0; trace Printf(\" %06x\", p->GetRGB(2).clrf);",
       "4 123456 c0c0c0 TRUE 808080"},
  };
  RunCases(*this, std::begin(cases), std::end(cases));
}

// MPalette without arguments has 256 entries at either depth, but their colours come from the
// screen mode in force.
TEST_F(ColourBindingsTest, ScreenPaletteOnBothDepths) {
  EXPECT_EQ(Script("new p = instance MPalette(); trace p->GetNumColors(), \" \", Printf(\"%06x %06x %06x\","
                   " p->GetRGB(9).clrf, p->GetRGB(236).clrf, p->GetRGB(255).clrf);"),
            "256 002020 000000 ffffff");
  // The mode has to change before the second script builds its palette. At 8 bits entry 237 is
  // dark red, 000080.
  ZkSetScreenMode(8, 96);
  EXPECT_EQ(Script("new p = instance MPalette(); trace p->GetNumColors(), \" \", Printf(\"%06x\","
                   " p->GetRGB(237).clrf);"),
            "256 000080");
}

}  // namespace
