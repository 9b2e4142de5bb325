// Script objects through the serialized form, end to end: scripts build the
// values and read the results, two native functions stand for the
// serializer (`ser(value)` answers the block, `unser(block)` reads it into
// the global `got` and answers 1 or 0). Blocks of classes that do not exist
// (or no longer look as they did) are made by hand.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "Engine.h"
#include "MemBuffer.h"
#include "Method.h"
#include "ScriptHarness.h"
#include "SerializeHarness.h"
#include "TABLES.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

using serialize_harness::Global;
using serialize_harness::ID;

// Hand-made records.
struct Record {
  // The record body only; Block puts the header, length and check value around it. Each method
  // appends and returns the record, so a chain of calls reads in the order in which the bytes lie.
  std::vector<unsigned char> Bytes;
  Record& U8(uint8_t n) {
    Bytes.push_back(n);
    return *this;
  }
  // The low byte goes first: 0x1234 is stored as 34 12.
  Record& U16(uint16_t n) { return U8((uint8_t)n).U8((uint8_t)(n >> 8)); }
  // The low half goes first, so 0x01020304 is stored as 04 03 02 01.
  Record& U32(uint32_t n) { return U16((uint16_t)n).U16((uint16_t)(n >> 16)); }
  // The length has a single byte, so the text may have at most 255 characters; a longer one would
  // be stored with a length that does not match it. "q" becomes 01 71.
  Record& Name(const std::string& text) {
    U8((uint8_t)text.size());
    Bytes.insert(Bytes.end(), text.begin(), text.end());
    return *this;
  }
  // A type word and four value bytes. The cast keeps the bit pattern of negative numbers.
  Record& Int(int32_t n) { return U16(ZV_INT).U32((uint32_t)n); }
  // Unlike a name, a string value has a four-byte length. No terminator is written.
  Record& Text(const std::string& text) {
    U16(ZV_STRING).U32((uint32_t)text.size());
    Bytes.insert(Bytes.end(), text.begin(), text.end());
    return *this;
  }
  // The head of an instance record: type word, field count, class name.
  Record& Instance(const std::string& cls, uint32_t fields) { return U16(ZV_OBJECT).U32(fields).Name(cls); }
};

// A block around the record, with its length and check value.
Variable Block(const Record& record) {
  // Nine header bytes: five of magic, then four for the length, which are zero until the total is
  // known.
  std::vector<unsigned char> b = {'Z', 'K', 'S', '2', '0', 0, 0, 0, 0};
  b.insert(b.end(), record.Bytes.begin(), record.Bytes.end());
  // The 2 stands for the check bytes that are appended later. Text("abc") is a record of 2 + 4 + 3
  // = 9 bytes, so b holds 18 bytes here and the stored length is 20.
  uint32_t total = (uint32_t)b.size() + 2;
  for (int i = 0; i < 4; ++i) b[5 + i] = (unsigned char)(total >> (8 * i));
  // The check value covers the header too, so it can be computed only once the length is in place
  // and before its own two bytes are added.
  uint16_t crc = VarSerial::CRC16(b.data(), (int32_t)b.size());
  // The check value is stored high byte first, the reverse of the length.
  b.push_back((unsigned char)(crc >> 8));
  b.push_back((unsigned char)crc);
  // The string is created at its full size and filled by memcpy, because the block contains zero
  // bytes, such as the upper bytes of the length, that would end a C string.
  Variable block(ZV_STRING, (int32_t)b.size());
  memcpy(block.GetData(), b.data(), b.size());
  return block;
}

// Adds a second way in to the fixture: besides the blocks that ser makes, a test can hand a script
// a block built byte by byte.
class SerializeScriptTest : public SerializeFixture {
 protected:
  void SetUp() override {
    SerializeFixture::SetUp();
    // The name is entered among the globals beforehand, so that Offer can fill it before a script
    // has mentioned it.
    Engine::Globals.InsertWord(ID("block"));
  }
  // Puts the block into the global `block` for a script to read.
  void Offer(const Record& record) { *Global("block") = Block(record); }
};

