// The default language: taken from the locale the environment names, with
// the precedence the C library gives messages, and pinned by the test
// switch.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include <windows.h>

#include "platform/winlanguage.h"

namespace {

// Checks which LANGID the platform reports for the locale variables in the environment. SetUp
// saves the three variables and unsets them, so a test starts with no locale and sets what it
// needs; TearDown clears the pinned language and puts the variables back. The tests change a
// variable between two queries and expect the next one to follow, so an answer kept from an
// earlier query would fail them.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      saved_[Index(name)] = value ? value : "";
      // An unset variable and an empty one are both saved as "", so this flag tells TearDown which
      // to restore.
      had_[Index(name)] = value != nullptr;
      unsetenv(name);
    }
  }
  void TearDown() override {
    ZkSetDefaultLangID(0);
    for (const char* name : kVariables) {
      if (had_[Index(name)]) setenv(name, saved_[Index(name)].c_str(), 1);
      else unsetenv(name);
    }
  }
  static constexpr const char* kVariables[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  static int Index(const char* name) {
    for (int i = 0; i < 3; ++i)
      if (std::string(kVariables[i]) == name) return i;
    return 0;
  }
  std::string saved_[3];
  bool had_[3] = {false, false, false};
};

TEST_F(LanguageTest, TheLocaleNameGivesTheLanguage) {
  const struct {
    const char* lang;
    LANGID expected;
  } cases[] = {
      {"ru_RU.UTF-8", 0x419}, {"ru_UA.KOI8-U", 0x419}, {"en_GB.UTF-8", 0x409}, {"de_DE@euro", 0x407},
      {"fr", 0x40c},          {"C", 0x409},            {"POSIX", 0x409},       {"C.UTF-8", 0x409},
      {"xx_YY", 0x400},       {"", 0x409},
  };
  // The territory does not matter here: ru_UA gives 0x419 as ru_RU does.
  for (const auto& c : cases) {
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(GetSystemDefaultLangID(), c.expected) << c.lang;
    EXPECT_EQ(GetUserDefaultLangID(), c.expected) << c.lang;
  }
}

TEST_F(LanguageTest, LcAllOutranksLcMessagesWhichOutranksLang) {
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x40c);
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x419);
}

TEST_F(LanguageTest, TheSwitchPinsTheAnswerUntilCleared) {
  setenv("LANG", "en_US.UTF-8", 1);
  ZkSetDefaultLangID(0x419);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x419);
  ZkSetDefaultLangID(0);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x409);
}

}  // namespace
