// Access and conversion: bytes of texts, elements, fields by name and by
// index, the reports of missing members, number casts, kind changes of
// texts, values read from text, wide strings, break points and the
// conversion methods of script classes.
#include <string.h>

#include <string>
#include <vector>

#include "BCODE.h"
#include "FIELDTAB.h"
#include "Func.h"
#include "OPDEF.h"
#include "OperatorTest.h"
#include "Owner.h"
#include "String.h"
#include "TABLES.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

// Each test starts with a class K that has no bases, no methods and two fields, x and y. Tests
// that need methods add them with Def before they create an instance, and Ops.Runs then lists the
// methods that ran, in order.
class AccessTest : public OperatorTest {
 protected:
  void SetUp() override {
    OperatorTest::SetUp();
    K = Define("K", {}, {"x", "y"});
  }
  // Builds a method body that ignores the instance and its arguments and loads the answer as a
  // value. The result designates no variable, which is what the l-value test for [] relies on.
  static OperatorHandler Answer(Variable answer) {
    return [answer](VarRegister& result, Variable*, VarRegister*, int) { result.Load(answer); };
  }
  VarClass* K = nullptr;
};

// ---------------------------------------------------------------- bytes

TEST_F(AccessTest, BytesOfATextAndTheSinkBytes) {
  Variable text(ZV_STRING, "abc");
  struct Case {
    int32_t position;
    char byte;
    uint16_t error;
  };
  // For a text of three characters the valid positions are 0 to 2; position 3, just past the last
  // character, is already out of range.
  const Case cases[] = {{0, 'a', 0}, {2, 'c', 0}, {-1, 0, ERR_OUT_OF_BUFFER}, {3, 0, ERR_OUT_OF_BUFFER}};
  for (const Case& c : cases) {
    ClearErrors();
    // A failed read answers with whatever the sink byte holds, so it is zeroed to make the
    // expected 0 certain.
    String::NoBuffer = 0;
    EXPECT_EQ(c.byte, text.GetByte(c.position)) << c.position;
    EXPECT_EQ(c.error, LastErrorCode()) << c.position;
  }
  ClearErrors();
  EXPECT_EQ('X', text.PutByte(1, 'X'));
  EXPECT_STREQ("aXc", text.GetData());
  EXPECT_FALSE(ErrorPending());
  // A failed write lands in the sink, where a failed read finds it.
  EXPECT_EQ('Q', text.PutByte(3, 'Q'));
  EXPECT_EQ(ERR_OUT_OF_BUFFER, LastErrorCode());
  EXPECT_EQ('Q', text.GetByte(-1));
  EXPECT_STREQ("aXc", text.GetData());

  // A function's text is read like a string's, and a pointer reads the text it designates, here
  // with the X written above.
  Variable function(ZV_SFUNC, "f;"), pointer(&text);
  EXPECT_EQ('f', function.GetByte(0));
  EXPECT_EQ('X', pointer.GetByte(1));

  Variable k = New(K);
  // An instance has no text until its object is given one; its bytes are then those of that string
  // part.
  k.GetObject()->SetString("hi");
  EXPECT_EQ('i', k.GetByte(1));
  ClearErrors();

  Variable vector, number(5);
  vector.ExpandToVector(1);
  // Values without text use a sink of their own, Object::NoBuffer, apart from the String::NoBuffer
  // of positions out of range. That is why it is zeroed separately, and why the z written through
  // the number below is read back at position 7 while the number stays 5.
  Object::NoBuffer = 0;
  EXPECT_EQ(0, vector.GetByte(0));
  EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
  ClearErrors();
  EXPECT_EQ('z', number.PutByte(0, 'z'));
  EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
  EXPECT_EQ('z', number.GetByte(7));
  EXPECT_EQ(5, number.GetLong());
}

// ---------------------------------------------------------------- elements