// The two nodes point at each other, so the reader meets a pointer to an element that comes later
// as well as one to an element that came before. Both must lead into the new vector.
TEST_F(SerializeScriptTest, ObjectsWithPointersBetweenThemRoundTrip) {
  const char* source =
      "class Node { name; next; };\n"
      "global v = << instance Node(), instance Node() >>;\n"
      "v[0].name = \"first\"; v[1].name = \"second\";\n"
      "v[0].next = &v[1]; v[1].next = &v[0];\n"
      "trace unser(ser(&v)), \" \", typeof(got[0]), \" \", got[0].name, \" \", got[1].name;";
  ASSERT_EQ(0, E->Run(source)) << E->Errors();
  EXPECT_EQ("1 Node first second", E->Output());
  Variable& got = *Global("got");
  ASSERT_EQ(ZV_VECTOR, got.GetType());
  Variable* first = &got[0];
  Variable* second = &got[1];
  ASSERT_EQ(ZV_POINTER, (*first)("next").GetType());
  // Comparing addresses shows that the pointer reaches the element of got itself, not an equal
  // copy and not the element of v.
  EXPECT_EQ(second, (*first)("next").GetPointer());
  EXPECT_EQ(first, (*second)("next").GetPointer());
  // The restored element must have an object of its own. If it shared the one in v, the checks
  // above could pass without anything having been rebuilt.
  EXPECT_NE(Global("v")->GetArray()[0].GetObject(), first->GetObject());
}

TEST_F(SerializeScriptTest, InheritedFieldsAndStringAndVectorPartsRoundTrip) {
  const char* source =
      "class Base { a; }; class Mid : Base { b; };\n"
      "global m = instance Mid(); m.a = 1.5; m.b = << 1, \"two\" >>;\n"
      "unser(ser(&m)); trace typeof(got), \" \", got.a, \" \", got.b[1];";
  ASSERT_EQ(0, E->Run(source)) << E->Errors();
  EXPECT_EQ("Mid 1.5 two", E->Output());
}

// The class derives from both String and Vector, so one instance carries a text, a vector and a
// field at the same time. The first two are set natively, the field by script.
TEST_F(SerializeScriptTest, StringAndVectorPartsOfAKnownClassRoundTripThroughAFile) {
  ASSERT_EQ(0, E->Run("class Both : String, Vector { tag; }; global t = instance Both(); t.tag = 4;")) << E->Errors();
  Variable& t = *Global("t");
  ZObject* object = t.GetZObject();
  ASSERT_NE(nullptr, object);
  object->SetString("text part");
  object->SetVector(2);
  object->GetArray()[0] = "element";
  // The second element points at the first one in the same vector, so the target lies inside the
  // object being written. After loading, it must lead to the first element of the loaded copy.
  object->GetArray()[1] = &object->GetArray()[0];
  // The process ID keeps test processes that run side by side from using the same file.
  std::string path = ::testing::TempDir() + "serialize_script_" + std::to_string(GetCurrentProcessId()) + ".zks";
  ASSERT_EQ(1, VarSerial::SerializeToFile(t, path.c_str())) << E->Errors();
  Variable& got = *Global("got");
  ASSERT_EQ(1, VarSerial::UnSerializeFromFile(got, path.c_str())) << E->Errors();
  // The file is removed before the values are checked, so a failure among those checks does not
  // leave it behind.
  remove(path.c_str());
  ASSERT_EQ(ZV_OBJECT, got.GetType());
  EXPECT_STREQ("text part", got.GetData());
  ASSERT_EQ(2, got.GetDim());
  EXPECT_STREQ("element", got.GetArray()[0].GetData());
  EXPECT_EQ(&got.GetArray()[0], got.GetArray()[1].GetPointer());
  ASSERT_EQ(0, E->Run("trace typeof(got), \" \", got.tag;")) << E->Errors();
  EXPECT_EQ("Both 4", E->Output());
  // The pointer from one element of t to its neighbour is dropped before the fixture takes the
  // values apart.
  object->GetArray()[1].Clear();
}

TEST_F(SerializeScriptTest, FieldsMatchByNameAfterTheClassChanged) {
  Record r;
  // The record stores x and gone, while the class has y and x. By name, x receives 5, gone has no
  // place and is dropped, and y stays empty; by position, y would have received the 5. The last
  // two bytes say that there is no string part and that no flag is set.
  r.Instance("Later", 2).Name("Later@x").Int(5).Name("Later@gone").Int(6).U8(0).U8(0);
  Offer(r);
  const char* source =
      "class Later { y; x; };\n"
      "trace unser(block), \" \", got.x, \" \", typeof(got.y);";
  ASSERT_EQ(0, E->Run(source)) << E->Errors();
  EXPECT_EQ("1 5 empty", E->Output());
}

