// Methods: argument matching, the order of overloads, dispatch through a
// class and its ancestors, the method cache, messages, and the parameter
// descriptions of native handlers.
#include <string.h>

#include <string>
#include <vector>

#include "Buffer.h"
#include "ClassTest.h"
#include "Func.h"
#include "Method.h"
#include "ZelkError.h"

namespace {

using Words = std::vector<unsigned short>;

// Every overload is given an int as its body instead of code, so a test reads from the int which
// overload a look-up chose. Def enters overloads, Call asks a class for the one that fits the
// arguments, and Order shows how the table has ranked them. Tags therefore start at 1 wherever
// Call is used, since it answers 0 when no overload fits.
class MethodTest : public ClassTest {
 protected:
  // Defines an overload whose body is the int tag; null when refused.
  MethodTableItem* Def(VarClass* cls, const char* name, Words words, int tag, const char* refer = nullptr) {
    // The length counts words, not parameters: an object parameter takes two words, ZV_OBJECT and
    // the class ID. An empty list is passed as null with length 0.
    MethodTableItem* item =
        cls->GetMethodTable()->Insert(ID(name), words.empty() ? nullptr : words.data(), (int)words.size(), refer);
    if (item) item->Meth.GetBody() = tag;
    // Emptied after each definition, so that a Call made before it cannot leave an older choice in
    // the cache of this class. Caches of derived classes are not touched here.
    cls->FlashMethodCache();
    return item;
  }
  // The tag of the overload a call picks; 0 when none.
  static int Call(VarClass* cls, const char* name, Args& args) {
    Variable* body = cls->GetMethod(ID(name), args.Registers(), args.Count());
    return body ? body->GetLong() : 0;
  }
  // The tags of a name's overloads in chain order, overlapped ones marked
  // with a star.
  static std::vector<std::string> Order(VarClass* cls, const char* name) {
    std::vector<std::string> order;
    MethodTable* table = cls->GetMethodTable();
    // The walk covers the whole table, so items of other names are skipped. What remains keeps the
    // sequence in which the walk meets the overloads of this name.
    HashTableWalk walk(*table);
    for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
      MethodTableItem* item = static_cast<MethodTableItem*>(it);
      if (item->Key != ID(name)) continue;
      order.push_back(std::to_string(item->Meth.GetBody().GetLong()) + (item->Meth.IsOverlaped() ? "*" : ""));
    }
    return order;
  }
  // One object parameter as its two words; Join strings such pieces together with plain types into
  // a full parameter list.
  static Words Object(const char* cls) { return Words{ZV_OBJECT, ID(cls)}; }
  static Words Join(std::initializer_list<Words> parts) {
    Words words;
    for (const Words& part : parts) words.insert(words.end(), part.begin(), part.end());
    return words;
  }
};

using Chain = std::vector<std::string>;

// An int is also a number, so both overloads accept 5 and only the order decides: the int overload
// must come first although it was defined second. 2.5 fits the number overload alone.
TEST_F(MethodTest, NarrowerOverloadGoesFirstAndMarksTheOtherOverlapped) {
  VarClass* k = Define("K");
  Def(k, "f", {ZV_NUMBER}, 1);
  Def(k, "f", {ZV_INT}, 2);
  EXPECT_EQ((Chain{"2", "1*"}), Order(k, "f"));
  Args five{Variable(5)};
  Args half{Variable(2.5)};
  EXPECT_EQ(2, Call(k, "f", five));
  EXPECT_EQ(1, Call(k, "f", half));
  // The first call again, now after a call of the same name with a double: the choice made for 2.5
  // must not be handed out for an int.
  EXPECT_EQ(2, Call(k, "f", five));
  EXPECT_EQ(0, LastErrorCode());
}

