// The vector operations of values: appending, concatenation, insertion,
// replacement, removal, resizing, indexing and the construction of the class
// Vector, on Vector values and through pointers; and the comparison of values
// that vectors use for their elements.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "Func.h"
#include "ValueTest.h"
#include "VarRegister.h"
#include "Vector.h"
#include "ZelkError.h"

namespace {

using VarVectorTest = ValueTest;

// The sized constructor makes the elements and the loop fills them by position. An empty list
// still gives a value of type ZV_VECTOR, with dimension 0, which Show prints as "()" and not as
// "_".
Variable IntVector(const std::vector<int32_t>& values) {
  Variable v(ZV_VECTOR, (int32_t)values.size());
  for (size_t i = 0; i < values.size(); ++i) v[(int32_t)i] = values[i];
  return v;
}

// A compact picture of a value: ints as numbers, Strings quoted, vectors in
// parentheses, empty as "_".
std::string Show(const Variable& v) {
  // The switch goes by the stored type and does not follow pointers or references. Either would
  // come out as its type number in angle brackets, so a test that expects a nested picture fails
  // if an element is a pointer in place of the vector itself.
  switch (v.GetType()) {
    case ZV_EMPTY: return "_";
    case ZV_INT: return std::to_string(v.GetLong());
    case ZV_STRING: return "'" + std::string(v.GetData()) + "'";
    case ZV_VECTOR: {
      std::string out = "(";
      // The comma is put before each element but the first. At dimension 0 the loop does not run,
      // so GetArray, which may then be null, is not indexed.
      for (int32_t i = 0; i < v.GetDim(); ++i) out += (i ? "," : "") + Show(v.GetArray()[i]);
      return out + ")";
    }
    default: return "<" + std::to_string(v.GetType()) + ">";
  }
}

// Every element, at any depth, that owns a heap object is its owner.
bool SelvesHold(const Variable& v) {
  // An object keeps the address of the Variable that owns it. When elements are shifted or their
  // array moves to another place, that address must be rewritten to the new slot. A record carried
  // over without this step still shows the right content, and only this check finds it.
  if (IsOwningType(v.GetType()) && v.GetObject()->GetSelf() != &v) return false;
  if (v.GetType() != ZV_VECTOR) return true;
  for (int32_t i = 0; i < v.GetDim(); ++i)
    if (!SelvesHold(v.GetArray()[i])) return false;
  return true;
}

// ------------------------------------------------------------ appending

TEST_F(VarVectorTest, AppendMakesAVectorOfWhatWasThere) {
  // The result is the new dimension. An empty start contributes no element, so it gives 1 and
  // "('v')", while 5 becomes element 0 and gives 2. A vector is extended and is not wrapped again.
  struct Case {
    Variable start;
    int32_t result;
    std::string after;
  };
  const Case cases[] = {
      {Variable(), 1, "('v')"},
      {Variable(5), 2, "(5,'v')"},
      {Variable(ZV_STRING, "s"), 2, "('s','v')"},
      {IntVector({1, 2}), 3, "(1,2,'v')"},
      {IntVector({}), 1, "('v')"},
  };
  for (const Case& c : cases) {
    Variable v = c.start;
    Variable value(ZV_STRING, "v");
    EXPECT_EQ(v.vAppend(value), c.result) << c.after;
    EXPECT_EQ(Show(v), c.after);
    // The class ID is a field of its own beside the type, and a change of type does not by itself
    // rewrite it. A start such as 5 must therefore have both set when it turns into a vector.
    EXPECT_EQ(v.GetStoredClassID(), CID_VECTOR);
    EXPECT_EQ(Show(value), "'v'");
    EXPECT_TRUE(SelvesHold(v));
  }
}

TEST_F(VarVectorTest, MoveAppendEmptiesTheValue) {
  struct Case {
    Variable start;
    std::string after;
  };
  const Case cases[] = {{Variable(), "('v')"}, {Variable(5), "(5,'v')"}, {IntVector({1}), "(1,'v')"}};
  for (const Case& c : cases) {
    Variable v = c.start;
    Variable value(ZV_STRING, "v");
    // Unlike vAppend, which leaves the argument as it was, this takes the String over, so the
    // argument must end empty; otherwise two values would claim one object.
    v.vMoveAppend(value);
    EXPECT_EQ(Show(v), c.after);
    EXPECT_EQ(value.GetType(), ZV_EMPTY);
    EXPECT_TRUE(SelvesHold(v));
  }
}

TEST_F(VarVectorTest, AppendOfItsOwnElementSurvivesTheMoveOfTheArray) {
  Variable v(ZV_VECTOR, 1);
  v[0] = "e";
  // The argument is a reference into the very array that has to grow. If the array were moved
  // before the element was read, the reference would point at old storage. Starting from one
  // element, the calls return 2 up to 51, enough growth to make such a move likely.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(v.vAppend(v[0]), i + 2);
  for (int32_t i = 0; i < v.GetDim(); ++i) ASSERT_EQ(Show(v[i]), "'e'") << i;
  EXPECT_TRUE(SelvesHold(v));
}

TEST_F(VarVectorTest, AppendOfItselfAppendsItsOldSelf) {
  Variable v = IntVector({1, 2});
  // The appended element is the value as it was before the call, (1,2), and so the nesting ends
  // there. The moving form below cannot empty its argument, because that is also the target, so it
  // too appends a copy of the old three elements.
  EXPECT_EQ(v.vAppend(v), 3);
  EXPECT_EQ(Show(v), "(1,2,(1,2))");
  EXPECT_EQ(v.vMoveAppend(v), 4);
  EXPECT_EQ(Show(v), "(1,2,(1,2),(1,2,(1,2)))");
  EXPECT_TRUE(SelvesHold(v));
}

TEST_F(VarVectorTest, AppendThroughAPointerGrowsTheVectorItDesignates) {
  Variable v = IntVector({1});
  Variable p(&v);
  Variable two(2);
  // The pointer is followed before the type is judged. Were p taken as a plain value that is not a
  // vector, it would be wrapped as 5 is in the first test, and v would stay "(1)".
  EXPECT_EQ(p.vAppend(two), 2);
  EXPECT_EQ(p.GetType(), ZV_POINTER);
  EXPECT_EQ(Show(v), "(1,2)");
}

// ------------------------------------------------------------ concatenation

TEST_F(VarVectorTest, ConcatOfItselfDoublesIt) {
  Variable v = IntVector({1, 2, 3});
  // The number of elements to copy has to be settled before the vector grows, or the copying would
  // run on into what it has just added. Here 3 become 6.
  EXPECT_EQ(v.vConcat(v), 6);
  EXPECT_EQ(Show(v), "(1,2,3,1,2,3)");
  Variable p(&v);
  // The same vector arrives under another name. The two Variables have different addresses, so the
  // overlap shows only once the pointer is followed. The 6 elements become 12.
  EXPECT_EQ(v.vConcat(p), 12);
  EXPECT_EQ(Show(v), "(1,2,3,1,2,3,1,2,3,1,2,3)");
  // Moving a vector into itself cannot empty it: it is copied.
  Variable w = IntVector({4});
  EXPECT_EQ(w.vMoveConcat(w), 2);
  EXPECT_EQ(Show(w), "(4,4)");
}

TEST_F(VarVectorTest, EditingANonVectorIsError77) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, which gives operations with
    // different parameter lists one shape. vAppend has no row because it accepts a value that is
    // not a vector and wraps it.
    int32_t (*edit)(Variable& target, Variable& value);
  };
  const Case cases[] = {
      {"vConcat", [](Variable& t, Variable& x) { return t.vConcat(x); }},
      {"vMoveConcat", [](Variable& t, Variable& x) { return t.vMoveConcat(x); }},
      {"vInsert", [](Variable& t, Variable& x) { return t.vInsert(x, 0, 0); }},
      {"vInsertElem", [](Variable& t, Variable& x) { return t.vInsertElem(x, 0, 0); }},
      {"vReplace", [](Variable& t, Variable& x) { return t.vReplace(x, 0, 0); }},
      {"vRemove", [](Variable& t, Variable&) { return t.vRemove(0, 0); }},
  };
  for (const Case& c : cases) {
    // Each operation meets an empty value, an int, a String and a script object without a vector
    // part. The errors are cleared for each pair, so the code read afterwards belongs to that one
    // call and not to an earlier row.
    for (Variable target : {Variable(), Variable(5), Variable(ZV_STRING, "s"), MakeInstance()}) {
      ClearErrors();
      Variable value(1);
      EXPECT_EQ(c.edit(target, value), 0) << c.name;
      EXPECT_EQ(LastErrorCode(), ERR_MUST_BE_VECTOR) << c.name << " on type " << target.GetType();
      EXPECT_NE(target.GetType(), ZV_VECTOR);
    }
  }
}