TEST_F(SerializeScriptTest, UnknownClassIsRebuiltWithWarning83) {
  Record r;
  // One label carries the class name and the other is bare. Both must become fields of the rebuilt
  // class, hence "1s" at the end of the output.
  r.Instance("Ghost", 2).Name("Ghost@p").Int(1).Name("q").Text("s").U8(0).U8(0);
  Offer(r);
  ASSERT_EQ(0, E->Run("trace unser(block), \" \", typeof(got), \" \", got.p, got.q;")) << E->Errors();
  EXPECT_EQ("1 Ghost 1s", E->Output());
  // The rebuilding is reported as text only; the run itself still returns 0.
  EXPECT_NE(std::string::npos, E->Errors().find("Ghost")) << E->Errors();
  // The rebuilt class is registered like a declared one and stays after the run.
  EXPECT_NE(nullptr, ClassRegistry::_GetClass(ID("Ghost")));
}

TEST_F(SerializeScriptTest, RebuiltClassDerivesFromTheNamedParent) {
  Record r;
  // The label Base@a names a class other than that of the record, and this is how the reader
  // learns of the parent.
  r.Instance("Derived", 2).Name("Base@a").Int(1).Name("Derived@b").Int(2).U8(0).U8(0);
  Offer(r);
  // Base is declared before unser is called because a parent has to exist when the class is
  // rebuilt; RebuildingFailures shows the refusal when it does not.
  ASSERT_EQ(0, E->Run("class Base { a; }; unser(block); trace got.a, got.b;")) << E->Errors();
  EXPECT_EQ("12", E->Output());
  VarClass* cls = ClassRegistry::_GetClass(ID("Derived"));
  ASSERT_NE(nullptr, cls);
  EXPECT_TRUE(cls->IsInheritFrom(ID("Base")));
}

// The flags byte lies behind the string part: a rebuilt class with a string
// part derives from String, and whether it derives from Vector is read from
// the flags behind the text, not from the first byte of the text's length.
TEST_F(SerializeScriptTest, RebuiltClassWithStringAndVectorParts) {
  // The two lengths are chosen so that a reader taking the first length byte for the flags would
  // be wrong both times: 2 has bit 0 clear although a vector follows, and 3 has it set although
  // none does.
  struct Case {
    const char* Class;
    std::string Text;
    bool VectorPart;
  } cases[] = {
      {"EvenText", "ab", true},   // the length's low byte has bit 0 clear
      {"OddText", "abc", false},  // the length's low byte has bit 0 set
  };
  for (Case& c : cases) {
    Record r;
    // The 1 after the field announces the string part, which is a four-byte length and the text.
    r.Instance(c.Class, 1).Name(std::string(c.Class) + "@n").Int(3).U8(1).U32((uint32_t)c.Text.size());
    r.Bytes.insert(r.Bytes.end(), c.Text.begin(), c.Text.end());
    // Flag bit 0 announces the vector part: an element count, then the elements, here a single
    // integer 8.
    if (c.VectorPart) r.U8(1).U32(1).Int(8);
    else r.U8(0);
    Offer(r);
    E->ClearOutput();
    ASSERT_EQ(0, E->Run("trace unser(block), got.n;")) << c.Class << "\n" << E->Errors();
    // The 1 is the answer of unser and the 3 is the field n.
    EXPECT_EQ("13", E->Output()) << c.Class;
    VarClass* cls = ClassRegistry::_GetClass(ID(c.Class));
    ASSERT_NE(nullptr, cls) << c.Class;
    EXPECT_TRUE(cls->IsInheritFrom(CID_STRING)) << c.Class;
    EXPECT_EQ(c.VectorPart, cls->IsInheritFrom(CID_VECTOR) != 0) << c.Class;
    Variable& got = *Global("got");
    // The length is checked first, so the memcmp that follows stays inside the text.
    ASSERT_EQ((int32_t)c.Text.size(), got.GetLen()) << c.Class;
    EXPECT_EQ(0, memcmp(got.GetData(), c.Text.data(), c.Text.size())) << c.Class;
    if (c.VectorPart) {
      ASSERT_EQ(1, got.GetDim()) << c.Class;
      EXPECT_EQ(8, got.GetArray()[0].GetLong()) << c.Class;
    }
  }
}