TEST_F(AccessTest, IndexingAVectorAndWhatItDoesOutOfRange) {
  Variable vector;
  vector.ExpandToVector(2);
  vector[0] = 10;
  vector[1] = 20;
  Variable pointer(&vector);
  EXPECT_EQ(20, VariablePeer::oSQ(vector, Variable(1)).GetLong());
  // A fractional index is cut, not rounded: 1.7 picks element 1. The pointer is followed to the
  // vector first.
  EXPECT_EQ(20, VariablePeer::oSQ(pointer, Variable(1.7f)).GetLong());
  EXPECT_FALSE(ErrorPending());
  Variable& outside = VariablePeer::oSQ(vector, Variable(5));
  EXPECT_EQ(ERR_OUT_OF_VECTOR, LastErrorCode());
  EXPECT_EQ(10, outside.GetLong()) << "a copy of element 0";
  outside = 99;
  EXPECT_EQ(10, vector[0].GetLong());
  EXPECT_EQ(2, vector.GetDim());
}

TEST_F(AccessTest, IndexingAValueThatIsNoVectorIsError77AndWritesNothing) {
  Variable text(ZV_STRING, "abc"), number(4);
  for (Variable* value : {&text, &number}) {
    ClearErrors();
    Variable& answer = VariablePeer::oSQ(*value, Variable(0));
    EXPECT_EQ(ERR_MUST_BE_VECTOR, LastErrorCode());
    // The answer must be another variable than the indexed one, or the assignment below would
    // overwrite the text or the number.
    EXPECT_NE(value, &answer);
    answer = 1;
  }
  EXPECT_STREQ("abc", text.GetData());
  EXPECT_EQ(4, number.GetLong());
  ClearErrors();
  // Indexing with a plain int takes the native operator instead of oSQ and must report the same
  // error.
  text[0];
  EXPECT_EQ(ERR_MUST_BE_VECTOR, LastErrorCode());
}

TEST_F(AccessTest, AnInstanceIndexesThroughItsIndexMethod) {
  // The method picks y for a non-zero index and x for zero. It answers with PointTo, so the caller
  // gets the field itself and can assign to it.
  Def(K, "[]", {ZV_NUMBER}, [](VarRegister& result, Variable* self, VarRegister* args, int) {
    result.PointTo(&Field(*self, args[0].GetVar().GetLongNumb() ? "y" : "x"));
  });
  Variable k = New(K), pointer(&k);
  Variable& y = VariablePeer::oSQ(pointer, Variable(1));
  EXPECT_EQ(&Field(k, "y"), &y);
  y = 5;
  EXPECT_EQ(5, Field(k, "y").GetLong());
  // One entry shows that the method ran once, although it was reached through a pointer.
  EXPECT_EQ((std::vector<std::string>{"K::[]"}), Ops.Runs);
  EXPECT_FALSE(ErrorPending());
}

// Native code indexing a value by a value reaches the class's own `[]` as
// a script's indexing does, directly and through a pointer.
TEST_F(AccessTest, IndexingByAValueRunsTheIndexMethod) {
  Def(K, "[]", {ZV_NUMBER}, [](VarRegister& result, Variable* self, VarRegister* args, int) {
    result.PointTo(&Field(*self, args[0].GetVar().GetLongNumb() ? "y" : "x"));
  });
  Variable k = New(K), pointer(&k);
  // Addresses are compared, not values: a copy of the field would be equal but useless as the
  // target of an assignment.
  EXPECT_EQ(&Field(k, "y"), &k[Variable(1)]);
  EXPECT_EQ(&Field(k, "x"), &pointer[Variable(0)]);
  EXPECT_EQ((std::vector<std::string>{"K::[]", "K::[]"}), Ops.Runs);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(AccessTest, AnIndexMethodThatAnswersByValueIsError22AndWritesNothing) {
  Def(K, "[]", {ZV_NUMBER}, Answer(Variable(3)));
  Variable k = New(K);
  Variable& answer = VariablePeer::oSQ(k, Variable(0));
  EXPECT_EQ(ERR_MUST_BE_LVALUE, LastErrorCode());
  EXPECT_EQ("Operator [] must return l-value", LastErrorText());
  answer = 8;
  EXPECT_EQ(ZV_OBJECT, k.GetType());
  EXPECT_EQ(ZV_EMPTY, Field(k, "x").GetType());
}

TEST_F(AccessTest, AnInstanceWithoutIndexMethodIndexesItsVectorPart) {
  Variable k = New(K);
  // The instance gets a vector part of two elements beside its fields. Without a [] method the
  // index falls back to that part, but the report of the missing method stays pending although the
  // answer is right.
  k.GetObject()->SetVector(2);
  k.GetArray()[1] = 6;
  EXPECT_EQ(6, VariablePeer::oSQ(k, Variable(1)).GetLong());
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode()) << "the missing [] was reported first";
}

