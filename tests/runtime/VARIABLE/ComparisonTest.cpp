// Comparison and logic of values: the natural order and equality of every
// pair of kinds, the relations, NaN, the comparison with a C string, the
// test for zero, the logical operators, and the methods of script classes
// that stand in for them.
#include <math.h>

#include <string>
#include <vector>

#include "Func.h"
#include "OperatorTest.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

// Does nothing: only its address is needed, to build the cfunc value.
void Handler(VarRegister&, VarRegister*, int, void*) {}

// One value of every kind, in the order of the tables below: e empty, b
// true, c char 200, i int 100, f float 2.5, d double 300, S String "ab",
// s sfunc, C cfunc, V Vector {1}, o instance, p pointer to a String "ab",
// r reference to a String "ab".
class Kinds {
 public:
  // Both sets of a table point at one target.
  Kinds(VarClass* cls, Variable& target)
      : Values{Variable(), Variable(), Variable((unsigned char)200), Variable(100), Variable(2.5f), Variable(300.0),
               Variable(ZV_STRING, "ab"), Variable(ZV_SFUNC, "f();"), Variable(nullptr, 0, (void*)&Handler),
               Variable(), Variable(*cls, nullptr, 0), Variable(), Variable()},
        Referenced(ZV_STRING, "ab") {
    // The slots left empty in the initializer list are filled here, since a boolean, a vector, a
    // pointer and a reference are each set up on a value that already exists.
    Values[1].SetTrue();
    Values[9].ExpandToVector(1);
    Values[9][0] = 1;
    // The pointer designates the caller's target, not a member of the set, so the p values of two
    // sets built on one target are equal. The target has to outlive both sets.
    Values[11] = &target;
    // Each set refers to its own String. The references of two sets therefore designate different
    // objects with the same text "ab", and can only compare equal by content.
    Values[12].Init(ZV_REFER, Referenced.GetObject());
  }
  // Referenced is declared after Values and so is destroyed before it. Clearing the values here
  // drops the reference in slot 12 while the String it designates still exists.
  ~Kinds() {
    for (Variable& v : Values) v.Clear();
  }

  // The initializer of Values, the letters of kNames and the rows and columns of the order table
  // all follow this count and one order. A new kind has to be added to each at the same position.
  static const int kCount = 13;
  Variable Values[kCount];

 private:
  Variable Referenced;
};

const char kNames[] = "ebcifdSsCVopr";

class ComparisonTest : public OperatorTest {
 protected:
  // K gets one field and no methods, so an instance has neither order nor logic until a test adds
  // methods with Def.
  void SetUp() override {
    OperatorTest::SetUp();
    K = Define("K", {}, {"x"});
  }
  // A method of a relation or of equality that answers the value.
  OperatorHandler Answer(Variable answer) {
    // The answer is captured by value, because the handler is called after Answer has returned.
    // Instance and arguments are ignored.
    return [answer](VarRegister& result, Variable*, VarRegister*, int) { result.Load(answer); };
  }
  VarClass* K = nullptr;
};

