// The broker's access list: where the file is looked for and what is said
// about each place, what a damaged file leaves, and the decision of
// CheckAccess over a list with every kind of entry.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "AccessListFixture.h"
#include "ZelkError.h"

namespace {

const std::vector<EntryLine> kEntries = {
    {"alice", "secret", 1},
    {"bob", "", 0},        // any password
    {"Carol", "pw", 1},
    {"alice", "second", 0},  // a further password; the first entry's right holds
    {"dave", nullptr, 1},  // a password that is no String
    {"erin", "x", -1},     // a start right that is no boolean
};

using LoadAccessListTest = AccessListFixture;

// The data folder of zelk.ini first, then the program's own folder; a
// message for each place looked at in vain, native paths in it.
TEST_F(LoadAccessListTest, PlacesTriedAndReported) {
  const std::string data = Folder / "data";
  ASSERT_EQ(0, mkdir(data.c_str(), 0700));
  ASSERT_TRUE(WriteList(data + "/zkacclst.dat", {{"alice", "secret", 1}, {"bob", "", 0}}));
  const std::string beside = ProgramFolder() + "zkacclst.dat";
  const std::string besideMissing = "File '" + beside + "' not found\n";
  struct Case {
    const char* what;
    std::string ini;
    std::string output;
    int32_t entries;
  };
  const Case cases[] = {
      {"no zelk.ini", "", besideMissing, 0},
      {"no ZelkDat", "[ZelkInterp]\nOther=1\n", besideMissing, 0},
      {"the data folder", "[ZelkInterp]\nZelkDat=" + data + "\n", "", 2},
      {"the data folder with its separator", "[ZelkInterp]\nZelkDat=" + data + "/\n", "", 2},
      {"the data folder in Windows form", "[ZelkInterp]\nZelkDat=C:" + Folder.Path() + "\\data\\\n", "", 2},
      {"a folder without the file", "[ZelkInterp]\nZelkDat=" + Folder.Path() + "\n",
       "File '" + Folder.Path() + "/zkacclst.dat' not found\n" + besideMissing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(Ini.c_str());
    if (!c.ini.empty()) {
      ASSERT_TRUE(WriteFile(Ini, c.ini));
    }
    AccessList list;
    testing::internal::CaptureStdout();
    list.LoadAccessList();
    EXPECT_EQ(c.output, testing::internal::GetCapturedStdout()) << c.what;
    EXPECT_EQ(ZV_VECTOR, list.Entries().GetType()) << c.what;
    EXPECT_EQ(c.entries, list.Entries().GetDim()) << c.what;
    EXPECT_EQ(0, Error()) << c.what;
  }

  // A list that another user could have written grants nothing: the file
  // or its folder open to the group or to others.
  ASSERT_TRUE(WriteFile(Ini, "[ZelkInterp]\nZelkDat=" + data + "\n"));
  const std::string changeable = "File '" + data + "/zkacclst.dat' may be changed by other users\n";
  struct Opening {
    const char* what;
    std::string path;
    mode_t mode;
    mode_t restored;
  };
  const Opening openings[] = {
      {"the file open to its group", data + "/zkacclst.dat", 0664, 0644},
      {"the file open to others", data + "/zkacclst.dat", 0646, 0644},
      {"the folder open to others", data, 0777, 0700},
  };
  for (const Opening& o : openings) {
    ASSERT_EQ(0, chmod(o.path.c_str(), o.mode)) << o.what;
    AccessList list;
    testing::internal::CaptureStdout();
    list.LoadAccessList();
    EXPECT_EQ(changeable + besideMissing, testing::internal::GetCapturedStdout()) << o.what;
    EXPECT_EQ(0, list.Entries().GetDim()) << o.what;
    ASSERT_EQ(0, chmod(o.path.c_str(), o.restored)) << o.what;
  }

  // Beside the program, when the data folder has none. The file is gone
  // again before this test ends, so no other test sees it.
  ASSERT_TRUE(WriteFile(Ini, "[ZelkInterp]\nZelkDat=" + Folder.Path() + "\n"));
  ASSERT_TRUE(WriteList(beside, {{"zoe", "pw", 1}}));
  AccessList list;
  testing::internal::CaptureStdout();
  list.LoadAccessList();
  std::string output = testing::internal::GetCapturedStdout();
  ::unlink(beside.c_str());
  EXPECT_EQ("File '" + Folder.Path() + "/zkacclst.dat' not found\n", output);
  EXPECT_EQ(1, list.Entries().GetDim());
  EXPECT_EQ(1, list.GetStartRight("zoe"));
}

TEST_F(LoadAccessListTest, LogonServiceSetting) {
  struct Case {
    const char* ini;
    const char* service;
  };
  const Case cases[] = {
      {"", "zkbrok"},
      {"[ZkBrok]\nLogonService=\n", "zkbrok"},
      {"[ZkBrok]\nLogonService=zelk-remote\n", "zelk-remote"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(Ini, c.ini));
    AccessList list;
    testing::internal::CaptureStdout();
    list.LoadAccessList();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.service, list.LogonService()) << c.ini;
  }
}

// A damaged file: the errors are cleared and the list is what the failing
// step left; the broker starts with it.
TEST_F(LoadAccessListTest, DamagedFiles) {
  Variable list = ListOf({{"alice", "secret", 1}});
  Variable packed;
  ASSERT_TRUE(list.LZWComp(packed));
  Variable serialized;
  ASSERT_TRUE(packed.Serialize(serialized));
  const std::string whole(serialized.GetData(), (size_t)serialized.GetLen());
  Variable listSerialized;
  ASSERT_TRUE(list.Serialize(listSerialized));
  Variable text(ZV_STRING, "not a packed block");
  Variable textSerialized;
  ASSERT_TRUE(text.Serialize(textSerialized));
  struct Case {
    const char* what;
    std::string bytes;
    int32_t entries;
  };
  const Case cases[] = {
      {"whole", whole, 1},
      {"empty", "", 0},
      {"no serialized value", "plain text of some length", 0},
      {"cut short", whole.substr(0, whole.size() - 4), 0},
      {"a checksum off", whole.substr(0, whole.size() - 1) + char(whole.back() ^ 1), 0},
      {"the list serialized but not packed",
       std::string(listSerialized.GetData(), (size_t)listSerialized.GetLen()), 0},
      {"a String that holds no packed block",
       std::string(textSerialized.GetData(), (size_t)textSerialized.GetLen()), 0},
  };
  const std::string path = Folder / "zkacclst.dat";
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(path, c.bytes));
    AccessList access;
    access.ReadAccessListFile(path.c_str());
    EXPECT_EQ(0, Error()) << c.what;
    EXPECT_EQ(ZV_VECTOR, access.Entries().GetType()) << c.what;
    EXPECT_EQ(c.entries, access.Entries().GetDim()) << c.what;
    // Whatever the file held, a request is decided without a crash.
    Variable password(ZV_STRING, "secret");
    EXPECT_EQ(c.entries ? 1 : 0, access.CheckAccess("alice", password, 1)) << c.what;
    TakeReports();
  }
}

