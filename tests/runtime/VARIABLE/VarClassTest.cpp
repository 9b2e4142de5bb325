// The class model: layouts and full parent lists under multiple
// inheritance, the parent rules, field and class-member look-ups, comments
// and modules, copy-constructor slots and the copy of instances.
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "ClassTest.h"
#include "String.h"
#include "Vector.h"
#include "ZelkError.h"

namespace {

// The helpers turn class and field pointers into readable names, so a test states a whole parent
// list or layout in one comparison and a failure shows the order found.
class VarClassTest : public ClassTest {
 protected:
  // Every class ID of the full parent list, in order.
  static std::vector<std::string> FullList(VarClass* cls) {
    std::vector<std::string> names;
    // Relies on the list length to stop; GetFParent answers null beyond it, and the name is read
    // without a check.
    for (int i = 0; i < cls->GetPDListLen(); ++i) names.push_back(Name(cls->GetFParent(i)->GetClassName()));
    return names;
  }
  // "Owner.name" of every field index, in order.
  static std::vector<std::string> Layout(VarClass* cls) {
    std::vector<std::string> fields;
    for (int i = 0; i < cls->GetNumbFields(); ++i) {
      FieldNameItem* field = cls->GetFieldName(i);
      // The owner is part of the name because two ancestors may declare fields of the same name,
      // as A.x and B.x in a later test.
      fields.push_back(Name(field->GetOwnerName()) + "." + Name(field->GetName()));
    }
    return fields;
  }
};

using Names = std::vector<std::string>;

// The parent list goes by nearness: the direct parents A and B, then C, once. The fields run the
// other way, ancestors before descendants, so the shared C.c takes index 0 and D's own field comes
// last.
TEST_F(VarClassTest, DiamondListsTheSharedBaseOnceAndLaysItsFieldsOutOnce) {
  VarClass* c = Define("C", {}, {"c"});
  VarClass* a = Define("A", {c}, {"a"});
  VarClass* b = Define("B", {c}, {"b"});
  VarClass* d = Define("D", {a, b}, {"d"});
  EXPECT_EQ((Names{"A", "B", "C"}), FullList(d));
  EXPECT_EQ((Names{"C.c", "A.a", "B.b", "D.d"}), Layout(d));
  EXPECT_EQ(0, LastErrorCode());
  EXPECT_TRUE(d->IsComplete());

  struct Query {
    VarClass* cls;
    const char* ancestor;
    int expected;
  };
  // A class does not count as its own ancestor, so D asked about D gives 0.
  const Query queries[] = {
      {d, "A", 1}, {d, "B", 1}, {d, "C", 1}, {d, "D", 0}, {a, "C", 1}, {a, "B", 0}, {c, "A", 0},
  };
  for (const Query& q : queries)
    EXPECT_EQ(q.expected, q.cls->IsInheritFrom(ID(q.ancestor))) << Name(q.cls->GetClassName()) << " " << q.ancestor;

  // Only direct children are listed: C knows A and B, but not D.
  ASSERT_EQ(2, c->GetNumberChilds());
  EXPECT_EQ(a, c->GetChild(0));
  EXPECT_EQ(b, c->GetChild(1));
  EXPECT_EQ(nullptr, c->GetChild(2));
  EXPECT_EQ(d, a->GetChild(0));
  EXPECT_EQ(d, b->GetChild(0));
  // Each index here is the first one past the end: 2 parents, 3 list entries and 4 fields. All
  // answer null.
  EXPECT_EQ(nullptr, d->GetParent(2));
  EXPECT_EQ(nullptr, d->GetFParent(3));
  EXPECT_EQ(nullptr, d->GetFieldName(4));
}

TEST_F(VarClassTest, ClassReachingItselfThroughItsParentsIsRefusedAndStaysIncomplete) {
  VarClass* x = Define("X");
  VarClass* y = Define("Y", {x});
  // This is a second class object with the ID X, so the loop X, Y, X can only be noticed by
  // comparing IDs, not pointers.
  VarClass* again = Build(ID("X"), {y}, {"f"});
  EXPECT_EQ(ERR_UNDEFINED_PARENT, LastErrorCode());
  EXPECT_EQ("X", LastErrorText());
  // The refusal leaves the full parent list empty, not partly filled.
  EXPECT_EQ(0, again->GetPDListLen());
  EXPECT_FALSE(again->IsComplete());
  // A half-built class never becomes known to its parents.
  EXPECT_EQ(0, y->GetNumberChilds());

  ClearErrors();
  // The shortest loop: the class names a parent with its own ID.
  VarClass* own = Build(ID("Z"), {Define("Z")});
  EXPECT_EQ(ERR_UNDEFINED_PARENT, LastErrorCode());
  EXPECT_EQ(0, own->GetPDListLen());
}

TEST_F(VarClassTest, ElevenParentsReportErrorAndTheFirstTenAreUsed) {
  std::vector<VarClass*> parents;
  for (int i = 0; i < 11; ++i) parents.push_back(Define(("P" + std::to_string(i)).c_str()));
  // Ten parents is the limit. P0 to P9 are used, and P10 is dropped entirely: it is no ancestor
  // and gains no child. In spite of the error the class is complete, unlike one refused for a
  // loop.
  VarClass* q = Build(ID("Q"), parents);
  EXPECT_EQ(ERR_TOO_MANY_PARENTS, LastErrorCode());
  EXPECT_EQ(10, q->GetNumberParents());
  EXPECT_EQ(parents[9], q->GetParent(9));
  EXPECT_EQ(nullptr, q->GetParent(10));
  EXPECT_EQ(10, q->GetPDListLen());
  EXPECT_EQ(0, q->IsInheritFrom(ID("P10")));
  EXPECT_EQ(0, parents[10]->GetNumberChilds());
  EXPECT_TRUE(q->IsComplete());
}

TEST_F(VarClassTest, CommentSetsPrivacyAndModuleWithoutChangingTheText) {
  struct Case {
    const char* comment;
    int privateFlag;
    const char* module;
  };
  // The module name is put in lower case and placed under "root" unless it already starts there.
  // It ends at the 0x1A byte, and an empty name leaves "root". Bytes above 0x7F are lowered as
  // well: 0xC1 becomes 0xE1 and 0xA8 becomes 0xB8.
  const Case cases[] = {
      {"plain", 0, "root"},
      {"a #private class", 1, "root"},
      {"#module Forms", 0, "root.forms"},
      {"#module root.Forms", 0, "root.forms"},
      {"#module root", 0, "root"},
      {"#private #module \t Tools\x1arest", 1, "root.tools"},
      {"#module \xC1\xA8z", 0, "root.\xE1\xB8z"},
      {"#module ", 0, "root"},
  };
  for (const Case& c : cases) {
    // A new class for each case, because a comment without a module keeps the module set before
    // it.
    VarClass* cls = Build(ID("K"));
    cls->SetComment(c.comment);
    EXPECT_STREQ(c.comment, cls->GetComment()) << c.comment;
    EXPECT_EQ(c.privateFlag, cls->IsPrivate()) << c.comment;
    EXPECT_STREQ(c.module, cls->GetModuleName()) << c.comment;
  }
}

TEST_F(VarClassTest, ModuleNameWorksOnACopyOfTheCallersText) {
  VarClass* cls = Build(ID("K"));
  // Lowering the case in the caller's own memory would write to a literal, which is undefined
  // behaviour. The array below shows the same rule by staying unchanged.
  cls->SetModuleName("Forms");  // a read-only literal
  EXPECT_STREQ("root.forms", cls->GetModuleName());
  char text[] = "  Root.Tools more";
  cls->SetModuleName(text);
  EXPECT_STREQ("root.tools", cls->GetModuleName());
  EXPECT_STREQ("  Root.Tools more", text);
  // Only blanks and the end byte: no name is found, so the module set before stays.
  cls->SetModuleName(" \x1a ");
  EXPECT_STREQ("root.tools", cls->GetModuleName());
  // A later comment without a module keeps the module; privacy follows it.
  cls->SetComment("#private");
  cls->SetComment("public again");
  EXPECT_FALSE(cls->IsPrivate());
  EXPECT_STREQ("root.tools", cls->GetModuleName());
  // Added text is joined to the comment but not searched for marks, so the class stays public
  // although the comment now contains "#private".
  cls->AddComment(" #private");
  EXPECT_STREQ("public again #private", cls->GetComment());
  EXPECT_FALSE(cls->IsPrivate());
  cls->DeleteComment();
  EXPECT_EQ(nullptr, cls->GetComment());
}

TEST_F(VarClassTest, FieldDeclaredByTwoAncestorsIsAmbiguousByNameAndFoundByClass) {
  VarClass* a = Define("A", {}, {"x"});
  VarClass* b = Define("B", {}, {"x", "y"});
  VarClass* c = Define("C", {a, b});
  EXPECT_EQ((Names{"A.x", "B.x", "B.y"}), Layout(c));
  for (int round = 0; round < 2; ++round) {  // the second round answers from the cache
    ClearErrors();
    // A name declared by two ancestors gives no index and an error with the name. The errors are
    // then cleared so that the look-ups below can prove they set none.
    EXPECT_EQ(kNoFieldIndex, c->GetFieldIndex(ID("x")));
    EXPECT_EQ(ERR_AMBIGIOUS_MEMBER_ACCESS, LastErrorCode());
    EXPECT_EQ("x", LastErrorText());
    ClearErrors();
    // Naming the declaring class settles the ambiguity: the layout is A.x, B.x, B.y, so the
    // answers are 0 and 1.
    EXPECT_EQ(0, c->GetFieldIndex(ID("A"), ID("x")));
    EXPECT_EQ(1, c->GetFieldIndex(ID("B"), ID("x")));
    EXPECT_EQ(2, c->GetFieldIndex(ID("y")));
    // C inherits x but does not declare it, so asking for C's x finds nothing. Like an unknown
    // name, that is no error.
    EXPECT_EQ(kNoFieldIndex, c->GetFieldIndex(ID("C"), ID("x")));
    EXPECT_EQ(kNoFieldIndex, c->GetFieldIndex(ID("nothing")));
    EXPECT_EQ(ID("B"), c->GetOwnerName(ID("y")));
    EXPECT_EQ(0, LastErrorCode());
  }
  // The owner of an ambiguous name is refused too, with 0 as the answer.
  EXPECT_EQ(0, c->GetOwnerName(ID("x")));
  EXPECT_EQ(ERR_AMBIGIOUS_MEMBER_ACCESS, LastErrorCode());

  ClearErrors();
  VarClass* d = Define("D", {a, b}, {"x"});
  // An own field hides inherited ones of the same name. The layout is A.x, B.x, B.y, D.x, so the
  // plain name gives 3 without an error, and the hidden ones stay reachable by class.
  EXPECT_EQ(3, d->GetFieldIndex(ID("x")));
  EXPECT_EQ(0, d->GetFieldIndex(ID("A"), ID("x")));
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(VarClassTest, OwnFieldGivenTwiceIsSkipped) {
  // The second "p" is reported and left out, and construction goes on. A duplicate class member,
  // in the next test, stops it instead.
  VarClass* k = Build(ID("K"), {}, {"p", "q", "p"});
  EXPECT_EQ(ERR_DUBLICATE_MEMBER_NAME, LastErrorCode());
  EXPECT_EQ("p", LastErrorText());
  EXPECT_EQ((Names{"K.p", "K.q"}), Layout(k));
  EXPECT_TRUE(k->IsComplete());
}

TEST_F(VarClassTest, DuplicateClassMemberStopsTheConstructionUnregistered) {
  struct Case {
    std::vector<const char*> members;
    const char* duplicate;
  };
  const Case cases[] = {
      {{"m", "p", "n"}, "p"},  // the name of a field
      {{"m", "m", "n"}, "m"},  // a member already
  };
  for (const Case& c : cases) {
    ClearErrors();
    // A new parent for each case starts with no children, so the count below concerns this
    // construction alone.
    VarClass* parent = Build(ID("P"));
    VarClass* k = Build(ID("K"), {parent}, {"p"}, c.members);
    EXPECT_EQ(ERR_DUBLICATE_MEMBER_NAME, LastErrorCode());
    EXPECT_EQ(c.duplicate, LastErrorText());
    // Members are entered in order until the duplicate: "m" before it is there, "n" after it is
    // not. Since construction ended there, the parent list is empty and the parent never learned
    // of the child.
    EXPECT_NE(nullptr, k->GetClassMember(ID("m")));
    EXPECT_EQ(nullptr, k->GetClassMember(ID("n")));
    EXPECT_EQ(0, k->GetPDListLen());
    EXPECT_FALSE(k->IsComplete());
    EXPECT_EQ(0, parent->GetNumberChilds());
  }
}

TEST_F(VarClassTest, ClassMemberComesFromTheNearestUniqueAncestor) {
  VarClass* a = Define("A", {}, {}, {"m"});
  VarClass* b = Define("B", {}, {}, {"m"});
  // P1 and P2 put the members of A and B one step further away, so that Q's member, held by a
  // direct parent, is nearer.
  VarClass* p1 = Define("P1", {a});
  VarClass* p2 = Define("P2", {b});
  VarClass* q = Define("Q", {}, {}, {"m"});
  VarClass* r = Define("R", {}, {}, {"m"});
  VarClass* s = Define("S", {r});
  VarClass* t = Define("T", {r});
  struct Case {
    const char* name;
    std::vector<VarClass*> parents;
    std::vector<const char*> members;
    VarClass* holder;  // null: ambiguous
  };
  // Distance decides first, then uniqueness. C1 meets two different members equally near and
  // fails. In C4 both paths lead to R's single member, which is no conflict.
  const Case cases[] = {
      {"C1", {a, b}, {}, nullptr},       // two classes at depth 2
      {"C2", {p1, p2, q}, {}, q},        // a nearer one overrules the tie
      {"C3", {q, p1, p2}, {}, q},        // whatever the order
      {"C4", {s, t}, {}, r},             // one member along two paths
      {"C5", {a, b}, {"m"}, nullptr},    // the class's own (holder checked below)
  };
  for (const Case& c : cases) {
    ClearErrors();
    VarClass* cls = Define(c.name, c.parents, {}, c.members);
    Variable* member = cls->GetClassMember(ID("m"));
    if (!c.members.empty()) {
      // The holder cannot be listed in the table, because the class does not exist until Define
      // has run; the look-up by class stands in for it.
      EXPECT_EQ(cls->GetClassMember(ID(c.name), ID("m")), member);
      EXPECT_EQ(ID(c.name), cls->GetClassMemberClass(ID("m")));
    } else if (!c.holder) {
      EXPECT_EQ(nullptr, member) << c.name;
      EXPECT_EQ(ERR_AMBIGIOUS_MEMBER_ACCESS, LastErrorCode()) << c.name;
      EXPECT_EQ("m", LastErrorText()) << c.name;
      EXPECT_EQ(0, cls->GetClassMemberClass(ID("m"))) << c.name;
    } else {
      EXPECT_EQ(c.holder->GetClassMember(ID("m")), member) << c.name;
      EXPECT_EQ(c.holder->GetClassName(), cls->GetClassMemberClass(ID("m"))) << c.name;
      EXPECT_EQ(0, LastErrorCode()) << c.name;
    }
  }
  VarClass* c1 = ClassRegistry::_GetClass(ID("C1"));
  // Giving the class picks one of the two members that were ambiguous by name. Q is no ancestor of
  // C1, and C1 has no member of its own, so both of those give null.
  EXPECT_EQ(a->GetClassMember(ID("m")), c1->GetClassMember(ID("A"), ID("m")));
  EXPECT_EQ(b->GetClassMember(ID("m")), c1->GetClassMember(ID("B"), ID("m")));
  EXPECT_EQ(nullptr, c1->GetClassMember(ID("Q"), ID("m")));
  EXPECT_EQ(nullptr, c1->GetClassMember(ID("C1"), ID("m")));
}

TEST_F(VarClassTest, MemberListNamesEveryOwnMemberInTableOrder) {
  VarClass* k = Define("K", {Define("Base", {}, {}, {"inherited"})}, {"field"}, {"alpha", "beta", "gamma"});
  Variable list;
  k->GetClassMemberList(list);
  ASSERT_EQ(ZV_VECTOR, list.GetType());
  ASSERT_EQ(3, list.GetDim());
  Names expected;
  // The order depends on the hash table, so the expected names come from walking the same table.
  // The comparison with a fixed set below then proves that none is absent; two empty lists would
  // otherwise agree.
  HashTableWalk walk(*k->GetClassMembers());
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext())
    expected.push_back("K::" + Name(static_cast<HashTableUIDItem*>(item)->Key));
  Names listed;
  for (int i = 0; i < 3; ++i) listed.push_back(list[i].GetData());
  EXPECT_EQ(expected, listed);
  EXPECT_EQ((std::set<std::string>{"K::alpha", "K::beta", "K::gamma"}),
            std::set<std::string>(listed.begin(), listed.end()));
}

TEST_F(VarClassTest, ClearingClassMembersEmptiesTheirValuesAndKeepsThem) {
  VarClass* k = Define("K", {}, {}, {"n", "s"});
  *k->GetClassMember(ID("n")) = 5;
  *k->GetClassMember(ID("s")) = "text";
  // Only the values are emptied. The entries stay, so the members can still be looked up by name.
  k->ClearClassMembers();
  ASSERT_NE(nullptr, k->GetClassMember(ID("n")));
  EXPECT_EQ(ZV_EMPTY, k->GetClassMember(ID("n"))->GetType());
  EXPECT_EQ(ZV_EMPTY, k->GetClassMember(ID("s"))->GetType());
}

TEST_F(VarClassTest, ClassesCannotBeCopiedOrAssigned) {
  VarClass* k = Define("K", {Define("P")}, {"f"}, {"m"});
  // A constructor cannot return a failure, so the refused copy is an empty class: ID 0, no fields,
  // no parents and the default module.
  VarClass copy(*k);
  EXPECT_EQ(ERR_INNER_ERROR, Processor->GetLastError());
  EXPECT_EQ(0, copy.GetClassName());
  EXPECT_EQ(0, copy.GetNumbFields());
  EXPECT_EQ(0, copy.GetNumberParents());
  EXPECT_STREQ("root", copy.GetModuleName());

  ClearErrors();
  VarClass* other = Build(ID("O"), {}, {"g", "h"});
  *other = *k;
  EXPECT_EQ(ERR_INNER_ERROR, Processor->GetLastError());
  // A refused assignment leaves the target as it was, with its own ID and both of its fields.
  EXPECT_EQ(ID("O"), other->GetClassName());
  EXPECT_EQ(2, other->GetNumbFields());
}

TEST_F(VarClassTest, EqualClassesHaveOneIDAndOneLayout) {
  VarClass* p = Define("P", {}, {"x"});
  VarClass* k = Build(ID("K"), {p}, {"f"});
  struct Case {
    VarClass* other;
    int equal;
  };
  // Fields are compared with their declaring class: P.x, K.f differs from K.x, K.f although the
  // plain names match. The ID and the number of fields must agree as well.
  const Case cases[] = {
      {Build(ID("K"), {p}, {"f"}), 1},
      {Build(ID("K"), {}, {"x", "f"}), 0},  // same names, other declaring class
      {Build(ID("K"), {p}, {"g"}), 0},
      {Build(ID("L"), {p}, {"f"}), 0},
      {Build(ID("K"), {p}, {"f", "g"}), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.equal, *k == *c.other);
    EXPECT_EQ(!c.equal, *k != *c.other);
  }
}

TEST_F(VarClassTest, ChildrenKeepTheirOrderAndAnAbsentChildIsAnInnerError) {
  VarClass* p = Build(ID("P"));
  std::vector<VarClass*> children;
  // The children are built without parents, so that AddChild and RemoveChild are exercised by
  // direct calls and nothing else enters the list.
  for (int i = 0; i < 6; ++i) children.push_back(Build(ID(("C" + std::to_string(i)).c_str())));
  for (VarClass* child : children) p->AddChild(child);
  p->RemoveChild(children[1]);
  p->RemoveChild(children[4]);
  ASSERT_EQ(4, p->GetNumberChilds());
  // Removing the children at 1 and 4 closes the gaps without reordering the others.
  const int expected[] = {0, 2, 3, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(children[expected[i]], p->GetChild(i));
  EXPECT_EQ(0, LastErrorCode());
  p->RemoveChild(children[1]);
  EXPECT_EQ(ERR_INNER_ERROR, Processor->GetLastError());
  EXPECT_EQ(4, p->GetNumberChilds());
  while (p->GetNumberChilds()) p->RemoveChild(p->GetChild(0));
}

TEST_F(VarClassTest, SlotsSeeACopyConstructorOrDestructorDefinedLater) {
  VarClass* a = Define("A");
  VarClass* b = Define("B", {a});
  VarClass* c = Define("C", {b});
  // Index 1 in C's parent list {B, A} means A, which has no copy constructor yet.
  EXPECT_EQ(nullptr, c->GetParentCopyConstructor(1));
  Variable* copyConstructor = a->CreateCopyConstructor();
  Variable* destructor = a->CreateDestructor();
  ASSERT_NE(nullptr, copyConstructor);
  // Creating it a second time returns the existing one, so a pointer taken earlier stays good.
  EXPECT_EQ(copyConstructor, a->CreateCopyConstructor());
  EXPECT_EQ((Names{"B", "A"}), FullList(c));
  // C was defined before A got these methods, yet its slots show them. No descendant has to be
  // defined again.
  EXPECT_EQ(copyConstructor, c->GetParentCopyConstructor(1));
  EXPECT_EQ(destructor, c->GetParentDestructor(1));
  // B at index 0 has no copy constructor, and index 2 is past the list; both give null.
  EXPECT_EQ(nullptr, c->GetParentCopyConstructor(0));
  EXPECT_EQ(nullptr, c->GetParentDestructor(2));

  FullName* copyName = Token::GetMethodName(copyConstructor);
  ASSERT_NE(nullptr, copyName);
  EXPECT_EQ(ID("A"), copyName->Name);
  EXPECT_EQ(ID("A"), copyName->ClassID);
  FullName* destructorName = Token::GetMethodName(destructor);
  ASSERT_NE(nullptr, destructorName);
  // A destructor is entered with name 0 under its class, whereas the copy constructor carries the
  // class's own ID as its name.
  EXPECT_EQ(0, destructorName->Name);
  EXPECT_EQ(ID("A"), destructorName->ClassID);
  EXPECT_EQ(ID("A"), a->GetMethodName(copyConstructor));

  a->DeleteCopyConstructor();
  a->DeleteDestructor();
  // Deletion also takes the body out of the method names. These are looked up by the body's
  // address, so an entry left behind would outlive its body.
  EXPECT_EQ(nullptr, Token::GetMethodName(copyConstructor));
  EXPECT_EQ(nullptr, Token::GetMethodName(destructor));
  EXPECT_EQ(nullptr, c->GetParentCopyConstructor(1));
  EXPECT_EQ(nullptr, a->GetCopyConstructor());
}

TEST_F(VarClassTest, CopyWithoutCopyConstructorsCopiesEveryFieldAndBothParts) {
  VarClass* a = Define("A", {}, {"a"});
  VarClass* b = Define("B", {}, {"b"});
  VarClass* d = Define("D", {a, b}, {"d"});
  Variable original = New(d);
  Field(original, "a") = 1;
  Field(original, "b") = "two";
  Field(original, "d") = 3.5;
  // An instance can carry a text and a vector besides its fields; both parts must come along in
  // the copy.
  Obj(original)->SetString("text");
  Obj(original)->SetVector(2);
  (*Obj(original))[1] = 7;
  // Making and filling the original may have counted already, so the count starts again just
  // before the copy.
  Engine.Saves = 0;
  Variable copy(original);
  ASSERT_EQ(ZV_OBJECT, copy.GetType());
  EXPECT_EQ(ID("D"), copy.GetStoredClassID());
  // The copy is an instance of its own with a new ID, and it is entered as active under that ID.
  EXPECT_NE(Obj(original)->GetID(), Obj(copy)->GetID());
  EXPECT_EQ(1, Field(copy, "a").GetLong());
  EXPECT_STREQ("two", Field(copy, "b").GetData());
  EXPECT_EQ(3.5, Field(copy, "d").GetDouble());
  EXPECT_STREQ("text", Obj(copy)->GetData());
  ASSERT_EQ(2, Obj(copy)->GetDim());
  EXPECT_EQ(7, (*Obj(copy))[1].GetLong());
  EXPECT_EQ(1, Obj(original)->Equal(*Obj(copy)));
  EXPECT_EQ(1, Engine.Saves);
  EXPECT_EQ(1, Engine.Restores);
  EXPECT_EQ(0, Engine.CopyConstructorRuns);
  EXPECT_EQ(1u, Engine.Active.count(Obj(copy)->GetID()));
  EXPECT_EQ(0, Obj(copy)->GetBusyCount());
  // A deep copy.
  Field(copy, "b") = "changed";
  EXPECT_STREQ("two", Field(original, "b").GetData());
}

TEST_F(VarClassTest, CopyRunsCopyConstructorsLastAncestorFirstInsteadOfTheirFields) {
  VarClass* c = Define("C", {}, {"c"});
  VarClass* a = Define("A", {c}, {"a"});
  VarClass* b = Define("B", {c}, {"b"});
  VarClass* d = Define("D", {a, b}, {"d"});
  // B and D get no copy constructor, so the test covers both ways of copying within one instance.
  Variable* ofC = c->CreateCopyConstructor();
  Variable* ofA = a->CreateCopyConstructor();
  Variable original = New(d);
  for (const char* name : {"a", "b", "c", "d"}) Field(original, name) = 1;
  std::vector<std::string> runs;
  Engine.CopyConstructor = [&](Variable& copyConstructor, ZObject* object, Variable& source) {
    // Each run notes whose constructor it is and which fields of the copy are already filled, so
    // the strings record the order of the steps as well as the calls.
    std::string run = &copyConstructor == ofC ? "C:" : &copyConstructor == ofA ? "A:" : "?:";
    for (const char* name : {"c", "a", "b", "d"})
      if ((*object)(name)->GetType() != ZV_EMPTY) run += name;
    runs.push_back(run);
    EXPECT_EQ(&original, &source);
    // The copy is already its owning value's object: the script's `this`.
    EXPECT_EQ(object, object->GetSelf()->GetObject());
    // The copy counts as busy while script code runs on it.
    EXPECT_EQ(1, object->GetBusyCount());
  };
  Variable copy(original);
  // The list A, B, C is worked from its end. C's constructor runs on an empty copy, then B's field
  // is copied, then A's constructor sees "b". D's own field follows last, as neither run saw it.
  EXPECT_EQ((Names{"C:", "A:b"}), runs);
  // A copy constructor replaces the plain copying of its class's fields. The handler here assigns
  // nothing, so "c" and "a" stay empty.
  EXPECT_EQ(ZV_EMPTY, Field(copy, "c").GetType());
  EXPECT_EQ(ZV_EMPTY, Field(copy, "a").GetType());
  EXPECT_EQ(1, Field(copy, "b").GetLong());
  EXPECT_EQ(1, Field(copy, "d").GetLong());
}

TEST_F(VarClassTest, ValueInheritsThroughTheClassOfItsHeapObject) {
  VarClass* a = Define("A");
  VarClass* b = Define("B", {a});
  VarClass* text = Define("Text", {ClassRegistry::_GetClass(CID_STRING)});
  Variable instance = New(b);
  Variable reference;
  // A reference answers for the instance it refers to, while the pointer made next does not,
  // though both lead to the same object.
  reference.Init(ZV_REFER, instance.GetObject());
  Variable pointer(&instance);
  Variable derivedText = New(text);
  struct Case {
    const char* what;
    const Variable& value;
    uint16_t ancestor;
    int expected;
  };
  Variable number(5);
  Variable string(ZV_STRING, "s");
  // Asking about a value's own class gives 0, as for classes. A plain int or String inherits from
  // nothing, not even its built-in class; only an instance of a class derived from it does.
  const Case cases[] = {
      {"instance", instance, ID("A"), 1},   {"own class", instance, ID("B"), 0},
      {"reference", reference, ID("A"), 1}, {"pointer", pointer, ID("A"), 0},
      {"int", number, CID_NUMBER, 0},       {"String", string, CID_STRING, 0},
      {"String-derived", derivedText, CID_STRING, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.value.IsInheritFrom(c.ancestor)) << c.what;
}

}  // namespace