// '<', '=', '>': the three-way answer; '#': no order, error 31 and 0.
TEST_F(ComparisonTest, NaturalOrderOfEveryPairOfKinds) {
  // Rows are the left operand, columns the right one. Row c, column i is '>' because 200 > 100,
  // and row i, column c is '<'. The table is not symmetric: empty is below an instance or a
  // pointer, but with either of these on the left there is no order, not even against its own
  // kind.
  const char* table[Kinds::kCount] = {
      //        ebcifdSsCVopr
      /* e */  "=<<<<<<<<<<<<",
      /* b */  ">=###########",
      /* c */  ">#=>><#######",
      /* i */  ">#<=><#######",
      /* f */  ">#<<=<#######",
      /* d */  ">#>>>=#######",
      /* S */  ">#####=#####=",
      /* s */  ">######=#####",
      /* C */  ">#######=####",
      /* V */  ">########=###",
      /* o */  "#############",
      /* p */  "#############",
      /* r */  ">#####=#####=",
  };
  Variable target(ZV_STRING, "ab");
  Kinds left(K, target), right(K, target);
  for (int i = 0; i < Kinds::kCount; ++i) {
    for (int j = 0; j < Kinds::kCount; ++j) {
      std::string pair = std::string(1, kNames[i]) + " <> " + kNames[j];
      // An error left from the pair before would make this one show '#'.
      ClearErrors();
      int order = left.Values[i].Compare(right.Values[j]);
      // The error is tested first, since a failed comparison also answers 0 and would pass for
      // '='. Otherwise -1, 0 and 1 select the characters 0, 1 and 2 of the string, so Compare must
      // give exactly these three values.
      char shown = ErrorPending() ? '#' : "<=>"[order + 1];
      EXPECT_EQ(table[i][j], shown) << pair;
      if (shown == '#') {
        EXPECT_EQ(0, order) << pair;
        EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode()) << pair;
      }
    }
  }
}

// Equal and NotEqual never report: values of different kinds are simply
// unequal. A copy of an instance is equal to it; a pointer only to a
// pointer to the same object; a reference is what it designates.
TEST_F(ComparisonTest, EqualityOfEveryPairOfKinds) {
  Variable target(ZV_STRING, "ab");
  Kinds left(K, target), right(K, target);
  for (int i = 0; i < Kinds::kCount; ++i) {
    for (int j = 0; j < Kinds::kCount; ++j) {
      std::string pair = std::string(1, kNames[i]) + " == " + kNames[j];
      // Both S and r stand for the text "ab", hence the two extra pairs. The number kinds are
      // unequal here only because their values differ (200, 100, 2.5, 300); giving two of them the
      // same value would break this rule.
      bool expected = i == j || (kNames[i] == 'S' && kNames[j] == 'r') || (kNames[i] == 'r' && kNames[j] == 'S');
      ClearErrors();
      EXPECT_EQ(expected, left.Values[i].Equal(right.Values[j]) != 0) << pair;
      EXPECT_EQ(!expected, left.Values[i].NotEqual(right.Values[j]) != 0) << pair;
      EXPECT_EQ(expected, left.Values[i] == right.Values[j]) << pair;
      EXPECT_EQ(!expected, left.Values[i] != right.Values[j]) << pair;
      EXPECT_EQ(0, LastErrorCode()) << pair;
    }
  }
}

