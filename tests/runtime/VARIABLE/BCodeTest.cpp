// The byte-code container: growth and its limit, constants, variable lists,
// trimming, break points, copies, and the annotated listing.
#include <gtest/gtest.h>

#include <stdio.h>

#include <windows.h>

#include <string>
#include <vector>

#include "BCODE.h"
#include "Buffer.h"
#include "Func.h"
#include "OPDEF.h"
#include "Token.h"
#include "ValueTest.h"
#include "ZelkError.h"

namespace {

class BCodeTest : public ValueTest {
 protected:
  // The variable lists, the parameter vectors and many operands hold these 16-bit name IDs, not
  // texts. The tests rely on the same name giving the same ID again.
  static uint16_t Id(const char* name) { return Token::GetNameID(name); }
  static std::string N(int number) { return std::to_string(number); }

  // Takes the text by its length and not up to a zero byte. Without a source or offsets, those
  // parts are left out of the listing.
  static std::string Listing(BCode& code, const char* source = nullptr, int length = 0,
                             const int* offsets = nullptr) {
    Buffer out;
    code.Print(out, source, length, offsets);
    return std::string(out.GetData(), out.GetLen());
  }

  static std::string ReadFile(const std::string& path) {
    std::string text;
    // Binary mode keeps the \r\n of the listing as written, which the expected texts spell out.
    // The answer "<missing>" tells a file that is not there from an empty one.
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return "<missing>";
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    fclose(file);
    return text;
  }
};

CodeItem Item(uint32_t word, int32_t operand) {
  CodeItem item;
  item.Word = word;
  item.Operand = operand;
  return item;
}

Variable NameVector(const std::vector<int32_t>& ids) {
  Variable v(ZV_VECTOR, (int32_t)ids.size());
  for (size_t i = 0; i < ids.size(); i++) v[(int32_t)i] = ids[i];
  return v;
}

// ------------------------------------------------------------ instruction names

TEST(OpcodeNames, FollowTheInstructionSet) {
  struct Case {
    uint32_t word;
    const char* name;
  };
  // Only kBreakPoint is taken off before the lookup. With kTempBreakPoint still set, the word
  // matches no instruction, just like kBinaryCodeCount, the first number past the set.
  const Case cases[] = {
      {BC_NOP, "BC_NOP"},
      {BC_CAST, "BC_CAST"},
      {BC_TAKEREF, "BC_TAKEREF"},
      {BC_TAKEMPOINTER, "BC_TAKEMPOINTER"},
      {BC_ENTER, "BC_ENTER"},
      {BC_LDVAR, "BC_LDVAR"},
      {BC_LDTHISMEMBER, "BC_LDTHISMEMBER"},
      {BC_TWOOPERAND, "BC_TWOOPERAND"},
      {BC_GLOBALHANDLER, "BC_GLOBALHANDLER"},
      {BC_EVENT, "BC_EVENT"},
      {BC_PUSHCLASSMEMBER, "BC_PUSHCLASSMEMBER"},
      {BC_MESSAGE, "BC_MESSAGE"},
      {kBreakPoint | BC_LDVAR, "BC_LDVAR"},  // the break-point mark is ignored
      {kBreakPoint | kTempBreakPoint | BC_LDVAR, "UNKNOWN_COMMAND"},
      {kBinaryCodeCount, "UNKNOWN_COMMAND"},
      {5000, "UNKNOWN_COMMAND"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.name, GetOpcodeName(c.word)) << c.word;
}

// ------------------------------------------------------------ code and lines

TEST_F(BCodeTest, TheThousandAndFirstItemGrowsTheArraysAndKeepsThemInStep) {
  BCode code;
  for (int i = 0; i < 1001; i++) ASSERT_EQ(i, code.AddCode(BC_LDCONST, i, (uint16_t)(i % 7)));
  EXPECT_EQ(1001, code.GetCodeLen());
  EXPECT_EQ(1001, code.GetDebugLen());
  for (uint16_t i : {0, 999, 1000}) {
    EXPECT_EQ((uint32_t)BC_LDCONST, code.GetCode(i).Word);
    EXPECT_EQ(i, code.GetCode(i).Operand);
    EXPECT_EQ(i % 7, code.GetDebug(i));
  }
  // A line past the end answers -1 without an error, whereas GetCode past the end reports one.
  EXPECT_EQ(-1, code.GetDebug(1001));
  EXPECT_FALSE(ErrorPending());
}

TEST_F(BCodeTest, CodeBeyond65535ItemsIsRefusedWithError68) {
  BCode code;
  // Fills the code to the limit. The last valid index is then 65534.
  for (int i = 0; i < kMaxCodeLength; i++) ASSERT_EQ(i, code.AddCode(BC_PUSH, 0, 1));
  EXPECT_FALSE(ErrorPending());

  EXPECT_EQ(-1, code.AddCode(BC_PUSH, 0, 1));
  EXPECT_EQ(ERR_TOO_LENGTH_CODE, LastErrorCode());
  ClearErrors();
  EXPECT_EQ(-1, code.AddCodeItem(Item(BC_PUSH, 0)));
  EXPECT_EQ(ERR_TOO_LENGTH_CODE, LastErrorCode());
  ClearErrors();
  // AddDebug signals failure with 0xFFFF and not with -1. At this limit no item can have that
  // index, so the value is unambiguous.
  EXPECT_EQ(0xFFFF, code.AddDebug(1));
  EXPECT_EQ(ERR_TOO_LENGTH_CODE, LastErrorCode());

  // The three refused calls must leave code and line table at the same length, since an index is
  // used for both.
  EXPECT_EQ(kMaxCodeLength, code.GetCodeLen());
  EXPECT_EQ(kMaxCodeLength, code.GetDebugLen());
  EXPECT_EQ((uint32_t)BC_PUSH, code.GetCode(kMaxCodeLength - 1).Word);
}

TEST_F(BCodeTest, GetCodeOutOfRangeIsError15AndItsAnswerCannotBePoisoned) {
  BCode code;
  code.AddCode(BC_LDVAR, 4, 0);
  // GetCode returns a reference even when it fails, so there must be some item to refer to. It
  // reads as zeros, and the error status is the only sign that it is no real item.
  CodeItem& sink = code.GetCode(1);
  EXPECT_EQ(ERR_SYNTAX_ERROR, LastErrorCode());
  EXPECT_EQ(0u, sink.Word);
  EXPECT_EQ(0, sink.Operand);

  sink = Item(BC_JMP, 77);  // a careless write after the error
  ClearErrors();
  // The item handed out on failure has to be zero again on each call. Otherwise the BC_JMP written
  // above would come back here as if it were code.
  CodeItem& again = code.GetCode(500);
  EXPECT_EQ(0u, again.Word);
  EXPECT_EQ(0, again.Operand);
  EXPECT_EQ((uint32_t)BC_LDVAR, code.GetCode(0).Word);
  EXPECT_EQ(4, code.GetCode(0).Operand);
}

// ------------------------------------------------------------ constants

TEST_F(BCodeTest, TheHundredAndFirstConstantMovesThePoolAndKeepsOwners) {
  // The object behind a String points back to the variable that owns it. When the pool grows and
  // its constants move, those pointers have to follow, or they would lead into the old memory.
  BCode code;
  for (int i = 0; i < 150; i++) {
    Variable text = MakeString(("c" + N(i)).c_str());
    ASSERT_EQ(i, code.AddConstant(text));
  }
  EXPECT_EQ(150, code.GetNumbConst());
  for (int i = 0; i < 150; i++) {
    Variable* constant = code.GetConstant(i);
    EXPECT_EQ(constant, constant->GetObject()->GetSelf()) << i;
    EXPECT_EQ("c" + N(i), constant->GetData());
  }
  // An index outside the pool on either side gives a null pointer, so callers have to check for
  // it.
  EXPECT_EQ(nullptr, code.GetConstant(150));
  EXPECT_EQ(nullptr, code.GetConstant(-1));
}

TEST_F(BCodeTest, AConstantOfThePoolCanBeAddedWhileThePoolMoves) {
  BCode code;
  // Exactly 100 constants, so that the next one makes the pool move.
  for (int i = 0; i < 100; i++) {
    Variable text = MakeString(("k" + N(i)).c_str());
    code.AddConstant(text);
  }
  // The argument is a reference into the pool itself. It has to be read before the old memory is
  // given up, and the original at index 3 must survive as well.
  EXPECT_EQ(100, code.AddConstant(*code.GetConstant(3)));
  EXPECT_STREQ("k3", code.GetConstant(100)->GetData());
  EXPECT_STREQ("k3", code.GetConstant(3)->GetData());
}

TEST_F(BCodeTest, FindConstantMatchesTheTypeWordExactly) {
  BCode code;
  Variable yes;
  yes.SetTrue();
  // Values that look alike but differ in type: 1 as int, char and boolean, and 0.5 as float and
  // double. A search by number alone would stop at the wrong one.
  Variable pool[] = {Variable(1), Variable((char)1), yes, Variable(0.5f), Variable(0.5), MakeString("a"),
                     NameVector({1, 2})};
  for (Variable& v : pool) code.AddConstant(v);
  // AddConstant does not look for duplicates. The pool now holds the int 1 at 0 and at 7, and
  // FindConstant answers the first. A caller who wants no duplicates has to search before adding.
  EXPECT_EQ(7, code.AddConstant(pool[0]));  // always appends

  struct Case {
    Variable value;
    int32_t index;
  };
  const Case cases[] = {
      {Variable(1), 0},        {Variable((char)1), 1}, {yes, 2},
      {Variable(0.5f), 3},     {Variable(0.5), 4},     {MakeString("a"), 5},
      {NameVector({1, 2}), 6}, {Variable(2), -1},      {MakeString("b"), -1},
      {Variable(0.25), -1},    {Variable(), -1},
  };
  for (const Case& c : cases) {
    Variable value = c.value;
    EXPECT_EQ(c.index, code.FindConstant(value)) << "type " << value.GetType();
  }
}

// ------------------------------------------------------------ variables

TEST_F(BCodeTest, VariablesGoToTheListOfTheirKind) {
  BCode code;
  uint16_t a = Id("a"), i = Id("i"), g = Id("g"), x = Id("x"), point = Id("Point");
  struct Case {
    VAR_TYPE kind;
    uint16_t name;
    int32_t block;
    VAR_TYPE resultKind;
    int32_t index;
  };
  // A local is known by name and block together, so i of block 0 and i of block 1 are two
  // variables, and asking for the first again gives index 0. Parameters ignore the block: a is
  // found at 0 with block 5 as well as with -1.
  const Case cases[] = {
      {PARAM, a, 5, PARAM, 0}, {LOCAL, i, 0, LOCAL, 0},   {LOCAL, i, 1, LOCAL, 1},
      {LOCAL, i, 0, LOCAL, 0}, {GLOBAL, g, 3, GLOBAL, 0}, {PARAM, a, -1, PARAM, 0},
  };
  for (const Case& c : cases) {
    VarIndex index = code.AddVariable(c.kind, c.name, c.block);
    EXPECT_EQ(c.resultKind, index.Type);
    EXPECT_EQ(c.index, index.Index);
  }
  // Becomes the second global, after g from the table above.
  VarIndex global = code.AddGlobalVariable(x);
  EXPECT_EQ(GLOBAL, global.Type);
  EXPECT_EQ(1, global.Index);
  // A member is known by the pair of class and member name. The name x is also a global, and the
  // two do not collide.
  VarIndex member = code.AddMember(point, x);
  EXPECT_EQ(MEMBER, member.Type);
  EXPECT_EQ(0, member.Index);
  EXPECT_EQ(0, code.LookMember(point, x));
  EXPECT_EQ(-1, code.LookMember(point, a));
  EXPECT_FALSE(ErrorPending());

  EXPECT_EQ(0, code.Look(PARAM, a, 7));
  EXPECT_EQ(1, code.Look(LOCAL, i, 1));
  EXPECT_EQ(-1, code.Look(LOCAL, i, 2));
  EXPECT_EQ(1, code.Look(GLOBAL, x, 0));
  EXPECT_EQ(1, code.Look(i, 1));   // a local of that block first
  EXPECT_EQ(0, code.Look(a, 1));   // then a parameter
  EXPECT_EQ(1, code.Look(x, 1));   // then a global
  // Point occurs only as the class of a member, and the search without a kind does not go through
  // the members.
  EXPECT_EQ(-1, code.Look(point, 0));
  EXPECT_FALSE(ErrorPending());

  code.CheckNumbLocals();
  // The two locals, the two globals and the one member. The parameter is not counted.
  EXPECT_EQ(2 + 2 + 1, code.NumbLocals());
}

TEST_F(BCodeTest, TheMemberKindIsNotAddedOrLookedUpByName) {
  BCode code;
  // AddVariable gets a single name, while a member needs a class too. The request is refused with
  // index -1, which callers must test, because the kind in the answer says LOCAL.
  VarIndex index = code.AddVariable(MEMBER, Id("x"), 0);
  EXPECT_EQ(LOCAL, index.Type);
  EXPECT_EQ(-1, index.Index);
  EXPECT_EQ(ERR_INNER_ERROR, LastErrorCode());
  ClearErrors();
  EXPECT_EQ(-1, code.Look(MEMBER, Id("x"), 0));
  EXPECT_EQ(ERR_INNER_ERROR, LastErrorCode());
  EXPECT_EQ(0, code.GetMember().Length());
}

TEST_F(BCodeTest, OffsetsLayTheListsOverOneNumbering) {
  BCode code;
  Variable params = NameVector({Id("p1"), Id("p2"), Id("p3")});
  code.SetParam(params);
  code.AddVariable(LOCAL, Id("l1"), 0);
  code.AddVariable(LOCAL, Id("l2"), 0);
  code.AddGlobalVariable(Id("g1"));
  // Parameters lie below zero and the other lists follow from zero: three parameters take -3 to
  // -1, two locals 0 and 1, the global 2, and members start at 3.
  EXPECT_EQ(-3, code.GetParamOffset());
  EXPECT_EQ(2, code.GetGlobalOffset());
  EXPECT_EQ(3, code.GetMemberOffset());
  // In a method, -1 belongs to the object, so the parameters move down by one place and start at
  // -4.
  code.SetMethod();
  EXPECT_EQ(1, code.IsMethod());
  EXPECT_EQ(-4, code.GetParamOffset());
  code.ResetMethod();
  EXPECT_EQ(0, code.IsMethod());
  code.SetnPush(9);
  EXPECT_EQ(9, code.GetnPush());
}

TEST_F(BCodeTest, SetParamTakesIntsOnceAndReportsTheRest) {
  BCode code;
  Variable names(ZV_VECTOR, 3);
  names[0] = (int32_t)Id("first");
  // An element that is no int is reported and skipped. The ones after it are still taken and close
  // the gap, so "second" gets index 1.
  names[1] = MakeString("not a name");
  names[2] = (int32_t)Id("second");
  code.SetParam(names);
  EXPECT_EQ(ERR_SYNTAX_ERROR, LastErrorCode());
  ASSERT_EQ(2, code.GetParam().Length());
  EXPECT_EQ(Id("first"), code.GetParam().GetVarName(0));
  EXPECT_EQ(Id("second"), code.GetParam().GetVarName(1));
  EXPECT_EQ(-1, code.GetParam().GetVarBlock(0));

  ClearErrors();
  Variable more = NameVector({Id("third")});
  // Parameters can be set only once. The second vector is refused as a whole and the first two
  // names stay.
  code.SetParam(more);
  EXPECT_EQ(ERR_PARAMETER_REDEFINITION, LastErrorCode());
  EXPECT_EQ(2, code.GetParam().Length());
}

TEST_F(BCodeTest, SetParamOfANonVector) {
  BCode code;
  Variable number(5);
  // A plain number is passed over without an error, while an object is reported. Neither adds a
  // parameter.
  code.SetParam(number);
  EXPECT_FALSE(ErrorPending());
  Variable object = MakeInstance();
  code.SetParam(object);
  EXPECT_EQ(ERR_MUST_BE_VECTOR, LastErrorCode());
  EXPECT_EQ(0, code.GetParam().Length());
}

// ------------------------------------------------------------ trimming

TEST_F(BCodeTest, RemoveNOPDropsNopsAndRetargetsJumps) {
  BCode code;
  const CodeItem items[] = {
      Item(BC_JMP, 3),         // 0: to a NOP
      Item(BC_NOP, 0),         // 1
      Item(BC_LDVAR, 0),       // 2
      Item(BC_NOP, 5),         // 3
      Item(BC_LDMEMBER, 0),    // 4: two items
      Item(0, 0),              // 5: its second item, kept although all zero
      Item(BC_ONERROR, -1),    // 6
      Item(BC_ONERROR, 3),     // 7
      Item(BC_FJMP, 1),        // 8
      Item(BC_TJMP, 10),       // 9: to the end
  };
  // Gives each item its own line, 10 to 19, so the line table shows exactly which items were
  // dropped. Code and lines are added by separate calls and must be kept in step by hand.
  uint16_t line = 10;
  for (const CodeItem& item : items) {
    code.AddDebug(line++);
    code.AddCodeItem(item);
  }
  Variable text = MakeString("kept");
  code.AddConstant(text);
  code.AddVariable(LOCAL, Id("v"), 0);

  code.RemoveNOP();

  // The two NOPs go, whatever their operand. A jump to a dropped item leads to the next one kept:
  // old target 3 becomes old item 4, now at 2, and old target 1 becomes old item 2, now at 1. A
  // jump to the end, 10, becomes 8. The -1 of BC_ONERROR is no target and stays.
  const CodeItem expected[] = {
      Item(BC_JMP, 2),     Item(BC_LDVAR, 0),  Item(BC_LDMEMBER, 0), Item(0, 0),
      Item(BC_ONERROR, -1), Item(BC_ONERROR, 2), Item(BC_FJMP, 1),     Item(BC_TJMP, 8),
  };
  const uint16_t lines[] = {10, 12, 14, 15, 16, 17, 18, 19};
  ASSERT_EQ(8, code.GetCodeLen());
  ASSERT_EQ(8, code.GetDebugLen());
  for (uint16_t i = 0; i < 8; i++) {
    EXPECT_EQ(expected[i].Word, code.GetCode(i).Word) << i;
    EXPECT_EQ(expected[i].Operand, code.GetCode(i).Operand) << i;
    EXPECT_EQ(lines[i], code.GetDebug(i)) << i;
  }
  // The variable lists are cut down to their length, which for an empty list is a capacity of 0.
  EXPECT_EQ(1, code.GetLocal().Capacity());
  EXPECT_EQ(0, code.GetParam().Capacity());
  Variable* constant = code.GetConstant(0);
  // The constants must still be the recorded owners of their objects after the trimming.
  EXPECT_EQ(constant, constant->GetObject()->GetSelf());
  EXPECT_STREQ("kept", constant->GetData());
}

TEST_F(BCodeTest, RemoveNOPOfOnlyNops) {
  BCode code;
  code.AddCode(BC_NOP, 0, 1);
  code.AddCode(BC_NOP, 0, 2);
  code.RemoveNOP();
  EXPECT_EQ(0, code.GetCodeLen());
  EXPECT_EQ(0, code.GetDebugLen());
  // A container trimmed to nothing must still accept code, starting again at index 0.
  EXPECT_EQ(0, code.AddCode(BC_CRETURN, 0, 3));
}

// ------------------------------------------------------------ break points

TEST_F(BCodeTest, BreakPointsAreBitsOfTheWord) {
  struct Case {
    // A pointer to the member function under test, so that setting, temporary setting and toggling
    // share one table and one loop.
    int (BCode::*operation)(uint16_t);
    uint32_t before;
    uint32_t after;
  };
  // A temporary break point sets both marks. Toggling flips only kBreakPoint and leaves the
  // temporary mark where it is, so the last toggle case ends with that mark alone. Bits of the
  // word outside the code and the marks are lost on setting.
  const Case cases[] = {
      {&BCode::SetBreakPoint, BC_LDVAR, kBreakPoint | BC_LDVAR},
      {&BCode::SetBreakPoint, kTempBreakPoint | kBreakPoint | BC_LDVAR, kTempBreakPoint | kBreakPoint | BC_LDVAR},
      {&BCode::SetTempBreakPoint, BC_LDVAR, kTempBreakPoint | kBreakPoint | BC_LDVAR},
      {&BCode::ToggleBreakPoint, BC_LDVAR, kBreakPoint | BC_LDVAR},
      {&BCode::ToggleBreakPoint, kBreakPoint | BC_LDVAR, BC_LDVAR},
      {&BCode::ToggleBreakPoint, kTempBreakPoint | kBreakPoint | BC_LDVAR, kTempBreakPoint | BC_LDVAR},
      {&BCode::SetBreakPoint, 0x12340000u | BC_CALL, kBreakPoint | BC_CALL},  // high bits are not kept
  };
  for (const Case& c : cases) {
    BCode code;
    code.AddCodeItem(Item(c.before, 3));
    EXPECT_EQ(1, (code.*c.operation)(0));
    EXPECT_EQ(c.after, code.GetCode(0).Word) << std::hex << c.before;
    // IsBreakPoint goes by kBreakPoint only, so a word left with just the temporary mark does not
    // count as one.
    EXPECT_EQ((c.after & kBreakPoint) ? 1 : 0, code.IsBreakPoint(0));
    EXPECT_EQ(3, code.GetCode(0).Operand);
  }
}

TEST_F(BCodeTest, ClearBreakPointsRestoresTheCodes) {
  BCode code;
  for (uint32_t word : {BC_LDVAR, BC_CALL, BC_JMP}) code.AddCodeItem(Item(word, 0));
  // One temporary, one lasting and one toggled on and off again: after clearing, all three words
  // must be the bare codes.
  code.SetTempBreakPoint(0);
  code.SetBreakPoint(1);
  code.ToggleBreakPoint(2);
  code.ToggleBreakPoint(2);
  code.ClearBreakPoints();
  EXPECT_EQ((uint32_t)BC_LDVAR, code.GetCode(0).Word);
  EXPECT_EQ((uint32_t)BC_CALL, code.GetCode(1).Word);
  EXPECT_EQ((uint32_t)BC_JMP, code.GetCode(2).Word);
  for (uint16_t i = 0; i < 3; i++) EXPECT_EQ(0, code.IsBreakPoint(i));
}

TEST_F(BCodeTest, BreakPointsBeyondTheCodeChangeNothing) {
  BCode code;
  code.AddCodeItem(Item(BC_LDVAR, 0));
  // An index past the code answers 0 and reports no error, unlike GetCode. Callers have to look at
  // the answer.
  EXPECT_EQ(0, code.SetBreakPoint(1));
  EXPECT_EQ(0, code.SetTempBreakPoint(1));
  EXPECT_EQ(0, code.ToggleBreakPoint(100));
  EXPECT_EQ(0, code.IsBreakPoint(1));
  EXPECT_EQ((uint32_t)BC_LDVAR, code.GetCode(0).Word);
  EXPECT_FALSE(ErrorPending());
}

// ------------------------------------------------------------ copies and clearing

TEST_F(BCodeTest, CopiesAreDeepAndComplete) {
  // Each part of the source is filled with something recognisable, so a part forgotten by the copy
  // constructor or the assignment fails its own check below.
  BCode source;
  Variable params = NameVector({Id("a")});
  source.SetParam(params);
  source.AddVariable(LOCAL, Id("i"), 2);
  source.AddGlobalVariable(Id("g"));
  source.AddMember(Id("Point"), Id("x"));
  Variable text = MakeString("shared?");
  source.AddConstant(text);
  source.AddCode(BC_LDCONST, 0, 4);
  source.AddCode(BC_CRETURN, 0, 5);
  source.SetMethod();
  source.CheckNumbLocals();
  source.SetnPush(6);

  BCode copy(source);
  BCode assigned;
  // The target of the assignment is not empty, so the test also shows that its old BC_END is
  // replaced and not kept in front.
  assigned.AddCode(BC_END, 0, 1);
  assigned = source;
  for (BCode* code : {&copy, &assigned}) {
    EXPECT_EQ(2, code->GetCodeLen());
    EXPECT_EQ(2, code->GetDebugLen());
    EXPECT_EQ((uint32_t)BC_LDCONST, code->GetCode(0).Word);
    EXPECT_EQ(5, code->GetDebug(1));
    EXPECT_EQ(1, code->GetNumbConst());
    // The text must live in a new heap object, and that object must name the constant of the copy
    // as its owner. Sharing it would make two pools release the same object.
    EXPECT_NE(source.GetConstant(0)->GetObject(), code->GetConstant(0)->GetObject());
    EXPECT_EQ(code->GetConstant(0), code->GetConstant(0)->GetObject()->GetSelf());
    EXPECT_STREQ("shared?", code->GetConstant(0)->GetData());
    EXPECT_EQ(Id("a"), code->GetParam().GetVarName(0));
    EXPECT_EQ(2, code->GetLocal().GetVarBlock(0));
    EXPECT_EQ(Id("g"), code->GetGlobal().GetVarName(0));
    EXPECT_EQ(Id("x"), code->GetMember().GetMemberName(0));
    EXPECT_EQ(1, code->IsMethod());
    // One local, one global and one member; the parameter is not counted.
    EXPECT_EQ(3, code->NumbLocals());
    EXPECT_EQ(6, code->GetnPush());
  }
  // Self-assignment must not release the arrays before reading them.
  assigned = assigned;
  EXPECT_EQ(2, assigned.GetCodeLen());
  EXPECT_EQ(1, assigned.GetNumbConst());
}

TEST_F(BCodeTest, ClearAndClearCode) {
  BCode code;
  code.AddVariable(LOCAL, Id("i"), 0);
  Variable text = MakeString("c");
  code.AddConstant(text);
  code.AddCode(BC_CRETURN, 0, 1);
  code.SetnPush(3);

  // ClearCode drops code and lines only. Constants and variables stay, so code can be generated
  // again over the same lists.
  code.ClearCode();
  EXPECT_EQ(0, code.GetCodeLen());
  EXPECT_EQ(0, code.GetDebugLen());
  EXPECT_EQ(1, code.GetNumbConst());
  EXPECT_EQ(1, code.GetLocal().Length());

  // Clear also empties the pool, the lists and the push count, and leaves a container that can be
  // filled again from index 0.
  code.Clear();
  EXPECT_EQ(0, code.GetNumbConst());
  EXPECT_EQ(0, code.GetLocal().Length());
  EXPECT_EQ(0, code.GetnPush());
  EXPECT_EQ(0, code.AddCode(BC_CRETURN, 0, 1));
}

TEST_F(BCodeTest, AFunctionValueFreesItsByteCode) {
  // Without a registered deleter the function value would have no way to free its byte code, so
  // the rest of the test would mean nothing.
  ASSERT_NE(nullptr, VFunc::GetCodeDeleter());
  Variable function(ZV_SFUNC, "return 1;");
  BCode* code = new BCode;
  ASSERT_NE(nullptr, code);
  Variable text = MakeString("a constant with a heap object");
  code->AddConstant(text);
  code->AddCode(BC_CRETURN, 0, 0);
  // From here the function owns the code and the test must not delete it. There is no assertion
  // after this: the constant's heap object has to be gone when the fixture counts the objects at
  // the end.
  function.GetFunction()->SetCode(code);
}

// ------------------------------------------------------------ the listing

TEST_F(BCodeTest, ListingWithoutALineTableShowsLineZero) {
  BCode code;
  // AddCodeItem adds no line, so the line table stays empty and the listing falls back to #0.
  code.AddCodeItem(Item(BC_PUSH, 1));
  code.AddCodeItem(Item(BC_JMP, 0));
  code.AddCodeItem(Item(BC_CRETURN, 0));
  EXPECT_EQ(
      "0:  \tBC_PUSH           1 \t\t#0\r\n"
      "1:  \tBC_JMP            0 \t\t#0\r\n"
      "2:  \tBC_CRETURN        0 \t\t#0\r\n",
      Listing(code));
}

// A method with one parameter, locals in two blocks, a global and a member.
class ListingTest : public BCodeTest {
 protected:
  // With the method flag set, the numbering used in the tests below is: parameter a at -2, the
  // object at -1, locals i and j at 0 and 1, global g at 2 and Point::x at 3.
  void SetUp() override {
    BCodeTest::SetUp();
    Variable params = NameVector({A});
    Code.SetParam(params);
    Code.SetMethod();
    Code.AddVariable(LOCAL, I, 0);
    Code.AddVariable(LOCAL, J, 2);
    Code.AddGlobalVariable(G);
    Code.AddMember(Point, X);
  }
  // The constants are released before the fixture counts the heap objects.
  void TearDown() override {
    // Code is a member of the fixture and would be destroyed only after TearDown, too late for the
    // count.
    Code.Clear();
    BCodeTest::TearDown();
  }

  // One instruction of two items: the opcode, then (word, operand).
  void AddTwo(BINARY_CODE code, int32_t first, uint32_t word, int32_t operand, uint16_t line) {
    Code.AddCode(code, first, line);
    // The second item carries data, not an instruction, so its word is cast only to fit AddCode.
    // Using AddCode for both keeps the line table in step.
    Code.AddCode((BINARY_CODE)word, operand, line);
  }

  // These are set when the fixture is constructed, before SetUp uses them. PX has to stay below
  // them, since members are initialised in the order of their declaration.
  const uint16_t A = Id("a"), I = Id("i"), J = Id("j"), G = Id("g"), Point = Id("Point"), X = Id("x"),
                 Move = Id("Move");
  const std::string PX = "(" + N(Point) + "::" + N(X) + ")";
  // As wide as the column of opcode names. BC_PUSHCLASSMEMBER, with 18 letters, fills it
  // completely.
  const std::string Column = std::string(18, ' ');
  BCode Code;
};

TEST_F(ListingTest, VariableOperandsShowKindNameAndBlock) {
  Code.AddCode(BC_LDPARVAR, -2, 1);
  Code.AddCode(BC_PUSHPARVAR, -1, 1);  // the object of the method
  Code.AddCode(BC_LDVAR, 0, 2);
  Code.AddCode(BC_PUSHVAR, 1, 2);
  Code.AddCode(BC_LDGLOBVAR, 2, 2);
  Code.AddCode(BC_LDTHISMEMBER, 3, 3);
  Code.AddCode(BC_PARAMREST, 1, 3);
  // The number in brackets after a local is its block, so j(2) is j of block 2 and the index
  // follows the arrow. The object at -1 has no name, which leaves a gap. BC_PARAMREST also takes a
  // local as its operand.
  EXPECT_EQ(
      "0:  \tBC_LDPARVAR       PARAM  a -> (-2)\t\t#1\r\n"
      "1:  \tBC_PUSHPARVAR     PARAM   -> (-1)\t\t#1\r\n"
      "2:  \tBC_LDVAR          LOCAL  i(0) -> (0)\t\t#2\r\n"
      "3:  \tBC_PUSHVAR        LOCAL  j(2) -> (1)\t\t#2\r\n"
      "4:  \tBC_LDGLOBVAR      GLOBAL  g -> (2)\t\t#2\r\n"
      "5:  \tBC_LDTHISMEMBER   MEMBER  Point::x -> " + PX + "\t\t#3\r\n"
      "6:  \tBC_PARAMREST      LOCAL  j(2) -> (1)\t\t#3\r\n",
      Listing(Code));
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ListingTest, AVariableOutsideAllListsIsAnInternalError) {
  // The numbering of this fixture runs from -2 to 3, so 4 and -3 are just outside at either end.
  // Both are shown as a LOCAL without a name, even for the parameter instruction.
  Code.AddCode(BC_LDVAR, 4, 1);
  Code.AddCode(BC_LDPARVAR, -3, 1);
  EXPECT_EQ(
      "0:  \tBC_LDVAR          LOCAL   -> (4)\t\t#1\r\n"
      "1:  \tBC_LDPARVAR       LOCAL   -> (-3)\t\t#1\r\n",
      Listing(Code));
  EXPECT_EQ(ERR_INNER_ERROR, LastErrorCode());
}

TEST_F(ListingTest, ConstantsAndDefinitions) {
  Variable answer(42), text = MakeString("hi");
  Variable definition(ZV_VECTOR, 3);
  definition[0] = (int32_t)Point;
  // 70000 does not fit into a 16-bit name ID, so it is printed as a plain number, while the ID of
  // x is printed with its name.
  definition[1] = NameVector({X, 70000});
  definition[2] = MakeString("s");
  Code.AddConstant(answer);
  Code.AddConstant(text);
  Code.AddConstant(definition);
  Code.AddCode(BC_LDCONST, 0, 3);
  Code.AddCode(BC_PUSHCONST, 1, 3);
  Code.AddCode(BC_DEFCLASS, 2, 4);
  // The same constant 0 is shown in two ways: BC_LDCONST prints the int 42 as it is, and
  // BC_MKMETHOD reads it as a name ID and puts the name in front.
  Code.AddCode(BC_MKMETHOD, 0, 4);
  Code.AddCode(BC_LDCONST, 9, 4);  // no such constant
  EXPECT_EQ(
      "0:  \tBC_LDCONST        42 -> (0)\t\t#3\r\n"
      "1:  \tBC_PUSHCONST      hi -> (1)\t\t#3\r\n"
      "2:  \tBC_DEFCLASS       << Point -> (" + N(Point) + "), << x -> (" + N(X) +
          "), 70000 >>, s >> -> (2)\t\t#4\r\n"
      "3:  \tBC_MKMETHOD       Number -> (42) -> (0)\t\t#4\r\n"
      "4:  \tBC_LDCONST         -> (9)\t\t#4\r\n",
      Listing(Code));
}

TEST_F(ListingTest, NameOperands) {
  // The operand of these instructions is itself a name ID and not an index into a list. Their
  // lines end without the line number that other instructions show.
  Code.AddCode(BC_MAKEGLOBAL, G, 1);
  Code.AddCode(BC_UNDEFCLASS, Point, 1);
  Code.AddCode(BC_MKDESTRUCTOR, Point, 1);
  Code.AddCode(BC_DESTRDELETE, Point, 1);
  Code.AddCode(BC_LDCOPYCONSTR, Point, 1);
  Code.AddCode(BC_CPYCNSTRDEL, Point, 1);
  const std::string p = N(Point);
  EXPECT_EQ(
      "0:  \tBC_MAKEGLOBAL     g -> (" + N(G) + ")\r\n"
      "1:  \tBC_UNDEFCLASS     Point -> (" + p + ")\r\n"
      "2:  \tBC_MKDESTRUCTOR   Point::~Point(void) -> (" + p + ")\r\n"
      "3:  \tBC_DESTRDELETE    Point::~Point(void) -> (" + p + ")\r\n"
      "4:  \tBC_LDCOPYCONSTR   Point::Point(copy) -> (" + p + ")\r\n"
      "5:  \tBC_CPYCNSTRDEL    Point::Point(copy) -> (" + p + ")\r\n",
      Listing(Code));
}

TEST_F(ListingTest, TwoItemInstructionsShowTheirSecondItemIndented) {
  AddTwo(BC_LDMEMBER, 0, Point, X, 4);
  AddTwo(BC_MESSAGE, 2, 0, Move, 5);
  // A pair of zeros has no names to show, so only the IDs are printed. With just the class zero,
  // as in BC_MESSAGE above, the member name stands alone.
  AddTwo(BC_GLOBALHANDLER, 0, 0, 0, 6);
  AddTwo(BC_PUSHCLASSMEMBER, 0, Point, X, 7);
  AddTwo(BC_LDCLASSMEMBER, 0, 0, X, 7);
  // The same second item twice: with the first operand 0 the class is left out of the listing,
  // with 3 it is shown.
  AddTwo(BC_CREATE, 0, 1, Point, 8);
  AddTwo(BC_CREATE, 3, 1, Point, 9);
  Code.AddCode(BC_CRETURN, 0, 10);
  const std::string indent = "     \t" + Column;
  // An instruction of two items uses up two indexes, so the numbers on the left go 0, 2, 4. The
  // class member instructions show no first operand and do not break the line.
  EXPECT_EQ(
      "0:  \tBC_LDMEMBER       0\r\n" + indent + "Point::x -> " + PX + "\t\t#4\r\n"
      "2:  \tBC_MESSAGE        2\r\n" + indent + "Move -> (0::" + N(Move) + ")\t\t#5\r\n"
      "4:  \tBC_GLOBALHANDLER  0\r\n" + indent + "(0::0)\t\t#6\r\n"
      "6:  \tBC_PUSHCLASSMEMBER" + indent + "CLASSMEMBER  Point::x -> " + PX + "\t\t#7\r\n"
      "8:  \tBC_LDCLASSMEMBER  " + indent + "CLASSMEMBER  x -> (0::" + N(X) + ")\t\t#7\r\n"
      "10:  \tBC_CREATE         0" + Column + " \t\t#8\r\n"
      "12:  \tBC_CREATE         3\r\n" + indent + "Point -> (" + N(Point) + ")\t\t#9\r\n"
      "14:  \tBC_CRETURN        0 \t\t#10\r\n",
      Listing(Code));
}

TEST_F(ListingTest, BreakPointsAndUnknownCodesTakeTheDefaultForm) {
  Code.AddCode(BC_LDVAR, 0, 1);
  Code.AddCode(BC_LDVAR, 1, 1);
  AddTwo(BC_LDMEMBER, 0, Point, X, 2);
  Code.AddCodeItem(Item(200, 5));
  // AddCodeItem adds no line, so the line is added separately to keep both arrays in step.
  Code.AddDebug(3);
  Code.SetBreakPoint(0);
  Code.SetTempBreakPoint(1);
  Code.SetBreakPoint(2);
  // A marked instruction loses its special form and shows the bare operand. BC_LDMEMBER still
  // takes its second item along, so the next index is 4. The temporary mark hides the name as
  // well.
  EXPECT_EQ(
      "0:  \tBC_LDVAR          0 \t\t#1\r\n"
      "1:  \tUNKNOWN_COMMAND   1 \t\t#1\r\n"
      "2:  \tBC_LDMEMBER       0 \t\t#2\r\n"
      "4:  \tUNKNOWN_COMMAND   5 \t\t#3\r\n",
      Listing(Code));
}

TEST_F(ListingTest, NativeOffsetsWidenTheIndexColumnAndTheIndent) {
  Code.AddCode(BC_PUSH, 0, 0);
  AddTwo(BC_PUSHMEMBER, 0, Point, X, 0);
  Code.AddCode(BC_CRETURN, 0, 0);
  // There is one offset for each item, not for each instruction. The 9 belongs to the second item
  // of BC_PUSHMEMBER and does not appear in the listing.
  const int offsets[] = {0, 5, 9, 0x1a2b};
  EXPECT_EQ(
      "0x0000    0:  \tBC_PUSH           0 \t\t#0\r\n"
      "0x0005    1:  \tBC_PUSHMEMBER     0\r\n             \t" + Column + "Point::x -> " + PX + "\t\t#0\r\n"
      "0x1a2b    3:  \tBC_CRETURN        0 \t\t#0\r\n",
      Listing(Code, nullptr, 0, offsets));
}

TEST_F(BCodeTest, TheSourceIsInterleavedUpToEachItemsLine) {
  BCode code;
  code.AddCode(BC_PUSH, 0, 0);
  code.AddCode(BC_PUSH, 1, 1);
  code.AddCode(BC_PUSH, 2, 1);
  code.AddCode(BC_CRETURN, 3, 4);
  const std::string expected =
      "\r\n    int a;\r\n"
      "0:  \tBC_PUSH           0 \t\t#0\r\n"
      "\r\n    b = 1;\r\n"
      "1:  \tBC_PUSH           1 \t\t#1\r\n"
      "2:  \tBC_PUSH           2 \t\t#1\r\n"
      "\r\n    return b;\r\n"
      "3:  \tBC_CRETURN        3 \t\t#4\r\n";
  // Blank lines are left out; both line ends are read alike.
  const std::string lf = "int a;\nb = 1;\n\n  \t\nreturn b;\nlast;\n";
  const std::string crlf = "int a;\r\nb = 1;\r\n\r\n  \t\r\nreturn b;\r\nlast;\r\n";
  EXPECT_EQ(expected, Listing(code, lf.c_str(), (int)lf.size()));
  EXPECT_EQ(expected, Listing(code, crlf.c_str(), (int)crlf.size()));

  // Only the given length of the source is read.
  EXPECT_EQ(
      "\r\n    int a;\r\n"
      "0:  \tBC_PUSH           0 \t\t#0\r\n"
      "\r\n    b\r\n"
      "1:  \tBC_PUSH           1 \t\t#1\r\n"
      "2:  \tBC_PUSH           2 \t\t#1\r\n"
      "3:  \tBC_CRETURN        3 \t\t#4\r\n",
      Listing(code, lf.c_str(), 8));
}

TEST_F(BCodeTest, ALongSourceLineIsPrintedInPiecesOf255) {
  BCode code;
  code.AddCode(BC_PUSH, 0, 0);
  code.AddCode(BC_CRETURN, 0, 1);
  const std::string longLine = std::string(255, 'a') + std::string(45, 'b');
  const std::string source = longLine + "\nnext\n";
  EXPECT_EQ("\r\n    " + std::string(255, 'a') + "\r\n" + "\r\n    " + std::string(45, 'b') + "\r\n" +
                "0:  \tBC_PUSH           0 \t\t#0\r\n"
                "\r\n    next\r\n"
                "1:  \tBC_CRETURN        0 \t\t#1\r\n",
            Listing(code, source.c_str(), (int)source.size()));
}

TEST_F(BCodeTest, WithoutALineTableTheSourceIsLeftOut) {
  BCode code;
  code.AddCodeItem(Item(BC_CRETURN, 0));
  const char source[] = "return;\n";
  EXPECT_EQ("0:  \tBC_CRETURN        0 \t\t#0\r\n", Listing(code, source, 8));
}

TEST_F(ListingTest, TheFileListingAddsVariablesAndConstants) {
  Variable answer(42), text = MakeString("hi");
  Code.AddConstant(answer);
  Code.AddConstant(text);
  Code.AddCode(BC_LDCONST, 1, 0);
  Code.AddCode(BC_CRETURN, 0, 1);
  const char source[] = "return \"hi\";\n";
  // The process number in the name keeps test runs that share the temporary folder from writing to
  // the same file.
  const std::string path = ::testing::TempDir() + "bcode_listing_" + N((int)GetCurrentProcessId()) + ".txt";
  // One less than the size of the array, so that the closing zero is not read as source.
  Code.Print(path.c_str(), source, (int)sizeof source - 1, nullptr);
  // The variables are listed by kind with bare names, without blocks or indexes. The instructions
  // then follow in the same form as in the listing to a buffer.
  EXPECT_EQ(
      "-----------\r\n"
      "Variables :\r\n"
      "PARAM a\r\n"
      "LOCAL i\r\n"
      "LOCAL j\r\n"
      "GLOBAL g\r\n"
      "MEMBER Point::x\r\n"
      "-----------\r\n"
      "Constants :\r\n"
      "0 ---->\t42\r\n"
      "1 ---->\thi\r\n"
      "-----------\r\n"
      "\r\n    return \"hi\";\r\n"
      "0:  \tBC_LDCONST        hi -> (1)\t\t#0\r\n"
      "1:  \tBC_CRETURN        0 \t\t#1\r\n",
      ReadFile(path));
  remove(path.c_str());
}

TEST_F(BCodeTest, ALongFileListingIsWrittenWhole) {
  BCode code;
  for (int i = 0; i < 3000; i++) code.AddCode(BC_PUSH, i, (uint16_t)i);
  const std::string path = ::testing::TempDir() + "bcode_long_" + N((int)GetCurrentProcessId()) + ".txt";
  code.Print(path.c_str(), nullptr, 0, nullptr);
  const std::string header = "-----------\r\nVariables :\r\n-----------\r\nConstants :\r\n-----------\r\n";
  const std::string listing = Listing(code);
  // Makes sure the listing is over 49152 bytes. If a change of format made it shorter, the test
  // should fail here and not pass on a small file.
  ASSERT_GT(listing.size(), 3u * 16384);
  // The file must be the headings, with nothing under them, followed by the same text the buffer
  // form gives. A lost or repeated stretch would show.
  EXPECT_EQ(header + listing, ReadFile(path));
  remove(path.c_str());
}

TEST_F(BCodeTest, AFileThatCannotBeCreatedGetsNothing) {
  BCode code;
  code.AddCode(BC_CRETURN, 0, 0);
  // The folder is never created, so the file cannot be opened for writing. Print has to return
  // quietly, and ReadFile then finds nothing.
  const std::string path = ::testing::TempDir() + "no_such_folder_" + N((int)GetCurrentProcessId()) + "/x.txt";
  code.Print(path.c_str(), nullptr, 0, nullptr);
  EXPECT_EQ("<missing>", ReadFile(path));
}

}  // namespace