// A script object with a vector part, answering through the virtual
// operations only, as instances of Vector-derived classes do.
class VectorPartInstance : public Object {
 public:
  explicit VectorPartInstance(Variable* self) : Object(nullptr, self) {}
  int IsVector() const override { return 1; }
  Variable* GetArray() override { return Part.GetArray(); }
  int32_t GetDim() const override { return Part.GetDim(); }
  Variable& operator[](int32_t index) override { return Part[index]; }
  void SetVector(int32_t dimension) override { Part.SetVector(dimension); }

 private:
  // The elements live here, while the value that owns the instance has type ZV_OBJECT. The
  // overrides above forward to this member, so an edit that relied on the type ZV_VECTOR, or on
  // the object being a Vector, would not reach it.
  Vector Part;
};

TEST_F(VarVectorTest, AScriptObjectsVectorPartIsEditedThroughItsObject) {
  Variable object;
  // SetRaw fills in type, payload and class ID directly. The payload is a 32-bit word, so the
  // address of the object must fit in it, and the object is given &object as its owner when it is
  // constructed.
  object.SetRaw(ZV_OBJECT, (uint32_t)(uintptr_t) new VectorPartInstance(&object), kTestClassID);
  Variable pair = IntVector({1, 2});
  Variable three(3);
  // The contents go from (1,2) to (1,2,3), then (1,2,3,1) by inserting a copy of element 0 at the
  // end, (3,2,3,1) by the replacement, (3,3,1) by the removal, and a last empty element from
  // SetDim.
  EXPECT_EQ(object.vConcat(pair), 2);
  EXPECT_EQ(object.vAppend(three), 3);
  EXPECT_EQ(object.vInsert(object[0], 3, 0), 4);
  EXPECT_EQ(object.vReplace(three, 0, 0), 4);
  EXPECT_EQ(object.vRemove(1, 1), 3);
  object.SetDim(4);
  EXPECT_EQ(object.GetDim(), 4);
  std::string shown;
  for (int32_t i = 0; i < object.GetDim(); ++i) shown += Show(object.GetArray()[i]) + " ";
  EXPECT_EQ(shown, "3 3 1 _ ");
  EXPECT_EQ(LastErrorCode(), 0);
  // Indexing by a value asks the class for its `[]` first (this class has
  // none, which is reported), then reads the vector part.
  EXPECT_EQ(object[Variable(1)].GetLong(), 3);
  EXPECT_EQ(LastErrorCode(), ERR_METHOD_NOT_FOUND);
  ClearErrors();
  Variable p(&object);
  EXPECT_EQ(p.vAppend(three), 5);
  EXPECT_EQ(object.GetType(), ZV_OBJECT);
  EXPECT_EQ(LastErrorCode(), 0);
  // The pointer is released first, so that no pointer is left on the object when its owner lets go
  // of it.
  p.Clear();
  object.Clear();
}