// Each case defines its lists with the tags 1, 2, ... and expects a chain. The star does not
// depend on the types being related: in these chains every overload behind the first carries it,
// as with int, String, float, which gives 1, 2*, 3*. An overload moves ahead only of a wider one,
// so int defined after number and String lands before number and gives 3, 1*, 2*.
TEST_F(MethodTest, OverloadsAreOrderedByTheTableOfTheirRelations) {
  struct Case {
    const char* what;
    std::vector<Words> definitions;  // tags 1, 2, ... in this order
    Chain order;
  };
  VarClass* a = Define("A");
  Define("B", {a});
  const Case cases[] = {
      {"derived class first, defined after", {Object("A"), Object("B")}, {"2", "1*"}},
      {"derived class first, defined before", {Object("B"), Object("A")}, {"1", "2*"}},
      {"unrelated types keep their order", {{ZV_INT}, {ZV_STRING}, {ZV_FLOAT}}, {"1", "2*", "3*"}},
      {"any after int", {{kParamAny}, {ZV_INT}}, {"2", "1*"}},
      {"ellipsis after a fixed list", {{kParamEllipsis}, {ZV_INT}}, {"2", "1*"}},
      {"int, ... after int, int", {{ZV_INT, ZV_INT}, {ZV_INT, kParamEllipsis}}, {"1", "2*"}},
      {"sfunc before func", {{kParamFunc}, {ZV_SFUNC}}, {"2", "1*"}},
      {"pointer before any", {{kParamAny}, {ZV_POINTER, ZV_INT}}, {"2", "1*"}},
      {"narrower one inserted between", {{ZV_NUMBER}, {ZV_STRING}, {ZV_INT}}, {"3", "1*", "2*"}},
      {"different lengths", {{ZV_INT}, {ZV_INT, ZV_INT}}, {"1", "2*"}},
  };
  for (const Case& c : cases) {
    // A class of its own for each case; overloads of an earlier case would otherwise show up in
    // the chain and take part in the ordering.
    VarClass* k = Build(ID("K"));
    int tag = 0;
    for (const Words& words : c.definitions) ASSERT_NE(nullptr, Def(k, "f", words, ++tag)) << c.what;
    EXPECT_EQ(c.order, Order(k, "f")) << c.what;
  }
  EXPECT_EQ(0, LastErrorCode());
}

// Neither list is narrower as a whole: the first is narrower in its second parameter, the other in
// its first. A call with two ints would fit both, and no order could settle it. The later
// definition is refused, the error text names the existing signature before the new one, and the
// table keeps only the first.
TEST_F(MethodTest, AmbiguousOverloadIsRefusedWithBothSignatures) {
  VarClass* k = Define("K");
  Def(k, "f", {ZV_NUMBER, ZV_INT}, 1);
  EXPECT_EQ(nullptr, Def(k, "f", {ZV_INT, ZV_NUMBER}, 2));
  EXPECT_EQ(ERR_AMBIGIOUS_METHOD_DEFINE, LastErrorCode());
  EXPECT_EQ("f(number, int) and f(int, number)", LastErrorText());
  EXPECT_EQ((Chain{"1"}), Order(k, "f"));
}

