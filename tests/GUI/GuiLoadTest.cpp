// Loading the library module Frm: its classes, then winkit, whose load hook
// makes the one Frm object, the empty font table and the description scale
// factors.
#include <gtest/gtest.h>

#include "GUICORE.h"
#include "Interpreter.h"
#include "ProcessorHarness.h"
#include "ZVConnect.h"

namespace {

class GuiLoadTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\");"), 0) << P->Err;
  }
};

TEST_F(GuiLoadTest, TheHookMakesTheFrmObjectAndAnEmptyFontTable) {
  GUIData* data = Registry->GetGUIData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->FrmObject().GetType(), ZV_OBJECT);
  EXPECT_STREQ(data->FrmObject().GetClassName(), "Frm");
  ASSERT_EQ(data->FontTable().GetType(), ZV_VECTOR);
  EXPECT_EQ(data->FontTable().GetDim(), 0);
  EXPECT_EQ(Eval("return typeof(FrmRectObj::RescaleFromDef[0]) == \"float\" && FrmRectObj::RescaleFromDef->Len() == 2;"), 1);
}

TEST_F(GuiLoadTest, TheScaleIsOneAtNinetySixDotsPerInch) {
  // The headless screen has 96 dots per inch.
  EXPECT_EQ(Eval("return FrmRectObj::RescaleFromDef[0] == 1.0 && FrmRectObj::RescaleFromDef[1] == 1.0;"), 1);
}

TEST_F(GuiLoadTest, TheErrorNamesAreScriptConstantsAboveTheBase) {
  const int32_t first = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
  EXPECT_GT(first, 0);
  EXPECT_EQ(Eval("return ERR_UNDEFINED_TOOLTIP;"), first + 30);
  EXPECT_EQ(Eval("return ERR_UNDEFINED_ITEM;"), first + 11);
}

}  // namespace
