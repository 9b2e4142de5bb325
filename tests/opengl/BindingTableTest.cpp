// The frame of render3d as the loader sees it: the identification text,
// the error table, and the binding table's groups in their fixed order.
#include <string>
#include <vector>

#include "Render3dSupport.h"

using namespace gltest;

namespace {

// Calls the library's functions by ordinal and checks what they hand back: the text from ordinal
// 2, the binding table from 3 and the error table from 4. The loaded binding table is compared
// with the groups linked into this test program, flattened in the order LocalGroups gives them.
// The later tests need no loaded table: they check those local groups for size, class prefix and
// signatures. A changed signature, count or order therefore has to be changed here too.
TEST(Render3dFrame, IdentificationIsCopiedAsStrncpyCopies) {
  auto identify = Ordinal<IdentificationCall>(2);
  ASSERT_NE(identify, nullptr);
  char whole[64];
  memset(whole, 'x', sizeof whole);
  EXPECT_EQ(identify(whole, sizeof whole), whole);
  EXPECT_STREQ(whole, "ZELK Support DLL v3.7 |ZELK version:4.62.12.a");
  char ten[12];
  memset(ten, 'x', sizeof ten);
  // Ten bytes are copied and no terminator is added, so the two bytes past the limit keep their
  // 'x'. That is why the result is compared as a string of 12 characters, not as a C string.
  identify(ten, 10);
  EXPECT_EQ(std::string(ten, 12), "ZELK Suppoxx");
}

TEST(Render3dFrame, ErrorTableHasTheSevenRecords) {
  auto table = Ordinal<ErrorTableCall>(4)();
  const struct {
    uint16_t code;
    const char* text;
    const char* name;
  } expected[] = {
      {0, "The Device Context is not Valid", "OGL_WRONG_DC"},
      {1, "The Device Context is not Open", "OGL_NO_DC"},
      {2, "Can't bind Device Context", "OGL_CANTBIND_DC"},
      {3, "The OpenGL Name Stack Overflow", "OGL_NAME_STACK_OVERFLOW"},
      {4, "The OpenGL Name Stack is Empty", "OGL_NAME_STACK_UNDERFLOW"},
      {5, "OpenGL is not in the Selection Mode", "OGL_NO_SELECTION_MODE"},
      {6, "OpenGL NURBS error", "OGL_NURBS_ERROR"},
  };
  // Shares its count with the check after the loop: there i is 7, the index of the record whose
  // null Text ends the table.
  int i = 0;
  for (const auto& e : expected) {
    EXPECT_EQ(table[i].Code, e.code);
    EXPECT_STREQ(table[i].Text, e.text);
    EXPECT_STREQ(table[i].Name, e.name);
    ++i;
  }
  EXPECT_EQ(table[i].Text, nullptr);
}

// The loaded table is the groups of this program's copy, in order, ended
// by the null record; each group's records are of its class.
TEST(Render3dFrame, BindingTableIsTheGroupsInOrder) {
  const CFuncDef* table = Ordinal<BindingTableCall>(3)(nullptr);
  ASSERT_NE(table, nullptr);
  std::vector<std::string> local;
  // Flattens the groups into one list of texts. Held as std::string, they are compared with the
  // loaded table by content, since the two copies keep their signatures at different addresses.
  for (const ZkBindingGroup& g : LocalGroups())
    for (int k = 0; k < g.Count; ++k) local.push_back(g.Records[k].Signature);
  size_t n = 0;
  for (; table[n].Handler; ++n) {
    // Stops before local is read past its end when the loaded table is longer. A shorter one is
    // caught by the size comparison after the loop.
    ASSERT_LT(n, local.size());
    EXPECT_EQ(table[n].Signature, local[n]) << n;
  }
  EXPECT_EQ(n, local.size());
  EXPECT_EQ(table[n].Signature, nullptr);
}

TEST(Render3dFrame, GroupsHaveTheirCountsAndClasses) {
  const struct {
    ZkBindingGroup group;
    int records;
    const char* prefix;
  } cases[] = {
      {Scene3DFrameBindings(), 18, "Scene3D::"},
      {Scene3DViewBindings(), 17, "Scene3D::"},
      {Scene3DLightBindings(), 38, "Scene3D::"},
      {OglColorBindings(), kOglColorRecords, "OglColor::"},
      {OglMaterialBindings(), kOglMaterialRecords, "OglMaterial::"},
  };
  for (const auto& c : cases) {
    // An empty group passes here, but it still adds 0 to the two sums below, which must reach
    // their full counts.
    if (c.group.Count == 0) continue;  // a group still being written
    EXPECT_EQ(c.group.Count, c.records) << c.prefix;
    for (int i = 0; i < c.group.Count; ++i)
      EXPECT_EQ(strncmp(c.group.Records[i].Signature, c.prefix, strlen(c.prefix)), 0) << c.group.Records[i].Signature;
  }
  // The Scene3D groups together, and the whole table.
  int scene = 0;
  // These eight groups make up Scene3D; the first three give 18 + 17 + 38 = 73 of its records.
  for (const ZkBindingGroup& g : {Scene3DFrameBindings(), Scene3DViewBindings(), Scene3DLightBindings(),
                                  Scene3DListBindings(), Scene3DPrimitiveBindings(), Scene3DSolidBindings(),
                                  Scene3DNurbsBindings(), Scene3DBitmapBindings()})
    scene += g.Count;
  EXPECT_EQ(scene, kScene3DRecords);
  int total = 0;
  for (const ZkBindingGroup& g : LocalGroups()) total += g.Count;
  EXPECT_EQ(total, 161);
}

TEST(Render3dFrame, FrameGroupStartsWithTheObjectAndItsContext) {
  const ZkBindingGroup g = Scene3DFrameBindings();
  // Has to be an ASSERT: the loop below indexes expected, which holds 18 strings, by the group's
  // own count.
  ASSERT_EQ(g.Count, 18);
  const char* expected[] = {"Scene3D::Scene3D(void)",
                            "Scene3D::~Scene3D(void)",
                            "Scene3D::Open(refer object Canvas)",
                            "Scene3D::OpenBitmap(refer object Canvas)",
                            "Scene3D::BindCanvas(refer object Canvas)",
                            "Scene3D::FreeCanvas(void)",
                            "Scene3D::Close(void)",
                            "Scene3D::IsOpen(void)",
                            "Scene3D::IsBind(void)",
                            "Scene3D::EnableDoubleBuff(boolean)",
                            "Scene3D::GetDoubleBuff(void)",
                            "Scene3D::UseAccelerator(boolean)",
                            "Scene3D::Clear(void)",
                            "Scene3D::Flush(void)",
                            "Scene3D::SwapBuffers(void)",
                            "Scene3D::SetClearColor(number, number, number)",
                            "Scene3D::SetClearColor(refer object OglColor)",
                            "Scene3D::GetVersion(void)"};
  for (int i = 0; i < g.Count; ++i) EXPECT_STREQ(g.Records[i].Signature, expected[i]);
}

}  // namespace