// All signatures share one name in one class, so each call has to pass over the overloads that do
// not fit. Several arguments fit more than one: an instance of B fits both object B and object A
// and must reach tag 4, the narrower, while an instance of A is left with tag 5.
TEST_F(MethodTest, CallPicksTheFirstOverloadThatAcceptsItsArguments) {
  VarClass* a = Define("A");
  VarClass* b = Define("B", {a});
  VarClass* n = Define("N", {ClassRegistry::_GetClass(CID_NUMBER)});
  VarClass* fn = Define("Fn", {ClassRegistry::_GetClass(CID_FUNCTION)});
  VarClass* k = Define("K");
  struct Signature {
    Words words;
    int tag;
  };
  const Signature signatures[] = {
      {{}, 1},
      {{ZV_INT}, 2},
      {{ZV_NUMBER}, 3},
      {Object("B"), 4},
      {Object("A"), 5},
      {{ZV_STRING, ZV_INT}, 6},
      {Join({Words{ZV_OBJECT, CID_STRING}, Words{ZV_STRING}}), 7},
      {{kParamFunc}, 8},
      {{ZV_POINTER, ZV_STRING}, 9},
      {Join({Words{ZV_POINTER}, Object("A")}), 10},
      {{ZV_INT, ZV_INT, kParamEllipsis}, 11},
      {{ZV_EMPTY, ZV_EMPTY}, 12},
      {{ZV_STRING, ZV_EMPTY, kParamAny}, 13},
      {{ZV_VECTOR, kParamEllipsis}, 14},
  };
  for (const Signature& s : signatures) ASSERT_NE(nullptr, Def(k, "f", s.words, s.tag)) << s.tag;
  ASSERT_EQ(0, LastErrorCode());

  Variable anA = New(a);
  Variable aB = New(b);
  Variable anN = New(n);
  Variable anFn = New(fn);
  Variable reference;
  // Makes a reference to the object held by aB; matching has to look through it and choose tag 4,
  // just as for aB itself.
  reference.Init(ZV_REFER, aB.GetObject());
  Variable elements(ZV_VECTOR, 2);
  Variable toVector(&elements);
  Variable toB(&aB);
  Variable text(ZV_STRING, "t");
  Variable toText(&text);
  // Inside this test the name hides the fixture's Call, so the loop below asks GetMethod directly.
  struct Call {
    const char* what;
    std::vector<Variable> args;
    int tag;
  };
  // Tag 0 means that nothing fits. A pointer to a Vector fails because the pointer overloads want
  // a String or an A. The call named "too many" fails because tag 11 needs an int in second place
  // and finds a String. A boolean does not count as a number, whereas a char and a float do.
  const Call calls[] = {
      {"no arguments", {}, 1},
      {"int", {Variable(5)}, 2},
      {"char to number", {Variable('c')}, 3},
      {"double to number", {Variable(2.5)}, 3},
      {"Number-derived instance to number", {anN}, 3},
      {"derived instance", {aB}, 4},
      {"reference to derived instance", {reference}, 4},
      {"base instance", {anA}, 5},
      {"String, int", {text, Variable(1)}, 6},
      {"String to object String", {text, text}, 7},
      {"script function to func", {Variable(ZV_SFUNC, "x")}, 8},
      {"Function-derived instance to func", {anFn}, 8},
      {"pointer to derived instance", {toB}, 10},
      {"pointer to String", {toText}, 9},
      {"pointer to Vector", {toVector}, 0},
      {"int, int", {Variable(1), Variable(2)}, 11},
      {"int, int and more", {Variable(1), Variable(2), text, Variable(3)}, 11},
      {"empty, empty", {Variable(), Variable()}, 12},
      {"String, empty, anything", {text, Variable(), anA}, 13},
      {"Vector and the rest", {Variable(ZV_VECTOR, 1), Variable(1), Variable(2), Variable(3)}, 14},
      {"Vector alone", {Variable(ZV_VECTOR, 0)}, 14},
      {"too many", {Variable(1), text, text, text}, 0},
      {"float alone", {Variable(1.5f)}, 3},
      {"boolean", {[] { Variable v; v.SetTrue(); return v; }()}, 0},
  };
  for (const Call& c : calls) {
    ClearErrors();
    Args args;
    std::vector<Variable> values = c.args;
    std::vector<VarRegister> registers;
    // Each register is made from the address of an element of values, so values must not grow or
    // shrink until GetMethod has returned.
    for (Variable& value : values) registers.emplace_back(&value);
    Variable* body = k->GetMethod(ID("f"), registers.empty() ? nullptr : registers.data(), (int)registers.size());
    EXPECT_EQ(c.tag, body ? body->GetLong() : 0) << c.what;
    EXPECT_EQ(0, LastErrorCode()) << c.what;
  }
}

// The ellipsis stands for zero or more arguments, but the parameters before it are compulsory and
// still checked by type: the int prefix accepts one int alone, and refuses both an empty list and
// a String.
TEST_F(MethodTest, EllipsisAcceptsNoArgumentAndAFixedPrefixNeedsItsArguments) {
  VarClass* any = Define("Any");
  Def(any, "f", {kParamEllipsis}, 1);
  VarClass* prefix = Define("Prefix");
  Def(prefix, "f", {ZV_INT, kParamEllipsis}, 2);
  Args none;
  Args one{Variable(1)};
  Args more{Variable(1), Variable(ZV_STRING, "x"), Variable(2.0)};
  Args wrong{Variable(ZV_STRING, "x")};
  EXPECT_EQ(1, Call(any, "f", none));
  EXPECT_EQ(1, Call(any, "f", more));
  EXPECT_EQ(0, Call(prefix, "f", none));
  EXPECT_EQ(2, Call(prefix, "f", one));
  EXPECT_EQ(2, Call(prefix, "f", more));
  EXPECT_EQ(0, Call(prefix, "f", wrong));
}

