// The extension's frame: its numbered exports as the loader sees them, the
// binding and error tables, the reporter without an error base, and the
// handler look-up of the script object (errors 40 and 43).
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "../common/ExtensionLoader.h"
#include "Integer.h"
#include "Q.h"
#include "ProcessorHarness.h"
#include "ZelkBind.h"
#include "UnsignedInteger.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"

namespace {

#pragma pack(push, 1)
struct ErrorRecord {
  uint16_t Code;
  const char* Text;
  const char* Name;
};
#pragma pack(pop)

typedef char* (*VersionText)(char*, int);
typedef const ErrorRecord* (*ErrorTable)();

constexpr char kModuleName[] = "bigint";
using Module = exttest::Extension<kModuleName>;

const char kText[] = "ZELK Support DLL v3.7 |ZELK version:4.62.12";

TEST(BigintExports, IdentificationTextIsCopiedAsStrncpyDoes) {
  ASSERT_NE(Module::Library(), HMODULE(0));
  ASSERT_EQ(strlen(kText), 43u);
  exttest::ExpectBoundedCopies(Module::Ordinal<VersionText>(2), kText, {{43, 43, 0}, {44, 43, 1}, {50, 43, 7}, {10, 10, 0}});
}

TEST(BigintExports, ErrorTable) {
  const ErrorRecord* table = Module::Ordinal<ErrorTable>(4)();
  EXPECT_EQ(table[0].Code, 2);
  EXPECT_STREQ(table[0].Text, "Qnumber : Bad parameters");
  EXPECT_STREQ(table[0].Name, "QNUMBER_BAD_PARAMETERS");
  EXPECT_EQ(table[1].Code, 1);
  EXPECT_STREQ(table[1].Text, " Qnumber : error : ");
  EXPECT_STREQ(table[1].Name, "QNUMBER_MYERROR");
  EXPECT_EQ(table[2].Code, 0);
  EXPECT_EQ(table[2].Text, nullptr);
}

TEST(BigintExports, BindingTableHolds141RecordsIn140Handlers) {
  const CFuncDef* table = Module::Table();
  std::vector<std::string> signatures;
  std::set<ZelkHandler> handlers;
  for (const CFuncDef* at = table; at->Handler || at->Signature; ++at) {
    ASSERT_NE(at->Handler, nullptr) << signatures.size();
    ASSERT_NE(at->Signature, nullptr) << signatures.size();
    signatures.push_back(at->Signature);
    handlers.insert(at->Handler);
  }
  ASSERT_EQ(signatures.size(), 141u);
  EXPECT_EQ(handlers.size(), 140u);
  EXPECT_EQ(table[1].Handler, table[2].Handler);
  // The groups in order, with their sizes.
  const struct {
    size_t first, count;
    const char* prefix;
    const char* firstSignature;
  } groups[] = {
      {0, 47, "Qnumber ", "Qnumber :: Qnumber( int )"},
      {47, 14, "Zelk :: ", "Zelk :: +( number, refer object Qnumber )"},
      {61, 18, "BitArray", "BitArray::BitArray( int )"},
      {79, 46, "Integer", "Integer::Integer( int )"},
      {125, 16, "Zelk :: ", "Zelk :: +( number, refer object Integer )"},
  };
  for (const auto& g : groups) {
    EXPECT_EQ(signatures[g.first], g.firstSignature);
    for (size_t i = g.first; i < g.first + g.count; ++i)
      EXPECT_EQ(signatures[i].compare(0, strlen(g.prefix), g.prefix), 0) << signatures[i];
  }
  EXPECT_EQ(signatures[6], "Qnumber :: GetCPPClassSize(void)");
  EXPECT_EQ(signatures[64], "BitArray::GetCPPClassSize(void)");
  EXPECT_EQ(signatures[140], "Zelk :: <=( number, refer object Integer )");
  EXPECT_EQ(Module::Table(), table);  // the same table on every call
}

// Without a registered error base (here: no processor at all) a failure is
// a debugger line and no script error.
TEST(BigintExports, ReporterWithoutBaseWritesTheDebuggerLine) {
  VarRegister args[2];
  args[0].GetVar() = static_cast<double>(INFINITY);
  args[1].GetVar() = 0;
  VarRegister result;
  ::testing::internal::CaptureStderr();
  Module::Binding("Qnumber :: Qnumber( double )").Handler(result, args, 2, nullptr);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed,
            "Qnumber ERROR: 1 at line 43 in file ZK_qnumber massage : Invalid parameters : in function Q :: Q( "
            "double x, int digits ) : the number is not finite\n");
}

class BigintHandlerTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"bignum\"); class Plain { v; };"), 0) << P->Err;
  }
  uint16_t Call(const char* signature, VarRegister* args, int count) {
    P->ClearErrorStatus();
    VarRegister result;
    Module::Binding(signature).Handler(result, args, count, static_cast<Engine*>(P));
    uint16_t code = Error();
    result.Clear();
    P->ClearErrorStatus();
    return code;
  }
};

TEST_F(BigintHandlerTest, NoObjectIsError40AndNoNativeValueIsError43) {
  Variable plain;
  P->MakeInstance(plain, "Plain", nullptr, 0);
  ASSERT_EQ(plain.GetType(), ZV_OBJECT);
  const char* const signatures[] = {"Qnumber :: Print16( void )", "BitArray :: Print16( void )",
                                    "Integer :: Print16( void )", "Integer :: Norm( void )",
                                    "Qnumber :: IsZero( void )", "Integer::GetCPPClassSize(void)"};
  for (const char* signature : signatures) {
    VarRegister number;
    number.GetVar() = 5;
    EXPECT_EQ(Call(signature, &number, 1), ERR_NON_OBJECT) << signature;
    VarRegister object(&plain);
    EXPECT_EQ(Call(signature, &object, 1), ERR_ABSENT_ASSOCIATED_OBJECT) << signature;
  }
}

