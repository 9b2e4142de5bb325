// The handle base and the shared script records: the look-up convention of
// the handlers (errors 40 and 43 with the class name), the shared
// destruction handler, MHandle's constructor and GetID, and the colour and
// rectangle conversions.
#include "BGColor.h"
#include "DrawContextID.h"
#include "DrawFrame.h"
#include "DrawSupport.h"
#include "FGColor.h"

using namespace drawtest;

namespace {

class HandleTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    ASSERT_EQ(Run("global plain = instance Plain(); global brush = instance BGColor();"
                  "global pen = instance FGColor(); class MyCanvas : Canvas { n; };"
                  "global canvas = instance Canvas(); global mine = instance MyCanvas();"),
              0)
        << P->Err;
  }
};

// A value that is no object: error 40 first (the first error of a call is
// the one recorded); an object without a native object: error 43 naming
// the class of the handler's group.
TEST_F(HandleTest, HandlersFindTheirObjectByTheConvention) {
  const struct {
    const char* signature;
    const char* className;
  } cases[] = {
      {"BGColor::GetAttr(void)", "BGColor"}, {"BGColor::Reset(void)", "BGColor"},
      {"FGColor::GetWidth(void)", "FGColor"}, {"FGColor::GetColor(void)", "FGColor"},
      {"MHandle::GetID(void)", "MHandle"},    {"BGColor::~BGColor(void)", "BGColor"},
      {"FGColor::~FGColor(void)", "FGColor"},
  };
  for (const auto& c : cases) {
    VarRegister result;
    VarRegister number;
    number.GetVar() = 5;
    EXPECT_EQ(Call(c.signature, result, &number, 1), ERR_NON_OBJECT) << c.signature;
    VarRegister object(&Global("plain"));
    EXPECT_EQ(Call(c.signature, result, &object, 1), ERR_ABSENT_ASSOCIATED_OBJECT) << c.signature;
    EXPECT_EQ(ErrorText, c.className) << c.signature;
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << c.signature;
  }
}

// A pen is no brush: a brush handler given a pen finds no brush.
TEST_F(HandleTest, ANativeObjectOfAnotherClassCountsAsMissing) {
  VarRegister result;
  VarRegister object(&Global("pen"));
  EXPECT_EQ(Call("BGColor::GetAttr(void)", result, &object, 1), ERR_ABSENT_ASSOCIATED_OBJECT);
  EXPECT_EQ(ErrorText, "BGColor");
}

// The two other forms of the look-up and the look-up of object arguments.
TEST_F(HandleTest, TheOtherLookUpForms) {
  VarRegister number;
  number.GetVar() = 5;
  VarRegister plain(&Global("plain"));
  VarRegister brush(&Global("brush"));
  BGColor* native = NativeOf<BGColor>(Global("brush"));
  ASSERT_NE(native, nullptr);
  const struct {
    const char* form;
    VarRegister* reg;
    uint16_t error;
    bool found;
  } cases[] = {
      {"at", &number, ERR_NON_OBJECT, false},      {"at", &plain, ERR_ABSENT_ASSOCIATED_OBJECT, false},
      {"at", &brush, 0, true},                     {"unchecked", &number, ERR_ABSENT_ASSOCIATED_OBJECT, false},
      {"unchecked", &plain, ERR_ABSENT_ASSOCIATED_OBJECT, false}, {"unchecked", &brush, 0, true},
      {"argument", &number, ERR_NON_OBJECT, false}, {"argument", &plain, 0, false},
      {"argument", &brush, 0, true},
  };
  for (const auto& c : cases) {
    P->ClearErrorStatus();
    BGColor* found = nullptr;
    if (strcmp(c.form, "at") == 0) found = DrawPartnerAt<BGColor>(*c.reg, 123, "BrushFile");
    else if (strcmp(c.form, "unchecked") == 0) found = DrawPartnerUnchecked<BGColor>(*c.reg, "BGColor");
    else found = DrawArgument<BGColor>(*c.reg);
    EXPECT_EQ(Error(), c.error) << c.form;
    EXPECT_EQ(found, c.found ? native : nullptr) << c.form;
    if (c.error == ERR_ABSENT_ASSOCIATED_OBJECT && strcmp(c.form, "unchecked") == 0) {
      EXPECT_STREQ(P->GetErrorEx(), "BGColor") << c.form;
    }
    P->ClearErrorStatus();
  }
}

