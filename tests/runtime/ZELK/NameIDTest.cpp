// Name IDs: the fixed vocabulary, new names, the 33-character cut, unknown
// IDs, exhaustion of the 16-bit IDs, method full names, the vocabulary's life
// with the primary Token, and look-ups from several script threads.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "CompilerHarness.h"
#include "Owner.h"
#include "Token.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// The inherited constructors let a test build it from a registry, and the implicit copy
// constructor serves the copy test at the end.
class RecordingToken : public LineRecorder<Token> {
 public:
  using LineRecorder::LineRecorder;
};

// A registry with a primary Token whose vocabulary is fresh: a primary Token
// made and destroyed first releases whatever an earlier test left.
class NameIDTest : public RegistryFixture<RecordingToken, Vocabulary::Fresh> {
 protected:
  // Masks the status word, so another status bit that happens to be set does not count as a
  // pending error.
  bool ErrorPending() const { return (Processor->GetErrorStatus() & kErrorPending) != 0; }
};

// One entry of the table below: a name and the ID it must have. The position in the table gives
// the order of entry, which differs from the order of the IDs.
struct Fixed {
  uint16_t id;
  const char* name;
};

// The keywords of the lexer take the IDs from 66 on ("cast" keeps its fixed
// 64), so names entered later start after them.
const uint16_t kFirstName = 116;

// The fixed vocabulary, in the order it is entered.
const Fixed kEntryOrder[] = {
    {1, "Vector"},      {2, "String"},          {61, "BaseString"},
    {54, ":="},         {3, "+"},               {4, "+="},
    {5, "-"},           {6, "-="},              {7, "*"},
    {8, "*="},          {9, "/"},               {10, "/="},
    {11, "%"},          {12, "%="},             {14, "++"},
    {15, "--"},         {13, "**"},             {16, "Norm"},
    {63, "Conjugate"},  {17, "<>"},             {18, "~"},
    {19, "!"},          {20, "[]"},             {21, "()"},
    {22, "@"},          {23, "@="},             {24, ",="},
    {25, "<"},          {26, ">"},              {27, "<="},
    {28, ">="},         {29, "=="},             {30, "!="},
    {31, "&"},          {32, "&="},             {33, "|"},
    {34, "|="},         {35, "^"},              {36, "^="},
    {38, "&&"},         {37, "||"},             {39, "^^"},
    {40, "Function"},   {53, "SFunction"},      {41, "Zelk"},
    {42, "Number"},     {43, "Char"},           {44, "Integer"},
    {45, "Float"},      {46, "Double"},         {47, "IsZero"},
    {48, "Pointer"},    {57, "Silent"},         {49, "Dump"},
    {50, "GetCPPClassSize"}, {51, "UnSerializeCPPClass"}, {52, "SerializeCPPClass"},
    {55, "OnUnSerialize"}, {56, "OnSerialize"}, {58, "GetSerializedSize"},
    {59, "Serialize"},  {60, "UnSerialize"},    {62, "WString"},
    {64, "cast"},       {65, "to"},
};

// Checks both directions for each entry, ID to text and text to ID. The count of 65 matters
// because the table covers IDs 1 to 65 without a gap, so a dropped entry cannot go unnoticed.
TEST_F(NameIDTest, FixedVocabularyHasExactlyItsIDs) {
  ASSERT_EQ(sizeof kEntryOrder / sizeof kEntryOrder[0], 65u);
  for (const Fixed& f : kEntryOrder) {
    EXPECT_STREQ(Token::GetIDName(f.id), f.name) << f.id;
    EXPECT_EQ(Token::GetNameID(f.name), f.id) << f.name;
  }
  // LastNameID is the next ID to be given, not the last one given: it is already 116 while no name
  // has that ID.
  EXPECT_EQ(Token::LastNameID, kFirstName);
  EXPECT_FALSE(ErrorPending());
}

