// Class names and field labels ("Class@field") travel with one length byte
// in the serialized form. Names are cut to their first 33 characters when
// they are made, so a label never needs more than that byte holds: classes
// and fields written with far longer names come back whole.
#include <gtest/gtest.h>

#include <string>

#include "Engine.h"
#include "MemBuffer.h"
#include "ScriptHarness.h"
#include "TABLES.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

uint16_t ID(const char* name) { return Token::GetNameID(name); }

Variable* Global(const char* name) { return Engine::Globals.Look(ID(name)); }

// ser(&value): the block, or 0 when the value cannot be written.
void Ser(VarRegister& result, VarRegister* args, int count, void*) {
  Variable block;
  if (count < 1 || !VarSerial::Serialize(*args[0].GetVar().FollowIndirect(), block)) {
    result = (int32_t)0;
    return;
  }
  result.GetVar().Move(block);
}

// unser(block): reads the block into the global `got`; 1 or 0.
void UnSer(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* got = Global("got");
  result = (int32_t)(count >= 1 && got ? VarSerial::UnSerialize(*got, args[0].GetVar()) : 0);
}

class SerializeNameLimitTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Bind("ser", (void*)&Ser);
    Bind("unser", (void*)&UnSer);
    Engine::Globals.InsertWord(ID("got"));
  }
  void Bind(const char* name, void* handler) {
    unsigned short words[] = {kParamEllipsis};
    Variable function(words, 1, handler);
    Engine::Globals.InsertWord(ID(name));
    Global(name)->Move(function);
  }
};

TEST_F(SerializeNameLimitTest, NamesWrittenLongerThanALengthByteComeBack) {
  std::string cls = "Long" + std::string(296, 'c');
  std::string field = "field" + std::string(295, 'f');
  std::string source = "class " + cls + " { " + field + "; other; };\n"
                       "global o = instance " + cls + "(); o." + field + " = 7; o.other = \"x\";\n"
                       "trace unser(ser(&o)), \" \", typeof(got) == typeof(o), \" \", got." + field +
                       ", \" \", got.other;";
  ASSERT_EQ(0, E->Run(source.c_str())) << E->Errors();
  EXPECT_EQ("1 TRUE 7 x", E->Output());
}

}  // namespace
