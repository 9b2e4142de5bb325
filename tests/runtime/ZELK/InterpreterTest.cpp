// Where the interpreter sends error and trace text (a connected peer, the
// log file, the debugger output), the log entry head and call stack, the
// stop notice, the finalize function and the GUI record.
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Buffer.h"
#include "Interpreter.h"
#include "MemBuffer.h"
#include "Owner.h"
#include "TestFiles.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// A connector that records what it is given.
class RecordingCom : public Communicator {
 public:
  int Transmit(Variable& value, int flag) override {
    // A std::string can't be made from a null pointer, so a block without text is recorded as an
    // empty string.
    Sent.push_back(value.GetData() ? value.GetData() : "");
    Blocks.push_back(value);
    Flags.push_back(flag);
    // Called after the block is recorded, so the callback already finds it in Sent.
    if (OnTransmit) OnTransmit();
    return Accept;
  }
  int CheckContact() override { return Contact; }

  // The answers of CheckContact and Transmit. A test sets Contact to 0 to play a lost peer, and
  // Accept to 0 to play one that refuses a block.
  int Contact = 1;
  int Accept = 1;
  std::vector<std::string> Sent;   // the text of each block, for a readable serializer
  std::vector<Variable> Blocks;     // each block as given
  std::vector<int> Flags;
  std::function<void()> OnTransmit;
};

// The test's serialized form: the printed value, so the tests can read it.
int PrintingSerializer(Variable& value, Variable& out) {
  Buffer text(128);
  value.Print(text);
  out.Init(ZV_STRING, text.GetData());
  return 1;
}

std::string Printed(const Variable& value) {
  Buffer text(128);
  value.Print(text);
  return text.GetData();
}

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owner::SetIniFileName((::testing::TempDir() + "interp_absent.ini").c_str());
    Registry = new ZVConnect;
    I = new Interpreter(Registry);
    // The process id keeps test processes that run at the same time out of each other's log. A
    // leftover file is removed as well, because some tests compare the whole content.
    LogPath = ::testing::TempDir() + "interp_" + std::to_string(GetCurrentProcessId()) + ".log";
    remove(LogPath.c_str());
  }
  void TearDown() override {
    // The serializer is static and would otherwise carry over into the next test.
    Interpreter::SetSerializer(&VarSerial::Serialize);
    // The communicators are locals of the test bodies and are already destroyed here, so the
    // pointer is dropped before the interpreter goes.
    I->SetDebugCom(nullptr);
    I->ClearErrorStatus();
    delete I;
    delete Registry;
    Owner::SetIniFileName(nullptr);
    remove(LogPath.c_str());
  }

  void SetConstant(const char* name, const Variable& value) { I->SetConstant(Token::GetNameID(name), value); }
  void UseLog() { SetConstant("LogFile", Variable(ZV_STRING, LogPath.c_str())); }
  // Runs the source as a function without arguments and hands back the error code, 0 for success.
  // The script's result is thrown away.
  int Run(const char* source) {
    VarRegister result;
    int code = I->RunFunction(result, source, nullptr, 0);
    result.Clear();
    return code;
  }

  ZVConnect* Registry = nullptr;
  Interpreter* I = nullptr;
  std::string LogPath;
};

// The date, time and process id line that opens an error entry. In the raw string the backslashes
// reach the regex engine unchanged, which itself reads \r\n as the line end.
const char* const kHead = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d, PID = \d+\r\n)";

TEST_F(InterpreterTest, TheLogFileTakesErrorsWithAHeadAndTraceBare) {
  UseLog();
  // The percent sign would be garbled if the text were ever used as a printf format. The trace
  // comes first, so the log must start with it and go straight on to the head of the error.
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, Run("trace \"100% sure\"; trace nowhere;"));
  const std::string log = ReadFile(LogPath);
  EXPECT_TRUE(std::regex_search(log, std::regex(std::string("^100% sure") + kHead + "ThreadID = \\d+; .*->ERROR: ")))
      << log;
  EXPECT_NE(std::string::npos, log.find("nowhere")) << log;
  EXPECT_EQ("\r\n", log.substr(log.size() - 2));
  // A warning has no error pending and gets no head.
  remove(LogPath.c_str());
  I->ZelkWarning(ERR_METHOD_NOT_FOUND, "percent %d %s");
  const std::string warning = ReadFile(LogPath);
  EXPECT_EQ(0u, warning.find("ThreadID = ")) << warning;
  EXPECT_NE(std::string::npos, warning.find("percent %d %s")) << warning;
}

