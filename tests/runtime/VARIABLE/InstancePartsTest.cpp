// The string and vector parts of script objects as the operations of values
// reach them: GetString and GetVector answer the parts, directly and through
// pointers and references, and the string edits, the appends of a String
// and the construction of String and Vector values work on them as on
// Strings and Vectors.
#include <gtest/gtest.h>

#include <stdint.h>

#include <functional>
#include <string>

#include "ClassTest.h"
#include "String.h"
#include "Vector.h"
#include "ZelkError.h"

namespace {

using std::string;

class InstancePartsTest : public ClassTest {
 protected:
  // An instance of a class derived from String whose string part holds the
  // text.
  Variable TextInstance(const char* text) {
    Variable value = New(TextClass());
    Obj(value)->SetString(text);
    return value;
  }
  // An instance of a class derived from Vector whose vector part holds the
  // ints.
  Variable ListInstance(std::initializer_list<int32_t> values) {
    Variable value = New(ListClass());
    Obj(value)->SetVector(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (int32_t v : values) Obj(value)->GetArray()[i++] = v;
    return value;
  }
  VarClass* TextClass() {
    if (!Text) Text = Define("Text", {ClassRegistry::_GetClass(CID_STRING)});
    return Text;
  }
  VarClass* ListClass() {
    if (!List) List = Define("List", {ClassRegistry::_GetClass(CID_VECTOR)});
    return List;
  }
  static Variable ReferenceTo(Variable& target) {
    Variable r;
    r.Init(ZV_REFER, target.GetObject());
    return r;
  }

 private:
  VarClass* Text = nullptr;
  VarClass* List = nullptr;
};

// The text of a value's string, exactly; "<no text>" when it has none.
string TextOf(const Variable& v) {
  String* s = v.GetString();
  if (!s) return "<no text>";
  return s->GetData() ? string(s->GetData(), s->GetLen()) : string();
}

// The ints of a value's vector, as "1,2,3"; "<no vector>" when it has none.
string IntsOf(const Variable& v) {
  Vector* vector = v.GetVector();
  if (!vector) return "<no vector>";
  string out;
  for (int32_t i = 0; i < vector->GetDim(); ++i) out += (i ? "," : "") + std::to_string((*vector)[i].GetLong());
  return out;
}

TEST_F(InstancePartsTest, GetStringAndGetVectorAnswerTheParts) {
  Variable both = TextInstance("abc");
  Obj(both)->SetVector(2);
  Variable pointer(&both);
  Variable reference = ReferenceTo(both);
  for (Variable* v : {&both, &pointer, &reference}) {
    EXPECT_EQ(Obj(both)->GetString(), v->GetString());
    EXPECT_EQ(Obj(both)->GetVector(), v->GetVector());
  }
  EXPECT_EQ("abc", TextOf(both));
  Variable bare = New(Define("K"));
  EXPECT_EQ(nullptr, bare.GetString());
  EXPECT_EQ(nullptr, bare.GetVector());
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(InstancePartsTest, StringEditsWorkOnTheStringPart) {
  struct Case {
    const char* name;
    std::function<int32_t(Variable& target)> edit;
    int32_t result;
    string text;     // of the string part afterwards
    uint16_t error;
  };
  const Case cases[] = {
      {"append a String", [](Variable& t) { Variable d(ZV_STRING, "de"); return t.sConcat(d); }, 5, "abcde", 0},
      {"append a C string", [](Variable& t) { return t.sConcat("de"); }, 5, "abcde", 0},
      {"append an int", [](Variable& t) { Variable a(int32_t(65)); return t.sConcat(a); }, 4, "abcA", 0},
      {"insert", [](Variable& t) { Variable x(ZV_STRING, "X"); return t.sInsert(x, 1); }, 4, "aXbc", 0},
      {"remove", [](Variable& t) { return t.sRemove(1, 1); }, 2, "ac", 0},
      {"replace: instances are not served", [](Variable& t) { Variable x(ZV_STRING, "X"); return t.sReplace(x, 0, 1); },
       0, "abc", ERR_MUST_BE_STRING},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Variable target = TextInstance("abc");
    Variable pointer(&target);
    EXPECT_EQ(c.result, c.edit(pointer)) << c.name;
    EXPECT_EQ(c.text, TextOf(target)) << c.name;
    EXPECT_EQ(c.error, LastErrorCode()) << c.name;
  }
}

TEST_F(InstancePartsTest, AnInstanceWithoutStringPartHasNoTextToEdit) {
  Variable bare = New(Define("K"));
  Variable a(ZV_STRING, "a");
  struct Case {
    const char* name;
    std::function<int32_t()> edit;
    uint16_t error;
  };
  const Case cases[] = {
      {"append a String: quietly nothing", [&] { return bare.sConcat(a); }, 0},
      {"append a C string", [&] { return bare.sConcat("a"); }, ERR_MUST_BE_STRING},
      {"insert", [&] { return bare.sInsert(a, 0); }, ERR_MUST_BE_STRING},
      {"remove", [&] { return bare.sRemove(0, 0); }, ERR_MUST_BE_STRING},
  };
  for (const Case& c : cases) {
    ClearErrors();
    EXPECT_EQ(0, c.edit()) << c.name;
    EXPECT_EQ(c.error, LastErrorCode()) << c.name;
    EXPECT_EQ(0, Obj(bare)->IsString()) << c.name;
  }
}

TEST_F(InstancePartsTest, AStringTakesTheTextOfAnInstance) {
  Variable s = TextInstance("abcdef");
  Variable x(ZV_STRING, "x");
  EXPECT_EQ(7, x.sConcat(s));
  EXPECT_EQ("xabcdef", TextOf(x));
  Variable ac(ZV_STRING, "ac");
  Variable b = TextInstance("b");
  EXPECT_EQ(3, ac.sInsert(b, 1));
  EXPECT_EQ("abc", TextOf(ac));
  Variable abcd(ZV_STRING, "abcd");
  EXPECT_EQ(3, abcd.sReplace(b, 1, 2));
  EXPECT_EQ("abd", TextOf(abcd));
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(InstancePartsTest, ConstructionCopiesThePartOfAnInstance) {
  Variable text = TextInstance("abcdef");
  Variable list = ListInstance({1, 2, 3});
  VarRegister textArg(&text);
  Variable string(*ClassRegistry::_GetClass(CID_STRING), &textArg, 1);
  EXPECT_EQ(ZV_STRING, string.GetType());
  EXPECT_EQ("abcdef", TextOf(string));
  EXPECT_NE(Obj(text)->GetString(), string.GetString());
  VarRegister listArg(&list);
  Variable vector(*ClassRegistry::_GetClass(CID_VECTOR), &listArg, 1);
  EXPECT_EQ(ZV_VECTOR, vector.GetType());
  EXPECT_EQ("1,2,3", IntsOf(vector));
  EXPECT_NE(Obj(list)->GetVector(), vector.GetVector());
  EXPECT_EQ(0, LastErrorCode());
}

}  // namespace
