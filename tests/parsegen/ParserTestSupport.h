// Helpers of the grammar reader, LR(1) and parse-loop tests: hand-made
// terminal tables, grammar texts read into a CGramSet, the exception a call
// ends with, and the data folder with the real grammar.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CExactReTable.h"
#include "CGramSet.h"
#include "CShiftReduce.h"
#include "ConstSymTable.h"
#include "re_action.h"

inline string_t<char> Text(const std::string& s) { return string_t<char>(s.c_str()); }

// The token names and exact keywords a scanner would hand the parser.
struct Terminals {
  ConstSymTable names;
  CExactReTable exact;

  Terminals& Name(const char* name, int32_t code) {
    names.Add(name, code);
    return *this;
  }
  Terminals& Keyword(const char* text, int32_t code) {
    exact.Add(text, static_cast<int32_t>(strlen(text)), code, RE_CONSTANT);
    return *this;
  }
};

// A grammar text read as the parser's construction reads it.
struct ReadGrammar {
  parsegen::vector<prod_action> actions;
  ConstSymTable constants;
  CGramSet grammar;

  ReadGrammar(const std::string& text, const Terminals& terminals, bool useExact = true) {
    for (int32_t i = 0; i < terminals.names.ItemCount(); ++i) {
      constants.Add(terminals.names.ItemAt(i)->Key, terminals.names.ItemAt(i)->value);
    }
    grammar.Read(Text(text), actions, constants, useExact ? &terminals.exact : nullptr);
  }

  std::vector<int> RightSide(int p) const {
    const production_t& right = grammar.Production(p);
    return std::vector<int>(right.Data(), right.Data() + right.Length());
  }
  std::vector<int> Leaves(int p) const {
    const parsegen::vector<char>& leaves = actions.At(p).leaves;
    return std::vector<int>(leaves.Data(), leaves.Data() + leaves.Length());
  }
};

// The exception of type E that f ends with; a test failure when it ends
// otherwise.
template <class E, class F>
E CaughtAs(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e;
  } catch (const exception_base& e) {
    ADD_FAILURE() << "another exception: " << e.GetMessageText();
    throw;
  }
  ADD_FAILURE() << "no exception";
  throw std::runtime_error("no exception");
}

// The message of whatever engine exception f ends with, or "(none)".
template <class F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const exception_base& e) {
    return e.GetMessageText();
  }
  return "(none)";
}

// The folder of the real grammar and its inputs, beside this header.
inline std::string DataPath(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "data/" + name;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