// A native object answered as a new script object replaces the one the
// class's constructor joined (which is deleted: the sanitizer build checks).
TEST_F(HandleTest, ANativeResultReplacesTheConstructorsObject) {
  BGColor* made = new BGColor(0x00010203, 0x00040506, 4);
  Variable target;
  ASSERT_TRUE(MakeDrawResult(static_cast<Engine*>(P), target, "BGColor", made));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(NativeOf<BGColor>(target), made);
  VarRegister result;
  VarRegister self(&target);
  EXPECT_EQ(Call("BGColor::GetAttr(void)", result, &self, 1), 0);
  EXPECT_EQ(result.GetVar().GetLongNumb(), 4);
}

TEST_F(HandleTest, ThePlainMHandleIsRefusedWithTheModuleError) {
  VarRegister result;
  VarRegister object(&Global("plain"));
  const uint16_t code = Call("MHandle::MHandle(void)", result, &object, 1);
  EXPECT_EQ(code, Eval("return ERR_CANT_CREATE_JUST_HANDLE;"));
  EXPECT_NE(code, 0);
  EXPECT_EQ(ErrorText, "MHandle");
  // From a script: the object has no native part.
  EXPECT_EQ(Eval("new h = instance MHandle(); return 1;"), -code);
  Variable made;
  P->MakeInstance(made, "MHandle", nullptr, 0);
  P->ClearErrorStatus();
  ASSERT_EQ(made.GetType(), ZV_OBJECT);
  EXPECT_EQ(made.GetAssID(), 0);
  VarRegister handle(&made);
  EXPECT_EQ(Call("MHandle::GetID(void)", result, &handle, 1), ERR_ABSENT_ASSOCIATED_OBJECT);
}

TEST_F(HandleTest, TheSharedDestructorBreaksTheJoinAndIsSilentWithoutOne) {
  const ZelkHandler destroy = DestroyDrawObject;
  VarRegister result;
  VarRegister number;
  number.GetVar() = 1;
  P->ClearErrorStatus();
  destroy(result, &number, 1, static_cast<Engine*>(P));
  EXPECT_EQ(Error(), ERR_NON_OBJECT);
  P->ClearErrorStatus();
  // Twice on a brush: the first deletes it, the second finds nothing and
  // says nothing.
  Variable& brush = Global("brush");
  ASSERT_NE(NativeOf<BGColor>(brush), nullptr);
  for (int i = 0; i < 2; ++i) {
    VarRegister object(&brush);
    destroy(result, &object, 1, static_cast<Engine*>(P));
    EXPECT_EQ(Error(), 0) << i;
    EXPECT_EQ(brush.GetAssID(), 0) << i;
  }
  VarRegister object(&brush);
  EXPECT_EQ(Call("BGColor::GetAttr(void)", result, &object, 1), ERR_ABSENT_ASSOCIATED_OBJECT);
  EXPECT_EQ(ErrorText, "BGColor");
}

TEST_F(HandleTest, GetIDAnswersTheHandleOfADrawingObject) {
  const char* const names[] = {"brush", "pen"};
  for (const char* name : names) {
    Variable& object = Global(name);
    MHandle* native = NativeOf<MHandle>(object);
    ASSERT_NE(native, nullptr) << name;
    ASSERT_NE(native->GetHandle(), 0u) << name;
    VarRegister result;
    VarRegister self(&object);
    EXPECT_EQ(Call("MHandle::GetID(void)", result, &self, 1), 0) << name;
    EXPECT_EQ(static_cast<uint32_t>(result.GetVar().GetLongNumb()), native->GetHandle()) << name;
  }
}

// A native drawing context as the handle base sees it.
class OpenContext : public ZelkAss, public DrawContextID {
 public:
  explicit OpenContext(HDC dc) : DC(dc) {}
  HDC CurrentDC() const override { return DC; }
  HDC DC;
};

