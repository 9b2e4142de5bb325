// HandEngine: an engine whose registers, frame and code a test sets up by
// hand, so that one handler at a time runs through the dispatch table and
// the test looks at the accumulator, the value stack and the error state
// it leaves. Error lines are kept in Lines; the `trace` output is dropped.
//
// `HandEngineFixture` builds one per test on a registry that reads no ini
// file, and keeps the stack depth of the fresh engine in Base, so that a
// test can check what a handler left on the stack. ShowValue() and the
// value makers give short exact forms for the expectations.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "BCODE.h"
#include "CompilerHarness.h"
#include "Engine.h"
#include "ScriptHarness.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

class HandEngine : public LineRecorder<Engine> {
 public:
  using LineRecorder::LineRecorder;
  void DataOutput(const char*) override {}

  // One instruction through its slot of the dispatch table, with its items
  // laid out as the code generator lays them out.
  void Run(uint32_t op) { Dispatch({op, 0}, {}); }
  void Run(uint32_t op, int32_t a) { Dispatch({op, a}, {}); }
  void Run(uint32_t op, int32_t a, int32_t b) { Dispatch({op, 0}, {(uint32_t)a, b}); }
  void Run(uint32_t op, int32_t a, int32_t b, int32_t c) { Dispatch({op, a}, {(uint32_t)b, c}); }

  VarRegister& Acc() { return Accumulator; }
  Variable& AccValue() { return Accumulator.GetVar(); }
  VarRegister& TopRegister() { return *Top; }
  // A temporary (own value) pushed, or a register designating a place.
  void PushTemp(const Variable& value) {
    ++Top;
    Top->Load(value);
  }
  void PushAt(Variable* place, uint16_t mode = VarRegister::kPlace) { PushRef(place, mode); }
  void AccTemp(const Variable& value) { Accumulator.Load(value); }
  void AccAt(Variable* place, uint16_t mode = VarRegister::kPlace) { LoadPlace(place, mode); }

  // A frame above the registers pushed so far (those become its arguments):
  // five header registers and the locals, all empty.
  void OpenFrame(int32_t locals, int32_t extraArgs) {
    FrameBase = Top + 1;
    for (int32_t i = 0; i < kFrameHeader + locals; ++i) PushTemp(Variable());
    ExtraArgs = extraArgs;
  }
  Variable& Local(int32_t index) { return FrameBase[kFrameHeader + index].GetVar(); }
  void SetCode(BCode* code) { CurCode = code; }

  // Back to the state of a fresh engine: empty stack and accumulator, no
  // frame or code, no error and no error lines.
  void Reset() {
    while (Top > StackBottom) DropTop();
    Accumulator.Clear();
    Accumulator.ClearVar();
    FrameBase = nullptr;
    CurCode = nullptr;
    ExtraArgs = 0;
    ClearReports();
  }
  uint16_t Error() const { return (GetErrorStatus() & kErrorPending) ? GetLastError() : 0; }
  std::string Detail() const { return GetErrorEx() ? GetErrorEx() : ""; }

 private:
  void Dispatch(CodeItem head, CodeItem second) {
    ASSERT_LT(head.Word, (uint32_t)kBinaryCodeCount);
    ASSERT_NE(OP[head.Word], nullptr);
    const CodeItem items[2] = {head, second};
    OP[head.Word](*this, items[0]);
  }
};

template <class EngineType = HandEngine>
class HandEngineFixture : public RegistryFixture<EngineType> {
 protected:
  void SetUp() override {
    RegistryFixture<EngineType>::SetUp();
    ASSERT_TRUE(this->Processor->HasStack());
    Base = this->Processor->GetDepth();
  }
  void TearDown() override {
    if (this->Processor) this->Processor->Reset();
    RegistryFixture<EngineType>::TearDown();
  }

  int32_t Base = 0;  // the stack depth of the fresh engine
};

// A value as "type payload", e.g. "int 4", "char 44", "String abc".
inline std::string ShowValue(const Variable& value) {
  char text[64];
  switch (value.GetType()) {
    case ZV_EMPTY: return "empty";
    case ZV_BOOLEAN: return value.GetLong() ? "boolean true" : "boolean false";
    case ZV_CHAR: snprintf(text, sizeof text, "char %u", value.GetChar()); return text;
    case ZV_INT: snprintf(text, sizeof text, "int %d", (int)value.GetLong()); return text;
    case ZV_FLOAT: snprintf(text, sizeof text, "float %g", value.GetFloat()); return text;
    case ZV_DOUBLE: snprintf(text, sizeof text, "double %g", value.GetDouble()); return text;
    case ZV_STRING: return std::string("String ") + value.GetData();
    case ZV_VECTOR: snprintf(text, sizeof text, "Vector %d", (int)value.GetDim()); return text;
    case ZV_POINTER: return "pointer";
    case ZV_REFER: return "reference";
    default: snprintf(text, sizeof text, "type %u", value.GetType()); return text;
  }
}

inline Variable Char(unsigned char c) { return Variable(c); }
inline Variable Int(int32_t n) { return Variable(n); }
inline Variable Float(float f) { return Variable(f); }
inline Variable Double(double d) { return Variable(d); }
inline Variable Bool(int flag) {
  Variable value;
  value.SetBool(flag);
  return value;
}
inline Variable Text(const char* text) { return Variable(ZV_STRING, text); }
