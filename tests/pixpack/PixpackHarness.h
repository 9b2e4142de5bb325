// PixpackHarness: the codec functions called as scripts call them, on a
// processor that has loaded pixpack, with the input bytes made here.
//
// Call() runs one function of the system object on a String of the given
// bytes (and optional further argument text) and gives back what the script
// saw: whether a result came, its bytes (or, for a Vector result, the bytes
// of each element), and the text of every error the script's handlers were
// given, as "codec: text" for the module's CODECS_MODULE_ERROR and as
// "core N: text" for the core errors 1 and 3.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "ProcessorHarness.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

struct CodecAnswer {
  bool Has = false;                   // the result register got a value
  std::string Bytes;                  // a String result
  std::vector<std::string> Elements;  // a Vector result's Strings
  std::vector<std::string> Errors;    // "codec: text" or "core N: text"
};

inline std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

class PixpackTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"pixpack\");"), 0) << P->Err;
    ASSERT_EQ(Run(R"(
global Errors = instance Vector(0);
global Changed = 0;
global onCodec = <| param code, text; Errors ,= "codec"; Errors ,= text; |>;
global onCore = <| param code, text; Errors ,= code; Errors ,= text; |>;
handler ERR_CODECS_MODULE_ERROR, onCodec;
handler ERR_WRONG_PARAMETERS, onCore;
handler ERR_OUT_OF_MEMORY, onCore;
)"),
              0)
        << P->Err;
    P->ClearOutput();
  }

  // Runs `Zelk->NAME(s EXTRA)` on a String s of the bytes; `extra` is
  // further argument text such as ", 1". The script's String s after the
  // call (ExtractOverlays16 changes it in place) comes back in `samples`
  // when given.
  CodecAnswer Call(const char* name, const std::string& bytes, const std::string& extra = "",
                   std::string* samples = nullptr) {
    CodecAnswer answer;
    Variable input(ZV_STRING, static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) memcpy(input.GetData(), bytes.data(), bytes.size());
    VarRegister args[1] = {VarRegister(&input)};
    VarRegister result;
    Run("Errors = instance Vector(0);");
    const std::string call = std::string("Zelk->") + name + "(s" + extra + ")";
    const std::string source = samples ? "param s; new r = " + call + "; Changed = s; return r;" : "param s; return " + call + ";";
    P->RunFunction(result, source.c_str(), args, 1);
    Variable& value = result.GetVar();
    answer.Has = value.GetType() != ZV_EMPTY;
    if (value.GetData()) answer.Bytes.assign(value.GetData(), static_cast<size_t>(value.GetLen()));
    if (value.GetType() & ZV_VECTOR)
      for (int32_t i = 0; i < value.GetDim(); ++i) {
        Variable& e = value.GetArray()[i];
        answer.Elements.push_back(e.GetData() ? std::string(e.GetData(), static_cast<size_t>(e.GetLen())) : "<none>");
      }
    result.Clear();
    P->ClearErrorStatus();
    VarRegister list;
    P->RunFunction(list, "return Errors;", nullptr, 0);
    // Pairs of a kind ("codec" or the core code) and a text.
    Variable& errors = list.GetVar();
    for (int32_t i = 0; (errors.GetType() & ZV_VECTOR) && i + 1 < errors.GetDim(); i += 2) {
      Variable& kind = errors.GetArray()[i];
      const char* text = errors.GetArray()[i + 1].GetData();
      const std::string head =
          kind.GetData() ? std::string(kind.GetData()) : "core " + std::to_string(kind.GetLongNumb());
      answer.Errors.push_back(head + ": " + (text ? text : ""));
    }
    list.Clear();
    if (samples) {
      VarRegister changed;
      P->RunFunction(changed, "return Changed;", nullptr, 0);
      Variable& bytes = changed.GetVar();
      samples->assign(bytes.GetData() ? bytes.GetData() : "", bytes.GetData() ? static_cast<size_t>(bytes.GetLen()) : 0);
      changed.Clear();
    }
    return answer;
  }
};
