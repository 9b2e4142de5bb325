// The image-source manager twain_32.so as a caller drives it: loaded as
// "twain_32.dll", its entry as ordinal 1; SANE's test backend (named alone
// in a dll.conf of the test's own SANE_CONFIG_DIR) gives its devices as
// sources, whose scans arrive through the caller's message queue and are
// handed out as DIBs in global memory blocks that match the image
// information; the fake sources of zelkmedia.ini answer events for their
// own windows only.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/winlibrary.h"
#include "platform/wintwain.h"

namespace {

class TwainManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    sane_.Write("dll.conf", "test\n");
    // SANE's test backend scans its solid white test picture, 3 x 1 pixels
    // at 100 dpi: every sample at its greatest value. (The backend reads
    // this once, when SANE starts, which is once a process.) Without the file
    // it scans one black pixel, whose samples are 0 at any depth.
    sane_.Write("test.conf",
                "number_of_devices 1\nresolution 100\ntl_x 0.0\ntl_y 0.0\nbr_x 1.0\nbr_y 0.5\n"
                "test-picture \"Solid white\"\n");
    setenv("SANE_CONFIG_DIR", sane_.Path().c_str(), 1);
    module_ = LoadLibraryA("twain_32.dll");
    ASSERT_NE(module_, HMODULE(0));
    entry_ = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(module_, ZK_ORDINAL(1)));
    ASSERT_NE(entry_, nullptr);
    strcpy(app_.ProductName, "Manager Test");
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    unsetenv("SANE_CONFIG_DIR");
    unsetenv("ZELK_WINDIR");
  }

  TW_UINT16 Call(TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 type, TW_UINT16 message, TW_MEMREF data) {
    return entry_(&app_, dest, group, type, message, data);
  }
  TW_UINT16 OpenManager() {
    HWND parent = 0;
    return Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
  }
  void CloseManager() {
    HWND parent = 0;
    EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    TW_IDENTITY id = {};
    for (TW_UINT16 m = MSG_GETFIRST; Call(nullptr, DG_CONTROL, DAT_IDENTITY, m, &id) == TWRC_SUCCESS; m = MSG_GETNEXT)
      names.push_back(id.ProductName);
    return names;
  }
  TW_IDENTITY Open(const char* name) {
    TW_IDENTITY id = {};
    strcpy(id.ProductName, name);
    EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id), TWRC_SUCCESS) << name;
    return id;
  }
  void Set(TW_IDENTITY& source, TW_UINT16 cap, uint16_t value) {
    HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    TW_ONEVALUE* one = static_cast<TW_ONEVALUE*>(GlobalLock(block));
    one->ItemType = TWTY_UINT16;
    one->Item = value;
    GlobalUnlock(block);
    TW_CAPABILITY capability = {cap, TWON_ONEVALUE, block};
    EXPECT_EQ(Call(&source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability), TWRC_SUCCESS);
    GlobalFree(block);
  }
  // The source's answers to the messages waiting in the queue, in order.
  std::vector<TW_UINT16> Events(TW_IDENTITY& source) {
    std::vector<TW_UINT16> answers;
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      TW_EVENT event = {&msg, 0};
      if (Call(&source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT)
        answers.push_back(event.TWMessage);
    }
    return answers;
  }

  TempFolder windows_, sane_;
  HMODULE module_ = 0;
  DSMENTRYPROC entry_ = nullptr;
  TW_IDENTITY app_ = {};
};

std::string Hex(uint8_t byte) {
  char text[3];
  snprintf(text, sizeof text, "%02x", byte);
  return text;
}

