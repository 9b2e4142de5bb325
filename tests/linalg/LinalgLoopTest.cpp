// The long loops of the eliminations: the engine's idle call before each
// row (when its idle switch is on) and the stop check on the break word.
#include "LinalgTestSupport.h"

namespace {

using namespace linalgtest;

// A processor that counts its idle calls instead of pumping messages, and
// can have its thread ended (the break word set) at one of them, as another
// thread would end it while the elimination runs.
class IdleProcessor : public ScriptProcessor {
 public:
  explicit IdleProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  void Idle() override {
    if (++Idles == BreakAt) OnEnd();
  }
  int Idles = 0;
  int BreakAt = 0;  // 0: never
};

class LinalgLoopTest : public ProcessorFixture<IdleProcessor> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"matrices\");"), 0) << P->Err;
  }
  // Makes a value by running the source; it stays alive in `made`.
  Variable& Make(const char* source) {
    Made.emplace_back();
    EXPECT_EQ(P->RunFunction(Made.back(), source, nullptr, 0), 0) << P->Err;
    return Made.back().GetVar();
  }
  void TearDown() override {
    for (VarRegister& r : Made) r.Clear();
    ProcessorFixture::TearDown();
  }
  std::string Call(const char* signature, Variable& object, Variable* argument = nullptr) {
    VarRegister args[2], result;
    int count = 0;
    if (argument) args[count++].PointTo(argument);
    args[count++].PointTo(&object);
    Handler(signature)(result, args, count, static_cast<Engine*>(P));
    std::string text = Describe(result.GetVar());
    result.Clear();
    return text;
  }
  std::vector<VarRegister> Made;
};

// n = 3: the elimination idles before each row below the pivot (2 + 1),
// the inverse also before each column of its back substitution (3 more).
TEST_F(LinalgLoopTest, IdleBeforeEachRow) {
  Made.reserve(4);
  Variable& m = Make("return instance Matrix(<< << 2.0, 1.0, 0.0 >>, << 1.0, 3.0, 1.0 >>, << 0.0, 1.0, 4.0 >> >>);");
  Variable& b = Make("return instance MVector(<< 1, 2, 3 >>);");
  const struct {
    const char* signature;
    bool withVector;
    int idles;
  } cases[] = {{"Matrix::Det(void)", false, 3},
               {"Matrix::Inverse(void)", false, 6},
               {"Matrix::SolveSystem(refer object MVector)", true, 3}};
  for (const auto& c : cases) {
    P->SetIdle(1);
    P->Idles = 0;
    Call(c.signature, m, c.withVector ? &b : nullptr);
    EXPECT_EQ(P->Idles, c.idles) << c.signature;
    P->SetIdle(0);
    P->Idles = 0;
    Call(c.signature, m, c.withVector ? &b : nullptr);
    EXPECT_EQ(P->Idles, 0) << c.signature;
  }
}

// The thread ended at the first idle call (step 0, row 1): the step
// finishes its rows, the next stop check ends the elimination, and the
// determinant is the product of the diagonal as it stands (2 x 2.5 x 4 in
// floats: step 0 took the float pivot 2 and left 4 in row 2). The inverse
// and the system stop the same way; the run time then runs no constructor,
// so their result objects get no elements.
TEST_F(LinalgLoopTest, BreakStopsTheElimination) {
  Made.reserve(4);
  Variable& m = Make("return instance Matrix(<< << 2, 1, 0 >>, << 1, 3, 1 >>, << 0, 1, 4 >> >>);");
  Variable& b = Make("return instance MVector(<< 1, 2, 3 >>);");
  P->SetIdle(1);
  EXPECT_EQ(Call("Matrix::Det(void)", m), "f18");
  const struct {
    const char* signature;
    bool withVector;
    const char* answer;
  } cases[] = {{"Matrix::Det(void)", false, "f20"},
               {"Matrix::Inverse(void)", false, "M[]"},
               {"Matrix::SolveSystem(refer object MVector)", true, "?empty[]"}};  // IsColumn not set either
  for (const auto& c : cases) {
    P->Idles = 0;
    P->BreakAt = 1;
    EXPECT_EQ(Call(c.signature, m, c.withVector ? &b : nullptr), c.answer) << c.signature;
    EXPECT_EQ(P->Idles, 2) << c.signature;  // the rest of step 0, then no more
    P->ResetEnd();
  }
  P->BreakAt = 0;
}

}  // namespace
