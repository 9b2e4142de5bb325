// CompilerHarness: the pieces the tests of the processor's stages share
// (the owner, the scanner, the parsers, the code generator, the engine
// driven by hand).
//
// `LineRecorder<Base>` is a processor of any stage that keeps each error
// line it prints in Lines, so a test can compare the exact texts;
// ClearReports() starts the next case with a clean error state.
// `RegistryFixture` builds a registry that reads no ini file and one
// processor of the kind per test. With a fresh vocabulary it builds and
// drops a first one before: the primary processor of a registry releases
// the names an earlier test left when it goes, so every test starts from
// the same names.
//
// DumpTree() and DumpCode() give one-line forms of a parse tree and of
// compiled code that tests compare as texts.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "BCODE.h"
#include "ScriptHarness.h"
#include "Token.h"
#include "Tree.h"
#include "ZVConnect.h"

template <class Base>
class LineRecorder : public Base {
 public:
  using Base::Base;
  void ErrorOutput(const char* text) override { Lines.push_back(text); }
  void ClearReports() {
    this->ClearErrorStatus();
    this->ClearLastError();
    Lines.clear();
  }

  std::vector<std::string> Lines;  // every error line printed, in order
};

// Whether a fixture builds and drops a first processor before the one a
// test uses.
enum class Vocabulary { Kept, Fresh };

template <class ProcessorType, Vocabulary Words = Vocabulary::Kept>
class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry = new ZVConnect;
    if (Words == Vocabulary::Fresh) delete new ProcessorType(Registry);
    Processor = new ProcessorType(Registry);
  }
  void TearDown() override {
    delete Processor;
    Processor = nullptr;
    delete Registry;
    Registry = nullptr;
  }

  AbsentIniFile Ini;  // first member: in place before the registry is built
  ZVConnect* Registry = nullptr;
  ProcessorType* Processor = nullptr;
};

// A parser of the given kind on a fresh vocabulary whose tests start and end
// with no constants defined: "#define" fills a table every parser shares.
// ParseText() parses the text into Root after clearing the parser's reports.
template <class ParserType>
class ParserFixture : public RegistryFixture<ParserType, Vocabulary::Fresh> {
 protected:
  void SetUp() override {
    RegistryFixture<ParserType, Vocabulary::Fresh>::SetUp();
    Token::Constants.Clear();
  }
  void TearDown() override {
    Token::Constants.Clear();
    RegistryFixture<ParserType, Vocabulary::Fresh>::TearDown();
  }
  void ParseText(const std::string& text, int evaluate = 1) {
    Text = text;
    this->Processor->ClearReports();
    Root.Clear();
    this->Processor->Parse(Text.data(), (int32_t)Text.size(), Root, evaluate);
  }

  std::string Text;
  Tree Root;
};

// The name of a name ID, or the number when it names nothing.
std::string NameText(int32_t id);

// Names and values as they are written, operators as CODE(children); a
// value node without a value is "VALUE()".
std::string DumpTree(const Tree& node);

// "NAME operand" per instruction, the name without its "BC_", joined by
// "; ". With names, the operand of an instruction that takes a name ID is
// the name, and a two-item instruction adds "{word,operand}" of its second
// item with class and member IDs as names (a count stays a number);
// without, every operand is a number and second items are skipped.
std::string DumpCode(BCode& code, bool withNames);
