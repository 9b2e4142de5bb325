// The script side of the directory watcher: how a watched directory's text
// is normalised, and how the two sinks call the event methods of script
// objects (arguments, the filter answer, a target that has gone, the lock
// nesting, a handler's joined object), on a processor of the test's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../common/ExtensionLoader.h"
#include "ProcessorHarness.h"
#include "ShellWatcherClasses.h"
#include "ZObject.h"
#include "ZelkExtension.h"
#include "ZelkResults.h"

namespace {

constexpr char kModuleName[] = "servicekit";
using Module = exttest::Extension<kModuleName>;

TEST(WatchedDirectoryText, SlashesTurnedAndOneBackslashAtTheEnd) {
  const struct {
    const char* given;
    const char* watched;
  } cases[] = {
      {"C:/temp", "C:\\temp\\"},      {"C:\\temp\\", "C:\\temp\\"}, {"c:\\temp", "c:\\temp\\"},
      {"/tmp/a/b/", "\\tmp\\a\\b\\"}, {"x", "x\\"},                 {"/", "\\"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseWatchedDirectory(c.given, strlen(c.given)), c.watched) << c.given;
  EXPECT_EQ(NormaliseWatchedDirectory(nullptr, 0), "");
}

// Declares a class whose event methods trace what they receive.
class SinkTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture<>::SetUp();
    ASSERT_EQ(Run("class Target { answer; };"
                  "new Target::OnFileAdded(any) = <| param p; trace \"added \", p, \"\\n\"; |>;"
                  "new Target::OnFileRemoved(any) = <| param p; trace \"removed \", p, \"\\n\"; |>;"
                  "new Target::OnFileModified(any) = <| param p; trace \"modified \", p, \"\\n\"; |>;"
                  "new Target::OnFileNameChanged(any, any) = <| param a, b; trace \"renamed \", a, \" \", b, "
                  "\"\\n\"; |>;"
                  "new Target::OnReadDirectoryChangesError(any) = <| param c; trace \"error \", typeof(c), \" \", "
                  "c, \"\\n\"; |>;"
                  "new Target::OnWatchStarted(any) = <| param d; trace \"started \", d, \"\\n\"; |>;"
                  "new Target::OnWatchStopped(any) = <| param d; trace \"stopped \", d, \"\\n\"; |>;"
                  "new Target::OnFilterNotification(any, any, any) = <| param k, a, b; trace \"asked \", "
                  "typeof(k), \" \", k, \" [\", a, \"] [\", b, \"] \", typeof(b), \"\\n\"; return .answer; |>;"
                  "global target = instance Target();"),
              0)
        << P->Err;
  }
  ZObject* TargetObject() { return Designated(*P->GetGlobalVar("target")).GetZObject(); }
};

TEST_F(SinkTest, ObjectSinkCallsEachEventMethodOfTheObjectItsIDNames) {
  ObjectChangeSink* sink = new ObjectChangeSink(P, TargetObject()->GetID());
  // The paths come native from the walk; the watched folder, kept as it
  // was asked for, goes out native too.
  sink->OnFileAdded("/w/a.txt");
  sink->OnFileRemoved("/w/b.txt");
  sink->OnFileModified("/w/c.txt");
  sink->OnFileNameChanged("/w/d.tmp", "/w/d.txt");
  sink->OnReadDirectoryChangesError(1022, "C:\\w\\");
  sink->OnWatchStarted(0, "C:\\w\\");
  sink->OnWatchStopped("C:\\w\\");
  EXPECT_EQ(P->Out,
            "added /w/a.txt\nremoved /w/b.txt\nmodified /w/c.txt\nrenamed /w/d.tmp /w/d.txt\n"
            "error int 1022\nstarted /w/\nstopped /w/\n");
  EXPECT_EQ(Error(), 0) << P->Err;
  // A retired sink (its watcher is going) calls nothing more.
  P->ClearOutput();
  sink->Retire();
  sink->OnWatchStopped("C:\\w\\");
  EXPECT_EQ(P->Out, "");
  sink->Release();
}