// ---------------------------------------------------------------- fields

TEST_F(AccessTest, EveryFormOfFieldAccessReachesTheField) {
  Variable k = New(K);
  Variable pointer(&k), reference;
  // Made from the heap object, not from the variable k, so this form of access reaches the fields
  // by another way than the pointer does.
  reference.Init(ZV_REFER, k.GetObject());
  Variable* x = &Field(k, "x");
  for (Variable* value : {&k, &pointer, &reference}) {
    EXPECT_EQ(x, &(*value)(ID("x")));
    EXPECT_EQ(x, &(*value)(ID("K"), ID("x")));
    EXPECT_EQ(x, &(*value)("x"));
    EXPECT_EQ(x, &(*value)("K", "x"));
  }
  // The first register designates the pointer variable; the second holds a value of its own, so
  // its y is compared with the field found in that value.
  VarRegister designating(&pointer), owning(k);
  EXPECT_EQ(x, &designating(ID("x")));
  EXPECT_EQ(x, &designating("K", "x"));
  EXPECT_EQ(&Field(owning.GetVar(), "y"), &owning(ID("K"), ID("y")));
  // Cleared before the check, so that an error raised while letting go of the values would be
  // noticed too.
  owning.Clear();
  reference.Clear();
  EXPECT_FALSE(ErrorPending());
}

// A missing member is error 6; the answer is a sink, so the assignment
// that follows changes no live value.
TEST_F(AccessTest, AMissingMemberIsError6AndAWriteChangesNothing) {
  Variable k = New(K), number(3);
  Field(k, "x") = 1;
  struct Case {
    const char* what;
    Variable* value;
    // The lambdas spell out the return type Variable&. Without it they would return a copy, and
    // the test would not see the variable that the access handed out.
    std::function<Variable&(Variable&)> access;
    const char* text;
  };
  // The report names the class that was asked for, as in Other::x, or else the value's own type. A
  // class ID of 0 counts as no class, hence int::x.
  const Case cases[] = {
      {"by name", &k, [](Variable& v) -> Variable& { return v("missing"); }, "K::missing"},
      {"by name ID", &k, [](Variable& v) -> Variable& { return v(ID("missing")); }, "K::missing"},
      {"of another class", &k, [](Variable& v) -> Variable& { return v("Other", "x"); }, "Other::x"},
      {"of an int", &number, [](Variable& v) -> Variable& { return v("x"); }, "int::x"},
      {"of an int by IDs", &number, [](Variable& v) -> Variable& { return v(0, ID("x")); }, "int::x"},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Variable& answer = c.access(*c.value);
    EXPECT_EQ(ERR_NON_MEMBER, LastErrorCode()) << c.what;
    EXPECT_EQ(c.text, LastErrorText()) << c.what;
    EXPECT_EQ(ZV_EMPTY, answer.GetType()) << c.what;
    // The next round expects an empty answer again, so a value written to the sink must not
    // survive until the next miss.
    answer = 77;
  }
  EXPECT_EQ(ZV_OBJECT, k.GetType());
  EXPECT_EQ(1, Field(k, "x").GetLong());
  EXPECT_EQ(3, number.GetLong());
}

TEST_F(AccessTest, TheReportOfAMissingMemberIsCutTo79Characters) {
  std::string name(90, 'n');
  Variable number(1);
  number(name.c_str());
  EXPECT_EQ(ERR_NON_MEMBER, LastErrorCode());
  // "int::" takes 5 characters, which leaves 74 of the 90 for the name.
  EXPECT_EQ("int::" + name.substr(0, 74), LastErrorText());
}

// The hook and the handler below capture nothing, so they share their state through these two
// globals.
Object* g_lastThis = nullptr;
std::vector<Object*> g_thisDuringReports;

