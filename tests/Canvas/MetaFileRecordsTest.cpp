// The records of the MetaFile class and of the Canvas metafile methods:
// their signatures in order, the two copy forms sharing one handler and the
// destructor being the drawing classes' shared one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DrawBindings.h"
#include "DrawFrame.h"

namespace {

// The texts are copied in table order, so comparing the vectors catches a missing, added or
// swapped record as well as a changed signature.
std::vector<std::string> Signatures(ZkBindingGroup group) {
  std::vector<std::string> texts;
  for (int i = 0; i < group.Count; ++i) texts.push_back(group.Records[i].Signature);
  return texts;
}

TEST(MetaFileRecordsTest, SignaturesInTheirOrder) {
  // Places in this list matter beyond this test: the next one reads records 2 and 3, the two copy
  // forms, and record 5, the destructor, by index.
  const std::vector<std::string> metafile = {
      "MetaFile::MetaFile(refer object String)", "MetaFile::MetaFile(number, number)",
      "MetaFile::MetaFile(copy)",                "MetaFile::MetaFile(refer object MetaFile)",
      "MetaFile::MetaFile(object Vector)",       "MetaFile::~MetaFile(void)",
      "MetaFile::GetWidth(void)",                "MetaFile::GetHeight(void)",
      "MetaFile::ClipboardToMetaFile(void)",     "MetaFile::MetaFileToClipboard(void)",
      "MetaFile::Load(refer object String)",     "MetaFile::Save(refer object String)"};
  const std::vector<std::string> canvas = {
      "Canvas::OpenMetaFile(refer object MetaFile)", "Canvas::CloseMetaFile(void)",
      "Canvas::Stretch(refer object MetaFile, refer object RECT)",
      "Canvas::Show(refer object MetaFile, number, number)", "Canvas::Play(refer object MetaFile)"};
  EXPECT_EQ(Signatures(MetaFileBindings()), metafile);
  EXPECT_EQ(Signatures(CanvasMetaFileBindings()), canvas);
}

TEST(MetaFileRecordsTest, ElevenHandlersForTwelveRecords) {
  ZkBindingGroup group = MetaFileBindings();
  // An ASSERT and not an EXPECT, because the fixed indexes below would read past a shorter table.
  ASSERT_EQ(12, group.Count);
  // A set keeps equal handlers once, so twelve records with one shared pair leave eleven. Any
  // further sharing would lower the number.
  std::set<ZelkHandler> handlers;
  for (int i = 0; i < group.Count; ++i) handlers.insert(group.Records[i].Handler);
  EXPECT_EQ(11u, handlers.size());
  EXPECT_EQ(group.Records[2].Handler, group.Records[3].Handler);
  EXPECT_EQ(group.Records[5].Handler, &DestroyDrawObject);
  ZkBindingGroup canvas = CanvasMetaFileBindings();
  std::set<ZelkHandler> canvasHandlers;
  for (int i = 0; i < canvas.Count; ++i) canvasHandlers.insert(canvas.Records[i].Handler);
  // The five canvas records share no handler, so the set is as large as the list of signatures
  // above.
  EXPECT_EQ(5u, canvasHandlers.size());
}

}  // namespace
