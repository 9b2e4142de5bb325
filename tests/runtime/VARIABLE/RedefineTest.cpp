// Classes changed in place while instances live: the new field layout, the
// instances' values carried over by field identity or unique name, class
// members, parent lists of the class and its descendants, and the methods'
// compiled code.
#include <stdint.h>

#include <string>
#include <vector>

#include "ClassTest.h"
#include "Engine.h"
#include "Func.h"
#include "TABLES.h"
#include "ZelkError.h"

namespace {

// Counts the code blocks handed to the deleter since SetUp. It stands at file scope because the
// deleter is a plain function pointer and has no fixture to write to.
int g_deletedCodes = 0;
// Ignores its argument and frees nothing, so a test may pass an address that is no real BCode.
void CountingDeleter(BCode*) { ++g_deletedCodes; }

// A test defines classes, fills instances held by Live, calls Redefine and then compares Layout
// and Values with the expected lists. The code deleter is replaced for the length of each test, so
// released method code can be counted.
class RedefineTest : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    g_deletedCodes = 0;
    // The old deleter must be read before the next line replaces it, or TearDown would have
    // nothing to restore.
    PreviousDeleter = VFunc::GetCodeDeleter();
    VFunc::SetCodeDeleter(&CountingDeleter);
  }
  void TearDown() override {
    // Restored before the base class cleans up, so the counting deleter does not outlive the
    // test's own part.
    VFunc::SetCodeDeleter(PreviousDeleter);
    ClassTest::TearDown();
  }

  // An instance listed among the engine's live objects, where a
  // redefinition finds it, for as long as the test holds it.
  struct Live {
    // Value is built before the body runs, so the object exists when it is listed.
    explicit Live(VarClass* cls) : Value(*cls, nullptr, 0) { ::Engine::Active.InsertObject(Value.GetObject()); }
    // The destructor body runs before Value is destroyed, so the engine's list lets go of the
    // object while it is still alive.
    ~Live() { ::Engine::Active.RemovePtr(Value.GetObject()); }
    Variable Value;
  };

  // Turns names into the arrays of ID values that UpdateSpec takes. It returns nothing: a test
  // reads the outcome from LastErrorCode, the layout and the instances. The vectors live until the
  // call has returned, so the raw pointers stay valid for its whole length.
  void Redefine(VarClass* cls, std::vector<VarClass*> parents, std::vector<const char*> fields,
                std::vector<const char*> members = {}) {
    std::vector<Variable> fieldNames;
    for (const char* field : fields) fieldNames.emplace_back((int32_t)ID(field));
    std::vector<Variable> memberNames;
    for (const char* member : members) memberNames.emplace_back((int32_t)ID(member));
    cls->UpdateSpec(parents.data(), (unsigned short)parents.size(), fieldNames.data(),
                    (unsigned short)fieldNames.size(), memberNames.data(), (unsigned short)memberNames.size());
  }

  // The layout as "Declarer.name" texts, in index order.
  static std::vector<std::string> Layout(VarClass* cls) {
    std::vector<std::string> fields;
    for (int i = 0; i < cls->GetNumbFields(); ++i) {
      FieldNameItem* field = cls->GetFieldName(i);
      // The owner is the class that declared the field, so an inherited field shows its parent's
      // name: "P.p" in the layout of C.
      fields.push_back(Name(field->GetOwnerName()) + "." + Name(field->GetName()));
    }
    return fields;
  }
  // The field values of an instance as ints (-1 for an empty field).
  static std::vector<int32_t> Values(const Variable& value) {
    std::vector<int32_t> values;
    ZObject* object = Obj(value);
    for (int i = 0; i < object->GetNumbFields(); ++i) {
      Variable& field = object->GetFieldsArr()[i];
      // Because -1 stands for an empty field, tests must not store -1 as a real value.
      values.push_back(field.GetType() == ZV_EMPTY ? -1 : field.GetLong());
    }
    return values;
  }
  // Writes from index 0 upwards without checking the field count, so the instance needs at least
  // as many fields as there are values. Further fields stay as they were.
  static void Fill(const Variable& value, std::vector<int32_t> values) {
    for (size_t i = 0; i < values.size(); ++i) Obj(value)->GetFieldsArr()[i] = values[i];
  }

  VFunc::CodeDeleter PreviousDeleter = nullptr;
  char Codes[2] = {};
};

using Strings = std::vector<std::string>;
using Ints = std::vector<int32_t>;