// The head of the list stays the first entry and later entries are put in right behind it.
// Entering 1, 2, 61 therefore lists 1, 61, 2.
TEST_F(NameIDTest, VocabularyListRunsFromTheFirstEntryThenNewestFirst) {
  std::vector<uint16_t> expected = {kEntryOrder[0].id};
  // Runs down to index 1 only, since entry 0 is already at the front; stopping at i > 0 also keeps
  // the unsigned index from wrapping.
  for (size_t i = sizeof kEntryOrder / sizeof kEntryOrder[0] - 1; i > 0; --i) expected.push_back(kEntryOrder[i].id);
  std::vector<uint16_t> listed;
  // IDs from 66 on belong to the lexer's keywords, which the expected table does not hold, so they
  // are passed over.
  for (DictinaryItem* entry = Token::Vocabulary; entry; entry = entry->Next)
    if (entry->ID < 66) listed.push_back(entry->ID);
  EXPECT_EQ(listed, expected);

  Token::GetNameID("newest");
  ASSERT_NE(Token::Vocabulary->Next, nullptr);
  // A new name goes in second place and "Vector" remains the head, so code that walks the list
  // from its head still starts at ID 1.
  EXPECT_EQ(Token::Vocabulary->ID, 1);
  EXPECT_STREQ(Token::Vocabulary->Next->Name, "newest");
}

// Four different texts take 116 to 119, and the repeated "alpha" takes none, which is why the next
// free ID is 120 at the end.
TEST_F(NameIDTest, NewNamesGetTheNextIDsAndKeepThem) {
  EXPECT_EQ(Token::GetNameID("alpha"), kFirstName);
  EXPECT_EQ(Token::GetNameID("beta"), kFirstName + 1);
  EXPECT_EQ(Token::GetNameID("alpha"), kFirstName);
  EXPECT_EQ(Token::GetNameID("Alpha"), kFirstName + 2);  // names are case-sensitive
  EXPECT_EQ(Token::GetNameID(""), kFirstName + 3);       // the empty text is a name like any other
  EXPECT_EQ(Token::LastNameID, kFirstName + 4);
  EXPECT_STREQ(Token::GetIDName(kFirstName + 1), "beta");
}

