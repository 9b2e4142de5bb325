// pixpack as the loader sees it: the identification without a fourth
// version piece, the two-record error table and the eight bindings in
// table order.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "ProcessorHarness.h"
#include "RunLength.h"
#include "ZelkBind.h"
#include "ZelkExtension.h"
#include "platform/winlibrary.h"

namespace {

// The static handle makes the first call do the load; later calls, and so all tests here, share
// that one module. It is not freed here, so addresses taken from it stay usable between tests.
HMODULE Library() {
  static HMODULE module = LoadLibraryA("pixpack");
  return module;
}

template <class T>
T Ordinal(int n) {
  // The cast is unchecked: T has to match the export's real signature, and a missing ordinal shows
  // up only as null, hence the assertion after each lookup.
  return reinterpret_cast<T>(GetProcAddress(Library(), ZK_ORDINAL(n)));
}

TEST(PixpackFrame, IdentificationHasNoLetter) {
  ASSERT_NE(Library(), static_cast<HMODULE>(0));
  auto identify = Ordinal<char* (*)(char*, int)>(2);
  ASSERT_NE(identify, nullptr);
  char buffer[80];
  // With no zero byte left in the buffer, the string comparison passes only if identify writes its
  // own terminator.
  memset(buffer, 'x', sizeof buffer);
  identify(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "ZELK Support DLL v3.7 |ZELK version:4.62.12");
}

TEST(PixpackFrame, ErrorTableAndBindingsInOrder) {
  auto errors = Ordinal<const ZkErrorRecord* (*)()>(4);
  ASSERT_NE(errors, nullptr);
  const ZkErrorRecord* table = errors();
  EXPECT_EQ(table[0].Code, 0);
  EXPECT_STREQ(table[0].Name, "CODECS_MODULE_ERROR");
  EXPECT_STREQ(table[0].Text, "CODECS Module Error");
  EXPECT_EQ(table[1].Code, 1);
  EXPECT_STREQ(table[1].Name, "CODECS_WINAPI_ERROR");
  EXPECT_STREQ(table[1].Text, "WINAPI Error");
  EXPECT_EQ(table[2].Text, nullptr);

  auto bindings = Ordinal<const CFuncDef* (*)(Processor*)>(3);
  ASSERT_NE(bindings, nullptr);
  const char* const expected[] = {
      "Zelk::DecodeDicomRLE( refer object String, ... )",
      "Zelk::EncodeRLE2( refer object String )",
      "Zelk::DecodeRLE2( refer object String )",
      "Zelk::ZDecompress( refer object String )",
      "Zelk::EncodeHuff( refer object String )",
      "Zelk::DecodeHuff( refer object String )",
      "Zelk::ExtractOverlays16( refer object String, boolean, int, int, refer object Vector )",
      "Zelk::NormalizePlanarConfiguration( refer object String, boolean )",
  };
  const CFuncDef* at = bindings(nullptr);
  // A table that is too short stops the test at its null Handler, before the loop can step past
  // the end.
  for (const char* signature : expected) {
    ASSERT_NE(at->Handler, nullptr) << signature;
    EXPECT_STREQ(at->Signature, signature);
    ++at;
  }
  // After eight steps this is the ninth entry, so an extra binding fails here.
  EXPECT_EQ(at->Handler, nullptr);
  EXPECT_EQ(at->Signature, nullptr);
}

// A processor that never loaded the library knows no error base for it
// (GetErrorOffset answers 0): the codecs refuse and report nothing.
using PixpackUnloaded = ProcessorFixture<>;

TEST_F(PixpackUnloaded, ReportsNothingWithoutAnErrorBase) {
  ASSERT_NE(Library(), static_cast<HMODULE>(0));
  Variable out;
  // These four bytes have the wrong magic. Through a processor that loaded pixpack, such input
  // raises "Source not in RLE2"; here false is the only sign of refusal.
  EXPECT_FALSE(pixpack::DecodeRLE2(reinterpret_cast<const uint8_t*>("RLE1"), 4, out));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(P->Err, "");
}

}  // namespace