TEST_F(InterpreterTest, WithoutALogFileTextGoesToTheDebuggerOutput) {
  // Three ways to have no usable log: the constant is missing, it is an int instead of a text, or
  // its path lies in a folder that does not exist.
  const Variable* values[] = {nullptr, new Variable((int32_t)5),
                              new Variable(ZV_STRING, (::testing::TempDir() + "no/such/folder/x.log").c_str())};
  for (const Variable* value : values) {
    // The constants are shared by all engines, so a value set by an earlier round or test is
    // removed first. Otherwise the null case would still find one.
    Token::Constants.RemoveWord(Token::GetNameID("LogFile"));
    if (value) SetConstant("LogFile", *value);
    ::testing::internal::CaptureStderr();
    I->DataOutput("to the debugger 50%");
    EXPECT_EQ("to the debugger 50%", ::testing::internal::GetCapturedStderr());
    delete value;
  }
}

TEST_F(InterpreterTest, LogStackOnErrorAddsTheCallStack) {
  UseLog();
  Variable flag;
  flag.SetTrue();
  SetConstant("LogStackOnError", flag);
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, Run("global inner = <| return nowhere; |>;\n"
                                      "global outer = <| new a = 1; return inner(); |>;\n"
                                      "outer();"));
  const std::string log = ReadFile(LogPath);
  // The stack is listed from the innermost frame outwards: inner, then outer, then the script text
  // itself, which has no name and shows as UNKNOWN.
  EXPECT_TRUE(std::regex_search(log, std::regex(std::string("^") + kHead +
                                                "Zelk machine stack: \tinner     IP --> \\d+\r\n"
                                                "\touter     IP --> \\d+\r\n"
                                                "\tUNKNOWN     IP --> \\d+\r\n"
                                                "ThreadID = ")))
      << log;
}

TEST_F(InterpreterTest, ANonBooleanLogStackOnErrorLeavesTheStackOut) {
  UseLog();
  // An int 1 is not the boolean that SetTrue makes above, so it must not switch the stack on.
  SetConstant("LogStackOnError", Variable((int32_t)1));
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, Run("global inner = <| return nowhere; |>; inner();"));
  const std::string log = ReadFile(LogPath);
  EXPECT_EQ(std::string::npos, log.find("Zelk machine stack")) << log;
  EXPECT_NE(std::string::npos, log.find("->ERROR: ")) << log;
}

TEST_F(InterpreterTest, AConnectedPeerGetsEachEntryOnceAndTheLogNothing) {
  UseLog();
  RecordingCom com;
  I->SetDebugCom(&com);
  EXPECT_EQ(&com, I->GetCommunicator());
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, Run("trace \"hello\"; trace nowhere;"));
  ASSERT_EQ(2u, com.Blocks.size());
  EXPECT_EQ((std::vector<int>{1, 1}), com.Flags);
  // What the peer receives is the serialized pair {tag, text}.
  Variable trace, error;
  // The default serializer is in force here, so the blocks are not readable as text and are turned
  // back into values first.
  ASSERT_EQ(1, VarSerial::UnSerialize(trace, com.Blocks[0]));
  ASSERT_EQ(1, VarSerial::UnSerialize(error, com.Blocks[1]));
  EXPECT_EQ("<< TRACE, hello >>", Printed(trace));
  ASSERT_EQ(2, error.GetDim());
  EXPECT_EQ("ERROR", Printed(error.GetArray()[0]));
  EXPECT_TRUE(std::regex_search(Printed(error.GetArray()[1]), std::regex(std::string("^") + kHead + "ThreadID = ")))
      << Printed(error.GetArray()[1]);
  EXPECT_EQ("", ReadFile(LogPath));
}

TEST_F(InterpreterTest, AnUndeliveredEntryGoesToTheDebuggerOutputNotTheLog) {
  UseLog();
  RecordingCom com;
  I->SetDebugCom(&com);
  struct Case {
    const char* what;
    Interpreter::ValueSerializer serializer;
    int accept;
  };
  const Case cases[] = {
      {"refused", PrintingSerializer, 0},
      {"no serializer", nullptr, 1},
  };
  // Contact stays 1 in both rounds. A peer that is connected but does not get the entry sends it
  // to the debugger output, and the log stays empty.
  for (const Case& c : cases) {
    Interpreter::SetSerializer(c.serializer);
    com.Accept = c.accept;
    ::testing::internal::CaptureStderr();
    I->DataOutput("kept");
    EXPECT_EQ("kept", ::testing::internal::GetCapturedStderr()) << c.what;
  }
  EXPECT_EQ("", ReadFile(LogPath));
  // Without contact the log takes it.
  com.Contact = 0;
  I->DataOutput("logged");
  EXPECT_EQ("logged", ReadFile(LogPath));
  I->ComIsClosed();
  EXPECT_EQ(nullptr, I->GetCommunicator());
}

