// The extension's shell: its numbered exports as the loader sees them,
// the declaration of ComObj, the two error reporters with and without an
// error base, and the list of declared classes.
#include <vector>

#include "AutolinkSupport.h"
#include "ComObj.h"

using namespace comtest;

namespace {

// The shape of the export with ordinal 4: no arguments, and a pointer to the module's table of
// error records.
typedef const ZkErrorRecord* (*ErrorTableCall)();

const char kIdentification[] = "ZELK Support DLL v3.7 |ZELK version:4.62.12.a";

TEST(ComExports, IdentificationEndsWithTheReleaseLetter) {
  ASSERT_NE(Module::Library(), HMODULE(0));
  // The rows below are built on this length, so a changed text has to fail here first.
  ASSERT_EQ(strlen(kIdentification), 45u);
  // In each row the second number is the smaller of the first and 45, and the third is what
  // remains: 64 - 45 = 19. The sizes 45 and 46 test the edge where the text just fits without and
  // with one character to spare.
  exttest::ExpectBoundedCopies(Module::Ordinal<exttest::IdentificationExport>(2), kIdentification,
                               {{64, 45, 19}, {10, 10, 0}, {45, 45, 0}, {46, 45, 1}}, 80);
}

// The table is indexed by the local error code, so each entry's Code must equal its position. A
// reordered entry would give scripts the wrong text for a code. A null Text ends the table.
TEST(ComExports, ErrorTable) {
  const ZkErrorRecord* table = Module::Ordinal<ErrorTableCall>(4)();
  const struct {
    const char* text;
    const char* name;
  } expected[] = {
      {"Can't create handle", "COM_CANT_CREATE_JUST_HANDLE"},
      {"Error com func", "COM_ERROR_RUN_FUNC"},
      {"Impossible direct creation of ", "IMPOSSIBLE_DIRECT_CREATE"},
      {"Can't register COM server", "CANT_REGISTER_SERVER"},
      {"Can't unregister COM server", "CANT_UNREGISTER_SERVER"},
      {"Can't find entry point (DllRegisterServer/DllUnregisterServer)", "CANT_FIND_ENTRY_POINT"},
      {"Can't find function", "CANT_FIND_FUNCTION"},
  };
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(table[i].Code, i);
    EXPECT_STREQ(table[i].Text, expected[i].text) << i;
    EXPECT_STREQ(table[i].Name, expected[i].name) << i;
  }
  EXPECT_EQ(table[7].Text, nullptr);
}

// Compares the signatures letter by letter, blanks included, as in "DllRegisterServer( object
// String )". The entry after the twentieth must be empty in both fields, since that is what ends
// the table.
TEST(ComExports, BindingTableHoldsTheTwentySignaturesInOrder) {
  const char* const expected[] = {
      "ComObj::ComObj(void)",
      "ComObj::ComObj(copy)",
      "ComObj::IsValid(void)",
      "ComObj::Invoke(int, refer ...)",
      "ComObj::~ComObj(void)",
      "ComObj::CreateComObject(object String)",
      "ComObj::CreateComObject(object String, object String)",
      "ComObj::CreateComObject(object String, object String, object String)",
      "ComObj::CreateComControl(object String, object String, int, refer object RECT, refer object GWnd)",
      "ComObj::CreateComDocument(object String, object String, int, refer object RECT, refer object GWnd)",
      "ComObj::CreateComDocument(object String, object String, object String, int, refer object RECT, refer "
      "object GWnd)",
      "ComObj::QueryInterface(object String)",
      "ComObj::CreateControlList(void)",
      "ComObj::GetPropertyList(void)",
      "ComObj::GetParentWnd(void)",
      "ComObj::IsControl(void)",
      "ComObj::GetID(void)",
      "ComObj::DeclareOtherObjects(void)",
      "Zelk::DllRegisterServer( object String )",
      "Zelk::DllUnregisterServer( object String )",
  };
  const CFuncDef* table = Module::Table();
  for (size_t i = 0; i < 20; ++i) {
    // Must stop the test: a null handler before the twentieth entry means that the table ended
    // early, and reading on would go past it.
    ASSERT_NE(table[i].Handler, nullptr) << i;
    EXPECT_STREQ(table[i].Signature, expected[i]) << i;
  }
  EXPECT_EQ(table[20].Handler, nullptr);
  EXPECT_EQ(table[20].Signature, nullptr);
  // The three creation signatures share one handler.
  EXPECT_EQ(table[5].Handler, table[6].Handler);
  EXPECT_EQ(table[5].Handler, table[7].Handler);
}

TEST(ComExports, TheLibraryAnswersItsInstanceHandle) {
  // This export is looked up by its name, whereas the ones above are fetched by number.
  typedef HMODULE (*InstanceCall)();
  InstanceCall instance = reinterpret_cast<InstanceCall>(GetProcAddress(Module::Library(), "ZelkSystemGetLibInst"));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance(), Module::Library());
}