// ------------------------------------------------------------ insertion and replacement

TEST_F(VarVectorTest, InsertOfItsOwnElementBeforeIt) {
  Variable v = IntVector({10, 20, 30});
  // Making room at 0 shifts the source from index 2 to index 3, yet the inserted value must be the
  // 30 it held at the call. A reference read after the shift would find 20.
  EXPECT_EQ(v.vInsert(v[2], 0, 0), 4);
  EXPECT_EQ(Show(v), "(30,10,20,30)");
  // vInsert splices the elements of a vector, so 4 and 4 give 8, with the old contents standing
  // from index 1 on. vInsertElem below puts the whole vector in as one element, so 2 become 3.
  EXPECT_EQ(v.vInsert(v, 1, 0), 8);
  EXPECT_EQ(Show(v), "(30,30,10,20,30,10,20,30)");
  Variable w = IntVector({1, 2});
  EXPECT_EQ(w.vInsertElem(w, 1, 0), 3);
  EXPECT_EQ(Show(w), "(1,(1,2),2)");
  EXPECT_TRUE(SelvesHold(w));
}

TEST_F(VarVectorTest, ReplaceAtOneWithFourElementsOverwritesOneAndTwo) {
  Variable v = IntVector({1, 2, 3});
  Variable four = IntVector({7, 8, 9, 10});
  // Replacing never lengthens the vector. From index 1 there are two places, which take 7 and 8,
  // while 9 and 10 are dropped.
  EXPECT_EQ(v.vReplace(four, 1, 0), 3);
  EXPECT_EQ(Show(v), "(1,7,8)");
  // Source and target overlap. Copying forward in place would write 1 to index 1 and then read
  // that same 1 for index 2, giving (1,1,1); the old 7 has to be read before it is overwritten.
  EXPECT_EQ(v.vReplace(v, 1, 0), 3);
  EXPECT_EQ(Show(v), "(1,1,7)");
  // An index equal to the dimension is out of range for replacing, though vInsert accepts it as
  // the end. The vector and its dimension stay as they were.
  EXPECT_EQ(v.vReplace(four, 3, 0), 3);
  EXPECT_EQ(LastErrorCode(), ERR_OUT_OF_VECTOR);
}

