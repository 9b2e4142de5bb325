// The extension as the loader and scripts see it: its identification text
// (taken by the loader), its empty error table, its 18 bindings in order,
// the class prelude, the session's statuses, error 43 without a session,
// the coders on the system object and the event window turning message 5907
// into OnMailEvent on the script thread.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ProcessorHarness.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"

namespace {

// The library is tested from two sides. The export tests fetch functions by ordinal: 2 writes the
// identification text, 3 returns the binding table and 4 the error table. The script tests load
// the extension into a Processor and run Zelk source, or call a binding's handler directly through
// Call, which lets them pass objects that have no session. The window test posts a message and
// then lets the script idle to receive it.
typedef char* (*VersionText)(char*, int);
typedef const void* (*ErrorTable)();
typedef const CFuncDef* (*MethodTable)(Processor*);

// Loaded once and kept, so the tables and handlers taken from it stay valid for all tests.
HMODULE Library() {
  static HMODULE module = LoadLibraryA("postbox");
  return module;
}

// The cast is unchecked: T must be the exact pointer type of the export behind that ordinal.
template <class T>
T Ordinal(int n) {
  return reinterpret_cast<T>(GetProcAddress(Library(), ZK_ORDINAL(n)));
}

const CFuncDef* Table() { return Ordinal<MethodTable>(3)(nullptr); }

// The text must match to the blank: it is "POPNoop(void)" but "GetOpStatus( void )". An unknown
// signature fails the test and returns an entry with a null handler; that entry is static because
// a reference to it goes out.
const CFuncDef& Binding(const char* signature) {
  static const CFuncDef none = {nullptr, nullptr};
  for (const CFuncDef* at = Table(); at->Handler; ++at)
    if (strcmp(at->Signature, signature) == 0) return *at;
  ADD_FAILURE() << "no binding " << signature;
  return none;
}

TEST(PostboxExports, IdentificationTextCarriesTheLoadersMark) {
  ASSERT_NE(HMODULE(0), Library());
  const std::string text = "ZELK Support DLL v3.7 |ZELK version:4.62.12.a";
  std::vector<char> buffer(80, 'X');
  EXPECT_EQ(buffer.data(), Ordinal<VersionText>(2)(buffer.data(), 79));
  EXPECT_EQ(text, std::string(buffer.data()));
  // With a limit of 10 the text is cut to "ZELK Suppo", and the X after it shows that nothing, not
  // even a terminator, is written beyond the limit.
  std::vector<char> short_(80, 'X');
  Ordinal<VersionText>(2)(short_.data(), 10);
  EXPECT_EQ(text.substr(0, 10), std::string(short_.data(), 10));
  EXPECT_EQ('X', short_[10]);
}

TEST(PostboxExports, EmptyErrorTableAndBindingsInOrder) {
  const uint16_t* errors = static_cast<const uint16_t*>(Ordinal<ErrorTable>(4)());
  ASSERT_NE(nullptr, errors);
  const char* firstText = nullptr;
  // The text pointer follows a 16-bit code directly, at offset 2, so it is copied out with memcpy
  // rather than read through a misaligned pointer. A null first text means the table is empty.
  memcpy(&firstText, reinterpret_cast<const char*>(errors) + 2, sizeof firstText);
  EXPECT_EQ(nullptr, firstText);
  const char* const signatures[] = {
      "Postbox::Postbox( void )",
      "Postbox::~Postbox( void )",
      "Postbox::SetSessionParams( object String, object String, object String )",
      "Postbox::SendMessage( object String, object String, object String, object String, object String )",
      "Postbox::GetSessionStatus( void )",
      "Postbox::GetOpStatus( void )",
      "Postbox::POPConnect( void )",
      "Postbox::POPDisconnect( void )",
      "Postbox::POPNoop(void)",
      "Postbox::GetStatistics( void )",
      "Postbox::GetMessage( int )",
      "Postbox::DeleteMessage( int )",
      "Postbox::GetMessageSize( int )",
      "Postbox::GetErrorDescr( void )",
      "Zelk::Base64Encode( object String )",
      "Zelk::Base64Decode( object String )",
      "Zelk::UUEncode( object String )",
      "Zelk::UUDecode( object String )",
  };
  const CFuncDef* table = Table();
  size_t n = 0;
  for (; table[n].Handler; ++n) {
    // Stops before signatures is read past its end if the table has grown.
    ASSERT_LT(n, sizeof signatures / sizeof signatures[0]);
    EXPECT_STREQ(signatures[n], table[n].Signature);
  }
  EXPECT_EQ(sizeof signatures / sizeof signatures[0], n);
  EXPECT_EQ(nullptr, table[n].Signature);
}

class PostboxScriptTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    // Plain is a class without a session, used for the error 43 test.
    ASSERT_EQ(0, Run("Zelk->Load(\"postbox\"); class Plain { v; };")) << P->Err;
  }
  // Calls a handler without a script around it; args[0] is the object. The status is cleared first
  // so that the code belongs to this call, and read before it is cleared again. Returns 0 when no
  // error was raised.
  uint16_t Call(const char* signature, VarRegister* args, int count) {
    P->ClearErrorStatus();
    VarRegister result;
    Binding(signature).Handler(result, args, count, static_cast<Engine*>(P));
    uint16_t code = Error();
    result.Clear();
    P->ClearErrorStatus();
    return code;
  }
};