TEST_F(InterpreterTest, AStopIsAnnouncedWithThreadAndDepth) {
  Interpreter::SetSerializer(PrintingSerializer);
  RecordingCom com;
  // The script waits at its stop until it is continued. The peer does that from within the
  // announcement, which lets Run return.
  com.OnTransmit = [this] { I->Continue(); };
  I->SetDebugCom(&com);
  EXPECT_EQ(0, Run("global f = <| stop; trace \"after\"; |>; f();"));
  ASSERT_EQ(2u, com.Sent.size());
  // The depth is 2 because the frame of f stands on the frame of the script that called it. A stop
  // is sent with flag 0, unlike the 1 of trace and error entries.
  EXPECT_EQ("<< STOP, " + std::to_string(I->GetThreadID()) + ", 2 >>", com.Sent[0]);
  EXPECT_EQ(0, com.Flags[0]);
  EXPECT_EQ("<< TRACE, after >>", com.Sent[1]);
  // Nothing is announced without contact.
  com.Contact = 0;
  I->StopNotify();
  EXPECT_EQ(2u, com.Sent.size());
}

// A script thread has a processor and no connector of its own: its output
// reaches the peer through the primary communicator, which the registry
// names, and so do the primary interpreter's own entries.
TEST_F(InterpreterTest, EveryThreadSendsItsOutputThroughThePrimaryCommunicator) {
  Interpreter::SetSerializer(PrintingSerializer);
  RecordingCom com;
  I->SetDebugCom(&com);
  // This is what gives the script thread its way out: com is connected to the main interpreter
  // only, and the registry leads the thread's output there.
  Registry->SetPrimaryCom(I);
  VarRegister made;
  ASSERT_EQ(0, I->RunFunction(made, "return <| param a; trace a; |>;", nullptr, 0));
  Variable function = made.GetVar();
  made.Clear();
  Variable argument(ZV_STRING, "from the thread");
  uint32_t id = I->OpenThread(function, argument, 0);
  ASSERT_NE(0u, id);
  auto sent = [&] {
    // The script thread may be appending to Sent, so the copy is taken with the global lock held.
    I->EnterCriticalSection();
    std::vector<std::string> copy = com.Sent;
    I->LeaveCriticalSection();
    return copy;
  };
  for (DWORD start = GetTickCount(); sent().empty() && GetTickCount() - start < 5000;) Sleep(2);
  EXPECT_EQ(std::vector<std::string>{"<< TRACE, from the thread >>"}, sent());
  I->DataOutput("main");
  EXPECT_EQ((std::vector<std::string>{"<< TRACE, from the thread >>", "<< TRACE, main >>"}), sent());
  Registry->EndAllThreads();
  // com is a local of this test, so the thread must have ended before the test returns.
  for (DWORD start = GetTickCount(); Processor::GetRunningThreads() > 0 && GetTickCount() - start < 5000;) Sleep(2);
  EXPECT_EQ(0, Processor::GetRunningThreads());
  I->EnterCriticalSection();
  function.Clear();
  argument.Clear();
  I->LeaveCriticalSection();
  Registry->SetPrimaryCom(nullptr);
}

class FinalizeInterpreter : public Interpreter {
 public:
  using Interpreter::Interpreter;
  void DataOutput(const char* text) override { Out += text; }
  std::string Out;
};

TEST(InterpreterLifeTest, TheFinalizeFunctionRunsOnRequest) {
  Owner::SetIniFileName((::testing::TempDir() + "interp_absent.ini").c_str());
  ZVConnect* registry = new ZVConnect;
  FinalizeInterpreter* interpreter = new FinalizeInterpreter(registry);
  // An empty finalize function does nothing.
  interpreter->RunFinalizeProc();
  EXPECT_EQ(0u, interpreter->GetErrorStatus());
  Variable function(ZV_SFUNC, "trace \"final\";");
  interpreter->SetThreadFinalizeProc(function);
  // Emptied before the run, so "final" can only come from what the interpreter itself kept.
  function.Clear();
  interpreter->RunFinalizeProc();
  EXPECT_EQ("final", interpreter->Out);
  Processor* made = interpreter->CreateProcessor(0);
  // The new processor must be an Interpreter and not just its base, or a script thread would lack
  // the output routes tested above.
  EXPECT_NE(nullptr, dynamic_cast<Interpreter*>(made));
  delete made;
  delete interpreter;
  delete registry;
  Owner::SetIniFileName(nullptr);
}

TEST_F(InterpreterTest, GUIDataStartsAndClears) {
  GUIData data;
  // The OR of the four words is 0 only if each of them is 0.
  EXPECT_EQ(0u, data.Words[0] | data.Words[1] | data.Words[2] | data.Words[3]);
  EXPECT_EQ(1u, data.Flag);
  EXPECT_EQ(ZV_EMPTY, data.Values[0].GetType());
  EXPECT_EQ(ZV_EMPTY, data.Values[1].GetType());
  ASSERT_EQ(ZV_VECTOR, data.Values[2].GetType());
  ASSERT_EQ(1, data.Values[2].GetDim());
  EXPECT_EQ(ZV_INT, data.Values[2].GetArray()[0].GetType());
  GUIData copy = data;
  data.Clear();
  // Clearing the original must not reach the copy: its vector is still there afterwards.
  EXPECT_EQ(ZV_EMPTY, data.Values[2].GetType());
  EXPECT_EQ(ZV_VECTOR, copy.Values[2].GetType());
}

}  // namespace