// Distance from the class decides before narrowness does. Two different ancestors at the same
// smallest distance that both accept the arguments make the call ambiguous, while one ancestor
// reached along two paths counts once.
TEST_F(MethodTest, InheritedMethodsComeFromTheNearestUniqueAncestor) {
  VarClass* a = Define("A");
  VarClass* b = Define("B");
  Def(a, "f", {ZV_INT}, 1);
  Def(b, "f", {ZV_INT}, 2);
  VarClass* pa = Define("PA", {a});
  VarClass* pb = Define("PB", {b});
  VarClass* near = Define("Near");
  Def(near, "f", {ZV_NUMBER}, 3);
  VarClass* root = Define("Root");
  Def(root, "f", {ZV_INT}, 4);
  VarClass* left = Define("Left", {root});
  VarClass* right = Define("Right", {root});
  struct Case {
    const char* name;
    std::vector<VarClass*> parents;
    int tag;  // 0: ambiguous
  };
  // For the argument 5, Both finds A and B one step up and Deep finds them two steps up, so both
  // are ambiguous. Nearer takes tag 3 one step up, although the int overloads two steps up are
  // narrower. Diamond reaches the one Root through Left and Right. First has A one step up and B
  // two, so A wins.
  const Case cases[] = {
      {"Both", {a, b}, 0},
      {"Deep", {pa, pb}, 0},
      {"Nearer", {pa, pb, near}, 3},
      {"Diamond", {left, right}, 4},
      {"First", {a, pb}, 1},
  };
  Args five{Variable(5)};
  for (const Case& c : cases) {
    ClearErrors();
    VarClass* cls = Define(c.name, c.parents);
    EXPECT_EQ(c.tag, Call(cls, "f", five)) << c.name;
    if (c.tag) {
      EXPECT_EQ(0, LastErrorCode()) << c.name;
    } else {
      EXPECT_EQ(ERR_AMBIGIOUS_METHOD_CALL, LastErrorCode()) << c.name;
      EXPECT_EQ("f", LastErrorText()) << c.name;
    }
  }
}

// The qualifier may name the class itself or an ancestor, and the search starts there, so A::f is
// reached although B overrides it. A class that is no ancestor gives null, and so does a
// descendant, as when A is asked for C::f.
TEST_F(MethodTest, QualifiedCallSearchesTheNamedAncestor) {
  VarClass* a = Define("A");
  Def(a, "f", {ZV_INT}, 1);
  VarClass* b = Define("B", {a});
  Def(b, "f", {ZV_INT}, 2);
  VarClass* c = Define("C", {b});
  Def(c, "g", {}, 3);
  Args five{Variable(5)};
  Args none;
  EXPECT_EQ(2, c->GetMethod(ID("f"), five.Registers(), 1)->GetLong());
  EXPECT_EQ(1, c->GetMethod(ID("A"), ID("f"), five.Registers(), 1)->GetLong());
  EXPECT_EQ(2, c->GetMethod(ID("B"), ID("f"), five.Registers(), 1)->GetLong());
  EXPECT_EQ(2, c->GetMethod(ID("C"), ID("f"), five.Registers(), 1)->GetLong());
  // The look-up that goes round the cache must give the same answers as the cached one.
  EXPECT_EQ(3, c->GetNonCacheMethod(ID("C"), ID("g"), none.Registers(), 0)->GetLong());
  EXPECT_EQ(1, c->GetNonCacheMethod(ID("A"), ID("f"), five.Registers(), 1)->GetLong());
  EXPECT_EQ(nullptr, c->GetMethod(ID("Unrelated"), ID("f"), five.Registers(), 1));
  EXPECT_EQ(nullptr, a->GetMethod(ID("C"), ID("f"), five.Registers(), 1));
}