TEST_F(TwainManagerTest, EverySaneDeviceIsASourceAndScansIntoADibOfItsImage) {
  ASSERT_EQ(OpenManager(), TWRC_SUCCESS);
  const std::vector<std::string> names = Names();
  ASSERT_GE(names.size(), 1u);
  EXPECT_EQ(names[0], "test:0");

  const struct {
    uint16_t type, depth;
    int bits;
  } cases[] = {{TWPT_GRAY, 8, 8}, {TWPT_GRAY, 12, 16}, {TWPT_RGB, 8, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    TW_IDENTITY source = Open("test:0");
    Set(source, ICAP_PIXELTYPE, c.type);
    Set(source, ICAP_BITDEPTH, c.depth);
    TW_USERINTERFACE ui = {0, 0, 0};
    ASSERT_EQ(Call(&source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(Events(source), (std::vector<TW_UINT16>{MSG_NULL, MSG_XFERREADY}));

    TW_IMAGEINFO info = {};
    ASSERT_EQ(Call(&source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    TW_UINT32 handle = 0;
    ASSERT_EQ(Call(&source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
    HGLOBAL block = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(handle));
    const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biBitCount, c.bits);
    EXPECT_EQ(info.BitsPerPixel, c.bits);
    EXPECT_EQ(info.PixelType, c.type);
    EXPECT_GT(info.ImageWidth, 0);
    EXPECT_EQ(header->biWidth, info.ImageWidth);
    EXPECT_EQ(header->biHeight, info.ImageLength);
    const size_t stride = (static_cast<size_t>(header->biWidth) * (c.bits / 8) + 3) & ~size_t{3};
    const size_t table = c.bits == 8 ? 1024 : 0;
    EXPECT_EQ(GlobalSize(block), sizeof(BITMAPINFOHEADER) + table + stride * static_cast<size_t>(header->biHeight));
    // White in every sample: 0xff in 8 bits and in each colour, 0xffff in a
    // 16-bit sample, which holds a 12-bit scan over the whole 16-bit range.
    EXPECT_EQ(header->biWidth, 3);
    EXPECT_EQ(header->biHeight, 1);
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(header + 1) + table;
    std::string samples;
    for (LONG y = 0; y < header->biHeight; ++y)
      for (size_t i = 0; i < static_cast<size_t>(header->biWidth) * (c.bits / 8); ++i)
        samples += Hex(pixels[static_cast<size_t>(y) * stride + i]);
    EXPECT_EQ(samples, std::string(static_cast<size_t>(header->biWidth * header->biHeight) * (c.bits / 8) * 2, 'f'));
    GlobalUnlock(block);
    GlobalFree(block);

    TW_PENDINGXFERS pending = {};
    EXPECT_EQ(Call(&source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    // A source is closed only once it is disabled.
    EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_FAILURE);
    EXPECT_EQ(Call(&source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
  }
  CloseManager();
}

TEST_F(TwainManagerTest, AFakeSourceTakesOnlyTheMessagesOfItsOwnWindows) {
  windows_.Write("zelkmedia.ini", "[TwainSources]\nList=no\n[TwainSource0]\nName=Bench\nImages=2\n");
  ASSERT_EQ(OpenManager(), TWRC_SUCCESS);
  EXPECT_EQ(Names(), std::vector<std::string>{"Bench"});
  TW_IDENTITY source = Open("Bench");
  // An unknown pixel type is refused and the setting kept.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  TW_ONEVALUE* one = static_cast<TW_ONEVALUE*>(GlobalLock(block));
  one->ItemType = TWTY_UINT16;
  one->Item = 3;
  GlobalUnlock(block);
  TW_CAPABILITY capability = {ICAP_PIXELTYPE, TWON_ONEVALUE, block};
  EXPECT_EQ(Call(&source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability), TWRC_FAILURE);
  GlobalFree(block);

  TW_USERINTERFACE ui = {0, 0, 0};
  ASSERT_EQ(Call(&source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  MSG foreign = {};
  foreign.message = WM_NULL;
  TW_EVENT event = {&foreign, 0};
  EXPECT_EQ(Call(&source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
  EXPECT_EQ(Events(source), (std::vector<TW_UINT16>{MSG_NULL, MSG_XFERREADY}));
  TW_PENDINGXFERS pending = {};
  ASSERT_EQ(Call(&source, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 2);

  capability = {ICAP_PIXELTYPE, 0, 0};
  ASSERT_EQ(Call(&source, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_FAILURE);  // enabled: refused
  EXPECT_EQ(Call(&source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  ASSERT_EQ(Call(&source, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_SUCCESS);
  const TW_ENUMERATION* list = static_cast<const TW_ENUMERATION*>(GlobalLock(capability.hContainer));
  EXPECT_EQ(capability.ConType, TWON_ENUMERATION);
  EXPECT_EQ(list->NumItems, 2u);
  EXPECT_EQ(list->CurrentIndex, 0u);
  GlobalUnlock(capability.hContainer);
  GlobalFree(capability.hContainer);
  CloseManager();
  // Closed, the manager answers nothing but a new opening.
  EXPECT_TRUE(Names().empty());
}

}  // namespace
