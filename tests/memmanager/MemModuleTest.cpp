// The extension's exports as the run time's loader sees them: the
// identification text, the error table and the binding table.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "TestFiles.h"
#include "ZelkBind.h"
#include "platform/winlibrary.h"

namespace {

#pragma pack(push, 1)
// Loads the extension library and checks what its exports at ordinals 2, 3 and 4 deliver:
// identification text, binding table and error table. The fixture loads the module before each
// test, and each test fetches its export by ordinal and asserts it is not null before calling it.
// ErrorRecord is declared under one-byte packing, so the Text pointer follows the two-byte Code
// without padding; with default alignment the fields would be read from wrong offsets.
struct ErrorRecord {
  uint16_t Code;
  const char* Text;
  const char* Name;
};
#pragma pack(pop)

class MemModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA((ProgramFolder() + "zkmemma.so").c_str());
    ASSERT_NE(0u, module_);
  }
  HMODULE module_ = 0;
};

TEST_F(MemModuleTest, TheIdentificationTextIsCutToTheBufferWithoutATerminator) {
  auto identify = reinterpret_cast<void (*)(char*, int)>(GetProcAddress(module_, ZK_ORDINAL(2)));
  ASSERT_NE(nullptr, identify);
  char ten[16];
  // The filler shows where writing stopped: ten characters of text, then six untouched marks and
  // no zero byte.
  memset(ten, '#', sizeof ten);
  identify(ten, 10);
  EXPECT_EQ("ZELK Suppo######", std::string(ten, 16));
  char whole[256];
  // The buffer is not cleared first, so the string comparison also relies on the export ending the
  // text itself when there is room.
  identify(whole, sizeof whole);
  EXPECT_STREQ("ZELK Support DLL v3.7 |ZELK version:4.62.12", whole);
}

TEST_F(MemModuleTest, TheErrorTableHasTheOneModuleError) {
  auto errors = reinterpret_cast<const ErrorRecord* (*)()>(GetProcAddress(module_, ZK_ORDINAL(4)));
  ASSERT_NE(nullptr, errors);
  const ErrorRecord* table = errors();
  EXPECT_EQ(1, table[0].Code);
  EXPECT_STREQ(" ", table[0].Text);
  EXPECT_STREQ("ERR_MEMMANAGER", table[0].Name);
  // A null Text marks the end of the table.
  EXPECT_EQ(nullptr, table[1].Text);
}

TEST_F(MemModuleTest, TheBindingTableHasThirtyNineRecordsInOrder) {
  auto bindings = reinterpret_cast<const CFuncDef* (*)(void*)>(GetProcAddress(module_, ZK_ORDINAL(3)));
  ASSERT_NE(nullptr, bindings);
  const CFuncDef* table = bindings(nullptr);
  int n = 0;
  while (table[n].Handler) ++n;
  // This must stop the test on a mismatch, because the samples below index up to record 38.
  ASSERT_EQ(39, n);
  const struct {
    int index;
    const char* signature;
  } samples[] = {
      {0, "LMemCBlock::~LMemCBlock( void )"},
      {11, "LMemCBlock::Fill(number)"},
      {12, "LMemBlock::LMemBlock( int )"},
      {15, "LMemBlock::LMemBlock( refer object BaseString, int, int, boolean, int )"},
      {30, "LMemBlock::Fill(number)"},
      {32, "LMemBlockSeries::LMemBlockSeries( refer object BaseString, int, int, int, boolean, refer object Vector )"},
      {38, "LMemBlockSeries::PhysMemAlloc(boolean)"},
  };
  for (const auto& sample : samples) EXPECT_STREQ(sample.signature, table[sample.index].Signature);
  // Records of one behaviour share their handler.
  EXPECT_EQ(table[12].Handler, table[14].Handler);
  // Signatures 12 and 13 belong to different handlers, so sharing is checked within each pair and
  // ruled out between them.
  EXPECT_EQ(table[13].Handler, table[15].Handler);
  EXPECT_NE(table[12].Handler, table[13].Handler);
}

}  // namespace
