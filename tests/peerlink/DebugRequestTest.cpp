// The requests the debugger's and logger's methods send: each handler is
// called on an object joined to a connector linked to one whose script
// answers every request with the request itself, so the answer shows the
// Vector as it travelled.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "ConnectorBindings.h"
#include "ConnectorTestSupport.h"
#include "ZelkResults.h"

namespace {

// Finds a binding handler by its exact signature text, calls it directly with an argument array,
// and compares the answer written out by Show. Two connectors in this process are linked through a
// window handle and each is joined to a script object. The link and both joins come before the
// first handler call. The Sync member of the asking object decides the path of the answer: with
// TRUE it is in the result when the handler returns, with FALSE it reaches the asking connector
// later, while messages are pumped.
ZelkHandler HandlerOf(const char* signature) {
  for (const CFuncDef* at = peerlink::ConnectorBindingTable(); at->Handler; ++at)
    if (strcmp(at->Signature, signature) == 0) return at->Handler;
  ADD_FAILURE() << "no binding " << signature;
  return nullptr;
}

// A value written out: ints as numbers, strings in quotes, vectors in
// brackets, empty as "-".
std::string Show(Variable& value) {
  switch (value.GetType()) {
    case ZV_INT:
      return std::to_string((int)value.GetLongNumb());
    case ZV_STRING:
      // Takes the length from GetLen, so a text with a null character inside is written out whole.
      return "\"" + std::string(value.GetData(), (size_t)value.GetLen()) + "\"";
    case ZV_VECTOR: {
      std::string text = "[";
      // Each element is written by a nested call, with a space before all but the first: 1 and the
      // string src give [1 "src"], a Vector inside gives inner brackets, and dimension 0 gives [].
      for (int32_t i = 0; i < value.GetDim(); ++i) text += (i ? " " : "") + Show(value.GetArray()[i]);
      return text + "]";
    }
    case ZV_EMPTY:
      return "-";
    default:
      return "type " + std::to_string(value.GetType());
  }
}

class DebugRequestTest : public ConnectorFixture {};

TEST_F(DebugRequestTest, EachMethodSendsItsCodeAndArguments) {
  // Sync is TRUE before any handler runs, because the loop below reads each answer straight from
  // the result without pumping messages.
  ASSERT_EQ(0, Run("class Echo { };"
                   "new Echo::OnRequest(any) = <| param r; return r; |>;"
                   "global echo = instance Echo();"
                   "class Asking { Sync; };"
                   "global asking = instance Asking();"
                   "asking.Sync = TRUE;"));
  Connector asking(P, nullptr), echo(P, nullptr);
  ASSERT_EQ(1, asking.ConnectTo((unsigned)echo.GetLocalHandle()));
  echo.Join(P->GetGlobalVar("echo"), nullptr);
  asking.Join(P->GetGlobalVar("asking"), nullptr);

  // A missing argument still travels as an empty second element, shown as "-", while Update packs
  // its three arguments into one nested Vector behind the code.
  const struct {
    const char* signature;
    int arguments;  // the text "src", then 7 and the text "body"; -1: 7 alone
    const char* sent;
  } cases[] = {
      {"ZDebCom::Run(refer object String)", 1, "[1 \"src\"]"},
      {"ZDebCom::RunSys(refer object String)", 1, "[7 \"src\"]"},
      {"ZDebCom::RunSysSilent(refer object String)", 1, "[19 \"src\"]"},
      {"ZDebCom::RunSysSafe(refer object String)", 1, "[15 \"src\"]"},
      {"ZDebCom::UpdateFile(refer object String)", 1, "[3 \"src\"]"},
      {"ZDebCom::RunFile(refer object String)", 1, "[6 \"src\"]"},
      {"ZDebCom::RunOnLevel(refer object String, number)", 2, "[4 \"src\" 7]"},
      {"ZDebCom::RunOnLevelSys(refer object String, number)", 2, "[8 \"src\" 7]"},
      {"ZDebCom::RunOnLevelSysSilent(refer object String, number)", 2, "[18 \"src\" 7]"},
      {"ZDebCom::RunOnLevelSysSafe(refer object String, number)", 2, "[13 \"src\" 7]"},
      {"ZDebCom::RunOnAbsLevel(refer object String, number)", 2, "[20 \"src\" 7]"},
      {"ZDebCom::RunOnAbsLevelSys(refer object String, number)", 2, "[21 \"src\" 7]"},
      {"ZDebCom::RunOnAbsLevelSysSilent(refer object String, number)", 2, "[23 \"src\" 7]"},
      {"ZDebCom::RunOnAbsLevelSysSafe(refer object String, number)", 2, "[22 \"src\" 7]"},
      {"ZDebCom::SetActiveThread(int)", -1, "[14 7]"},
      {"ZDebCom::GetActiveThread(void)", 0, "[16 -]"},
      {"ZDebCom::GetDebugThread(void)", 0, "[17 -]"},
      {"ZDebCom::GetStatus(void)", 0, "[5 -]"},
      {"ZDebCom::Update(refer object String, int, refer object String)", 3, "[2 [\"src\" 7 \"body\"]]"},
      {"ZLogCom::GetProcID(void)", 0, "[9 -]"},
      {"ZLogCom::GetModuleName(void)", 0, "[10 -]"},
      {"ZLogCom::GetCommandLine(void)", 0, "[11 -]"},
      {"ZLogCom::GetClock(void)", 0, "[12 -]"},
  };
  for (const auto& c : cases) {
    ZelkHandler handler = HandlerOf(c.signature);
    ASSERT_NE(handler, nullptr);
    Variable source(ZV_STRING, "src"), level((int32_t)7), body(ZV_STRING, "body");
    Variable* given[] = {&source, &level, &body};
    // Room for the longest call, three arguments and the object, so that adding one never moves
    // the registers already made.
    std::vector<VarRegister> args;
    args.reserve(4);
    // The level is second in the given list, so a count from the front cannot pick it alone. With
    // -1 it is added here and the loop below runs zero times.
    if (c.arguments < 0) args.emplace_back(&level);
    for (int i = 0; i < c.arguments; ++i) args.emplace_back(given[i]);
    // The object comes after the arguments and is counted with them: a method without arguments
    // gets a count of 1.
    args.emplace_back(P->GetGlobalVar("asking"));
    VarRegister result;
    handler(result, args.data(), (int)args.size(), P);
    EXPECT_EQ(0, Error()) << c.signature;
    EXPECT_EQ(c.sent, Show(Designated(result.GetVar()))) << c.signature;
    result.GetVar().Clear();
  }
}

TEST_F(DebugRequestTest, WithoutSyncTheAnswerArrivesLater) {
  ASSERT_EQ(0, Run("class Echo { };"
                   "new Echo::OnRequest(any) = <| param r; return r; |>;"
                   "global echo = instance Echo();"
                   "class Asking { Sync; };"
                   "global asking = instance Asking();"
                   "asking.Sync = FALSE;"));
  // The recording connector is on the asking side, where the late answer arrives; the echoing side
  // needs no record.
  RecordingConnector asking(P, nullptr);
  Connector echo(P, nullptr);
  ASSERT_EQ(1, asking.ConnectTo((unsigned)echo.GetLocalHandle()));
  echo.Join(P->GetGlobalVar("echo"), nullptr);
  asking.Join(P->GetGlobalVar("asking"), nullptr);
  VarRegister args[1] = {VarRegister(P->GetGlobalVar("asking"))};
  VarRegister result;
  HandlerOf("ZDebCom::GetStatus(void)")(result, args, 1, P);
  EXPECT_EQ(ZV_EMPTY, result.GetVar().GetType());
  EXPECT_TRUE(PumpUntil([&] { return !asking.Lines.empty(); }));
  ASSERT_EQ(1u, asking.Lines.size());
  // The echoed request itself, the code 5 and an empty argument, hence a Vector of dimension 2.
  EXPECT_EQ("received vector 2", asking.Lines[0]);
}

}  // namespace
