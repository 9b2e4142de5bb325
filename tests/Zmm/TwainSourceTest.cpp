// TwainSource's side of the manager: the application identity it opens the
// manager with, byte for byte where callers and sources read it, and the
// manager shared by every live source (the second one connects too; the
// manager goes with the last); a source leaves its device to the others.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "TwainSource.h"

namespace {

class TwainSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows_.Write("zelkmedia.ini", "[TwainSources]\nList=no\n[TwainSource0]\nName=Bench\n[TwainSource1]\nName=Other\n");
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
  }
  void TearDown() override { unsetenv("ZELK_WINDIR"); }
  TempFolder windows_;
};

TEST_F(TwainSourceTest, TheApplicationIdentityHoldsItsFieldsWhereTheRecordSaysSo) {
  TwainSource source(nullptr);
  ASSERT_TRUE(source.Opened());
  const TW_IDENTITY& id = TwainSource::ApplicationIdentity();
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&id);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 122)), "Zelk TWAIN Interface");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 88)), "Zelk");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 54)), "Zelk Group");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 12)), "1.0");
  const uint16_t words[] = {1, 0, 78, 7};  // version major, minor, language, country
  EXPECT_EQ(memcmp(bytes + 4, words, sizeof words), 0);
  const uint16_t protocol[] = {1, 8};
  EXPECT_EQ(memcmp(bytes + 46, protocol, sizeof protocol), 0);
  EXPECT_EQ(id.Id, 0u);
  EXPECT_EQ(id.SupportedGroups, 3u);
}

TEST_F(TwainSourceTest, EveryLiveSourceSharesTheManagerUntilTheLastGoes) {
  auto first = std::make_unique<TwainSource>(nullptr);
  auto second = std::make_unique<TwainSource>(nullptr);
  EXPECT_EQ(first->GetState(), TwainSource::MANAGER_OPEN);
  EXPECT_EQ(second->GetState(), TwainSource::MANAGER_OPEN);
  EXPECT_TRUE(second->Connect("Other"));
  EXPECT_EQ(second->GetState(), TwainSource::SOURCE_OPEN);
  // An open source is the manager's once; leaving closes it for the other.
  EXPECT_FALSE(first->Connect("Other"));
  second->Leave();
  EXPECT_EQ(second->GetState(), TwainSource::MANAGER_OPEN);
  EXPECT_TRUE(first->Connect("Other"));
  first.reset();
  EXPECT_EQ(second->GetNames(), (std::vector<std::string>{"Bench", "Other"}));
  second.reset();
  // A new first source opens the manager again.
  TwainSource third(nullptr);
  EXPECT_EQ(third.GetState(), TwainSource::MANAGER_OPEN);
  EXPECT_TRUE(third.Connect("Bench"));
}

}  // namespace