// A value read back at the top (not inside a vector or an object) gets its
// native state from its hook too: the hook runs on the value being read.
TEST_F(BigintHandlerTest, ATopLevelValueReadBackKeepsItsNativeState) {
  EXPECT_EQ(Eval("new v = Zelk->UnSerialize(Zelk->Serialize(instance Integer(12345))); return v->Integer();"), 12345);
  EXPECT_EQ(Eval("Zelk->SerializeToFile(instance Integer(-77), \"top.ser\");"
                 "new v = Zelk->UnSerializeFromFile(\"top.ser\"); instance File(\"top.ser\")->Remove(); return v->Integer();"),
            -77);
}

TEST_F(BigintHandlerTest, ScriptsSeeTheLibraryErrorsUnderTheirNames) {
  EXPECT_EQ(Eval("return ERR_QNUMBER_MYERROR - ERR_QNUMBER_BAD_PARAMETERS;"), -1);
  EXPECT_EQ(Eval("new q = instance Qnumber(3) / instance Qnumber(4); return q->Integer();"), 0);
  EXPECT_EQ(Eval("new i = instance Integer(-7) / instance Integer(2); return i->Integer();"), -3);
  EXPECT_EQ(Eval("new i = instance Integer(7) / instance Integer(0); return 1;"), -ERR_DIVIDE_BY_ZERO);
}

}  // namespace

namespace {

// Reading an image into an object that already holds a value replaces that
// value in place (the former reader joined a fresh one and lost the old);
// a refused image changes nothing. The sanitizer build checks for leaks.
TEST_F(BigintHandlerTest, UnSerializeReplacesTheHeldValue) {
  EXPECT_EQ(Eval("new q = instance Qnumber(1);"
                 "new s = (instance Qnumber(3) / instance Qnumber(4))->SerializeCPPClass();"
                 "q->UnSerializeCPPClass(s); q->UnSerializeCPPClass(s);"
                 "return (q * 4)->Integer();"),
            3);
  EXPECT_EQ(Eval("global i = instance Integer(1), s = instance Integer(-9)->SerializeCPPClass();"
                 "i->UnSerializeCPPClass(s); return i->Integer();"),
            -9);
  Eval("global h = <| param code, text; trace code == ERR_QNUMBER_MYERROR; |>;"
       "handler ERR_QNUMBER_MYERROR, h; i->UnSerializeCPPClass(s->Left(6));");
  EXPECT_EQ(Eval("return i->Integer();"), -9);
  EXPECT_EQ(P->Out, "TRUE") << P->Err;
}

}  // namespace

namespace {

// A number that claims so many limbs that its hexadecimal text (nine
// characters a limb) is longer than a String may be. Its limbs are one
// word: Print16 must refuse the text before it reads a limb or allocates
// anything (a reader would run past the word, which the sanitizer build
// reports).
class WideMagnitude {
 public:
  explicit WideMagnitude(UnsignedInteger& number) : Number(number), Count(number.Count), Word(number.Word) {
    Number.Count = kLimbs;
    Number.Limbs = &Limb;
  }
  ~WideMagnitude() {
    Number.Count = Count;
    Number.Word = Word;
  }
  static constexpr int32_t kLimbs = 240000000;

 private:
  UnsignedInteger& Number;
  const int32_t Count;
  const uint32_t Word;
  uint32_t Limb = 1;
};

// Print16 of every class builds its text in one work area of the library's
// heap: a text too long for a String is the out-of-memory error, with no
// text and the number unharmed, where the C++ string used to fail past the
// frames as error 81.
TEST_F(BigintHandlerTest, TooWideATextIsTheMemoryErrorOfEveryPrint16) {
  struct Case {
    const char* ClassName;
    const char* Signature;
    UnsignedInteger& (*Magnitude)(void* native);
    const char* Text;  // of the number 1 once it is narrow again
  };
  const Case cases[] = {
      {"BitArray", "BitArray :: Print16( void )", [](void* n) -> UnsignedInteger& { return *static_cast<UnsignedInteger*>(n); },
       "0x1"},
      {"Integer", "Integer :: Print16( void )", [](void* n) -> UnsignedInteger& { return static_cast<Integer*>(n)->Magnitude; },
       "0x1"},
      {"Qnumber", "Qnumber :: Print16( void )",
       [](void* n) -> UnsignedInteger& { return static_cast<Q*>(n)->Numerator.Magnitude; }, "0x1/0x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ClassName);
    VarRegister one;
    one.GetVar() = 1;
    Variable number;
    P->MakeInstance(number, c.ClassName, &one, 1);
    ASSERT_EQ(number.GetType(), ZV_OBJECT);
    void* native = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(number.GetZObject()->GetAssID())));
    ASSERT_NE(native, nullptr);
    const ZelkHandler print = Module::Binding(c.Signature).Handler;
    {
      WideMagnitude wide(c.Magnitude(native));
      P->ClearErrorStatus();
      VarRegister self(&number), result;
      print(result, &self, 1, static_cast<Engine*>(P));
      EXPECT_EQ(Error(), ERR_OUT_OF_MEMORY);
      EXPECT_NE(result.GetVar().GetType(), ZV_STRING);
      P->ClearErrorStatus();
    }
    VarRegister self(&number), result;
    print(result, &self, 1, static_cast<Engine*>(P));
    EXPECT_EQ(Error(), 0);
    ASSERT_EQ(result.GetVar().GetType(), ZV_STRING);
    EXPECT_EQ(std::string(result.GetVar().GetData(), result.GetVar().GetLen()), c.Text);
    result.Clear();
    number.Clear();
  }
}

}  // namespace
