// A processor with the look-up-table classes loaded, the extension's
// exports, and direct calls of its handlers on script objects held in
// globals, so that a table of cases can give pixel strings byte by byte and
// read back exactly the bytes, the error code and its detail text.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ProcessorHarness.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"

namespace luttest {

typedef const CFuncDef* (*BindingTableExport)(Processor*);

inline HMODULE Library() {
  static HMODULE module = LoadLibraryA("pixeltables");
  return module;
}

template <class T>
T Ordinal(int n) {
  return reinterpret_cast<T>(GetProcAddress(Library(), ZK_ORDINAL(n)));
}

inline const CFuncDef* Table() { return Ordinal<BindingTableExport>(3)(nullptr); }

inline ZelkHandler Handler(const char* signature) {
  for (const CFuncDef* at = Table(); at->Handler; ++at)
    if (strcmp(at->Signature, signature) == 0) return at->Handler;
  ADD_FAILURE() << "no binding " << signature;
  return nullptr;
}

typedef std::vector<int> Bytes;

// A String of the bytes.
inline void MakeString(Variable& v, const Bytes& bytes) {
  v.Init(ZV_STRING, static_cast<int32_t>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) v.GetData()[i] = static_cast<char>(bytes[i]);
}

// The little-endian bytes of 16-bit pixels.
inline Bytes Words(const std::vector<int>& pixels) {
  Bytes b;
  for (int p : pixels) {
    b.push_back(p & 0xff);
    b.push_back((p >> 8) & 0xff);
  }
  return b;
}

// The bytes of a String value, or of an object's string part.
inline Bytes BytesOf(const Variable& value) {
  const Variable* v = &value;
  for (int i = 0; i < 4 && IsIndirectType(v->GetType()); ++i) v = const_cast<Variable*>(v)->GetPointer();
  Bytes b;
  const char* data = v->GetData();
  int32_t n = data ? v->GetLen() : 0;
  for (int32_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(data[i]));
  return b;
}

// The ints of a Vector value.
inline Bytes IntsOf(const Variable& v) {
  Bytes b;
  Variable* at = v.GetArray();
  int32_t n = at ? v.GetDim() : 0;
  for (int32_t i = 0; i < n; ++i) b.push_back(at[i].GetType() == ZV_INT ? at[i].GetLong() : -1000);
  return b;
}

// What a handler call left: the error code (0 for none) and its text.
struct Report {
  uint16_t Code;
  std::string Text;
};

inline bool operator==(const Report& a, const Report& b) { return a.Code == b.Code && a.Text == b.Text; }
inline std::ostream& operator<<(std::ostream& out, const Report& r) {
  return out << "{" << r.Code << ", \"" << r.Text << "\"}";
}

// A processor that answers a chosen error base for the extension once set.
class BaseProcessor : public ScriptProcessor {
 public:
  explicit BaseProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  uint16_t GetErrorOffset(HMODULE module) override {
    return Forced >= 0 ? static_cast<uint16_t>(Forced) : ScriptProcessor::GetErrorOffset(module);
  }
  int Forced = -1;
};

class LutFixture : public ProcessorFixture<BaseProcessor> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"lookups\");"), 0) << P->Err;
    Base = static_cast<uint16_t>(Eval("return ERR_VALUE_OUT_OF_RANGE;"));
    ASSERT_GT(Base, 93);
  }

  // A global made by the script text (its value is the table object).
  Variable& Make(const char* name, const std::string& expression) {
    std::string text = std::string("global ") + name + " = " + expression + ";";
    EXPECT_EQ(Run(text.c_str()), 0) << text << P->Err;
    Variable* value = P->GetGlobalVar(name);
    static Variable none;
    EXPECT_NE(value, nullptr) << name;
    return value ? *value : none;
  }

  // Calls the handler of the signature with the arguments and the object
  // last; the error the call left.
  Report Call(const char* signature, VarRegister& result, std::vector<Variable*> args, Variable& object) {
    P->ClearErrorStatus();
    std::vector<VarRegister> regs;
    regs.reserve(args.size() + 1);
    for (Variable* a : args) regs.emplace_back(a);
    regs.emplace_back(&object);
    ZelkHandler handler = Handler(signature);
    Report r{0, ""};
    if (!handler) return Report{0xFFFF, "no handler"};
    handler(result, regs.data(), static_cast<int>(regs.size()), static_cast<Engine*>(P));
    r.Code = Error();
    if (r.Code && P->GetErrorEx()) r.Text = P->GetErrorEx();
    P->ClearErrorStatus();
    return r;
  }

  uint16_t Base = 0;
};

}  // namespace luttest