TEST_F(RedefineTest, OwnFieldsKeepTheirValuesByName) {
  VarClass* c = Define("C", {}, {"x", "y"});
  Live a(c), b(c);
  Fill(a.Value, {1, 2});
  Fill(b.Value, {3, 4});
  // Field y moves from index 1 to 0, x is dropped and z is new. Instance a thus goes from {1, 2}
  // to {2, empty}, and b from {3, 4} to {4, empty}.
  Redefine(c, {}, {"y", "z"});
  EXPECT_EQ(0, LastErrorCode());
  EXPECT_EQ((Strings{"C.y", "C.z"}), Layout(c));
  EXPECT_EQ((Ints{2, -1}), Values(a.Value));
  EXPECT_EQ((Ints{4, -1}), Values(b.Value));
  EXPECT_EQ(1, c->GetFieldIndex(ID("z")));
  EXPECT_EQ(kNoFieldIndex, c->GetFieldIndex(ID("x")));
}

TEST_F(RedefineTest, DroppedFieldValuesAreReleased) {
  VarClass* c = Define("C", {}, {"x", "y"});
  Live a(c);
  Obj(a.Value)->GetFieldsArr()[0] = MakeString("dropped");
  // Counted after the string is stored, so a fall of exactly one means that the string went and
  // the instance stayed.
  const int32_t before = LiveObjects();
  Redefine(c, {}, {"y"});
  EXPECT_EQ(before - 1, LiveObjects());
}

TEST_F(RedefineTest, StringPartSurvivesTheMigration) {
  VarClass* s = ClassRegistry::_GetClass(CID_STRING);
  VarClass* c = Define("C", {s}, {"x"});
  Live a(c);
  Obj(a.Value)->SetString("text");
  // Field x changes its place here, so the instance's fields must move while its text stays.
  Redefine(c, {s}, {"y", "x"});
  EXPECT_STREQ("text", Obj(a.Value)->GetData());
}

TEST_F(RedefineTest, RedefiningAParentMigratesTheChildren) {
  VarClass* p = Define("P", {}, {"p"});
  VarClass* c = Define("C", {p}, {"c"});
  VarClass* g = Define("G", {c}, {"g"});
  Live child(c), grandchild(g);
  Fill(child.Value, {1, 2});
  Fill(grandchild.Value, {3, 4, 5});
  // Inherited fields come first in a layout, so a field added to P pushes c from index 1 to 2 in
  // C, and g from 2 to 3 in G. The grandchild shows that the change passes through C to classes
  // that do not name P as a parent.
  Redefine(p, {}, {"q", "p"});
  EXPECT_EQ((Strings{"P.q", "P.p", "C.c"}), Layout(c));
  EXPECT_EQ((Strings{"P.q", "P.p", "C.c", "G.g"}), Layout(g));
  EXPECT_EQ((Ints{-1, 1, 2}), Values(child.Value));
  EXPECT_EQ((Ints{-1, 3, 4, 5}), Values(grandchild.Value));
}

// Old layout {C.x, C.y}; the redefinition keeps y as it is and takes x from
// the new parents: a unique name keeps its value, an ambiguous one loses it
// without an error.
TEST_F(RedefineTest, AFieldMovedIntoAParentKeepsItsValueOnlyWhenItsNameIsUnique) {
  VarClass* q = Define("Q", {}, {"x"});
  VarClass* r = Define("R", {}, {"x"});
  struct Case {
    std::vector<VarClass*> Parents;
    Strings Layout;
    Ints Values;
  };
  const Case cases[] = {
      {{q}, {"Q.x", "C.y"}, {5, 6}},
      {{q, r}, {"Q.x", "R.x", "C.y"}, {-1, -1, 6}},
  };
  for (const Case& k : cases) {
    VarClass* c = Define("C", {}, {"x", "y"});
    {
      // The inner block ends the instance's life before its class is emptied and undefined below.
      Live a(c);
      Fill(a.Value, {5, 6});
      Redefine(c, k.Parents, {"y"});
      EXPECT_EQ(0, LastErrorCode());
      EXPECT_EQ(k.Layout, Layout(c));
      EXPECT_EQ(k.Values, Values(a.Value));
    }
    // Redefining C without parents takes it out of the child lists of Q and R, so the next case
    // can define a new C against the same two classes.
    Redefine(c, {}, {});
    Undefine(ID("C"));
  }
}

TEST_F(RedefineTest, AnInstanceShorterThanItsClassMovesTheFieldsItHas) {
  VarClass* small = Define("S", {}, {"y"});
  VarClass* c = Define("C", {}, {"x", "y", "z"});
  Live a(c);
  // Cast leaves the instance with the single field of S, and SetClass then names C as its class
  // again without adding the other two.
  Obj(a.Value)->Cast(small);
  Obj(a.Value)->SetClass(c);
  Fill(a.Value, {7});
  // Index 0 of the old C layout is x, so the 7 counts as the value of x although S calls that
  // field y. The missing y and z must not be read from the shorter instance.
  Redefine(c, {}, {"x", "w"});
  EXPECT_EQ((Ints{7, -1}), Values(a.Value));
}

