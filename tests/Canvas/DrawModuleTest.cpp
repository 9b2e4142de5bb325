// The extension's frame: its numbered exports as the loader sees them, the
// error table, the reporter without an error base, the colour constants
// and the brush-pattern registry that the initialisation hook sets up.
#include <vector>

#include "DrawFrame.h"
#include "DrawSupport.h"

using namespace drawtest;

namespace {

const char kText[] = "ZELK Support DLL v3.7 |ZELK version:4.62.12";

TEST(DrawExports, IdentificationTextIsCopiedAsStrncpyDoes) {
  ASSERT_NE(Library(), HMODULE(0));
  ASSERT_EQ(strlen(kText), 43u);
  exttest::ExpectBoundedCopies(Ordinal<IdentificationCall>(2), kText,
                               {{64, 43, 21}, {10, 10, 0}, {43, 43, 0}, {44, 43, 1}}, 80);
}

TEST(DrawExports, ErrorTable) {
  const ZkErrorRecord* table = Ordinal<ErrorTableCall>(4)();
  const struct {
    uint16_t code;
    const char* text;
    const char* name;
  } expected[] = {
      {0, "User can't directly create MHandle object", "CANT_CREATE_JUST_HANDLE"},
      {1, "Can't create GIF with palette size more then 256 colors", "TOO_MANY_COLORS"},
      {2, "Can't create MDirectBmp object under Win16", "CANT_CREATE_MDBMP"},
  };
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(table[i].Code, expected[i].code);
    EXPECT_STREQ(table[i].Text, expected[i].text);
    EXPECT_STREQ(table[i].Name, expected[i].name);
  }
  EXPECT_EQ(table[3].Code, 0);
  EXPECT_EQ(table[3].Text, nullptr);
  EXPECT_EQ(table[3].Name, nullptr);
}

TEST(DrawExports, BindingTableEndsWithTheNullRecordAndStaysTheSame) {
  const CFuncDef* table = Table();
  size_t n = 0;
  while (table[n].Handler || table[n].Signature) {
    ASSERT_NE(table[n].Handler, nullptr) << n;
    ASSERT_NE(table[n].Signature, nullptr) << n;
    ++n;
  }
  ASSERT_GE(n, 2u);
  EXPECT_STREQ(table[0].Signature, "MHandle::MHandle(void)");
  EXPECT_STREQ(table[1].Signature, "MHandle::GetID(void)");
  EXPECT_EQ(Table(), table);
}

// The module handle is answered by name, and is the handle the loader gave.
TEST(DrawExports, TheLibraryAnswersItsInstanceHandle) {
  typedef HMODULE (*InstanceCall)();
  InstanceCall instance = reinterpret_cast<InstanceCall>(GetProcAddress(Library(), "ZelkSystemGetLibInst"));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance(), Library());
}