TEST_F(VarVectorTest, InsertByReferenceFollowsItUnlessMoving) {
  Variable text(ZV_STRING, "t");
  Variable ref;
  ref.Init(ZV_REFER, text.GetObject());
  Variable v = IntVector({1});
  // With 0 as the last argument the value is copied, and copying a reference copies the String it
  // designates. With 1, as below, the record itself moves, so the element is the reference and ref
  // is left empty.
  EXPECT_EQ(v.vInsert(ref, 0, 0), 2);
  EXPECT_EQ(v[0].GetType(), ZV_STRING);
  EXPECT_EQ(v.vInsertElem(ref, 0, 1), 3);
  EXPECT_EQ(v[0].GetType(), ZV_REFER);
  EXPECT_EQ(ref.GetType(), ZV_EMPTY);
  v.Clear();
}

// ------------------------------------------------------------ removal and resizing

TEST_F(VarVectorTest, RemoveOfEverythingLeavesNoArray) {
  Variable v = IntVector({1, 2, 3, 4});
  // Five elements from index 2 reach past the end, and the call is refused as a whole: nothing is
  // removed, not even the two that exist.
  EXPECT_EQ(v.vRemove(2, 5), 4);
  EXPECT_EQ(LastErrorCode(), ERR_OUT_OF_VECTOR);
  EXPECT_EQ(v.vRemove(0, 4), 0);
  EXPECT_EQ(v.GetType(), ZV_VECTOR);
  EXPECT_EQ(v.GetDim(), 0);
  // A vector of dimension 0 has no array at all, so code that walks the elements must go by GetDim
  // and not expect a pointer here.
  EXPECT_EQ(v.GetArray(), nullptr);
}

TEST_F(VarVectorTest, SetDimResizesVectorsAndRefusesOthers) {
  struct Case {
    Variable start;
    int32_t n;
    std::string after;
    uint16_t error;
  };
  // New places are filled with empty values. A refused size leaves the old elements in place, and
  // the error tells a negative size from one above kMaxVectorDim.
  const Case cases[] = {
      {IntVector({1, 2}), 3, "(1,2,_)", 0},
      {IntVector({1, 2}), 1, "(1)", 0},
      {IntVector({1, 2}), -1, "(1,2)", ERR_NEGATIVE_VALUE},
      {IntVector({1, 2}), kMaxVectorDim + 1, "(1,2)", ERR_OUT_OF_MEMORY},
      {Variable(5), 3, "5", ERR_MUST_BE_VECTOR},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Variable v = c.start;
    v.SetDim(c.n);
    EXPECT_EQ(Show(v), c.after) << c.n;
    EXPECT_EQ(LastErrorCode(), c.error) << c.n;
  }
  Variable v = IntVector({1});
  Variable p(&v);
  p.SetDim(2);
  EXPECT_EQ(Show(v), "(1,_)");
}

// ------------------------------------------------------------ expansion

TEST_F(VarVectorTest, ExpandToVectorReplacesEveryLeaf) {
  struct Case {
    Variable start;
    std::string after;
  };
  // The old leaf is discarded, not kept as the first element: 7 becomes (_,_). An empty vector has
  // no leaves, so it stays "()" instead of receiving two elements.
  const Case cases[] = {
      {Variable(7), "(_,_)"},
      {Variable(), "(_,_)"},
      {IntVector({}), "()"},
      {IntVector({1, 2}), "((_,_),(_,_))"},
  };
  for (const Case& c : cases) {
    Variable v = c.start;
    v.ExpandToVector(2);
    EXPECT_EQ(Show(v), c.after);
    EXPECT_EQ(v.GetStoredClassID(), CID_VECTOR);
  }
  Variable nested = IntVector({1, 2});
  nested[1] = "s";
  Variable inner = IntVector({3});
  nested.vAppend(inner);
  // The value is (1,'s',(3)) before the call. Each leaf gains one level at its own depth, so the 3
  // inside the inner vector ends one level deeper than the 1 beside it.
  nested.ExpandToVector(1);
  EXPECT_EQ(Show(nested), "((_),(_),((_)))");
  EXPECT_TRUE(SelvesHold(nested));
}