// While error 6 is reported the processor's current object is the value's
// heap object (none for a value without one); afterwards it is restored.
TEST_F(AccessTest, TheObjectThatLacksTheMemberIsCurrentWhileItIsReported) {
  // The hooks are global. The whole set is saved here and put back before the checks; otherwise
  // later tests would still run the replacement.
  OwnerHooks saved = ZelkOwnerHooks;
  g_lastThis = nullptr;
  g_thisDuringReports.clear();
  // Returning the previous object matters: it is what the caller can put back after the report,
  // and the last check expects null again.
  ZelkOwnerHooks.SetThis = [](Owner*, Object* object) {
    Object* previous = g_lastThis;
    g_lastThis = object;
    return previous;
  };
  Processor->Handler = [](int32_t) { g_thisDuringReports.push_back(g_lastThis); };
  Variable vector, number(1);
  vector.ExpandToVector(1);
  vector("x");
  ClearErrors();
  number("x");
  ZelkOwnerHooks = saved;
  // One entry for each report, in order: the vector's heap object, then null for the number, which
  // has none.
  EXPECT_EQ((std::vector<Object*>{vector.GetObject(), nullptr}), g_thisDuringReports);
  EXPECT_EQ(nullptr, g_lastThis);
}

// A script handler that clears the report (having supplied the member)
// earns a second look-up.
TEST_F(AccessTest, AHandlerThatClearsTheReportGetsASecondLookUp) {
  Variable k = New(K);
  Processor->Handler = [this](int32_t code) {
    // The handler is called for other codes as well and must supply the member only for this one.
    if (code != ERR_NON_MEMBER) return;
    // The member goes into the class's table, not into the instance, so the second look-up finds
    // it there with the value 9.
    auto* item = static_cast<VarTableUIDItem*>(K->GetClassMembers()->InsertWord(ID("late")));
    item->Value = 9;
    ClearErrorStatus();
  };
  EXPECT_EQ(9, k("late").GetLong());
  // The report stays listed although the handler cleared the error, and the second look-up adds
  // none.
  EXPECT_EQ((std::vector<int32_t>{ERR_NON_MEMBER}), ReportedCodes());
  EXPECT_FALSE(ErrorPending());
}

TEST_F(AccessTest, FieldsByIndexAndTheirDescription) {
  // Inherited fields come first: b of Base gets index 0 and x of Derived index 1, and
  // GetFieldsArray points to b.
  VarClass* base = Define("Base", {}, {"b"});
  VarClass* derived = Define("Derived", {base}, {"x"});
  Variable d = New(derived), pointer(&d), number(2);
  ASSERT_EQ(2, d.GetNumbFields());
  EXPECT_EQ(&Field(d, "b"), &d.GetFieldByIndex(0));
  EXPECT_EQ(&Field(d, "x"), &pointer.GetFieldByIndex(1));
  EXPECT_EQ(&Field(d, "b"), pointer.GetFieldsArray());
  FieldNameItem* item = d.GetFieldName(1);
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(ID("x"), item->GetName());
  EXPECT_EQ(ID("Derived"), item->GetOwnerName());
  EXPECT_EQ(nullptr, d.GetFieldName(2));
  EXPECT_EQ(1, d.GetFieldIndex(ID("x")));
  EXPECT_EQ(0, pointer.GetFieldIndex(ID("b")));
  EXPECT_EQ(0, d.GetFieldIndex(ID("Base"), ID("b")));
  // 0xFFFF means not found. With a class given, only the one that declares the field matches: b is
  // found under Base but not under Derived, although an instance of Derived has it.
  EXPECT_EQ(0xFFFF, d.GetFieldIndex(ID("Derived"), ID("b")));
  EXPECT_EQ(0xFFFF, d.GetFieldIndex(ID("missing")));
  EXPECT_FALSE(ErrorPending());

  Variable& beyond = d.GetFieldByIndex(2);
  EXPECT_EQ(ERR_OUT_OF_VECTOR, LastErrorCode());
  beyond = 1;
  EXPECT_EQ(ZV_OBJECT, d.GetType());
  ClearErrors();
  Variable& none = number.GetFieldByIndex(0);
  EXPECT_EQ(ERR_NON_OBJECT, LastErrorCode());
  none = 1;
  EXPECT_EQ(2, number.GetLong());
  EXPECT_EQ(0, number.GetNumbFields());
  EXPECT_EQ(nullptr, number.GetFieldsArray());
  EXPECT_EQ(nullptr, number.GetFieldName(0));
  EXPECT_EQ(0xFFFF, number.GetFieldIndex(ID("x")));
}