// Here the words are a parameter list to be matched word for word in meaning, not arguments to be
// accepted. Hence a lone number finds nothing, although a number parameter exists within a longer
// list.
TEST_F(MethodTest, LookupByDescriptionFindsTheExactListOwnOrInherited) {
  VarClass* a = Define("A");
  Def(a, "f", Join({Words{ZV_INT}, Words{ZV_OBJECT, CID_NUMBER}}), 1);
  Def(a, "f", {kParamFunc}, 2);
  VarClass* b = Define("B", {a});
  Def(b, "f", {ZV_INT}, 3);
  VarClass* c = Define("C", {b});
  struct Case {
    Words words;
    int tag;
  };
  // Different spellings of one list must meet: A stores its first list with object Number, and
  // both number and object Number find it. In the same way the stored func is found as object
  // Function and as object SFunction.
  const Case cases[] = {
      {{ZV_INT, ZV_NUMBER}, 1},                 // `number` and object Number are one list
      {{ZV_INT, ZV_OBJECT, CID_NUMBER}, 1},
      {{ZV_OBJECT, CID_FUNCTION}, 2},           // `func` and object Function
      {{ZV_OBJECT, CID_SFUNCTION}, 2},          // or object SFunction
      {{ZV_INT}, 3},
      {{ZV_NUMBER}, 0},
      {{ZV_INT, ZV_NUMBER, ZV_INT}, 0},
  };
  for (const Case& k : cases) {
    int depth = 0;
    Variable* body = c->GetMethod(ID("f"), k.words.data(), (int)k.words.size(), &depth);
    EXPECT_EQ(k.tag, body ? body->GetLong() : 0);
    if (body) {
      // The depth counts the class asked as 1, so in the line C, B, A the overload of B (tag 3)
      // lies at 2 and those of A at 3.
      EXPECT_EQ(k.tag == 3 ? 2 : 3, depth);
    }
  }
  Words one{ZV_INT};
  EXPECT_EQ(3, c->GetMethod(ID("B"), ID("f"), one.data(), 1)->GetLong());
  // A has an f, but none whose list is a single int, and the qualified search does not go down to
  // B, where that list is defined.
  EXPECT_EQ(nullptr, c->GetMethod(ID("A"), ID("f"), one.data(), 1));
}

// B has no f of its own, so its cache holds answers that belong to A. Each step changes A's table
// without emptying B's cache, and the next call on B must still see the change.
TEST_F(MethodTest, CacheNeverAnswersWithAMethodThatAnAncestorChangeMadeStale) {
  VarClass* a = Define("A");
  MethodTableItem* general = Def(a, "f", {ZV_NUMBER}, 1);
  VarClass* b = Define("B", {a});
  Args five{Variable(5)};
  EXPECT_EQ(1, Call(b, "f", five));  // cached in B
  // As the engine does, only the defining class's cache is emptied.
  a->GetMethodTable()->Insert(ID("f"), std::vector<unsigned short>{ZV_INT}.data(), 1, nullptr)->Meth.GetBody() = 2;
  a->FlashMethodCache();
  EXPECT_EQ(2, Call(b, "f", five));
  // An overload can be removed by the address of its body. The test empties no cache after this or
  // the later removal, so the look-up itself has to notice that the table has changed.
  a->GetMethodTable()->Remove(&general->Meth.GetBody());
  Args half{Variable(2.5)};
  // With the number overload gone, only the int one is left, and it does not take 2.5.
  EXPECT_EQ(0, Call(b, "f", half));
  EXPECT_EQ(2, Call(b, "f", five));
  a->GetMethodTable()->Remove(ID("f"), std::vector<unsigned short>{ZV_INT}.data(), 1);
  EXPECT_EQ(0, Call(b, "f", five));
}

