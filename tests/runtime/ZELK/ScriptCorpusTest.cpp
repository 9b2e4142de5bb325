// The end-to-end script corpus: every NAME.zk under tests/scripts/run is run
// by a small host, and what it prints (the `trace` output and the error and
// warning lines, in the order they were printed) must equal NAME.out.
//
// The host is an Interpreter that keeps the text instead of sending it to a
// terminal. Each script runs on a fresh host, so no class, global or
// handler of one script is seen by the next. Two parts of a line differ
// from run to run and are normalised before the comparison: the thread ID
// ("ThreadID = #; ") and the line ends (CR LF becomes LF, as the expected
// files are written).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Func.h"
#include "Interpreter.h"
#include "Owner.h"
#include "ScriptCorpus.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"

namespace {

namespace fs = std::filesystem;

// A script that prints without end is stopped (its thread is told to break)
// once it has printed this much.
constexpr size_t kMaxPrinted = 1 << 20;

class CorpusHost : public Interpreter {
 public:
  explicit CorpusHost(ZVConnect* registry) : Interpreter(registry) {}
  void ErrorOutput(const char* text) override { Keep(text); }
  void DataOutput(const char* text) override { Keep(text); }
  std::string Printed;

 private:
  void Keep(const char* text) {
    if (!text || Printed.size() >= kMaxPrinted) return;
    Printed += text;
    if (Printed.size() >= kMaxPrinted) Break();
  }
};

// Scripts whose run shows a fault of the engine, each with the reason.
const std::map<std::string, std::string> kKnownFaults = {
};

std::string ReadText(const fs::path& path, bool& found) {
  std::ifstream file(path, std::ios::binary);
  found = (bool)file;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Normalised(std::string text) {
  text = std::regex_replace(text, std::regex("ThreadID = \\d+; "), "ThreadID = #; ");
  return std::regex_replace(text, std::regex("\r\n"), "\n");
}

class ScriptCorpusTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Owner::SetIniFileName((::testing::TempDir() + "corpus_absent.ini").c_str());
    Registry = new ZVConnect;
    Host = new CorpusHost(Registry);
  }
  void TearDown() override {
    Host->ClearErrorStatus();
    delete Host;
    delete Registry;
    Owner::SetIniFileName(nullptr);
  }

  ZVConnect* Registry = nullptr;
  CorpusHost* Host = nullptr;
  // Classes defined by the script borrow the file name; it outlives them.
  std::string FileName;
};

TEST_P(ScriptCorpusTest, PrintsItsExpectedOutput) {
  const std::string name = GetParam();
  auto fault = kKnownFaults.find(name);
  if (fault != kKnownFaults.end()) GTEST_SKIP() << fault->second;

  bool found = false;
  const std::string source = ReadText(CorpusFolder() / (name + ".zk"), found);
  ASSERT_TRUE(found) << name << ".zk";
  const std::string expected = ReadText(CorpusFolder() / (name + ".out"), found);

  // The function is named after its file, so error positions read the same
  // wherever the tree lies.
  FileName = name + ".zk";
  Variable function(ZV_SFUNC, source.c_str());
  if (VFunc* body = function.GetFunction()) body->SetFileName(FileName.c_str());
  VarRegister result;
  Host->RunFunction(result, function, nullptr, 0);
  result.Clear();

  const std::string printed = Normalised(Host->Printed);
  ASSERT_TRUE(found) << name << ".out is missing; the script printed:\n" << printed;
  EXPECT_EQ(expected, printed) << name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ScriptCorpusTest, ::testing::ValuesIn(CorpusScripts()), CorpusTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScriptCorpusTest);

}  // namespace
