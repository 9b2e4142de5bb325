// The dialog parts as they set up the system dialogs: the filter's end
// mark, the name shown with backslashes, the flags, the buffer several
// files get, the initial font from points and style bits, the initial
// directory; and the binding groups of the five classes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <windows.h>

#include "GuiBindings.h"
#include "STDDLG.h"
#include "platform/testhooks.h"
#include "platform/windir.h"

namespace {

class CommonDialogPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, 0, 0, 0, nullptr);
    ASSERT_NE(0u, Owner);
  }
  void TearDown() override {
    // Answers are queued globally, and a test may leave one unused, as the test without an owner
    // does. It must not reach the next test's dialog.
    ZkClearAnswers();
    DestroyWindow(Owner);
    ZkPumpMessages();
  }
  HWND Owner = 0;
};

TEST_F(CommonDialogPartsTest, FilterGetsItsEndMark) {
  // Trailing bars are dropped, however many there are, and exactly two are put back. A filter with
  // nothing left after that, such as "|||", becomes the one for all files.
  const struct {
    const char* given;
    const char* used;
  } cases[] = {
      {"", "(*.*)|*.*||"},
      {"|||", "(*.*)|*.*||"},
      {"Text|*.txt", "Text|*.txt||"},
      {"Text|*.txt|", "Text|*.txt||"},
      {"Text|*.txt||", "Text|*.txt||"},
      {"Text|*.txt|All|*.*|||", "Text|*.txt|All|*.*||"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.used, GFileDialog::ScriptFilter(c.given)) << c.given;
  EXPECT_EQ("c:\\x\\y.txt", GFileDialog::ShownName("c:/x/y.txt"));
  EXPECT_EQ("a\\b\\c", GFileDialog::ShownName("a/b\\c"));
}

TEST_F(CommonDialogPartsTest, FileDialogStartsFromItsArguments) {
  GFileDialog part(false, Owner, "txt", "c:/x/y.txt", "");
  ASSERT_TRUE(part.HasDialog());
  const OPENFILENAMEA& record = part.SystemRecord();
  EXPECT_EQ(0x26u, record.Flags);
  EXPECT_EQ(Owner, record.hwndOwner);
  EXPECT_STREQ("txt", record.lpstrDefExt);
  // The bars have become null characters, so the length is given explicitly: 5 for the label, 3
  // for the pattern, one null after each and one more that ends the list make 11. A plain string
  // comparison would stop after the label.
  EXPECT_EQ(std::string("(*.*)\0*.*\0\0", 11), std::string(record.lpstrFilter, 11));
  EXPECT_STREQ("c:\\x\\y.txt", part.FileBuffer());
  EXPECT_EQ(static_cast<size_t>(MAX_PATH), part.FileBufferSize());

  part.AllowMultiSelect();
  // Only the bit 0x200 is added; the earlier flags stay.
  EXPECT_EQ(0x226u, part.SystemRecord().Flags);
  // This must stop the test on failure, because the check below reads all 32768 bytes.
  ASSERT_EQ(32768u, part.FileBufferSize());
  EXPECT_STREQ("c:\\x\\y.txt", part.FileBuffer());
  // The name is 10 characters long and survives the change of buffer; everything behind it must be
  // zero.
  EXPECT_EQ(std::string(32768 - 10, '\0'), std::string(part.FileBuffer() + 10, 32768 - 10));
  EXPECT_EQ(32768u, part.SystemRecord().nMaxFile);
}

TEST_F(CommonDialogPartsTest, NameWithoutDriveStartsInTheCurrentDirectory) {
  char current[MAX_PATH + 1] = "";
  GetCurrentDirectoryA(MAX_PATH, current);
  // Only a drive in the name suppresses the initial directory. "/x/y.txt" has a path but no drive,
  // so it still gets the current one.
  const struct {
    const char* name;
    const char* directory;  // null: none given
  } cases[] = {
      {"c:/x/y.txt", nullptr},
      {"y.txt", current},
      {"", current},
      {"/x/y.txt", current},
  };
  for (const auto& c : cases) {
    GFileDialog part(true, Owner, "", c.name, "");
    Variable result;
    // The answer has to be queued before Open. Cancelling makes Open return false, yet the record
    // it prepared can still be read afterwards.
    ZkQueueDialogAnswer("file cancel");
    EXPECT_FALSE(part.Open(result)) << c.name;
    const char* directory = part.SystemRecord().lpstrInitialDir;
    if (c.directory)
      EXPECT_STREQ(c.directory, directory ? directory : "(none)") << c.name;
    else
      EXPECT_EQ(nullptr, directory) << c.name;
  }
}

TEST_F(CommonDialogPartsTest, FontDialogStartsFromPointsAndStyleBits) {
  // Heights are negative, which asks for a character height, and match 96 dots per inch: 10 points
  // give 10 * 96 / 72 = 13.3, so -13, and 8.5 give 11.3, so -11. The style is a set of bits: 5 is
  // bold with underline, 10 is italic with strike-out. Without bold the weight stays 0, not 400.
  const struct {
    double points;
    int32_t style;
    LONG height, weight;
    BYTE italic, underline, strikeOut;
  } cases[] = {
      {10, 5, -13, 700, 0, 1, 0},
      {12, 10, -16, 0, 1, 0, 1},
      {8.5, 0, -11, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    GFontDialog part(Owner, "Serif", c.points, c.style);
    const LOGFONTA& font = part.Font();
    EXPECT_EQ(c.height, font.lfHeight) << c.points;
    EXPECT_EQ(c.weight, font.lfWeight) << c.points;
    EXPECT_EQ(c.italic, font.lfItalic) << c.points;
    EXPECT_EQ(c.underline, font.lfUnderline) << c.points;
    EXPECT_EQ(c.strikeOut, font.lfStrikeOut) << c.points;
    EXPECT_STREQ("Serif", font.lfFaceName);
    EXPECT_EQ(0x149u, part.SystemRecord().Flags);
    // The record must point at the part's own font, not at a copy, since the system dialog writes
    // the user's choice through this pointer.
    EXPECT_EQ(&font, part.SystemRecord().lpLogFont);
  }
  GFontDialog longFace(Owner, std::string(40, 'f'), 10, 0);
  // A face name has room for 32 characters including the closing null, so 40 are cut to 31.
  EXPECT_EQ(std::string(31, 'f'), longFace.Font().lfFaceName);
}

TEST_F(CommonDialogPartsTest, ColourDialogStartsBlack) {
  GColorDialog part(Owner);
  EXPECT_EQ(0x11u, part.SystemRecord().Flags);
  EXPECT_EQ(0u, part.Color());
}

TEST_F(CommonDialogPartsTest, WithoutOwnerNothingRuns) {
  EXPECT_EQ(HWND(0), GCommonDialog::OwnerWindow(true, 0));
  GFileDialog file(false, 0, "", "x", "");
  GFontDialog font(0, "Serif", 10, 0);
  GColorDialog colour(0);
  EXPECT_FALSE(file.HasDialog());
  ZkClearUiLog();
  // This answer names a file, so the refusal below comes from the missing owner and not from a
  // cancelled dialog. The log is cleared first so that an empty one at the end shows that no
  // dialog ran.
  ZkQueueDialogAnswer("file /x.txt");
  Variable result;
  EXPECT_FALSE(file.Open(result));
  EXPECT_FALSE(font.Open());
  EXPECT_FALSE(colour.Open());
  EXPECT_EQ(0, ZkGetUiLog(nullptr, 0));
}

TEST(CommonDialogBindings, EachGroupHasItsRecordsOnce) {
  struct Group {
    ZkBindingGroup (*Make)();
    int Count;
    std::string Prefix;
  } groups[] = {
      {GOpenDialogBindings, 2, "GOpenDialog::"},   {GSaveDialogBindings, 2, "GSaveDialog::"},
      {GFileDialogBindings, 7, "GFileDialog::"},   {GFontDialogBindings, 8, "GFontDialog::"},
      {GColorDialogBindings, 7, "GColorDialog::"},
  };
  for (const Group& g : groups) {
    const ZkBindingGroup group = g.Make();
    // The count is checked before the loop relies on it. Adding or removing a binding means
    // changing the number in the table above.
    ASSERT_EQ(g.Count, group.Count) << g.Prefix;
    std::set<std::string> signatures;
    for (int i = 0; i < group.Count; ++i) {
      ASSERT_NE(group.Records[i].Handler, nullptr) << g.Prefix << i;
      const std::string signature = group.Records[i].Signature;
      EXPECT_EQ(0, signature.compare(0, g.Prefix.size(), g.Prefix)) << signature;
      // The insertion reports false for a signature already in the set, which is how a duplicate
      // record is caught.
      EXPECT_TRUE(signatures.insert(signature).second) << signature;
    }
  }
}

}  // namespace
