// How the hosts read their command lines: the words, the switches in their
// order, the quoted values of /p and /l, and where the log file lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "CommandSwitches.h"
#include "HostVersion.h"

using zkhost::HostKind;

namespace {

struct SplitCase {
  const char* Line;
  std::vector<std::string> Words;
};

class SplitLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLine, GivesTheWords) {
  EXPECT_EQ(SplitCommandLine(GetParam().Line), GetParam().Words) << GetParam().Line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLine,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"  a \t b  ", {"a", "b"}},
                      SplitCase{"\"one two\" three", {"one two", "three"}},
                      // The separator behind a joined word becomes a blank,
                      // the ones after it stay.
                      SplitCase{"\"a\tb  c\" d", {"a b  c", "d"}},
                      // An unmatched quote runs to the end of the line.
                      SplitCase{"x \"open word", {"x", "\"open word"}},
                      SplitCase{"\"\"", {""}},
                      // A backslash before a quote makes it a character of the
                      // word, which then neither opens nor closes a quoted word.
                      SplitCase{"sh -c \"test \\\"$X\\\" = 1\"", {"sh", "-c", "test \"$X\" = 1"}},
                      SplitCase{"a\\\"b \\\"c d", {"a\"b", "\"c", "d"}},
                      SplitCase{"C:\\dir\\x \"C:\\a b\\\\y\"", {"C:\\dir\\x", "C:\\a b\\\\y"}}));

struct ParseCase {
  const char* Name;
  const char* Line;
  HostKind Kind;
  // Expected values; the switch letters that must be set.
  const char* Switches;  // B D S H K N T (batch debug stop hide stack nosilent traceloadtime)
  const char* Project;   // null: no /p
  const char* Log;       // null: no /l
  const char* Locale;    // null: no /t
  std::vector<std::string> Words;
};

class ParseLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseLine, GivesTheSwitches) {
  const ParseCase& c = GetParam();
  zkhost::HostCommandLine line = zkhost::ParseCommandLine(c.Line, c.Kind);
  std::string set;
  if (line.Batch) set += 'B';
  if (line.Debug) set += 'D';
  if (line.Stop) set += 'S';
  if (line.Hide) set += 'H';
  if (line.Stack) set += 'K';
  if (line.NoSilent) set += 'N';
  if (line.TraceLoadTime) set += 'T';
  EXPECT_EQ(set, c.Switches);
  EXPECT_EQ(line.HasProject, c.Project != nullptr);
  if (c.Project) {
    EXPECT_EQ(line.ProjectPath, c.Project);
  }
  EXPECT_EQ(line.HasLog, c.Log != nullptr);
  if (c.Log) {
    EXPECT_EQ(line.LogName, c.Log);
  }
  EXPECT_EQ(line.HasLocale, c.Locale != nullptr);
  if (c.Locale) {
    EXPECT_EQ(line.Locale, c.Locale);
  }
  EXPECT_EQ(line.Words, c.Words);
}

const HostKind M = HostKind::Main;
const HostKind P = HostKind::Packaged;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLine,
    ::testing::Values(
        ParseCase{"AllSwitchesAnyCase", "/batch /Debug /STOP /hide /stack /NoSilent /TraceLoadTime", M, "BDSHKNT",
                  nullptr, nullptr, nullptr, {}},
        ParseCase{"QuotedProjectWithBlanks", "/p\"C:\\My Dir\\a b.prj\" /BATCH", M, "B", "/My Dir/a b.prj",
                  nullptr, nullptr, {}},
        ParseCase{"QuotedProjectInOneWord", "/p\"C:\\x.prj\" rest", M, "", "/x.prj", nullptr, nullptr, {"rest"}},
        ParseCase{"QuoteRunningToTheEnd", "/l\"my log.txt more", M, "", nullptr, "my log.txt more", nullptr, {}},
        ParseCase{"ProjectWordBeforeOthers", "/PROFILE /Trace", M, "", "ROFILE", nullptr, "race", {}},
        ParseCase{"NativeProjectPathStays", "/p/work/app/a.prj", M, "", "/work/app/a.prj", nullptr, nullptr, {}},
        ParseCase{"ProjectPathBecomesNative", "/pD:\\work\\app/a.prj", M, "", "/work/app/a.prj", nullptr, nullptr, {}},
        ParseCase{"LogAloneAndWords", "/l one two", M, "", nullptr, "", nullptr, {"one", "two"}},
        ParseCase{"LocaleUnchanged", "/tde\"u x", M, "", nullptr, nullptr, "de\"u", {"x"}},
        ParseCase{"EmbeddingIsAWord", "-Embedding", M, "", nullptr, nullptr, nullptr, {"-Embedding"}},
        // Every switch with '-' as well, in any case.
        ParseCase{"DashSwitchesAnyCase", "-batch -Debug -STOP -hide -stack -NoSilent -TraceLoadTime", M, "BDSHKNT",
                  nullptr, nullptr, nullptr, {}},
        ParseCase{"DashValues", "-p/work/a.prj -lrun.log -Teng", M, "", "/work/a.prj", "run.log", "eng", {}},
        ParseCase{"DashQuotedProject", "-p\"/My Dir/a b.prj\" -BATCH", M, "B", "/My Dir/a b.prj", nullptr, nullptr,
                  {}},
        // A locale code holds no path separator: an absolute path is a word.
        ParseCase{"SlashPathsAreWords", "/papp.prj /tmp/data.txt -t/x /t\\y", M, "", "app.prj", nullptr, nullptr,
                  {"/tmp/data.txt", "-t/x", "/t\\y"}},
        // "--" ends the switches; a second one is a word.
        ParseCase{"EndOfSwitches", "/papp.prj -- /lfoo -BATCH /pother -- x", M, "", "app.prj", nullptr, nullptr,
                  {"/lfoo", "-BATCH", "/pother", "--", "x"}},
        ParseCase{"EndOfSwitchesFirst", "-- /BATCH", M, "", nullptr, nullptr, nullptr, {"/BATCH"}},
        ParseCase{"DashWordsThatAreNoSwitches", "- --x ---", M, "", nullptr, nullptr, nullptr, {"-", "--x", "---"}},
        // A quoted value runs over a "--" inside its quotes.
        ParseCase{"EndInsideAQuotedValue", "/l\"a -- b\" -- /STOP", M, "", nullptr, "a -- b", nullptr, {"/STOP"}},
        ParseCase{"PackagedEndOfSwitches", "-pC:\\x.prj -- -TRACELOADTIME /HIDE", P, "", "C:\\x.prj", nullptr,
                  nullptr, {"-TRACELOADTIME", "/HIDE"}},
        // The packaged host: /p without quote handling and no load-time trace.
        ParseCase{"PackagedProjectIsAName", "/pC:\\x.prj /TRACELOADTIME", P, "", "C:\\x.prj", nullptr, nullptr,
                  {"/TRACELOADTIME"}},
        ParseCase{"PackagedKeepsSlashes", "/p\"a/b\"", P, "", "\"a/b\"", nullptr, nullptr, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.Name); });