// ---------------------------------------------------------------- casts

std::string Shown(const Variable& v) {
  const char* name = Variable::GetTypeName(v.GetType());
  std::string text = name ? name : "?";
  char number[48];
  switch (v.GetType()) {
    case ZV_CHAR: snprintf(number, sizeof number, " %u (payload %d)", v.GetChar(), (int)v.GetLong()); break;
    case ZV_INT: snprintf(number, sizeof number, " %d", (int)v.GetLong()); break;
    case ZV_FLOAT: snprintf(number, sizeof number, " %.9g", v.GetFloat()); break;
    case ZV_DOUBLE: snprintf(number, sizeof number, " %.17g", v.GetDouble()); break;
    default: number[0] = 0; break;
  }
  return text + number;
}

TEST_F(AccessTest, CastBetweenNumberTypes) {
  struct Case {
    Variable value;
    ZVARTYPE to;
    const char* expected;
  };
  // Casts to char show the low byte: 300 - 256 = 44, and -1 gives 255. Fractions are cut toward
  // zero, so -2.7 becomes -2 and, as a char, 254. 16777217 is 2^24 + 1, one bit too long for a
  // float, and turns into 16777216. -1e10 lies below the int range and must give the lowest int.
  const Case cases[] = {
      {Variable((unsigned char)200), ZV_INT, "int 200"},
      {Variable((unsigned char)200), ZV_FLOAT, "float 200"},
      {Variable((unsigned char)200), ZV_DOUBLE, "double 200"},
      {Variable(300), ZV_CHAR, "char 44 (payload 300)"},
      {Variable(-1), ZV_CHAR, "char 255 (payload -1)"},
      {Variable(300), ZV_FLOAT, "float 300"},
      {Variable(16777217), ZV_FLOAT, "float 16777216"},
      {Variable(300), ZV_DOUBLE, "double 300"},
      {Variable(-2.7f), ZV_CHAR, "char 254 (payload -2)"},
      {Variable(-2.7f), ZV_INT, "int -2"},
      {Variable(-2.5f), ZV_DOUBLE, "double -2.5"},
      {Variable(3.9), ZV_CHAR, "char 3 (payload 3)"},
      {Variable(-3.9), ZV_INT, "int -3"},
      {Variable(0.1), ZV_FLOAT, "float 0.100000001"},
      {Variable(-1e10), ZV_INT, "int -2147483648"},
  };
  for (const Case& c : cases) {
    // The cast works in place, so it gets a copy and the table stays as it is.
    Variable value = c.value;
    EXPECT_EQ(c.to, value.CastTo(c.to)) << c.expected;
    EXPECT_EQ(c.expected, Shown(value));
  }
  Variable same(1.5);
  EXPECT_EQ(ZV_DOUBLE, same.CastTo(ZV_DOUBLE));
  EXPECT_FALSE(ErrorPending());
}

TEST_F(AccessTest, CastOfWhatIsNoNumberOrToWhatIsNoNumberType) {
  Variable yes;
  yes.SetTrue();
  Variable text(ZV_STRING, "7");
  // 0xFFFF is the failure answer in both halves. Only a number cast to a type that is no number
  // type also reports an error.
  EXPECT_EQ(0xFFFF, yes.CastTo(ZV_INT));
  EXPECT_EQ(0xFFFF, text.CastTo(ZV_DOUBLE));
  EXPECT_FALSE(ErrorPending()) << "a value that is no number is left alone silently";
  struct Case {
    Variable value;
    // Kept as a plain integer so that the table can mix bare type values with named ones.
    uint16_t to;
  };
  const Case cases[] = {
      {Variable(5), 12}, {Variable(5), ZV_STRING}, {Variable(5), ZV_BOOLEAN}, {Variable(1.5f), 2},
      {Variable((unsigned char)1), 24}, {Variable(2.0), 12},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Variable value = c.value;
    EXPECT_EQ(0xFFFF, value.CastTo((ZVARTYPE)c.to)) << c.to;
    EXPECT_EQ(ERR_CASTING_ERROR, LastErrorCode()) << c.to;
    EXPECT_EQ(Shown(c.value), Shown(value)) << c.to;
  }
}