TEST_F(RedefineTest, ClassMembersThatStayKeepTheirValues) {
  VarClass* k = Define("K", {}, {"a"}, {"m", "n"});
  *k->GetClassMember(ID("m")) = 5;
  *k->GetClassMember(ID("n")) = MakeString("gone");
  const int32_t before = LiveObjects();
  // Member m moves from first to second place, n is dropped and k is new.
  Redefine(k, {}, {"a"}, {"k", "m"});
  EXPECT_EQ(0, LastErrorCode());
  EXPECT_EQ(5, k->GetClassMember(ID("m"))->GetLong());
  ASSERT_NE(nullptr, k->GetClassMember(ID("k")));
  EXPECT_EQ(ZV_EMPTY, k->GetClassMember(ID("k"))->GetType());
  EXPECT_EQ(nullptr, k->GetClassMember(ID("n")));
  // The one object less is the string that n held.
  EXPECT_EQ(before - 1, LiveObjects());
}

TEST_F(RedefineTest, AMemberGivenTwiceOrNamedLikeAFieldIsSkipped) {
  VarClass* k = Define("K", {}, {"a"}, {"m"});
  Live i(k);
  Fill(i.Value, {1});
  // Here "a" clashes with a field and the second "m" repeats a member. Unlike a repeated field,
  // neither stops the redefinition: the new layout is installed, and the error text names "a".
  Redefine(k, {}, {"a", "b"}, {"m", "a", "m"});
  EXPECT_EQ(ERR_DUBLICATE_MEMBER_NAME, LastErrorCode());
  EXPECT_EQ("a", LastErrorText());
  EXPECT_EQ((Strings{"K.a", "K.b"}), Layout(k));
  EXPECT_EQ((Ints{1, -1}), Values(i.Value));
  EXPECT_EQ(1, k->GetClassMembers()->GetnItems());
}

// Whatever stops a redefinition before its layout is installed leaves the
// whole old definition in place, parents and child links included.
TEST_F(RedefineTest, RefusedRedefinitionsChangeNothing) {
  VarClass* p = Define("P", {}, {"p"});
  VarClass* c = Define("C", {p}, {"c"});
  VarClass* other = Define("O", {}, {"o"});
  Live a(c);
  Fill(a.Value, {1, 2});
  struct Case {
    const char* Title;
    VarClass* Target;
    std::vector<VarClass*> Parents;
    std::vector<const char*> Fields;
    uint16_t Error;
    const char* Text;
  };
  // All cases run against the same classes and the same instance, so anything a refused call left
  // behind would also show in the cases after it. For the parent that derives from the class, the
  // error text names the class being redefined, P, and not the offered parent C.
  const Case cases[] = {
      {"own field twice", c, {other}, {"c", "d", "c"}, ERR_DUBLICATE_MEMBER_NAME, "c"},
      {"parent derives from the class", p, {c}, {"p"}, ERR_UNDEFINED_PARENT, "P"},
      {"the class as its own parent", c, {c}, {"c"}, ERR_UNDEFINED_PARENT, "C"},
      {"eleven parents", c, std::vector<VarClass*>(11, other), {"c"}, ERR_TOO_MANY_PARENTS, ""},
  };
  for (const Case& k : cases) {
    Redefine(k.Target, k.Parents, k.Fields);
    EXPECT_EQ(k.Error, LastErrorCode()) << k.Title;
    // An empty Text means that the case does not check the error text.
    if (*k.Text) {
      EXPECT_EQ(k.Text, LastErrorText()) << k.Title;
    }
    ClearErrors();
    EXPECT_EQ((Strings{"P.p", "C.c"}), Layout(c)) << k.Title;
    EXPECT_EQ((Ints{1, 2}), Values(a.Value)) << k.Title;
    ASSERT_EQ(1, c->GetNumberParents()) << k.Title;
    EXPECT_EQ(p, c->GetParent(0)) << k.Title;
    EXPECT_EQ(1, c->GetPDListLen()) << k.Title;
    EXPECT_EQ(1, p->GetNumberChilds()) << k.Title;
    // Shows that a refused call does not leave the class linked under a parent it was offered.
    EXPECT_EQ(0, other->GetNumberChilds()) << k.Title;
    EXPECT_EQ(0, p->GetNumberParents()) << k.Title;
  }
}

TEST_F(RedefineTest, BuiltInClassesCannotBeRedefined) {
  for (uint16_t id : {CID_STRING, CID_VECTOR, CID_DUMP}) {
    VarClass* cls = ClassRegistry::_GetClass(id);
    ASSERT_NE(nullptr, cls);
    // Compared with the count after the call, so the test does not depend on how many fields a
    // built-in class has.
    const uint16_t fields = cls->GetNumbFields();
    Redefine(cls, {}, {"x"});
    EXPECT_EQ(ERR_CLASS_REDEFINITION, LastErrorCode());
    EXPECT_EQ(Name(id), LastErrorText());
    EXPECT_EQ(fields, cls->GetNumbFields());
    ClearErrors();
  }
}

