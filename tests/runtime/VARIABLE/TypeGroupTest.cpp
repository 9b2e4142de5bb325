// The type groups of values by their named predicates, and shells: the
// records that hold a heap type word without their heap part.
#include <string>

#include "ValueTest.h"
#include "Variable.h"

namespace {

class TypeGroupTest : public ValueTest {};

// The predicates in the order of the table's columns, each as 1 or 0.
std::string Groups(uint16_t t) {
  bool answers[] = {IsHeapType(t),        IsNumberType(t),   IsIntegerType(t),      IsTextType(t),
                    IsFunctionType(t),    IsScriptFunctionType(t), IsOwningType(t), IsObjRefType(t),
                    IsOverloadableType(t), IsIndirectType(t), IsDispatchType(t)};
  std::string out;
  for (bool b : answers) {
    if (!out.empty()) out += ' ';
    out += b ? '1' : '0';
  }
  return out;
}

TEST_F(TypeGroupTest, EveryTypeWordBelongsToItsGroups) {
  struct Case {
    uint16_t type;
    const char* groups;
  };
  // Columns: heap, number, integer, text, function, script function,
  // owning, object, overloadable, indirect, dispatch.
  const Case kCases[] = {
      {ZV_EMPTY, "0 0 0 0 0 0 0 0 0 0 0"},   {ZV_BOOLEAN, "0 0 0 0 0 0 0 0 0 0 0"},
      {ZV_CHAR, "0 1 1 0 0 0 0 0 0 0 0"},    {ZV_INT, "0 1 1 0 0 0 0 0 0 0 0"},
      {ZV_FLOAT, "0 1 0 0 0 0 0 0 0 0 0"},   {ZV_DOUBLE, "1 1 0 0 0 0 0 0 0 0 0"},
      {ZV_SFUNC, "1 0 0 1 1 1 1 1 1 0 0"},   {ZV_RFUNC, "1 0 0 1 1 1 1 1 1 0 0"},
      {ZV_CFUNC, "1 0 0 0 1 0 1 1 0 0 0"},   {ZV_STRING, "1 0 0 1 0 0 1 1 1 0 0"},
      {ZV_VECTOR, "1 0 0 0 0 0 1 1 1 0 0"},  {ZV_OBJECT, "1 0 0 0 0 0 1 1 1 0 1"},
      {ZV_POINTER, "1 0 0 0 0 0 0 1 1 1 1"}, {ZV_REFER, "1 0 0 0 0 0 0 1 1 1 1"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.groups, Groups(c.type)) << "type " << c.type;
}

TEST_F(TypeGroupTest, AShellIsAHeapTypeWordWithoutItsHeapPart) {
  struct Case {
    const char* name;
    uint16_t type;
    uint32_t payload;
    bool shell;
  };
  const Case kCases[] = {
      {"empty", ZV_EMPTY, 0, false},          {"int 0", ZV_INT, 0, false},
      {"float 0", ZV_FLOAT, 0, false},        {"double without its block", ZV_DOUBLE, 0, true},
      {"String without its object", ZV_STRING, 0, true}, {"instance without its object", ZV_OBJECT, 0, true},
      {"pointer without a target", ZV_POINTER, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Variable v;
    v.SetRaw(c.type, c.payload, 9);
    EXPECT_EQ(c.shell, v.IsShell() != 0);
    v.ForgetShell();
    // A shell is emptied; any other record keeps its bits.
    EXPECT_EQ(c.shell ? ZV_EMPTY : c.type, v.GetType());
    EXPECT_EQ(c.payload, v.GetRawPayload());
    v.SetEmptyType();
  }
  Variable live(ZV_STRING, "text");
  EXPECT_EQ(0, live.IsShell());
  live.ForgetShell();
  EXPECT_EQ(ZV_STRING, live.GetType());
}

TEST_F(TypeGroupTest, AShellSetAsideIsMadeAgainWithItsClass) {
  Variable v;
  v.MakeShell(ZV_OBJECT, 77);
  EXPECT_EQ(1, v.IsShell());
  EXPECT_EQ(ZV_OBJECT, v.GetType());
  EXPECT_EQ(77, v.GetStoredClassID());
  v.ForgetShell();
  EXPECT_EQ(ZV_EMPTY, v.GetType());
  EXPECT_EQ(0, v.IsShell());
}

}  // namespace