TEST_F(AccessTest, CastOfARegisterNeverChangesTheVariableItDesignates) {
  Variable variable(7);
  VarRegister designating(&variable);
  // The register designates the variable, so the cast first gives it a value of its own and
  // converts that: the register ends up with double 7 while the variable stays int 7. A register
  // that already owns its value, like the second one, is converted directly.
  EXPECT_EQ(ZV_DOUBLE, CastTo(ZV_DOUBLE, designating));
  EXPECT_EQ(VarRegister::kOwnValue, designating.GetType());
  EXPECT_EQ("double 7", Shown(designating.GetVar()));
  EXPECT_EQ("int 7", Shown(variable));
  VarRegister owning(Variable(2.5f));
  EXPECT_EQ(ZV_INT, CastTo(ZV_INT, owning));
  EXPECT_EQ("int 2", Shown(owning.GetVar()));
  designating.Clear();
}

// ---------------------------------------------------------------- kinds of text

TEST_F(AccessTest, KindChangesOfTexts) {
  Variable f(ZV_SFUNC, "f();");
  // Between string and function the class ID changes along with the type, while the text stays the
  // same.
  f.ToString();
  EXPECT_EQ(ZV_STRING, f.GetType());
  EXPECT_EQ(CID_STRING, f.GetClassID());
  EXPECT_STREQ("f();", f.GetData());
  f.ToFunction();
  EXPECT_EQ(ZV_SFUNC, f.GetType());
  EXPECT_EQ(CID_SFUNCTION, f.GetClassID());
  EXPECT_STREQ("f();", f.GetData());
  Object* object = f.GetObject();
  f.ToRFunction();
  EXPECT_EQ(ZV_RFUNC, f.GetType());
  EXPECT_EQ(object, f.GetObject()) << "only the type word changes";
  f.ToFunction();
  EXPECT_EQ(ZV_SFUNC, f.GetType());
  // A string can become this kind directly, without being made a ZV_SFUNC first.
  Variable s(ZV_STRING, "g;");
  s.ToRFunction();
  EXPECT_EQ(ZV_RFUNC, s.GetType());
  EXPECT_STREQ("g;", s.GetData());
  EXPECT_FALSE(ErrorPending());

  Variable number(3), vector;
  vector.ExpandToVector(1);
  number.ToString();
  EXPECT_EQ(ERR_CASTING_ERROR, LastErrorCode());
  EXPECT_EQ(3, number.GetLong());
  ClearErrors();
  vector.ToFunction();
  EXPECT_EQ(ERR_CASTING_ERROR, LastErrorCode());
  EXPECT_EQ(ZV_VECTOR, vector.GetType());
}

TEST_F(AccessTest, ATextThatAPointerDesignatesIsDeferredAndStaysDesignated) {
  Variable s(ZV_STRING, "h;");
  Variable pointer(&s);
  // Kept to tell the two objects apart. While a pointer designates the text, the change of kind
  // gives s a new object with the same text; the old one stays with the pointer, marked as removed
  // and parked.
  Object* old = s.GetObject();
  s.ToFunction();
  EXPECT_EQ(ZV_SFUNC, s.GetType());
  EXPECT_STREQ("h;", s.GetData());
  EXPECT_NE(old, s.GetObject());
  EXPECT_EQ(old, pointer.GetObject());
  EXPECT_TRUE(old->IsRemoved());
  EXPECT_TRUE(Engine.IsParked(old));
  pointer.Clear();
  // Once the pointer lets go, the old object is no longer parked. Here old serves only as an
  // address and is not dereferenced any more.
  EXPECT_FALSE(Engine.IsParked(old));
}

// ---------------------------------------------------------------- values from text