TEST_F(NameIDTest, NamesAreCutTo33Characters) {
  const std::string base = "abcdefghijklmnopqrstuvwxyz0123456";  // 33
  ASSERT_EQ(base.size(), 33u);
  // The text has 36 characters. The tails "789" and "XYZ" lie past the 33rd, so both texts become
  // the same name and share one ID.
  const uint16_t id = Token::GetNameID((base + "789").c_str());
  EXPECT_EQ(Token::GetNameID((base + "XYZ").c_str()), id);
  EXPECT_EQ(Token::GetNameID(base.c_str()), id);
  EXPECT_STREQ(Token::GetIDName(id), base.c_str());
  // A text of 32 characters is a name of its own, which shows that the cut does not come earlier
  // than 33.
  EXPECT_NE(Token::GetNameID(base.substr(0, 32).c_str()), id);

  struct Case {
    const char* text;
    int32_t length;
    const char* same;
  };
  // A given length limits the text, but a zero byte inside it ends the name first: "ab\0cd" with
  // length 5 is "ab". A length of zero or less gives the empty name.
  const Case cases[] = {
      {"abcdef", 3, "abc"},
      {"ab\0cd", 5, "ab"},
      {"xyz", 0, ""},
      {"xyz", -4, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Token::GetNameID(c.text, c.length), Token::GetNameID(c.same)) << c.same;
  const std::string longer = base + "789";
  // The cut holds with an explicit length too: 36 is asked for and 33 characters are used.
  EXPECT_EQ(Token::GetNameID(longer.c_str(), 36), id);
}

TEST_F(NameIDTest, UnknownIDsReportError80AndGiveTheEmptyText) {
  struct Case {
    uint16_t id;
    const char* text;
  };
  // Three kinds of unknown ID: 0, which no name gets, the next free ID, and the largest one. The
  // detail text of the error is the ID in decimal.
  const Case cases[] = {{0, "0"}, {kFirstName, "116"}, {65535, "65535"}};
  for (const Case& c : cases) {
    // Cleared for each case, so that the pending state checked below comes from this look-up and
    // not from the one before.
    Processor->ClearErrorStatus();
    EXPECT_STREQ(Token::GetIDName(c.id), "");
    EXPECT_TRUE(ErrorPending());
    EXPECT_EQ(Processor->GetLastError(), ERR_UNKNOWN_ID);
    EXPECT_STREQ(Processor->GetErrorEx(), c.text);
  }
  Processor->ClearErrorStatus();
  // The variant with the underscore answers null for an unknown ID and reports nothing, so its
  // caller has to test the result.
  EXPECT_EQ(Token::_GetIDName(kFirstName), nullptr);
  EXPECT_FALSE(ErrorPending());
}

// The text of a name for a report: the name, or "" for an ID no name has,
// and never a report of its own.
TEST_F(NameIDTest, NameTextIsTheNameOrEmptyAndReportsNothing) {
  const uint16_t entered = Token::GetNameID("reported name");
  struct Case {
    uint16_t id;
    const char* text;
  };
  // The ID after the one just entered is still free, so it stands for an unknown one. The cast is
  // needed because the sum is an int, which braces would refuse to narrow.
  const Case cases[] = {{2, "String"}, {entered, "reported name"}, {0, ""}, {(uint16_t)(entered + 1), ""}, {65535, ""}};
  for (const Case& c : cases) {
    EXPECT_STREQ(Token::NameText(c.id), c.text) << c.id;
    EXPECT_FALSE(ErrorPending()) << c.id;
  }
}

TEST_F(NameIDTest, ErrorTextsGetNamesSilently) {
  // Error texts get their names through this hook. It has to be the silent look-up, or building
  // one report could raise another.
  EXPECT_EQ(ZelkOwnerHooks.GetIDName, &Token::_GetIDName);
  EXPECT_STREQ(GetIDName(2), "String");
  EXPECT_STREQ(GetIDName(500), "");
  EXPECT_FALSE(ErrorPending());
  // The detail text joins two names by their IDs: class 1 is "Vector" and the member is "Size",
  // giving "Vector::Size".
  ZelkNonMember(1, Token::GetNameID("Size"));
  EXPECT_EQ(Processor->GetLastError(), ERR_NON_MEMBER);
  EXPECT_STREQ(Processor->GetErrorEx(), "Vector::Size");
}

TEST_F(NameIDTest, AllIDsUsedRefusesNewNamesWithError1) {
  // The counter is 32 bits wide: a 16-bit one would wrap after 65535 and the loop would not end.
  for (uint32_t n = kFirstName; n <= 65535; ++n) {
    const std::string name = "n" + std::to_string(n);
    ASSERT_EQ(Token::GetNameID(name.c_str()), n);
  }
  // After 65535 is given the next ID wraps to 0. New names are then refused with 0 instead of
  // starting over at 1.
  EXPECT_EQ(Token::LastNameID, 0);
  EXPECT_FALSE(ErrorPending());

  EXPECT_EQ(Token::GetNameID("one too many"), 0);
  EXPECT_TRUE(ErrorPending());
  EXPECT_EQ(Processor->GetLastError(), ERR_OUT_OF_MEMORY);
  Processor->ClearErrorStatus();
  // A second refusal after the status was cleared shows that the table stays full and reports
  // again each time.
  EXPECT_EQ(Token::GetNameID("another"), 0);
  EXPECT_EQ(Processor->GetLastError(), ERR_OUT_OF_MEMORY);

  // Nothing was given twice.
  EXPECT_STREQ(Token::GetIDName(1), "Vector");
  EXPECT_STREQ(Token::GetIDName(65535), "n65535");
  EXPECT_EQ(Token::GetNameID("n116"), kFirstName);
  EXPECT_EQ(Token::GetNameID("Vector"), 1);
}

// The address of the body is the key, so the three variables need no content. The constructor is
// entered under its class's ID and the destructor under name 0.
TEST_F(NameIDTest, MethodFullNamesByBodyAddress) {
  Variable constructor, destructor, method;
  Token::SetMethodName(100, 100, &constructor);
  Token::SetMethodName(0, 100, &destructor);
  Token::SetMethodName(70, 100, &method);
  struct Case {
    Variable* body;
    uint16_t name;
  };
  for (const Case& c : {Case{&constructor, 100}, Case{&destructor, 0}, Case{&method, 70}}) {
    FullName* full = Token::GetMethodName(c.body);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->Name, c.name);
    EXPECT_EQ(full->ClassID, 100);
  }
  // Entering a body again replaces its name and class: the count below stays at 3.
  Token::SetMethodName(71, 101, &method);
  EXPECT_EQ(Token::GetMethodName(&method)->Name, 71);
  EXPECT_EQ(Token::GetMethodName(&method)->ClassID, 101);
  EXPECT_EQ(Token::FMTab.GetnItems(), 3);
  Token::RemoveMethodName(&method);
  EXPECT_EQ(Token::GetMethodName(&method), nullptr);
  Variable unknown;
  EXPECT_EQ(Token::GetMethodName(&unknown), nullptr);
}