TEST_F(ComparisonTest, RelationsOfNumbersBooleansAndValuesWithoutOrder) {
  Variable yes, no;
  yes.SetTrue();
  no.SetFalse();
  struct Case {
    const char* what;
    Variable a, b;
    int greate, greateEq, low, lowEq;
    uint16_t error;
  };
  // An unordered pair answers 0, 1, 0, 1, just like equal operands, so only the error tells the
  // two cases apart.
  const Case cases[] = {
      {"char 200 > int 100", Variable((unsigned char)200), Variable(100), 1, 1, 0, 0, 0},
      {"int -1 < char 255", Variable(-1), Variable((unsigned char)255), 0, 0, 1, 1, 0},
      {"float 2.5 = double 2.5", Variable(2.5f), Variable(2.5), 0, 1, 0, 1, 0},
      {"true > false", yes, no, 1, 1, 0, 0, 0},
      {"true against 1: no order, counted equal", yes, Variable(1), 0, 1, 0, 1, ERR_METHOD_NOT_FOUND},
      {"String against int", Variable(ZV_STRING, "a"), Variable(5), 0, 1, 0, 1, ERR_METHOD_NOT_FOUND},
      {"int against String", Variable(5), Variable(ZV_STRING, "a"), 0, 1, 0, 1, ERR_METHOD_NOT_FOUND},
      {"empty below 0", Variable(), Variable(0), 0, 0, 1, 1, 0},
      {"ab below abc", Variable(ZV_STRING, "ab"), Variable(ZV_STRING, "abc"), 0, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    int answers[4];
    uint16_t errors[4];
    // The order must match the fields greate, greateEq, low and lowEq, because the answers are
    // checked by position.
    int (Variable::*relations[4])(const Variable&) const = {&Variable::Greate, &Variable::GreateEq, &Variable::Low,
                                                           &Variable::LowEq};
    for (int k = 0; k < 4; ++k) {
      // Clearing before each call makes every relation report for itself. An error kept from the
      // first one would hide a later one that stays silent.
      ClearErrors();
      answers[k] = (c.a.*relations[k])(c.b);
      errors[k] = LastErrorCode();
    }
    EXPECT_EQ(c.greate, answers[0]) << c.what;
    EXPECT_EQ(c.greateEq, answers[1]) << c.what;
    EXPECT_EQ(c.low, answers[2]) << c.what;
    EXPECT_EQ(c.lowEq, answers[3]) << c.what;
    for (uint16_t error : errors) EXPECT_EQ(c.error, error) << c.what;
    // The operators run as a second pass and have to give the same answers as the named methods.
    ClearErrors();
    EXPECT_EQ(c.greate, c.a > c.b) << c.what;
    EXPECT_EQ(c.greateEq, c.a >= c.b) << c.what;
    EXPECT_EQ(c.low, c.a < c.b) << c.what;
    EXPECT_EQ(c.lowEq, c.a <= c.b) << c.what;
  }
}

TEST_F(ComparisonTest, VectorsRelateElementByElement) {
  Variable a, b;
  a.ExpandToVector(2);
  b.ExpandToVector(2);
  a[0] = 1;
  b[0] = 1;
  a[1] = 2;
  b[1] = 3;
  // The first elements tie at 1, so the second ones decide: 2 against 3 makes a the lower vector.
  EXPECT_EQ(1, a.Low(b));
  EXPECT_EQ(0, a.Greate(b));
  EXPECT_EQ(-1, a.Compare(b));
  b[1] = 2;
  EXPECT_EQ(1, a.Equal(b));
  EXPECT_EQ(1, a.GreateEq(b));
  EXPECT_FALSE(ErrorPending());
}

// Equality treats an unordered pair as equal: a NaN equals every number.
TEST_F(ComparisonTest, ANaNIsEqualToEveryNumber) {
  Variable nan(NAN), doubleNan((double)NAN);
  // The list covers each number kind, a zero, and the NaN itself, so NaN is also checked against
  // NaN.
  const Variable numbers[] = {Variable(3), Variable((unsigned char)0), Variable(-1.5f), Variable(1e300), nan};
  for (const Variable& n : numbers) {
    EXPECT_EQ(1, nan.Equal(n));
    EXPECT_EQ(0, nan.NotEqual(n));
    EXPECT_EQ(1, doubleNan.Equal(n));
    EXPECT_EQ(1, n.Equal(nan));
  }
  EXPECT_EQ(1, nan == nan);
  EXPECT_EQ(0, nan != nan);
  // For two NaNs == and < both hold while >= does not. With a NaN, >= cannot be taken as "greater
  // or equal", nor < as excluding equality.
  EXPECT_EQ(1, nan < nan);
  EXPECT_EQ(1, nan <= nan);
  EXPECT_EQ(0, nan > nan);
  EXPECT_EQ(0, nan >= nan);
  EXPECT_EQ(1, Variable(0.0) == Variable(-0.0));
  EXPECT_EQ(1, Variable(0.0f).Equal(Variable(-0.0)));
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ComparisonTest, FunctionsAreEqualWhenTextAndCommentAgree) {
  Variable f(ZV_SFUNC, "x;"), g(ZV_SFUNC, "x;"), r(ZV_RFUNC, "x;");
  EXPECT_EQ(1, f.Equal(g));
  // The texts still agree, so from here on the comment alone makes the two functions differ.
  static_cast<GFunc*>(g.GetObject())->SetComment("other");
  EXPECT_EQ(0, f.Equal(g));
  EXPECT_EQ(1, f.NotEqual(g));
  EXPECT_EQ(0, f.Equal(r)) << "an sfunc is no rfunc";
}

TEST_F(ComparisonTest, APointerIsEqualOnlyToAPointerToTheSameObject) {
  Variable a(ZV_STRING, "same"), b(ZV_STRING, "same");
  // Both Strings hold the same text, so only the identity of the object can tell pb from pa.
  Variable pa(&a), pa2(&a), pb(&b);
  EXPECT_EQ(1, pa.Equal(pa2));
  EXPECT_EQ(0, pa.Equal(pb));
  // Equality does not follow the pointer: pa is unequal even to the String it points to, and no
  // error is raised.
  EXPECT_EQ(0, pa.Equal(a));
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ComparisonTest, CompareWithACString) {
  struct Case {
    Variable value;
    const char* text;
    int expected;
    uint16_t error;
  };
  // The first differing byte decides before the length does, so "b" is above "abc". Byte 0xE9 is
  // 233 and above 'z' (122); as a signed char it would be -23 and below. An empty value is lower
  // than even an empty text. A number answers 0 together with an error, so 0 alone does not prove
  // equality.
  const Case cases[] = {
      {Variable(ZV_STRING, "ab"), "abc", -1, 0},
      {Variable(ZV_STRING, "abd"), "abc", 1, 0},
      {Variable(ZV_STRING, "abc"), "abc", 0, 0},
      {Variable(ZV_STRING, "b"), "abc", 1, 0},
      {Variable(ZV_STRING, "\xe9"), "z", 1, 0},  // bytes compare unsigned
      {Variable(ZV_SFUNC, "f"), "f", 0, 0},
      {Variable(), "", -1, 0},
      {Variable(7), "7", 0, ERR_MUST_BE_STRING},
  };
  for (const Case& c : cases) {
    ClearErrors();
    EXPECT_EQ(c.expected, c.value.Compare(c.text)) << c.text;
    EXPECT_EQ(c.error, LastErrorCode()) << c.text;
  }
  ClearErrors();
  Variable s(ZV_STRING, "abc");
  EXPECT_EQ(1, s == "abc");
  EXPECT_EQ(1, s < "abd");
  EXPECT_EQ(1, s >= "ab");
  EXPECT_EQ(0, s != "abc");
}

TEST_F(ComparisonTest, IsZero) {
  struct Case {
    Variable value;
    int zero;
  };
  // NaN counts as zero, in line with its equality to every number. 1e-300 does not, though it
  // would become 0 if narrowed to float. An empty String and an empty value are simply not zero
  // and raise no error.
  const Case cases[] = {
      {Variable((unsigned char)0), 1}, {Variable(0), 1},         {Variable(-0.0f), 1},
      {Variable((double)NAN), 1},      {Variable(0.5f), 0},      {Variable(-1), 0},
      {Variable(ZV_STRING, ""), 0},    {Variable(), 0},          {Variable(1e-300), 0},
  };
  // The cases carry no text, so a failure is labelled with the index of its case.
  for (const Case& c : cases) EXPECT_EQ(c.zero, c.value.IsZero()) << (&c - cases);
  EXPECT_FALSE(ErrorPending());

  Variable k = New(K);
  EXPECT_EQ(0, k.IsZero());
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
  ClearErrors();
  // The instance k existed before this definition and still finds the method.
  Def(K, "IsZero", {}, Answer(Variable(1)));
  EXPECT_EQ(1, k.IsZero());
  // Unlike equality, IsZero goes through a pointer to the instance and its method.
  Variable pointer(&k);
  EXPECT_EQ(1, pointer.IsZero());
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ComparisonTest, LogicalOperatorsOnBooleans) {
  Variable yes, no, one(1);
  yes.SetTrue();
  no.SetFalse();
  struct Case {
    const char* what;
    int answer;
    // A plain function pointer is enough because the lambdas below capture nothing.
    int (*run)(const Variable&, const Variable&);
    const Variable &a, &b;
    uint16_t error;
  };
  // An overloaded || gets no short circuit from the language: both operands are evaluated before
  // the call. That a right operand goes unchecked in some cases is the operator's own doing.
  auto orOp = [](const Variable& a, const Variable& b) { return a || b; };
  auto andOp = [](const Variable& a, const Variable& b) { return a && b; };
  // C++ has no ^^ operator, so the exclusive or is reached through a named function.
  auto xorOp = [](const Variable& a, const Variable& b) { return VariablePeer::oLogXOR(a, b); };
  // An operand that is no boolean counts as false and raises an error, but the right one is looked
  // at only when the left one leaves the answer open. So "true || int" and "false && int" raise
  // nothing, while "int ^^ true" is false ^^ true, which gives 1 with an error.
  const Case cases[] = {
      {"true || int", 1, orOp, yes, one, 0},
      {"false || true", 1, orOp, no, yes, 0},
      {"false || false", 0, orOp, no, no, 0},
      {"int || true", 1, orOp, one, yes, ERR_MUST_BE_BOOLEAN},
      {"false || int", 0, orOp, no, one, ERR_MUST_BE_BOOLEAN},
      {"false && int", 0, andOp, no, one, 0},
      {"true && true", 1, andOp, yes, yes, 0},
      {"true && int", 0, andOp, yes, one, ERR_MUST_BE_BOOLEAN},
      {"int && true", 0, andOp, one, yes, ERR_MUST_BE_BOOLEAN},
      {"true ^^ false", 1, xorOp, yes, no, 0},
      {"true ^^ true", 0, xorOp, yes, yes, 0},
      {"int ^^ true", 1, xorOp, one, yes, ERR_MUST_BE_BOOLEAN},
  };
  for (const Case& c : cases) {
    ClearErrors();
    EXPECT_EQ(c.answer, c.run(c.a, c.b)) << c.what;
    EXPECT_EQ(c.error, LastErrorCode()) << c.what;
  }
  ClearErrors();
  EXPECT_EQ(0, !yes);
  EXPECT_EQ(1, !no);
  EXPECT_FALSE(ErrorPending());
  // The int counts as false, so its negation is 1, again with an error.
  EXPECT_EQ(1, !one);
  EXPECT_EQ(ERR_MUST_BE_BOOLEAN, LastErrorCode());
}

// ---------------------------------------------------------------- methods

TEST_F(ComparisonTest, AnInstanceOrdersThroughItsThreeWayMethod) {
  // The method gives a plain difference, which Compare reduces to its sign: against 3 it gives 4
  // and Compare answers 1, against 9 it gives -2 and Compare answers -1. It is declared for
  // numbers only.
  Def(K, "<>", {ZV_NUMBER}, [](VarRegister& result, Variable*, VarRegister* args, int) {
    result = (int)(7 - args[0].GetVar().GetLongNumb());  // the instance counts as 7
  });
  Variable k = New(K), pointer(&k);
  EXPECT_EQ(1, k.Compare(Variable(3)));
  EXPECT_EQ(-1, pointer.Compare(Variable(9)));
  EXPECT_EQ(0, k.Compare(Variable(7)));
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(0, k.Compare(Variable(ZV_STRING, "x"))) << "no overload for a String";
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
}

TEST_F(ComparisonTest, ANumberAgainstAnInstanceAsksTheGlobalOperators) {
  Variable k = New(K), yes;
  yes.SetTrue();
  // The parameter words describe two operands: a number, then an object followed by the ID of its
  // class.
  Def(System(), "<>", {ZV_NUMBER, ZV_OBJECT, ID("K")}, Answer(Variable(-5)));
  Def(System(), "<", {ZV_NUMBER, ZV_OBJECT, ID("K")}, Answer(yes));
  EXPECT_EQ(-1, Variable(1).Compare(k));
  EXPECT_EQ(1, Variable(1).Low(k));
  // The global <> is defined for this pair, yet > is not derived from it.
  EXPECT_EQ(0, Variable(1).Greate(k)) << "no global >: no order";
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
  // The failed > left no entry, and < ran its own method without going through <>.
  EXPECT_EQ((std::vector<std::string>{"Zelk::<>", "Zelk::<"}), Ops.Runs);
}

TEST_F(ComparisonTest, RelationMethodsMustGiveABoolean) {
  Variable yes;
  yes.SetTrue();
  Def(K, "<", {kParamAny}, Answer(yes));
  Def(K, ">", {kParamAny}, Answer(Variable(1)));
  Def(K, "==", {kParamAny}, Answer(Variable(1)));
  Def(K, "!=", {kParamAny}, Answer(yes));
  Variable k = New(K);
  EXPECT_EQ(1, k.Low(Variable(0)));
  EXPECT_EQ(1, k.NotEqual(Variable(0)));
  EXPECT_FALSE(ErrorPending());
  // The method ran and gave the int 1, but only a boolean is accepted: the answer becomes 0 with
  // an error. Equality, silent for the built-in kinds, reports in the same way when its method
  // gives no boolean.
  EXPECT_EQ(0, k.Greate(Variable(0)));
  EXPECT_EQ(ERR_MUST_BE_BOOLEAN, LastErrorCode());
  ClearErrors();
  EXPECT_EQ(0, k.Equal(Variable(0)));
  EXPECT_EQ(ERR_MUST_BE_BOOLEAN, LastErrorCode());
  ClearErrors();
  // Both < and == are defined for K, but <= is not put together from them.
  EXPECT_EQ(0, k.LowEq(Variable(0))) << "without a method an instance has no order";
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
}

TEST_F(ComparisonTest, AStringAgainstAnotherKindAsksTheStringClass) {
  // The methods are added to the built-in String class itself.
  VarClass* string = ClassRegistry::_GetClass(CID_STRING);
  Variable yes;
  yes.SetTrue();
  Def(string, "<", {ZV_INT}, Answer(yes));
  Def(string, "==", {ZV_INT}, Answer(yes));
  Variable s(ZV_STRING, "x");
  EXPECT_EQ(1, s.Low(Variable(5)));
  EXPECT_EQ(1, s.Equal(Variable(5)));
  // The same pair is now both equal and unequal: != does not negate the answer of the == method.
  // The list of runs below shows that it called no method at all.
  EXPECT_EQ(1, s.NotEqual(Variable(5))) << "no != method: unequal";
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ((std::vector<std::string>{"String::<", "String::=="}), Ops.Runs);
}

TEST_F(ComparisonTest, LogicalMethodsOfAnInstance) {
  Variable yes, no;
  yes.SetTrue();
  no.SetFalse();
  Def(K, "!", {}, Answer(yes));
  Def(K, "||", {kParamAny}, Answer(no));
  Def(K, "&&", {kParamAny}, Answer(yes));
  Def(K, "^^", {kParamAny}, Answer(Variable(2)));
  Variable k = New(K), pointer(&k);
  EXPECT_EQ(1, !k);
  // The answers of the methods are the opposite of what the rule for booleans would give (true on
  // the right makes || true, false makes && false), so they prove that the methods decided.
  EXPECT_EQ(0, k || yes);
  EXPECT_EQ(1, pointer && no);
  EXPECT_FALSE(ErrorPending());
  // The method gives the int 2, which is no boolean, so the answer is 0 with an error.
  EXPECT_EQ(0, VariablePeer::oLogXOR(k, yes));
  EXPECT_EQ(ERR_MUST_BE_BOOLEAN, LastErrorCode());
}

TEST_F(ComparisonTest, WithoutLogicalMethodsAnInstanceFollowsTheRuleForBooleans) {
  Variable yes;
  yes.SetTrue();
  Variable k = New(K);
  // Unlike the negation of an int, which answers 1, that of an instance without the method answers
  // 0.
  EXPECT_EQ(0, !k);
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
  ClearErrors();
  EXPECT_EQ(1, k || yes) << "the instance counts as false";
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
}

}  // namespace