// The answer counts when it is a number other than 0; a name the notice
// does not carry arrives as an empty value.
TEST_F(SinkTest, FilterQuestionAnswersByTheNumberTheMethodReturns) {
  const struct {
    const char* answer;
    bool passes;
  } cases[] = {{"1", true}, {"0", false}, {"TRUE", true}, {"FALSE", false}, {"0.25", true},
               {"-3", true}, {"\"yes\"", false}, {"EMPTY", false}};
  ObjectChangeSink* sink = new ObjectChangeSink(P, TargetObject()->GetID());
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("target.answer = ") + c.answer + ";").c_str()), 0);
    P->ClearOutput();
    EXPECT_EQ(sink->OnFilterNotification(1, "C:\\w\\a.txt", nullptr), c.passes) << c.answer;
    EXPECT_EQ(P->Out, "asked int 1 [C:\\w\\a.txt] [EMPTY] empty\n") << c.answer;
    EXPECT_EQ(Error(), 0) << c.answer << P->Err;
  }
  P->ClearOutput();
  ASSERT_EQ(Run("target.answer = 1;"), 0);
  EXPECT_TRUE(sink->OnFilterNotification(4, "C:\\w\\a.tmp", "C:\\w\\a.txt"));
  EXPECT_EQ(P->Out, "asked int 4 [C:\\w\\a.tmp] [C:\\w\\a.txt] String\n");
  sink->Release();
}

TEST_F(SinkTest, ObjectSinkWhoseTargetHasGoneReportsWithoutCalling) {
  ObjectChangeSink* sink = new ObjectChangeSink(P, TargetObject()->GetID());
  ASSERT_EQ(Run("target = 0;"), 0);
  sink->OnFileAdded("C:\\w\\a.txt");
  EXPECT_EQ(Error(), ERR_ABSENT_ASSOCIATED_OBJECT);
  P->ClearErrorStatus();
  EXPECT_FALSE(sink->OnFilterNotification(1, "C:\\w\\a.txt", nullptr));
  EXPECT_EQ(Error(), ERR_ABSENT_ASSOCIATED_OBJECT);
  EXPECT_EQ(P->Out, "");
  sink->Release();
}

// The lock is taken only when the processor holds none, and given back to
// the nesting the call found.
TEST_F(SinkTest, EventCallsKeepTheProcessorsLockNesting) {
  ObjectChangeSink* sink = new ObjectChangeSink(P, TargetObject()->GetID());
  ASSERT_FALSE(P->IsInCriticalSection());
  sink->OnFileAdded("a");
  EXPECT_FALSE(P->IsInCriticalSection());
  P->EnterCriticalSection();
  P->EnterCriticalSection();
  sink->OnFileRemoved("b");
  EXPECT_EQ(P->SysLeaveCriticalSection(), 2);
  EXPECT_EQ(P->Out, "added a\nremoved b\n");
  sink->Release();
}