// A message is resolved in two steps: the message tables give a handler name, and that name is
// then looked up as a method with the arguments. Ambiguity is judged on the names, not on the
// number of classes that handle the message.
TEST_F(MethodTest, MessagesResolveToAHandlerNameThroughTheAncestors) {
  auto handle = [](VarClass* cls, int32_t message, const char* name) {
    static_cast<MessageTableItem*>(cls->GetMessageTable()->InsertLong(message))->Name = ID(name);
  };
  VarClass* a = Define("A");
  VarClass* b = Define("B");
  Def(a, "onClick", {}, 1);
  Def(a, "onKey", {ZV_INT}, 2);
  Def(b, "onPress", {}, 3);
  handle(a, 7, "onClick");
  handle(b, 7, "onClick");
  handle(a, 8, "onKey");
  handle(b, 8, "onPress");
  VarClass* c = Define("C", {a, b});
  Args none;
  Args key{Variable(13)};
  ClearErrors();
  ASSERT_NE(nullptr, c->GetMessage(7, none.Registers(), 0));
  // A and B both name onClick for message 7, so there is no conflict, and the method itself is
  // found in A.
  EXPECT_EQ(1, c->GetMessage(7, none.Registers(), 0)->GetLong());
  EXPECT_EQ(0, LastErrorCode());
  // For message 8 the parents give different names, onKey and onPress. The result is null with an
  // error naming the class and the message, even though only onKey would take the int.
  EXPECT_EQ(nullptr, c->GetMessage(8, key.Registers(), 1));
  EXPECT_EQ(ERR_AMBIGIOUS_MESSAGE, LastErrorCode());
  EXPECT_EQ("C #8", LastErrorText());
  ClearErrors();
  EXPECT_EQ(nullptr, c->GetMessage(9, none.Registers(), 0));
  // A message that no class handles is not an error; the caller just gets null.
  EXPECT_EQ(0, LastErrorCode());
  // An entry in C itself goes before those of its parents and ends the ambiguity; the method onKey
  // is still inherited from A.
  handle(c, 8, "onKey");
  EXPECT_EQ(2, c->GetMessage(8, key.Registers(), 1)->GetLong());
}

TEST_F(MethodTest, TableFindsRemovesAndKeepsTheOrderWhenItGrows) {
  VarClass* k = Define("K");
  MethodTable* table = k->GetMethodTable();
  Def(k, "f", {ZV_NUMBER}, 1);
  Def(k, "f", {ZV_STRING}, 2);
  Def(k, "f", {ZV_INT}, 3);
  // Sixty further names bring the table to 63 items and make it grow. Moving the items to new
  // buckets must not disturb the chain of f, because call matching relies on its order.
  for (int i = 0; i < 60; ++i) Def(k, ("m" + std::to_string(i)).c_str(), {ZV_INT}, 100 + i);
  EXPECT_EQ(46u, table->GetnBuckets());
  EXPECT_EQ(63, table->GetnItems());
  EXPECT_EQ((Chain{"3", "1*", "2*"}), Order(k, "f"));

  Words number{ZV_NUMBER};
  Method* found = table->Look(ID("f"), number.data(), 1);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(1, found->GetBody().GetLong());
  // The way back from a body to its item, by address; GetMethodName uses the same key to give the
  // name.
  MethodTableItem* item = table->Look(&found->GetBody());
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(ID("f"), item->Key);
  EXPECT_EQ(ID("f"), k->GetMethodName(&found->GetBody()));
  EXPECT_EQ(1, table->HasEntry(ID("f")));
  EXPECT_EQ(1, k->HasMethod(ID("m0")));
  EXPECT_EQ(0, k->HasMethod(ID("absent")));
  // Remove answers 0 when it took an overload out and -1 when none matched, as the repeated call
  // shows. The item that found points into is gone after this, so found is not used below.
  EXPECT_EQ(0, table->Remove(ID("f"), number.data(), 1));
  EXPECT_EQ(-1, table->Remove(ID("f"), number.data(), 1));
  EXPECT_EQ((Chain{"3", "2*"}), Order(k, "f"));
  // A body that belongs to no overload: removal, look-up and name query each report that nothing
  // was found, and the item count stays at 62.
  Variable stranger;
  EXPECT_EQ(-1, table->Remove(&stranger));
  EXPECT_EQ(nullptr, table->Look(&stranger));
  EXPECT_EQ(0, k->GetMethodName(&stranger));
  EXPECT_EQ(62, table->GetnItems());
}