TEST_F(PostboxScriptTest, PreludeDeclaresTheClassesAndTheDefaultCallback) {
  EXPECT_EQ(1, Eval("return Zelk->IsClass(\"Postbox\") && Zelk->IsClass(\"ZPop3\");"));
  // The default OnMailEvent takes two ints and does nothing.
  EXPECT_EQ(7, Eval("new p = instance Postbox(); p->OnMailEvent(1, 2); return 7;"));
}

TEST_F(PostboxScriptTest, FreshSessionStatusesAndParams) {
  EXPECT_EQ(-100, Eval("new p = instance Postbox(); return p->GetSessionStatus();"));
  EXPECT_EQ(-100, Eval("new p = instance Postbox(); return p->GetOpStatus();"));
  EXPECT_EQ(0, Eval("new p = instance Postbox(); return p->SetSessionParams(\"u\", \"pw\", \"127.0.0.1\");"));
  // Setting the parameters is no operation, so the status stays at -100.
  EXPECT_EQ(-100, Eval("new p = instance Postbox(); p->SetSessionParams(\"u\", \"pw\", \"h\"); return p->GetOpStatus();"));
}

TEST_F(PostboxScriptTest, CodersOnTheSystemObject) {
  EXPECT_EQ(1, Eval("return Zelk->Base64Encode(\"foobar\") == \"Zm9vYmFy\";"));
  EXPECT_EQ(1, Eval("return Zelk->Base64Decode(\"Zm9vYmE=\") == \"fooba\";"));
  EXPECT_EQ(1, Eval("return Zelk->UUDecode(Zelk->UUEncode(\"Cat\")) == \"Cat\";"));
  // '#' is 32 + 3 for three bytes, the four characters after it carry 16, 54, 5 and 52 plus 32
  // each, and the line ends with a CR alone.
  EXPECT_EQ(1, Eval("return Zelk->UUEncode(\"Cat\") == \"#0V%T\\r\";"));
}

TEST_F(PostboxScriptTest, NoSessionIsError43NamingTheClass) {
  Variable plain;
  P->MakeInstance(plain, "Plain", nullptr, 0);
  ASSERT_EQ(ZV_OBJECT, plain.GetType());
  const char* const signatures[] = {"Postbox::GetSessionStatus( void )", "Postbox::POPNoop(void)",
                                    "Postbox::GetErrorDescr( void )", "Postbox::~Postbox( void )"};
  for (const char* signature : signatures) {
    VarRegister object(&plain);
    EXPECT_EQ(ERR_ABSENT_ASSOCIATED_OBJECT, Call(signature, &object, 1)) << signature;
  }
  // A Postbox whose session has been deleted.
  Variable box;
  P->MakeInstance(box, "Postbox", nullptr, 0);
  ASSERT_EQ(ZV_OBJECT, box.GetType());
  VarRegister object(&box);
  // Succeeds first, which proves that the later error comes from the destructor call and not from
  // the object itself.
  EXPECT_EQ(0, Call("Postbox::GetSessionStatus( void )", &object, 1));
  EXPECT_EQ(0, Call("Postbox::~Postbox( void )", &object, 1));
  EXPECT_EQ(ERR_ABSENT_ASSOCIATED_OBJECT, Call("Postbox::GetSessionStatus( void )", &object, 1));
}

TEST_F(PostboxScriptTest, MessageToTheEventWindowCallsOnMailEventOnTheScriptThread) {
  ASSERT_EQ(0, Run("Postbox::OnMailEvent(int, int) = <| param s, o; trace \"event \", s, \" \", o, \"\\n\"; |>;"
                   "global box = instance Postbox();"))
      << P->Err;
  // Searches by title, with any window class; a hidden window is found too.
  HWND window = FindWindowA(nullptr, "CMaSession");
  ASSERT_NE(HWND(0), window);
  char title[32] = {0};
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ("CMaSession", title);
  EXPECT_EQ(0, GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE);
  // Posting only queues the message. The callback runs when the script idles, with 3 and 4
  // arriving as its two arguments.
  ASSERT_TRUE(PostMessageA(window, 5907, 3, 4));
  P->ClearOutput();
  EXPECT_EQ(0, Run("Zelk->Idle();")) << P->Err;
  EXPECT_EQ("event 3 4\n", P->Out);
  // Gone with the session: nothing more is delivered.
  ASSERT_EQ(0, Run("box = 0;"));
  EXPECT_EQ(HWND(0), FindWindowA(nullptr, "CMaSession"));
}

}  // namespace
