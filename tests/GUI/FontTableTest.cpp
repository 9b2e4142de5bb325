// The shared font table: equal font values share one MFont, counted; the
// entry goes with its last reference; a value that makes no font adds
// nothing.
#include <gtest/gtest.h>

#include "FONTTAB.h"
#include "GUICORE.h"
#include "ProcessorHarness.h"

namespace {

// Script values made once in SetUp are handed to GFontTable, and the tests then read the table
// vector itself through GUICORE's registry. Handles tie the steps together: AddRefFont gives one,
// FindFontDesc looks it up, and ReleaseFont must be called once for each successful AddRefFont
// before the entry goes.
class FontTableTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    // f1 and f2 are separate vectors with equal contents, so a shared font can only come from
    // comparing values.
    ASSERT_EQ(Run("Zelk->Load(\"Canvas\"); Zelk->Load(\"Frm\");"
                  "global f1, f2, f3, bad; f1 = << \"Arial\", 10, 0 >>; f2 = << \"Arial\", 10, 0 >>;"
                  "f3 = << \"Courier\", 12, 1 >>; bad = << 1, 2, 3, 4, 5, 6, 7 >>;"),
              0)
        << P->Err;
  }
  Variable& Global(const char* name) { return *P->GetGlobalVar(name); }
  Variable& Table() { return Registry->GetGUIData()->FontTable(); }
  int32_t Entries() { return Table().GetDim(); }
  // Element 1 of an entry is its reference count. The index is not checked here, so tests assert
  // Entries() first.
  int32_t CountOf(int32_t entry) { return Table().GetArray()[entry].GetArray()[1].GetLongNumb(); }
};

TEST_F(FontTableTest, EqualValuesShareOneCountedFont) {
  const HFONT first = GFontTable::AddRefFont(Global("f1"));
  ASSERT_NE(first, HFONT(0)) << P->Err;
  const HFONT second = GFontTable::AddRefFont(Global("f2"));
  EXPECT_EQ(second, first);
  ASSERT_EQ(Entries(), 1);
  EXPECT_EQ(CountOf(0), 2);
  const HFONT other = GFontTable::AddRefFont(Global("f3"));
  EXPECT_NE(other, first);
  ASSERT_EQ(Entries(), 2);

  // One release keeps the font for the other user; the last one removes it.
  GFontTable::ReleaseFont(first);
  ASSERT_EQ(Entries(), 2);
  EXPECT_EQ(CountOf(0), 1);
  // The same handle again: it stands for f2's reference, taking the count from 1 to 0.
  GFontTable::ReleaseFont(first);
  ASSERT_EQ(Entries(), 1);
  // The later entry closed the gap.
  EXPECT_EQ(GFontTable::FindFontDesc(other, 1)->GetLongNumb(), 1);
  EXPECT_EQ(GFontTable::FindFontDesc(first, 0), nullptr);
  GFontTable::ReleaseFont(other);
  EXPECT_EQ(Entries(), 0);
  EXPECT_EQ(Error(), 0) << P->Err;
}

TEST_F(FontTableTest, TheDescriptionOfAHandleIsTheValueThatMadeIt) {
  const HFONT font = GFontTable::AddRefFont(Global("f3"));
  // The second argument picks the entry's element: 0 the value, 1 the count, 2 the MFont object; 3
  // is past the end and gives null.
  Variable* value = GFontTable::FindFontDesc(font, 0);
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(value->Equal(Global("f3")));
  Variable* object = GFontTable::FindFontDesc(font, 2);
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->GetClassName(), "MFont");
  EXPECT_EQ(GFontTable::FindFontDesc(font, 3), nullptr);
  GFontTable::ReleaseFont(font);
  EXPECT_EQ(Entries(), 0);
}

TEST_F(FontTableTest, ReleasingAnUnknownHandleDoesNothing) {
  const HFONT font = GFontTable::AddRefFont(Global("f1"));
  GFontTable::ReleaseFont(static_cast<HFONT>(0x7777));
  ASSERT_EQ(Entries(), 1);
  EXPECT_EQ(CountOf(0), 1);
  GFontTable::ReleaseFont(font);
  EXPECT_EQ(Entries(), 0);
}

TEST_F(FontTableTest, AValueThatMakesNoFontAddsNothing) {
  const HFONT font = GFontTable::AddRefFont(Global("bad"));
  EXPECT_EQ(font, HFONT(0));
  EXPECT_NE(Error(), 0);
  P->ClearErrorStatus();
  EXPECT_EQ(Entries(), 0);
}

TEST_F(FontTableTest, ATableThatIsNoVectorIsErrorSeventySeven) {
  // Clear leaves no vector at all, unlike a vector of no entries, and AddRefFont refuses it rather
  // than starting a new table.
  Table().Clear();
  EXPECT_EQ(GFontTable::AddRefFont(Global("f1")), HFONT(0));
  EXPECT_EQ(Error(), ERR_MUST_BE_VECTOR);
  P->ClearErrorStatus();
}

}  // namespace