// Without a registered error base (no processor at all) a module error is
// a debugger line, with the local code and without the text.
TEST(DrawExports, ModuleErrorWithoutBaseWritesTheDebuggerLine) {
  const struct {
    int32_t code;
    const char* text;
    const char* line;
  } cases[] = {
      {DRAW_TOO_MANY_COLORS, "ignored", "Canvas ERROR: 1, \r\n"},
      {DRAW_CANT_CREATE_JUST_HANDLE, "MHandle", "Canvas ERROR: 0, \r\n"},
      {DRAW_CANT_CREATE_MDBMP, nullptr, "Canvas ERROR: 2, \r\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    DrawError(c.code, c.text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
}

class DrawModuleTest : public DrawFixture {};

TEST_F(DrawModuleTest, ColourConstantsMakeANewColorRefEachUse) {
  const struct {
    const char* name;
    int32_t value;
  } cases[] = {
      {"CLR_BLACK", 0x00000000},      {"CLR_RED", 0x00000080},        {"CLR_GREEN", 0x00008000},
      {"CLR_BLUE", 0x00800000},       {"CLR_BROWN", 0x00008080},      {"CLR_MAGENTA", 0x00800080},
      {"CLR_CYAN", 0x00808000},       {"CLR_DARKGRAY", 0x00404040},   {"CLR_LIGHTRED", 0x000000ff},
      {"CLR_LIGHTGREEN", 0x0000ff00}, {"CLR_LIGHTBLUE", 0x00ff0000},  {"CLR_YELLOW", 0x0000ffff},
      {"CLR_LIGHTMAGENTA", 0x00ff00ff}, {"CLR_LIGHTCYAN", 0x00ffff00}, {"CLR_GRAY", 0x00808080},
      {"CLR_LIGHTGRAY", 0x00c0c0c0},  {"CLR_WHITE", 0x00ffffff},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(std::string("return ") + c.name + ".clrf;"), c.value) << c.name;
    EXPECT_EQ(Eval(std::string("return typeof(") + c.name + ") == \"ColorRef\";"), 1) << c.name;
  }
  // Changing one use does not change the next.
  EXPECT_EQ(Eval("new a = CLR_LIGHTGRAY; a.clrf = 1; return CLR_LIGHTGRAY.clrf;"), 0x00c0c0c0);
}

TEST_F(DrawModuleTest, TheHookRegistersTheSixDefaultPatterns) {
  const unsigned char expected[6][8] = {
      {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
      {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
  };
  ASSERT_EQ(GetBgPatternCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const unsigned char* bytes = GetBgPattern(i);
    ASSERT_NE(bytes, nullptr) << i;
    EXPECT_EQ(memcmp(bytes, expected[i], 8), 0) << i;
  }
  const unsigned char extra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(AddBgPattern(extra), 6);
  EXPECT_EQ(GetBgPatternCount(), 7);
  // A second run of the hook starts the registry afresh.
  Ordinal<InitHookCall>(5)(P);
  EXPECT_EQ(GetBgPatternCount(), 6);
}

TEST_F(DrawModuleTest, DrawingConstantsAreDefined) {
  const struct {
    const char* name;
    int32_t value;
  } cases[] = {
      {"FT_STRIKEOUT", 8},        {"FG_DOT", 2},          {"BK_TRANSPARENT", 1},     {"BG_DIAGCROSS", 5},
      {"BG_SOLID", 100},          {"PR_LANDSCAPE", 2},    {"R2_COPYPEN", 13},        {"R2_WHITE", 16},
      {"BM_SRCCOPY", 0x00CC0020}, {"BM_PATPAINT", 0x00FB0A09}, {"MAT_TOP", 32},      {"MRGN_COMBINE", 5},
      {"DC_METAFILE", 4},         {"PBLT_P_OR_NOT_D", 0x00F50225}, {"PBLT_D", 0x00AA0029},
      {"ERR_CANT_CREATE_MDBMP - ERR_CANT_CREATE_JUST_HANDLE", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(std::string("return ") + c.name + ";"), c.value) << c.name;
}

// A system error reaches the script under the core code with the system's
// own text and without the module's base; a code the system has no text
// for reports nothing. The thread's last error is 0 afterwards.
TEST_F(DrawModuleTest, SystemErrorsCarryTheSystemsText) {
  const struct {
    DWORD lastError;
    int32_t code;
    uint16_t reported;
    const char* text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, ERR_FILE_READ_ERROR, ERR_FILE_READ_ERROR, "The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, ERR_FILE_WRITE_ERROR, ERR_FILE_WRITE_ERROR, "Access is denied.\r\n"},
      {0x0FEDCBA9, ERR_FILE_READ_ERROR, 0, nullptr},
  };
  for (const auto& c : cases) {
    P->ClearErrorStatus();
    SetLastError(c.lastError);
    DrawSystemError(c.code);
    EXPECT_EQ(Error(), c.reported) << c.lastError;
    if (c.text) EXPECT_STREQ(P->GetErrorEx(), c.text) << c.lastError;
    EXPECT_EQ(GetLastError(), 0u) << c.lastError;
    P->ClearErrorStatus();
  }
}

}  // namespace