// The copy must have its own parameter words and refer list, not share the pointers, or changing
// or destroying one Method would damage the other.
TEST_F(MethodTest, MethodCopiesOwnTheirDescriptionAndReferList) {
  Method original;
  Words words{ZV_INT, ZV_STRING};
  original.SetParam(words.data(), 2, "\x01\x02");
  original.GetBody() = "body";
  original.SetOverlaped();
  Method copy(original);
  EXPECT_NE(original.GetParam(), copy.GetParam());
  EXPECT_EQ(2, copy.GetParamLen());
  // Four bytes are the two unsigned short words of the description.
  EXPECT_EQ(0, memcmp(words.data(), copy.GetParam(), 4));
  EXPECT_STREQ("\x01\x02", copy.GetRefer());
  EXPECT_NE(original.GetRefer(), copy.GetRefer());
  EXPECT_STREQ("body", copy.GetBody().GetData());
  EXPECT_EQ(1, copy.IsOverlaped());
  EXPECT_EQ(1, copy.ComparePrecise(words.data(), 2));

  Method bare;
  // Without parameters there is nothing for a refer list to describe, so the list passed here is
  // dropped.
  bare.SetParam(nullptr, 0, "\x01");
  EXPECT_EQ(nullptr, bare.GetParam());
  EXPECT_EQ(nullptr, bare.GetRefer());
  // Assigning an empty description over a filled one must clear the words, the length and the
  // refer list, not leave the old ones behind.
  copy = bare;
  EXPECT_EQ(nullptr, copy.GetParam());
  EXPECT_EQ(nullptr, copy.GetRefer());
  EXPECT_EQ(0, copy.GetParamLen());
  copy = copy;
  EXPECT_EQ(ZV_EMPTY, copy.GetBody().GetType());
  // Self-assignment of a Method that owns data: releasing the old contents before copying would
  // lose the body.
  original = original;
  EXPECT_STREQ("body", original.GetBody().GetData());
}

// The refer list has one byte for each parameter, not for each word. The four words int, object,
// Vector, ellipsis are three parameters and take three bytes; a pointer with the type it points to
// counts as one parameter as well.
TEST_F(MethodTest, ReferListIsKeptAndPrintedWithTheDescription) {
  VarClass* k = Define("K");
  MethodTableItem* item = Def(k, "f", {ZV_INT, ZV_OBJECT, CID_VECTOR, kParamEllipsis}, 1, "\x01\x02\x01");
  EXPECT_STREQ("\x01\x02\x01", k->GetMethodRefer(&item->Meth.GetBody()));
  Variable stranger;
  EXPECT_EQ(nullptr, k->GetMethodRefer(&stranger));
  struct Case {
    Words words;
    const char* refer;
    const char* text;
  };
  // In the expected texts the bytes 2 and 4 put refer before the parameter, while 1 adds nothing.
  // String and Vector are printed as object types, and an empty list as void.
  const Case cases[] = {
      {{ZV_INT, ZV_OBJECT, CID_VECTOR, kParamEllipsis}, "\x01\x02\x01", "int, refer object Vector, ..."},
      {{}, nullptr, "void"},
      {{ZV_POINTER, ZV_OBJECT, ID("K"), kParamAny}, "\x04\x01", "refer pointer object K, any"},
      {{ZV_NUMBER, kParamFunc, ZV_STRING, ZV_VECTOR, ZV_EMPTY, ZV_BOOLEAN, ZV_CHAR, ZV_FLOAT, ZV_DOUBLE, ZV_SFUNC,
        ZV_RFUNC, ZV_CFUNC},
       nullptr,
       "number, func, object String, object Vector, empty, boolean, char, float, double, sfunc, rfunc, cfunc"},
  };
  for (const Case& c : cases) {
    Buffer out;
    PrintParamWords(out, c.words.empty() ? nullptr : c.words.data(), (int)c.words.size(), c.refer);
    EXPECT_STREQ(c.text, out.GetData());
  }
  EXPECT_EQ(0, LastErrorCode());
  Buffer out;
  Words copy{kParamCopy};
  PrintParamWords(out, copy.data(), 1, nullptr);
  // kParamCopy has no printed form in a parameter list, and asking for one raises an inner error.
  EXPECT_EQ(ERR_INNER_ERROR, Processor->GetLastError());
}