TEST_F(AccessTest, ToNumberReadsTheText) {
  Variable value;
  Variable text(ZV_STRING, "2.5");
  value.ToNumber(text);
  EXPECT_EQ("double 2.5", Shown(value));

  std::string seen;
  // Replaces the reading of numbers and records what it is handed. The text comes with its length
  // and its leading blanks, so skipping them is left to the lexer.
  Ops.Lexer = [&seen](const char* text, int32_t length, Variable& result) {
    seen.assign(text, length);
    result = 42;
    return 1;
  };
  Variable k = New(K);
  k.GetObject()->SetString("  42");
  Variable pointer(&k);
  // The pointer leads to the instance and from there to its string part, which is what gets read.
  value.ToNumber(pointer);
  EXPECT_EQ("int 42", Shown(value));
  EXPECT_EQ("  42", seen);
  EXPECT_FALSE(ErrorPending());

  Variable number(5);
  value.ToNumber(number);
  EXPECT_EQ(ERR_CASTING_ERROR, LastErrorCode());
  EXPECT_EQ("int 42", Shown(value));
}

TEST_F(AccessTest, ToBooleanReadsTheWordsInCapitals) {
  Variable vector;
  vector.ExpandToVector(1);
  struct Case {
    Variable source;
    const char* expected;  // "unchanged" when the value keeps its old content
    uint16_t error;
  };
  // Blanks, control characters and \x1a around the word are skipped. The word is taken before the
  // rest is checked, so "TRUEx" sets true and still reports an error, while lower-case "true" is
  // no word at all. Numbers count as true unless they are zero; 0.25 is not cut to 0 first.
  const Case cases[] = {
      {Variable(ZV_STRING, " TRUE "), "true", 0},
      {Variable(ZV_STRING, "\x1a\tFALSE\r\n"), "false", 0},
      {Variable(ZV_STRING, "true"), "unchanged", ERR_CASTING_ERROR},
      {Variable(ZV_STRING, ""), "unchanged", ERR_CASTING_ERROR},
      {Variable(ZV_STRING, "TRUEx"), "true", ERR_CASTING_ERROR},
      {Variable(ZV_STRING, "FALSE  1"), "false", ERR_CASTING_ERROR},
      {Variable(0.0), "false", 0},
      {Variable(2), "true", 0},
      {Variable(0.25f), "true", 0},
      {vector, "unchanged", ERR_CASTING_ERROR},
  };
  for (const Case& c : cases) {
    ClearErrors();
    // Starts as a recognizable text, so that a value left alone can be told from one set to false.
    Variable value(ZV_STRING, "old");
    Variable source = c.source;
    value.ToBoolean(source);
    std::string shown = value.GetType() == ZV_BOOLEAN ? (value.GetLong() ? "true" : "false")
                        : value.GetType() == ZV_STRING && !strcmp(value.GetData(), "old") ? "unchanged"
                                                                                        : "?";
    EXPECT_EQ(c.expected, shown) << (&c - cases);
    EXPECT_EQ(c.error, LastErrorCode()) << (&c - cases);
  }
}

// ---------------------------------------------------------------- wide strings

TEST_F(AccessTest, MakeWStringFillsTheFieldDataOfAWStringInstance) {
  Define("WString", {}, {"Data"});
  // Stands in for the class's constructor. It gets the number of 16-bit units and makes Data two
  // bytes for each plus one: 2 * 2 + 1 = 5 for the text below.
  Engine.Constructor = [](VarClass*, Variable& value, VarRegister* args, int count) {
    ASSERT_EQ(1, count);
    Field(value, "Data").Init(ZV_STRING, 2 * args[0].GetVar().GetLongNumb() + 1);
  };
  // The zero ends the text and is not counted, which leaves two units.
  unsigned short text[] = {'h', 0x20AC, 0};
  Variable value(5);
  value.MakeWString(text);
  ASSERT_EQ(ZV_OBJECT, value.GetType());
  EXPECT_EQ(ID("WString"), value.GetClassID());
  Variable& data = Field(value, "Data");
  ASSERT_EQ(5, data.GetLen());
  // Each unit is stored low byte first, so 0x20AC becomes AC 20, and the fifth byte is the closing
  // zero.
  const unsigned char expected[] = {'h', 0, 0xAC, 0x20, 0};
  EXPECT_EQ(0, memcmp(expected, data.GetData(), 5));
  EXPECT_FALSE(ErrorPending());
}