// Rebuilding takes at most one parent from the labels, and that parent must exist. Each case
// checks the code and also that the message names the classes concerned.
TEST_F(SerializeScriptTest, RebuildingFailures) {
  struct Case {
    const char* What;
    Record Data;
    int Error;
    const char* Detail;
  };
  Record twoParents, unknownParent;
  twoParents.Instance("Mixed", 2).Name("Base@a").Int(1).Name("Other@c").Int(2).U8(0).U8(0);
  unknownParent.Instance("Orphan", 1).Name("Nowhere@a").Int(1).U8(0).U8(0);
  Case cases[] = {
      {"fields of two parent classes", twoParents, ERR_CANT_RECONSTRUCT_OBJECT, "Other and Base"},
      {"a parent that does not exist", unknownParent, ERR_CANT_RECONSTRUCT_CLASS_WITHOUT_PARENT, "Nowhere"},
  };
  // Both classes exist, so the first record can fail only because its fields name two parents.
  // Nowhere is left undeclared for the second.
  ASSERT_EQ(0, E->Run("class Base { a; }; class Other { c; };")) << E->Errors();
  for (Case& c : cases) {
    Offer(c.Data);
    E->ClearOutput();
    EXPECT_EQ(c.Error, E->Run("trace unser(block);")) << c.What << "\n" << E->Errors();
    EXPECT_NE(std::string::npos, E->Errors().find(c.Detail)) << c.What << "\n" << E->Errors();
  }
}

// OnSerialize changes the source object itself, so h.b reads 5 after ser. The block then holds the
// three bytes "xyz" in place of the fields: on reading, UnSerialize puts them into a,
// OnUnSerialize prints "read xyz", and b stays empty although it was 5 when the block was made.
TEST_F(SerializeScriptTest, HooksWriteAndReadTheirOwnBytes) {
  const char* source =
      "class H { a; b; };\n"
      "new H::OnSerialize(void) = <| .b = 5; |>;\n"
      "new H::GetSerializedSize(void) = <| return 3; |>;\n"
      "new H::Serialize(void) = <| return \"xyz\"; |>;\n"
      "new H::UnSerialize(object String) = <| param s; .a = s; |>;\n"
      "new H::OnUnSerialize(void) = <| trace \"read \", .a, \" \"; |>;\n"
      "global h = instance H(); h.a = 1;\n"
      "global s = ser(&h); trace h.b, \" \"; unser(s); trace typeof(got.b);";
  ASSERT_EQ(0, E->Run(source)) << E->Errors();
  EXPECT_EQ("5 read xyz empty", E->Output());
}

// The announced size is valid, but Serialize answers a number where a string is needed. The whole
// ser call must fail with the code for a wrong type instead of writing a block without the
// object's bytes.
TEST_F(SerializeScriptTest, SerializeHookOfTheWrongKindFailsTheBlock) {
  const char* source =
      "class W { a; };\n"
      "new W::GetSerializedSize(void) = <| return 3; |>;\n"
      "new W::Serialize(void) = <| return 7; |>;\n"
      "global w = instance W(); trace ser(&w);";
  EXPECT_EQ(ERR_MUST_BE_STRING, E->Run(source)) << E->Errors();
  EXPECT_NE(std::string::npos, E->Errors().find("Wrong data from Serialize")) << E->Errors();
}

TEST_F(SerializeScriptTest, StoredBytesWithoutTheReadingMethodAreError31) {
  Record r;
  // The record has no fields and no string part; flag 4 is followed by a four-byte size and the
  // two bytes "ok".
  r.Instance("Plain", 0).U8(0).U8(4 /* own bytes follow */).U32(2).U8('o').U8('k');
  Offer(r);
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, E->Run("class Plain { x; }; unser(block);")) << E->Errors();
  // The message gives the full signature, which tells the script's author which method to define.
  EXPECT_NE(std::string::npos, E->Errors().find("Plain::UnSerialize(object String)")) << E->Errors();
}