TEST(ParseLine, OverlongValuesAreCut) {
  std::string path(400, 'p');
  zkhost::HostCommandLine line = zkhost::ParseCommandLine("/p" + path + " /t" + path, HostKind::Main);
  EXPECT_EQ(line.ProjectPath.size(), (size_t)zkhost::kMaxProjectPath);
  EXPECT_EQ(line.Locale.size(), (size_t)zkhost::kMaxLocale);
}

// ---------------------------------------------------------------- the shared switch reading

TEST(Switches, WhereTheSwitchesEnd) {
  const struct {
    const char* Line;
    size_t End;
  } cases[] = {
      {"", 0}, {"/BATCH /pa.prj", 14}, {"/pa.prj -- x", 8}, {"-- x", 0}, {"a\t--", 2}, {"a --x", 5},
      // A word inside quotes is no "--" of its own.
      {"\"a -- b\" c", 10},
  };
  for (const auto& c : cases) EXPECT_EQ(zkswitch::SwitchesEnd(c.Line), c.End) << c.Line;
}

TEST(Switches, AnAddedSwitchComesBeforeTheEnd) {
  const struct {
    const char* Line;
    const char* Expected;
  } cases[] = {
      {"zkapp /pa.prj x", "zkapp /pa.prj x /BATCH"},
      {"zkapp /pa.prj -- /tmp/x", "zkapp /pa.prj /BATCH -- /tmp/x"},
      {"zkapp /pa.prj --", "zkapp /pa.prj /BATCH --"},
      {"", " /BATCH"},
  };
  for (const auto& c : cases) EXPECT_EQ(zkswitch::WithSwitch(c.Line, "/BATCH"), c.Expected) << c.Line;
}

struct LogCase {
  const char* Name;
  const char* Base;
  const char* Expected;
};

TEST(LogPath, Resolution) {
  const LogCase cases[] = {
      {"x.log", "C:\\P\\a.prj", "/P/x.log"},
      {"\\x.log", "C:\\P\\a.prj", "/P/x.log"},
      {"D:\\x.log", "C:\\P\\a.prj", "/x.log"},
      {"logs\\x.log", "\\work\\app\\a.prj", "/work/app/logs/x.log"},
      {"x.log", "/work/app\\a.prj", "/work/app/x.log"},
      {"/var/log/x.log", "/work/a.prj", "/var/log/x.log"},
      {"x.log", "/opt/zelk/bin/zkapp", "/opt/zelk/bin/x.log"},
      {"x.log", "nofolder", "x.log"},
  };
  for (const LogCase& c : cases) EXPECT_EQ(zkhost::ResolveLogPath(c.Name, c.Base), c.Expected) << c.Name;
}

TEST(LogPath, DefaultNameFromTheExecutable) {
  EXPECT_EQ(zkhost::DefaultLogName("C:\\App\\tool.exe"), "tool.log");
  EXPECT_EQ(zkhost::ResolveLogPath(zkhost::DefaultLogName("C:\\App\\tool.exe"), "C:\\App\\tool.exe"),
            "/App/tool.log");
  EXPECT_EQ(zkhost::DefaultLogName("/opt/zelk/bin/zkapp"), "zkapp.log");
  EXPECT_EQ(zkhost::DefaultLogName("/opt/zelk/bin/"), "");
}

// ---------------------------------------------------------------- the version check

TEST(VersionCheck, MajorMinorAndTheBuildKind) {
  const struct {
    const char* Text;
    bool Fits;
  } cases[] = {
      {"4.62.20.a", true}, {"4.62.20", true},   {"4.62.12.a", true}, {"4.62.20.b", false},
      {"4.61.12.a", false}, {"5.62.12.a", false}, {"4", false},       {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(zkhost::IsCompatibleVersion(c.Text), c.Fits) << c.Text;
}

TEST(VersionCheck, MessageNamesTheBuildAndTheFoundVersion) {
  EXPECT_EQ(zkhost::IncompatibleVersionMessage({4, 62, 12}, "4.61.12.a"),
            "Application was built for ZELK v4.62.12.\r\nImpossible run application with incompatible ZELK "
            "v4.61.12.a virtual machine!");
  EXPECT_STREQ(zkhost::kIncompatibleCaption, "Incompatible ZELK Version");
}

}  // namespace