// A method the class lacks is the run time's warning; the next event is
// still delivered.
TEST_F(SinkTest, MissingMethodWarnsAndTheNextEventStillArrives) {
  ASSERT_EQ(Run("class Half { };"
                "new Half::OnFileAdded(any) = <| param p; trace \"added \", p, \"\\n\"; |>;"
                "global half = instance Half();"),
            0);
  ObjectChangeSink* sink = new ObjectChangeSink(P, Designated(*P->GetGlobalVar("half")).GetZObject()->GetID());
  sink->OnFileRemoved("C:\\w\\gone.txt");
  EXPECT_NE(P->Err.find("Half::OnFileRemoved"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  sink->OnFileAdded("C:\\w\\next.txt");
  EXPECT_EQ(P->Out, "added C:\\w\\next.txt\n");
  sink->Release();
}

// A handler's sink calls the object joined to it; once the join is broken
// its events go nowhere.
TEST_F(SinkTest, HandlerSinkCallsItsJoinedObject) {
  ScriptChangeSink* sink = new ScriptChangeSink;
  sink->Join(P->GetGlobalVar("target"), P);
  sink->OnFileModified("C:\\w\\m.txt");
  EXPECT_EQ(P->Out, "modified C:\\w\\m.txt\n");
  EXPECT_EQ(ZkPartnerOfObject(TargetObject()), static_cast<ZelkAss*>(sink));
  sink->BreakJoint();
  sink->OnFileModified("C:\\w\\n.txt");
  EXPECT_EQ(P->Out, "modified C:\\w\\m.txt\n");
  EXPECT_EQ(ZkPartnerOfObject(TargetObject()), nullptr);
  sink->Release();
}

// The watcher's records close the table, in this order.
TEST(WatcherBindings, ThirteenRecordsAtTheEndOfTheTable) {
  const char* expected[] = {
      "DirectoryChangeWatcher::DirectoryChangeWatcher( void )",
      "DirectoryChangeWatcher::DirectoryChangeWatcher( refer any )",
      "DirectoryChangeWatcher::~DirectoryChangeWatcher( void )",
      "DirectoryChangeWatcher::WatchDirectory( refer object BaseString, int )",
      "DirectoryChangeWatcher::WatchDirectory( refer object BaseString, int, boolean, refer object BaseString, "
      "refer object BaseString )",
      "DirectoryChangeWatcher::WatchDirectory( refer object BaseString, int, boolean, refer object BaseString, "
      "refer object BaseString, refer object DirectoryChangeHandler )",
      "DirectoryChangeWatcher::IsWatchingDirectory( refer object BaseString )",
      "DirectoryChangeWatcher::UnwatchDirectory( refer object BaseString )",
      "DirectoryChangeWatcher::UnwatchAllDirectories( void )",
      "DirectoryChangeWatcher::SetFilterFlags( int )",
      "DirectoryChangeWatcher::GetFilterFlags( void )",
      "DirectoryChangeHandler::DirectoryChangeHandler( void )",
      "DirectoryChangeHandler::~DirectoryChangeHandler( void )",
  };
  ASSERT_NE(Module::Library(), HMODULE(0));
  const CFuncDef* table = Module::Table();
  ASSERT_NE(table, nullptr);
  int n = 0;
  while (table[n].Handler) ++n;
  ASSERT_GE(n, 13);
  for (int i = 0; i < 13; ++i) EXPECT_STREQ(table[n - 13 + i].Signature, expected[i]) << i;
}

// Every handler finds its partner through the object in the last register:
// no object is 40 then 43 (the first one counts), an object without a
// partner 43.
TEST_F(SinkTest, HandlersWithoutTheirPartnerReport40Or43) {
  const char* signatures[] = {
      "DirectoryChangeWatcher::~DirectoryChangeWatcher( void )",
      "DirectoryChangeWatcher::UnwatchAllDirectories( void )",
      "DirectoryChangeWatcher::GetFilterFlags( void )",
      "DirectoryChangeHandler::~DirectoryChangeHandler( void )",
  };
  for (const char* signature : signatures) {
    const CFuncDef& record = Module::Binding(signature);
    ASSERT_NE(record.Handler, nullptr) << signature;
    VarRegister result, self;
    self.GetVar() = 5;
    record.Handler(result, &self, 1, P);
    EXPECT_EQ(Error(), ERR_NON_OBJECT) << signature;
    P->ClearErrorStatus();
    VarRegister object(P->GetGlobalVar("target"));
    record.Handler(result, &object, 1, P);
    EXPECT_EQ(Error(), ERR_ABSENT_ASSOCIATED_OBJECT) << signature;
    P->ClearErrorStatus();
  }
}

}  // namespace