// Without an error base (no processor at all) both reporters write the
// debugger line and raise nothing: the bare local codes would read as core
// codes (1 out of memory, 3 wrong parameters, 6 no member).
TEST(ComExports, ErrorsWithoutBaseWriteOnlyTheDebuggerLine) {
  // The line is "COM ERROR: ", the text, then a comma, a blank and a line end. A null text is
  // replaced by the code, 6 for CANT_FIND_FUNCTION, unless an HRESULT supplies the system's text.
  // That text brings its own line end, so the comma lands on the next line.
  const struct {
    int code;
    const char* text;
    bool withHResult;
    const char* line;
  } cases[] = {
      {COM_ERROR_RUN_FUNC, "Open: failed", false, "COM ERROR: Open: failed, \r\n"},
      {CANT_FIND_FUNCTION, nullptr, false, "COM ERROR: 6, \r\n"},
      {COM_CANT_CREATE_JUST_HANDLE, "FindName", true, "COM ERROR: FindName :Invalid class string\r\n, \r\n"},
      {CANT_REGISTER_SERVER, nullptr, true, "COM ERROR: Invalid class string\r\n, \r\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // Standard error is captured around this single call, so the comparison would also catch a
    // second line.
    if (c.withHResult)
      ComErrorHResult(c.code, c.text, CO_E_CLASSSTRING);
    else
      ComError(c.code, c.text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
}

// Creating and freeing must both be repeatable, since neither caller knows whether the other has
// already run.
TEST(ComExports, TheGlobalListIsMadeOnceAndFreedHarmlessly) {
  // The first call drops a list that may be left from elsewhere in the process, and the second
  // meets a null list for certain.
  FreeComObjGlobalList();
  FreeComObjGlobalList();
  EXPECT_EQ(ComObj::GlobalList, nullptr);
  CreateComObjGlobalList();
  ComDeclareListDll* first = ComObj::GlobalList;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->list, nullptr);
  EXPECT_TRUE(first->list->IsVector());
  EXPECT_EQ(first->list->GetDim(), 0);
  CreateComObjGlobalList();
  // The same pointer shows that the second creation kept the list; a new one would lose the
  // classes declared so far.
  EXPECT_EQ(ComObj::GlobalList, first);
  FreeComObjGlobalList();
  EXPECT_EQ(ComObj::GlobalList, nullptr);
  FreeComObjGlobalList();
  EXPECT_EQ(ComObj::GlobalList, nullptr);
}

class ComModuleTest : public AutolinkFixture {};

TEST_F(ComModuleTest, LoadingDeclaresComObjAndTheErrorConstants) {
  EXPECT_TRUE(P->IsClass("ComObj"));
  // Differences between the script constants equal those between the local codes:
  // CANT_FIND_FUNCTION is 6 and COM_CANT_CREATE_JUST_HANDLE is 0.
  EXPECT_EQ(Eval("return ERR_CANT_FIND_FUNCTION - ERR_COM_CANT_CREATE_JUST_HANDLE;"), 6);
  // The local code is 0, so the constant is the error base itself.
  EXPECT_EQ(Eval("return ERR_COM_CANT_CREATE_JUST_HANDLE;"), Base);
}

// With a base the code is base + local code; ComErrorHResult puts " :" and
// the system's text (with its own line end) after the given text.
TEST_F(ComModuleTest, ErrorsCarryTheBaseAndTheSystemsText) {
  // A null text with an HRESULT gives the system's text without the " :" in front. When the system
  // has no text for the HRESULT, the given text is reported unchanged.
  const struct {
    int code;
    const char* text;
    HRESULT hr;  // S_OK: ComError
    const char* reported;
  } cases[] = {
      {COM_ERROR_RUN_FUNC, "Open: failed", S_OK, "Open: failed"},
      {COM_CANT_CREATE_JUST_HANDLE, "CLSIDFromProgID: CO_E_CLASSSTRING", CO_E_CLASSSTRING,
       "CLSIDFromProgID: CO_E_CLASSSTRING :Invalid class string\r\n"},
      {COM_ERROR_RUN_FUNC, nullptr, DISP_E_BADVARTYPE, "Bad variable type.\r\n"},
      // No system text: the plain report.
      {CANT_FIND_FUNCTION, "Move: odd", static_cast<HRESULT>(0x8ABC0001), "Move: odd"},
  };
  for (const auto& c : cases) {
    // Any value other than 0 would do. It lets the check below show that ComErrorHResult resets
    // the thread's last error, even when no system text was found.
    SetLastError(5);
    if (c.hr == S_OK)
      ComError(c.code, c.text);
    else
      ComErrorHResult(c.code, c.text, c.hr);
    const auto error = TakeError();
    EXPECT_EQ(error.first, Base + c.code) << c.reported;
    EXPECT_EQ(error.second, c.reported);
    // Nothing is expected of the last error after a plain ComError.
    if (c.hr != S_OK) {
      EXPECT_EQ(GetLastError(), 0u);
    }
  }
}

}  // namespace