// A Canvas, or an object of a class derived from it, answers its device
// context, 0 while closed, and names "Canvas" when it has no native side.
TEST_F(HandleTest, GetIDTellsADrawingContextByClass) {
  const char* const names[] = {"canvas", "mine"};
  for (const char* name : names) {
    Variable& object = Global(name);
    VarRegister result;
    VarRegister self(&object);
    // The constructor joined a native context: the shared destructor
    // takes it away, so that the object has no native side.
    VarRegister ignored;
    EXPECT_EQ(Call("Canvas::~Canvas(void)", ignored, &self, 1), 0) << name;
    EXPECT_EQ(Call("MHandle::GetID(void)", result, &self, 1), ERR_ABSENT_ASSOCIATED_OBJECT) << name;
    EXPECT_EQ(ErrorText, "Canvas") << name;
    const HDC cases[] = {0, 0x1234};
    for (HDC dc : cases) {
      OpenContext* context = new OpenContext(dc);
      ASSERT_TRUE(JoinDrawObject(self, context, static_cast<Engine*>(P)));
      VarRegister answer;
      EXPECT_EQ(Call("MHandle::GetID(void)", answer, &self, 1), 0) << name;
      EXPECT_EQ(static_cast<uint32_t>(answer.GetVar().GetLongNumb()), dc) << name;
    }
  }
}

TEST_F(HandleTest, ColoursFromScriptsArePaletteRelativeAndComeBackMasked) {
  const struct {
    int32_t clrf;
    COLORREF native;
  } in[] = {{0x0000ff00, 0x0200ff00}, {0, 0x02000000}, {0x00ffffff, 0x02ffffff}, {0x01123456, 0x03123456}};
  for (const auto& c : in) {
    ASSERT_EQ(Run(("global color = instance ColorRef(" + std::to_string(c.clrf) + ");").c_str()), 0);
    EXPECT_EQ(ColorFromObject(Global("color")), c.native) << c.clrf;
  }
  const struct {
    COLORREF native;
    int32_t clrf;
  } out[] = {{0x0200ff00, 0x0000ff00}, {0xff123456, 0x00123456}, {0x00ffffff, 0x00ffffff}};
  for (const auto& c : out) {
    VarRegister result;
    ColorToResult(result, c.native, static_cast<Engine*>(P));
    ASSERT_EQ(result.GetVar().GetType(), ZV_OBJECT);
    EXPECT_STREQ(result.GetVar().GetClassName(), "ColorRef");
    EXPECT_EQ(result.GetVar()("ColorRef", "clrf").GetLongNumb(), c.clrf) << c.native;
  }
}

// Through a pen: a colour handed over arrives palette-relative, and is read
// back without the bit.
TEST_F(HandleTest, APenKeepsThePaletteBitAndAnswersWithoutIt) {
  ASSERT_EQ(Run("global green = instance FGColor(instance ColorRef(0x0000ff00));"), 0) << P->Err;
  FGColor* pen = NativeOf<FGColor>(Global("green"));
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->GetColor(), 0x0200ff00u);
  EXPECT_EQ(Eval("return green->GetColor().clrf;"), 0x0000ff00);
}

TEST_F(HandleTest, RectanglesAndPointsByFieldName) {
  ASSERT_EQ(Run("class RECT { left; top; right; bottom; }; class POINT { x; y; };"
                "global r = instance RECT(); r.left = 1; r.top = -2; r.right = 300.7; r.bottom = 4;"
                "global pt = instance POINT(); pt.x = -7; pt.y = 9;"),
            0)
      << P->Err;
  RECT rect = RectFromObject(Global("r"));
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, -2);
  EXPECT_EQ(rect.right, 300);
  EXPECT_EQ(rect.bottom, 4);
  POINT point = PointFromObject(Global("pt"));
  EXPECT_EQ(point.x, -7);
  EXPECT_EQ(point.y, 9);
  VarRegister result;
  RectToResult(result, RECT{10, 20, -30, 40}, static_cast<Engine*>(P));
  ASSERT_EQ(result.GetVar().GetType(), ZV_OBJECT);
  const char* const fields[] = {"left", "top", "right", "bottom"};
  const int32_t values[] = {10, 20, -30, 40};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(result.GetVar()("RECT", fields[i]).GetLongNumb(), values[i]) << fields[i];
}

}  // namespace