TEST_F(VarVectorTest, VariableToVector1WrapsTheValue) {
  Variable v(ZV_STRING, "s");
  Object* o = v.GetObject();
  EXPECT_EQ(&v.VariableToVector1(), &v);
  EXPECT_EQ(Show(v), "('s')");
  // The String object itself passes into element 0 without being copied. Its owner changes from v
  // to v[0], which the next check confirms.
  EXPECT_EQ(v[0].GetObject(), o);
  EXPECT_EQ(o->GetSelf(), &v[0]);
  EXPECT_EQ(v.GetStoredClassID(), CID_VECTOR);
}

// ------------------------------------------------------------ construction

class VectorConstruction : public ValueTest {
 protected:
  // The arguments are turned into an array of registers, because the constructor of a class takes
  // a pointer and a count. An empty list passes the count 0.
  Variable Construct(const std::vector<Variable>& arguments) {
    std::vector<VarRegister> args;
    for (const Variable& a : arguments) args.emplace_back(a);
    return Variable(*Services.Class(CID_VECTOR), args.data(), (int)args.size());
  }
};

TEST_F(VectorConstruction, NumbersGiveNestedVectorsOfEmptyValues) {
  struct Case {
    std::vector<Variable> args;
    std::string shape;
  };
  // The arguments are dimensions from the outermost inwards: 2, 1, 2 gives two vectors of one
  // vector of two empty values. A fraction is cut off, so 2.5 makes two elements.
  const Case cases[] = {
      {{Variable(3)}, "(_,_,_)"},
      {{Variable(2.5)}, "(_,_)"},
      {{Variable(0)}, "()"},
      {{Variable(2), Variable(3)}, "((_,_,_),(_,_,_))"},
      {{Variable(2), Variable(1), Variable(2)}, "(((_,_)),((_,_)))"},
  };
  for (const Case& c : cases) {
    Variable v = Construct(c.args);
    EXPECT_EQ(Show(v), c.shape);
    EXPECT_EQ(v.GetStoredClassID(), CID_VECTOR);
    EXPECT_EQ(LastErrorCode(), 0) << c.shape;
    EXPECT_TRUE(SelvesHold(v));
  }
  Variable nest = Construct({Variable(2), Variable(3), Variable(4)});
  ASSERT_EQ(nest.GetDim(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(nest[i].GetDim(), 3);
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(Show(nest[i][j]), "(_,_,_,_)");
  }
}

TEST_F(VectorConstruction, AVectorArgumentIsCopiedDeep) {
  Variable source = IntVector({1, 2});
  source[1] = "two";
  Variable v = Construct({source});
  EXPECT_EQ(Show(v), "(1,'two')");
  // Equal text is not enough here: the String must be another object, or both vectors would
  // release the same one.
  EXPECT_NE(v[1].GetObject(), source[1].GetObject());
  EXPECT_TRUE(SelvesHold(v));
}

TEST_F(VectorConstruction, FailuresLeaveTheValueEmpty) {
  struct Case {
    std::vector<Variable> args;
    uint16_t error;  // the first error reported
  };
  const Case cases[] = {
      {{Variable(ZV_STRING, "text")}, ERR_CONSTRUCTOR_ABSENT},
      {{}, ERR_CONSTRUCTOR_ABSENT},
      {{Variable(-1)}, ERR_NEGATIVE_VALUE},
      {{Variable(-1), Variable(2)}, ERR_NEGATIVE_VALUE},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Variable v = Construct(c.args);
    EXPECT_EQ(v.GetType(), ZV_EMPTY) << c.args.size();
    EXPECT_EQ(LastErrorCode(), c.error) << c.args.size();
  }
  EXPECT_EQ(Services.Calls.ConstructorAbsent, 1);
}

TEST_F(VectorConstruction, ABadLaterDimensionStopsTheExpansion) {
  // The first dimension has already made two elements when -3 is met. These remain as empty
  // vectors and the 4 is not applied, whereas a negative first dimension leaves the whole value
  // empty.
  Variable v = Construct({Variable(2), Variable(-3), Variable(4)});
  EXPECT_EQ(LastErrorCode(), ERR_NEGATIVE_VALUE);
  EXPECT_EQ(Show(v), "((),())");
}

// ------------------------------------------------------------ indexing

TEST_F(VarVectorTest, IndexingByAValueReadsTheElement) {
  Variable v = IntVector({10, 20, 30});
  EXPECT_EQ(v[Variable(1)].GetLong(), 20);
  // The index is cut to an integer and not rounded, so 2.9 reads element 2.
  EXPECT_EQ(v[Variable(2.9f)].GetLong(), 30);
  EXPECT_EQ(&v[Variable((unsigned char)0)], &v[0]);
  Variable p(&v);
  EXPECT_EQ(&p[Variable(2)], &v[2]);
  EXPECT_EQ(&p[1], &v[1]);
  EXPECT_EQ(LastErrorCode(), 0);
  // An index out of range still returns a usable reference, to element 0. Only the reported error
  // tells the caller that 10 is not the element asked for.
  EXPECT_EQ(v[Variable(7)].GetLong(), 10);
  EXPECT_EQ(LastErrorCode(), ERR_OUT_OF_VECTOR);
}

TEST_F(VarVectorTest, IndexingANonVectorIsError77AndTheValue) {
  for (Variable target : {Variable(5), Variable(ZV_STRING, "s"), Variable()}) {
    ClearErrors();
    // With no element to return, both forms of indexing give back the value itself, so writing
    // through the result without checking the error would overwrite the target.
    EXPECT_EQ(&target[Variable(0)], &target);
    EXPECT_EQ(LastErrorCode(), ERR_MUST_BE_VECTOR);
    ClearErrors();
    EXPECT_EQ(&target[0], &target);
    EXPECT_EQ(LastErrorCode(), ERR_MUST_BE_VECTOR);
  }
}

TEST_F(VarVectorTest, GetVectorFollowsPointers) {
  Variable v = IntVector({1});
  Variable p(&v);
  Vector* vector = v.GetVector();
  ASSERT_NE(vector, nullptr);
  EXPECT_EQ(vector->GetArray(), v.GetArray());
  EXPECT_EQ(p.GetVector(), vector);
  EXPECT_EQ(Variable(5).GetVector(), nullptr);
  EXPECT_EQ(Variable(ZV_STRING, "s").GetVector(), nullptr);
}

// ------------------------------------------------------------ comparison of values

TEST_F(VarVectorTest, ValueComparisonTable) {
  const float nan = NAN;
  struct Case {
    Variable a, b;
    int compare, equal, low, greate;
    uint16_t error;  // reported by Compare
  };
  // A char counts as unsigned, so 200 is above 100. Empty ranks below int 0, Strings and vectors
  // without an error. NaN against 3 is taken as equal. Kinds with no common order give 0 from
  // Compare together with an error, so 0 alone does not prove equality.
  const Case cases[] = {
      {Variable((unsigned char)200), Variable(100), 1, 0, 0, 1, 0},
      {Variable((unsigned char)200), Variable(200.0f), 0, 1, 0, 0, 0},
      {Variable(), Variable(), 0, 1, 0, 0, 0},
      {Variable(), Variable(0), -1, 0, 1, 0, 0},
      {Variable(0), Variable(), 1, 0, 0, 1, 0},
      {Variable(1.5), Variable(2), -1, 0, 1, 0, 0},
      {Variable(0.0), Variable(-0.0), 0, 1, 0, 0, 0},
      {Variable(nan), Variable(3), 0, 1, 0, 0, 0},
      {Variable(ZV_STRING, "ab"), Variable(ZV_STRING, "abc"), -1, 0, 1, 0, 0},
      {Variable(ZV_STRING, "ab"), Variable(ZV_STRING, "ab"), 0, 1, 0, 0, 0},
      {Variable(ZV_STRING, "ab"), Variable(5), 0, 0, 0, 0, ERR_METHOD_NOT_FOUND},
      {Variable(ZV_STRING, "ab"), Variable(), 1, 0, 0, 1, 0},
      {IntVector({1, 2}), IntVector({1, 3}), -1, 0, 1, 0, 0},
      {IntVector({1, 2}), IntVector({1, 2}), 0, 1, 0, 0, 0},
      {IntVector({1}), Variable(1), 0, 0, 0, 0, ERR_METHOD_NOT_FOUND},
      {IntVector({1}), Variable(), 1, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    int row = (int)(&c - cases);
    ClearErrors();
    EXPECT_EQ(c.a.Compare(c.b), c.compare) << row;
    EXPECT_EQ(LastErrorCode(), c.error) << row;
    // Equal and NotEqual must stay silent even in the rows where Compare reports, hence the fresh
    // start. Low and Greate come after the error check because they may report as Compare does.
    ClearErrors();
    EXPECT_EQ(c.a.Equal(c.b), c.equal) << row;
    EXPECT_EQ(c.a.NotEqual(c.b), !c.equal) << row;
    EXPECT_EQ(LastErrorCode(), 0) << row;
    EXPECT_EQ(c.a.Low(c.b), c.low) << row;
    EXPECT_EQ(c.a.Greate(c.b), c.greate) << row;
  }
}

TEST_F(VarVectorTest, BooleansOrderOnlyAmongThemselves) {
  Variable t, f, one(1);
  t.SetTrue();
  f.SetFalse();
  EXPECT_EQ(t.Greate(f), 1);
  EXPECT_EQ(f.Low(t), 1);
  EXPECT_EQ(LastErrorCode(), 0);
  EXPECT_EQ(t.Greate(one), 0);
  EXPECT_EQ(LastErrorCode(), ERR_METHOD_NOT_FOUND);
  ClearErrors();
  // Equality with another kind is simply false and reports nothing, while ordering a boolean
  // against an int is an error.
  EXPECT_EQ(t.Equal(one), 0);
  EXPECT_EQ(LastErrorCode(), 0);
}

TEST_F(VarVectorTest, PointersAreEqualOnlyToPointersToTheSameObject) {
  Variable a(ZV_STRING, "x"), b(ZV_STRING, "x");
  Variable pa(&a), pa2(&a), pb(&b);
  EXPECT_EQ(pa.Equal(pa2), 1);
  // Both Strings hold "x", but pointers compare by the object they designate and not by its
  // content. They have no order either: Compare gives 0 with an error even for two pointers to one
  // object.
  EXPECT_EQ(pa.Equal(pb), 0);
  EXPECT_EQ(pa.NotEqual(pb), 1);
  EXPECT_EQ(pa.Compare(pa2), 0);
  EXPECT_EQ(LastErrorCode(), ERR_METHOD_NOT_FOUND);
  ClearErrors();
  EXPECT_EQ(pa.Low(pb), 0);
  EXPECT_EQ(LastErrorCode(), ERR_METHOD_NOT_FOUND);
}

TEST_F(VarVectorTest, FunctionsCompareByTextAndComment) {
  Variable f(ZV_SFUNC, "return 1;"), same(ZV_SFUNC, "return 1;"), other(ZV_SFUNC, "return 2;");
  EXPECT_EQ(f.Equal(same), 1);
  EXPECT_EQ(f.Low(other), 1);
  // The comment takes part in equality but not in the order, so after this line Equal is 0 while
  // Compare is still 0 too. The two answers cannot stand in for each other.
  static_cast<GFunc*>(same.GetObject())->SetComment("noted");
  EXPECT_EQ(f.Equal(same), 0);
  EXPECT_EQ(f.Compare(same), 0);  // the order looks at the text only
  Variable text(ZV_STRING, "return 1;");
  EXPECT_EQ(f.Equal(text), 0);
  EXPECT_EQ(LastErrorCode(), 0);
}

TEST_F(VarVectorTest, AReferenceComparesAsWhatItDesignates) {
  Variable text(ZV_STRING, "m");
  Variable ref;
  ref.Init(ZV_REFER, text.GetObject());
  Variable same(ZV_STRING, "m"), more(ZV_STRING, "n");
  // The reference is followed on either side of the comparison. This differs from a pointer, which
  // is compared as a pointer.
  EXPECT_EQ(ref.Equal(same), 1);
  EXPECT_EQ(same.Equal(ref), 1);
  EXPECT_EQ(ref.Low(more), 1);
  EXPECT_EQ(more.Compare(ref), 1);
  ref.Clear();
}

}  // namespace