using CheckAccessTest = AccessListFixture;

TEST_F(CheckAccessTest, DecisionOverTheList) {
  const std::string path = Folder / "zkacclst.dat";
  ASSERT_TRUE(WriteList(path, kEntries));
  AccessList access;
  access.ReadAccessListFile(path.c_str());
  ASSERT_EQ(6, access.Entries().GetDim());
  struct Case {
    const char* account;
    const char* password;
    int start;
    int granted;
    const char* reports;  // every report line, in order
  };
  const Case cases[] = {
      // No account or no password text: refused, nothing said.
      {nullptr, "secret", 0, 0, ""},
      {"", "secret", 0, 0, ""},
      {"alice", "", 0, 0, ""},
      {"bob", "", 0, 0, ""},  // even where the entry takes any password
      {"bob", "anything", 0, 1, ""},
      {"bob", "anything", 1, 0, ""},  // admitted, without the start right
      {"alice", "secret", 1, 1, ""},
      {"alice", "second", 0, 1, ""},
      {"alice", "second", 1, 1, ""},  // the right of alice's first entry
      {"alice", "Secret", 0, 0, "WARNING: Error #87: 'alice'"},
      {"Carol", "pw", 1, 1, ""},
      {"carol", "pw", 0, 0, "WARNING: Error #87: 'carol'"},  // case matters
      {"CAROL", "pw", 0, 0, "WARNING: Error #87: 'CAROL'"},
      {"dave", "x", 0, 0, "ERROR: Error #78|WARNING: Error #87: 'dave'"},
      {"erin", "x", 0, 1, ""},
      {"erin", "x", 1, 0, "ERROR: Error #73"},
      {"nobody", "secret", 0, 0, "WARNING: Error #87: 'nobody'"},
  };
  for (const Case& c : cases) {
    Variable password(ZV_STRING, c.password);
    const std::string what = std::string(c.account ? c.account : "(none)") + "/" + c.password + "/" +
                             std::to_string(c.start);
    EXPECT_EQ(c.granted, access.CheckAccess(c.account, password, c.start)) << what;
    std::string reports = TakeReports();
    std::string expected = c.reports;
    size_t at = 0;
    for (size_t bar; !expected.empty(); expected = bar == std::string::npos ? "" : expected.substr(bar + 1)) {
      bar = expected.find('|');
      std::string line = expected.substr(0, bar);
      size_t found = reports.find(line, at);
      EXPECT_NE(std::string::npos, found) << what << ": " << line << " in\n" << reports;
      if (found != std::string::npos) at = found + line.size();
    }
    if (!*c.reports) {
      EXPECT_EQ("", reports) << what;
    }
    if (strlen(c.password) >= 4) {
      EXPECT_EQ(std::string::npos, reports.find(c.password)) << what;
    }
  }
}

// The pieces on their own: a start right for nobody, and the walk over a
// password already enciphered.
TEST_F(CheckAccessTest, MatchAndStartRight) {
  const std::string path = Folder / "zkacclst.dat";
  ASSERT_TRUE(WriteList(path, kEntries));
  AccessList access;
  access.ReadAccessListFile(path.c_str());
  EXPECT_EQ(0, access.GetStartRight("nobody"));
  EXPECT_EQ(0, access.GetStartRight("bob"));
  EXPECT_EQ(1, access.GetStartRight("alice"));
  EXPECT_EQ(1, access.MatchEnciphered("Carol", Enciphered("pw")));
  // The plain password is not what is stored.
  EXPECT_EQ(0, access.MatchEnciphered("Carol", Variable(ZV_STRING, "pw")));
  EXPECT_EQ(1, access.MatchAccessList("alice", Variable(ZV_STRING, "second")));
  EXPECT_EQ(0, Error());
  // Without the switch the system's accounts are never asked.
  EXPECT_FALSE(access.HasAccountLogon());
}

}  // namespace