// Native handlers carry their parameter words within the function value, and CompareParam checks
// arguments against them without a method table. No words means that no arguments are accepted,
// whereas kParamCopy accepts any number of them, including none.
TEST_F(MethodTest, NativeHandlerMatchesItsParameterWords) {
  struct Case {
    const char* what;
    Words words;
    std::vector<Variable> args;
    int accepted;
  };
  const Case cases[] = {
      {"no words, no arguments", {}, {}, 1},
      {"no words, an argument", {}, {Variable(1)}, 0},
      {"int", {ZV_INT}, {Variable(1)}, 1},
      {"int against a String", {ZV_INT}, {Variable(ZV_STRING, "x")}, 0},
      {"copy accepts anything", {kParamCopy}, {Variable(ZV_STRING, "x"), Variable(2)}, 1},
      {"copy accepts nothing too", {kParamCopy}, {}, 1},
      {"number, ...", {ZV_NUMBER, kParamEllipsis}, {Variable(1.5), Variable(), Variable()}, 1},
  };
  for (const Case& c : cases) {
    Variable handler(const_cast<unsigned short*>(c.words.empty() ? nullptr : c.words.data()), (int)c.words.size(),
                     nullptr);
    std::vector<Variable> values = c.args;
    std::vector<VarRegister> registers;
    for (Variable& value : values) registers.emplace_back(&value);
    EXPECT_EQ(c.accepted,
              handler.GetCFunction()->CompareParam(registers.empty() ? nullptr : registers.data(),
                                                   (int)registers.size()))
        << c.what;
  }
  // A text shorter than one word is no parameter at all.
  Variable odd(nullptr, 0, nullptr);
  odd.GetCFunction()->SetCFunc("x", nullptr);
  EXPECT_EQ(1, odd.GetCFunction()->CompareParam(nullptr, 0));
}

// A pointer must say what it points to, and an ellipsis does not. The definition of such a method
// goes through without an error; the fault is reported only when a call compares a pointer
// argument with it.
TEST_F(MethodTest, EllipsisInAPointerDescriptionIsASyntaxError) {
  Variable number(1);
  Words words{kParamEllipsis};
  int index = 0;
  EXPECT_EQ(0, ComparePointerParams(index, words.data(), 1, &number));
  EXPECT_EQ(ERR_SYNTAX_ERROR, LastErrorCode());
  EXPECT_EQ("pointer ...", LastErrorText());
  ClearErrors();
  VarClass* k = Define("K");
  Def(k, "f", {ZV_POINTER, kParamEllipsis}, 1);
  Variable text(ZV_STRING, "x");
  Variable toText(&text);
  EXPECT_EQ(0, LastErrorCode());
  Args args{toText};
  EXPECT_EQ(0, Call(k, "f", args));
  EXPECT_EQ(ERR_SYNTAX_ERROR, LastErrorCode());
}

// Only bodies that hold instances are emptied; a script function stays. The items themselves
// remain in the table, which is why both item pointers can still be read after the clearing.
TEST_F(MethodTest, ClearingMethodsCodeClearsInstanceBodiesAndTheCopyAndDestructorValues) {
  VarClass* k = Define("K");
  VarClass* member = Define("Member");
  MethodTableItem* function = Def(k, "f", {}, 0);
  function->Meth.GetBody() = Variable(ZV_SFUNC, "return 1;");
  MethodTableItem* instance = Def(k, "g", {}, 0);
  instance->Meth.GetBody() = New(member);
  Variable* copyConstructor = k->CreateCopyConstructor();
  k->CreateDestructor();
  k->ClearMethodsCode();
  EXPECT_EQ(ZV_SFUNC, function->Meth.GetBody().GetType());
  EXPECT_EQ(ZV_EMPTY, instance->Meth.GetBody().GetType());
  EXPECT_EQ(nullptr, k->GetCopyConstructor());
  EXPECT_EQ(nullptr, k->GetDestructor());
  // The former address serves only as a key here: once the copy constructor is cleared, no method
  // name may be found under it.
  EXPECT_EQ(nullptr, Token::GetMethodName(copyConstructor));
}

}  // namespace