TEST_F(RedefineTest, NewParentsReplaceTheOldInTheChildLists) {
  VarClass* p = Define("P", {}, {"p"});
  VarClass* q = Define("Q", {}, {"q"});
  VarClass* c = Define("C", {p}, {"c"});
  // The link is checked from both sides: the child lists of P and Q, and the inheritance answers
  // of C.
  Redefine(c, {q}, {"c"});
  EXPECT_EQ(0, p->GetNumberChilds());
  ASSERT_EQ(1, q->GetNumberChilds());
  EXPECT_EQ(c, q->GetChild(0));
  EXPECT_EQ(1, c->IsInheritFrom(ID("Q")));
  EXPECT_EQ(0, c->IsInheritFrom(ID("P")));
  EXPECT_EQ((Strings{"Q.q", "C.c"}), Layout(c));
}

TEST_F(RedefineTest, RemovingAParentRebuildsTheClassAndItsDescendants) {
  VarClass* p = Define("P", {}, {"p"});
  VarClass* q = Define("Q", {}, {"q"});
  VarClass* c = Define("C", {p, q}, {"c"});
  VarClass* g = Define("G", {c}, {"g"});
  Live child(c), grandchild(g);
  Fill(child.Value, {1, 2, 3});
  Fill(grandchild.Value, {4, 5, 6, 7});
  // The link has two ends, and each class is told to drop its own. C goes from {P.p, Q.q, C.c} to
  // {Q.q, C.c}, so the child's {1, 2, 3} becomes {2, 3}; G loses P.p in the same way.
  c->RemoveParent(p);
  p->RemoveChild(c);
  ASSERT_EQ(1, c->GetNumberParents());
  EXPECT_EQ(q, c->GetParent(0));
  EXPECT_EQ(0, c->IsInheritFrom(ID("P")));
  EXPECT_EQ(0, g->IsInheritFrom(ID("P")));
  EXPECT_EQ(1, g->IsInheritFrom(ID("Q")));
  EXPECT_EQ((Strings{"Q.q", "C.c"}), Layout(c));
  EXPECT_EQ((Strings{"Q.q", "C.c", "G.g"}), Layout(g));
  EXPECT_EQ((Ints{2, 3}), Values(child.Value));
  EXPECT_EQ((Ints{5, 6, 7}), Values(grandchild.Value));
}

TEST_F(RedefineTest, RemovingAClassThatIsNoParentChangesNothing) {
  VarClass* p = Define("P", {}, {"p"});
  VarClass* other = Define("O", {}, {"o"});
  VarClass* c = Define("C", {p}, {"c"});
  c->RemoveParent(other);
  EXPECT_EQ(1, c->GetNumberParents());
  EXPECT_EQ((Strings{"P.p", "C.c"}), Layout(c));
}

TEST_F(RedefineTest, MethodsLoseTheirCompiledCode) {
  VarClass* c = Define("C", {}, {"x"});
  MethodTableItem* item = c->GetMethodTable()->Insert(ID("m"), nullptr, 0, nullptr);
  ASSERT_NE(nullptr, item);
  item->Meth.GetBody() = Variable(ZV_SFUNC, "return .x;");
  VFunc* function = item->Meth.GetBody().GetFunction();
  // The function now holds a code pointer that must reach the deleter exactly once.
  function->SetCode(reinterpret_cast<BCode*>(&Codes[0]));
  Redefine(c, {}, {"x", "y"});
  // The function object itself stays in the method; only its code is given up.
  EXPECT_EQ(function, item->Meth.GetBody().GetFunction());
  EXPECT_EQ(nullptr, function->GetCode());
  EXPECT_EQ(1, g_deletedCodes);
}

TEST_F(RedefineTest, UpdateObjectsMovesEveryInstanceToTheGivenLayout) {
  VarClass* c = Define("C", {}, {"x", "y"});
  VarClass* other = Define("O", {}, {"x", "y"});
  Live a(c), b(other);
  Fill(a.Value, {1, 2});
  Fill(b.Value, {3, 4});
  // The table maps a declaring class and a field name to a new index. It sends y from 1 to 0 and x
  // from 0 to 2, and w has no old value, so {1, 2} becomes {2, empty, 1}.
  FieldTable layout;
  layout.Insert(ID("C"), ID("y"), 0);
  layout.Insert(ID("C"), ID("w"), 1);
  layout.Insert(ID("C"), ID("x"), 2);
  c->UpdateObjects(layout, 3);
  EXPECT_EQ((Ints{2, -1, 1}), Values(a.Value));
  // Instance b has fields of the same names but belongs to O, so it must not be touched.
  EXPECT_EQ((Ints{3, 4}), Values(b.Value));
}

}  // namespace