TEST_F(AccessTest, WithoutAProcessorsClassMakeWStringLeavesTheValueEmpty) {
  unsigned short text[] = {'a', 0};
  // No class WString is defined here, so no instance can be made, yet the old value 5 is dropped
  // all the same.
  Variable value(5);
  value.MakeWString(text);
  EXPECT_EQ(ZV_EMPTY, value.GetType());
}

// ---------------------------------------------------------------- break points

TEST_F(AccessTest, ClearBreakPointsReachesEveryFunctionInsideTheValue) {
  // Gives a function two instructions with a break point at 1 and returns the code, so that the
  // test can query it after the clearing.
  auto Compiled = [](Variable& function) {
    BCode* code = new BCode;
    code->AddCode(BC_LDVAR, 0, 1);
    code->AddCode(BC_LDVAR, 0, 2);
    code->SetBreakPoint(1);
    function.GetFunction()->SetCode(code);
    return code;
  };
  // One function for each place that is searched: a vector's element, a field of an instance and
  // an element of its vector part. The fourth is only designated by the pointer in x and must keep
  // its break point.
  Variable vector;
  vector.ExpandToVector(2);
  vector[1] = Variable(ZV_SFUNC, "v;");
  Variable k = New(K);
  Field(k, "y") = Variable(ZV_SFUNC, "y;");
  k.GetObject()->SetVector(1);
  k.GetArray()[0] = Variable(ZV_SFUNC, "e;");
  Variable outside(ZV_SFUNC, "o;");
  Field(k, "x") = &outside;
  // The code is attached once the functions sit in their final places, so the pointers kept here
  // belong to the very functions that are searched.
  BCode* codes[] = {Compiled(vector[1]), Compiled(Field(k, "y")), Compiled(k.GetArray()[0]), Compiled(outside)};
  vector.ClearBreakPoints();
  k.ClearBreakPoints();
  EXPECT_EQ(0, codes[0]->IsBreakPoint(1));
  EXPECT_EQ(0, codes[1]->IsBreakPoint(1));
  EXPECT_EQ(0, codes[2]->IsBreakPoint(1));
  EXPECT_NE(0, codes[3]->IsBreakPoint(1)) << "what a pointer designates belongs to another value";
  // outside is declared after k and so is destroyed before it; the field must let go of it first.
  Field(k, "x").Clear();
}

// ---------------------------------------------------------------- conversion methods

TEST_F(AccessTest, AnInstanceIsReadAsANumberThroughItsConversionMethods) {
  // The answers do not fit their methods' names on purpose: 300 is cut to the char 44, 2.75 to the
  // int 2, and the String cannot serve as a number at all.
  Def(K, "Char", {}, Answer(Variable(300)));
  Def(K, "Integer", {}, Answer(Variable(2.75)));
  Def(K, "Double", {}, Answer(Variable(ZV_STRING, "1")));
  Variable k = New(K), pointer(&k);
  EXPECT_EQ(44, k.GetCharNumb());
  EXPECT_EQ(2, pointer.GetLongNumb());
  EXPECT_EQ(2, (int)k);
  EXPECT_FALSE(ErrorPending());
  // K has no method for float. The result is 0 with a single report, unlike [], where the missing
  // method itself is reported.
  EXPECT_EQ(0.0f, k.GetFloatNumb());
  EXPECT_EQ((std::vector<int32_t>{ERR_MUST_BE_NUMBER}), ReportedCodes()) << "no method: 75, never 31";
  ClearErrors();
  EXPECT_EQ(0.0, k.GetDoubleNumb()) << "the method's String is read as a number too";
  EXPECT_EQ(ERR_MUST_BE_NUMBER, LastErrorCode());
  // Integer is listed twice, for GetLongNumb and for the conversion to int, so both go through the
  // same method.
  EXPECT_EQ((std::vector<std::string>{"K::Char", "K::Integer", "K::Integer", "K::Double"}), Ops.Runs);
}

}  // namespace
