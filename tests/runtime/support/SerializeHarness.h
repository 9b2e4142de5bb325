// SerializeHarness: scripts that drive the serializer end to end.
//
// Two native functions stand for the serializer: `ser(&value)` answers the
// block of the value, or 0 when it cannot be written, and `unser(block)`
// reads the block into the global `got` and answers 1 or 0. Arguments arrive
// as copies, and a copy of a vector keeps its pointers to the original
// elements; scripts therefore pass a pointer to the value they write.
// `SerializeFixture` is a ScriptTest with both bound and `got` defined.
#pragma once

#include <gtest/gtest.h>

#include "Engine.h"
#include "MemBuffer.h"
#include "ScriptHarness.h"
#include "TABLES.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"

namespace serialize_harness {

inline uint16_t ID(const char* name) { return Token::GetNameID(name); }

inline Variable* Global(const char* name) { return Engine::Globals.Look(ID(name)); }

inline void Ser(VarRegister& result, VarRegister* args, int count, void*) {
  Variable block;
  if (count < 1 || !VarSerial::Serialize(*args[0].GetVar().FollowIndirect(), block)) {
    result = (int32_t)0;
    return;
  }
  // Moved, not assigned: assigning would take the block as a C string.
  result.GetVar().Move(block);
}

inline void UnSer(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* got = Global("got");
  result = (int32_t)(count >= 1 && got ? VarSerial::UnSerialize(*got, args[0].GetVar()) : 0);
}

}  // namespace serialize_harness

class SerializeFixture : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Bind("ser", (void*)&serialize_harness::Ser);
    Bind("unser", (void*)&serialize_harness::UnSer);
    Engine::Globals.InsertWord(serialize_harness::ID("got"));
  }
  // A global of the name holding a native function of any arguments.
  void Bind(const char* name, void* handler) {
    unsigned short words[] = {kParamEllipsis};
    Variable function(words, 1, handler);
    Engine::Globals.InsertWord(serialize_harness::ID(name));
    serialize_harness::Global(name)->Move(function);
  }
};