TEST_F(NameIDTest, ThePrimaryTokenReleasesTheVocabularyOthersDoNot) {
  EXPECT_EQ(Token::GetNameID("kept"), kFirstName);
  // The fixture's Token is still alive, so this one is not primary and its destruction must leave
  // the shared tables alone.
  delete new RecordingToken(Registry);  // not the primary one
  EXPECT_EQ(Token::GetNameID("kept"), kFirstName);
  Variable body;
  Token::SetMethodName(66, 2, &body);

  // Destroying the primary Token empties all the static tables, the method full names included.
  delete Processor;
  Processor = nullptr;
  EXPECT_EQ(Token::Vocabulary, nullptr);
  EXPECT_EQ(Token::IDTab.GetnItems(), 0);
  EXPECT_EQ(Token::NameTab.GetnItems(), 0);
  EXPECT_EQ(Token::FMTab.GetnItems(), 0);

  // The new primary Token builds the vocabulary afresh: "other" gets 116, the ID "kept" had
  // before, and the body entered earlier is no longer known.
  Processor = new RecordingToken(Registry);
  EXPECT_EQ(Token::GetNameID("other"), kFirstName);
  EXPECT_EQ(Token::GetMethodName(&body), nullptr);
}

TEST_F(NameIDTest, ThreadsWithProcessorsAgreeOnEveryName) {
  const int kThreads = 4;
  const int kNames = 3000;
  const int kStride[kThreads] = {1, 7, 11, 13};  // prime to kNames: each thread asks every name once
  std::vector<std::vector<uint16_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes only to its own ids[t], and the outer vector is already at full size, so
    // the results need no lock. The index is captured by value because the loop goes on changing
    // it.
    threads.emplace_back([&, t] {
      RecordingToken own(Registry);
      for (int n = 0; n < kNames; ++n) {
        // Every thread asks for the shared names, in its own order.
        const int k = (n * kStride[t]) % kNames;
        const std::string name = "shared" + std::to_string(k);
        ids[t].push_back(Token::GetNameID(name.c_str()));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Zero can mark a name not seen yet because no name has ID 0.
  std::vector<uint16_t> byName(kNames, 0);
  for (int t = 0; t < kThreads; ++t) {
    for (int n = 0; n < kNames; ++n) {
      const int k = (n * kStride[t]) % kNames;
      if (!byName[k]) byName[k] = ids[t][n];
      EXPECT_EQ(ids[t][n], byName[k]) << "shared" << k;
    }
  }
  // The 12000 requests name only 3000 different texts, so the next free ID is 116 + 3000 = 3116. A
  // name entered twice in a race would push it higher.
  EXPECT_EQ(Token::LastNameID, kFirstName + kNames);
  for (int k = 0; k < kNames; ++k) EXPECT_STREQ(Token::GetIDName(byName[k]), ("shared" + std::to_string(k)).c_str());
}

TEST(NameIDWithoutProcessor, LookUpsWork) {
  ASSERT_EQ(GetOwner(), nullptr);
  EXPECT_EQ(Token::GetNameID("Pointer"), 48);
  const uint16_t id = Token::GetNameID("no processor here");
  // Only a lower bound is checked, as the exact ID depends on what the vocabulary already holds; 1
  // to 65 are fixed.
  EXPECT_GE(id, 66);
  EXPECT_STREQ(Token::GetIDName(id), "no processor here");
  // With no processor to take the report, an unknown ID still answers the empty text.
  EXPECT_STREQ(Token::GetIDName(0), "");
}

}  // namespace

// A copy of the primary processor's lexer owns nothing process-wide:
// destroying it leaves the vocabulary to the original.
TEST_F(NameIDTest, DestroyingACopyOfThePrimaryKeepsTheVocabulary) {
  // Entered before the copy is made and destroyed, so finding the same text and ID afterwards
  // shows that the tables were not emptied.
  const uint16_t id = Token::GetNameID("KeptAcrossCopies");
  delete new RecordingToken(*Processor);
  EXPECT_STREQ("KeptAcrossCopies", Token::GetIDName(id));
  EXPECT_EQ(id, Token::GetNameID("KeptAcrossCopies"));
}