TEST_F(SerializeScriptTest, ErrorCodesOfTheSerializer) {
  struct Case {
    const char* What;
    const char* Source;
    int Error;
  } cases[] = {
      {"short text", "unser(\"ZKS2\");", ERR_NOT_SERIALIZED_ERROR},
      {"no magic", "unser(\"not a serialized block\");", ERR_NOT_SERIALIZED_ERROR},
      {"a pointer to a value outside", "global x = 1; global y = \"t\"; global p = << &y >>; ser(&p);",
       ERR_CANT_SERIALIZE_POINTER},
      {"a damaged check value", "unser(block);", ERR_UNSERIALIZE_ERROR},
  };
  for (Case& c : cases) {
    // Each case gets a new block, because the line below damages it. Only the last case reads it;
    // the others bring their own input.
    Offer(Record().Text("abc"));
    Variable& block = *Global("block");
    // The last byte belongs to the check value, so flipping one of its bits leaves the record
    // intact and makes the check the only thing that can fail.
    block.GetData()[block.GetLen() - 1] ^= 1;
    E->ClearOutput();
    EXPECT_EQ(c.Error, E->Run(c.Source)) << c.What << "\n" << E->Errors();
  }
}

}  // namespace

namespace {

// Mutated blocks of script objects, their check values repaired so that the
// instance reader itself meets the damage: class look-up, rebuilding, field
// labels, parts and hooks must refuse or accept without crashing (the
// sanitizer build checks memory and leaks).
TEST_F(SerializeScriptTest, MutatedObjectBlocksNeverCrash) {
  // The starting block combines what the reader has to handle: two objects pointing at each other,
  // a hook that runs on each restored Node, and a class with string and vector parts.
  const char* source =
      "class Node { name; next; };\n"
      "new Node::OnUnSerialize(void) = <| .name = .name; |>;\n"
      "class Text : String, Vector { n; };\n"
      "global v = << instance Node(), instance Node(), instance Text() >>;\n"
      "v[0].name = \"first\"; v[1].name = 2; v[0].next = &v[1]; v[1].next = &v[0]; v[2].n = 1.5;\n"
      "global block = ser(&v);";
  ASSERT_EQ(0, E->Run(source)) << E->Errors();
  Variable& block = *Global("block");
  ASSERT_EQ(1, VarSerial::IsSerialized(block));
  std::vector<unsigned char> seed(block.GetData(), block.GetData() + block.GetLen());
  // The fixed starting value makes every test run produce the same mutations, so a failure can be
  // repeated.
  uint32_t state = 777;
  auto next = [&state] {
    // A linear congruential step. The lowest eight bits are shifted out because in such a
    // generator the low bits repeat after short periods.
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int run = 0; run < 2000; ++run) {
    std::vector<unsigned char> mutated = seed;
    // Each block receives one to three edits.
    for (int e = 1 + (int)(next() % 3); e > 0; --e) {
      // The position skips the nine header bytes and the two check bytes. With 100 bytes it lies
      // between 9 and 97, and 98 and 99 hold the check value. The size is read anew for each edit
      // because an erasure shortens the block.
      size_t at = 9 + next() % (mutated.size() - 11);
      // Two of three edits on average overwrite a byte; the others remove one, which shifts all
      // the fields behind it.
      if (next() % 3) mutated[at] = (unsigned char)next();
      else mutated.erase(mutated.begin() + at);
    }
    // The old check bytes are still at the end, so unlike in Block nothing is added to the size.
    // The length must be repaired before the check value, which covers it.
    uint32_t total = (uint32_t)mutated.size();
    for (int i = 0; i < 4; ++i) mutated[5 + i] = (unsigned char)(total >> (8 * i));
    uint16_t crc = VarSerial::CRC16(mutated.data(), (int32_t)mutated.size() - 2);
    mutated[mutated.size() - 2] = (unsigned char)(crc >> 8);
    mutated[mutated.size() - 1] = (unsigned char)crc;
    Variable source(ZV_STRING, (int32_t)mutated.size());
    memcpy(source.GetData(), mutated.data(), mutated.size());
    // The result is not tested, since a mutated block may be refused or may still be readable;
    // what counts is that the call returns.
    VarSerial::UnSerialize(*Global("got"), source);
    // Takes away the error a refused block may have left, so it does not carry over into the next
    // round or the final script.
    E->TakeError();
  }
  // The final script must fill got itself, so nothing from the last mutation may remain in it.
  Global("got")->Clear();
  E->ClearOutput();
  // The undamaged block must still load after 2000 mutated ones, which shows that they left the
  // classes and the reader in working order.
  EXPECT_EQ(0, E->Run("trace unser(block), typeof(got[0].next);")) << E->Errors();
  EXPECT_EQ("1pointer", E->Output());
}

}  // namespace
