// Class names and field labels ("Class@field") travel with one length byte
// in the serialized form. Names are cut to their first 33 characters when
// they are made, so a label never needs more than that byte holds: classes
// and fields written with far longer names come back whole.
#include <gtest/gtest.h>

#include <string>

#include "Engine.h"
#include "MemBuffer.h"
#include "ScriptHarness.h"
#include "SerializeHarness.h"
#include "TABLES.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

class SerializeNameLimitTest : public SerializeFixture {};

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
