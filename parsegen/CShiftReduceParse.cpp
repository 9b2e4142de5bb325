// The LR parse loop: each token leads to reductions until it can be
// shifted; at the end of the input the remaining reductions lead to
// acceptance.
#include "CShiftReduce.h"
#include "SLexScanner.h"

void CShiftReduce::OnShift(const CLexToken&) {}

void CShiftReduce::OnDrop(int32_t) {}

void CShiftReduce::OnReduce(int32_t) {}

void CShiftReduce::Reset() {
  stateStack.SetLength(0);
  positionStack.SetLength(0);
  stateStack.Add(0);
  positionStack.Add(0);
  EndRun();
}

parse_state& CShiftReduce::TopState() {
  int32_t s = stateStack.At(stateStack.Length() - 1);
  if (mode == kLazy) BuildState(s);
  return table.State(s);
}

// Why a run can be refused. The moves of a run depend on the lookahead and
// on the stack entries they reach, nothing else. Take an entry E pushed
// with state q, and a later entry pushed with q again while E still stands
// (E below it): the moves in between never read below E, so from the new
// entry they repeat, pushing q again and again, without end. So in a run
// that ends, the entries it pushed that stand on the stack have distinct
// states, and the stack never grows more than the state count above the
// height at which the run began. Likewise two entries pushed right above
// one standing entry with the same state meet the same whole stack, and
// the run repeats between them; so a run that ends pushes at most one entry
// per state right above any entry. Each bound, once passed, proves the run
// endless; a run that ends can pass neither, however long it is.
void CShiftReduce::GuardReduction(int32_t below, int32_t height, int32_t lookahead) {
  if (lookahead != runLookahead) {
    // Run 0 marks nothing, so a wrapped counter first forgets every mark.
    if (++run == 0) {
      runMarks.SetLength(0);
      run = 1;
    }
    runLookahead = lookahead;
    runBase = stateStack.Length();
  }
  // Counted on the table as it is now: in the lazy mode every state on the
  // stack is already in it.
  int32_t states = table.Count();
  while (runMarks.Length() < height) runMarks.Add(run_mark{0, 0});
  run_mark& under = runMarks.At(below);
  int32_t pushes = under.run == run ? under.pushes : 0;
  if (height - runBase > states || pushes >= states) {
    throw class_exception(kEndlessReductions, TerminalName(lookahead), 0);
  }
  under.run = run;
  under.pushes = pushes + 1;
  runMarks.At(height - 1) = run_mark{run, 0};
}

void CShiftReduce::Reduce(int32_t p, int32_t lookahead) {
  const prod_action& record = actions.At(p);
  int32_t depth = stateStack.Length();
  int32_t length = static_cast<int32_t>(record.length < static_cast<uint32_t>(depth) ? record.length : depth);
  // The goto is found and the run checked before anything is popped, so
  // that a failure leaves both stacks as they were.
  int32_t below = stateStack.At(depth - length - 1);
  int32_t target = table.State(below).GetGoto(record.left);
  GuardReduction(depth - length - 1, depth - length + 1, lookahead);
  int32_t reached = positionStack.At(positionStack.Length() - 1);
  stateStack.DropLast(length);
  stateStack.Add(static_cast<unsigned short>(target));
  positionStack.DropLast(length);
  positionStack.Add(reached);
}

int32_t CShiftReduce::Step(const CLexToken& token, int32_t readPosition) {
  const parse_state& state = TopState();
  // Codes outside the terminals have no action in any state; taken as 16
  // bits they would read as the end of the input or as nonterminals.
  if (token.id < 0 || token.id > kMaxTerminal) throw parse_state::class_exception(parse_state::kNoAction, token.id);
  int32_t action = state.GetAction(token.id);
  if (action > 0) {
    OnShift(token);
    stateStack.Add(static_cast<unsigned short>(action));
    positionStack.Add(readPosition);
    EndRun();
    return 1;
  }
  int32_t p = ReducedProduction(action);
  Reduce(p, token.id);
  OnReduce(p);
  return 0;
}

int32_t CShiftReduce::EndStep(bool notify) {
  int32_t action = TopState().GetAction(kEndOfInput);
  if (action > 0) throw class_exception(kNotAccepted);
  if (action == kAccept) return 1;
  int32_t p = ReducedProduction(action);
  Reduce(p, kEndOfInput);
  if (notify) OnReduce(p);
  return 0;
}

namespace {

// Throws the parser error that names the symbol a parse stopped on and
// shows the input line; any other error is thrown on as it is.
[[noreturn]] void StopError(int32_t code, const char* name, text_input& input) {
  int32_t line, column;
  input.GetLineCol(line, column);
  string_t<char> text = CurrentLineText(input);
  CShiftReduce::class_exception error(code, name, line, text.CStr(), text.Length());
  error.column = column;
  throw error;
}

}  // namespace

void CShiftReduce::Parse(CLexScanner& scanner) {
  Reset();
  CLexToken token;
  try {
    for (;;) {
      scanner.GetToken(token);
      if (Step(token, scanner.GetPos()) == 0) scanner.UngetToken();
    }
  } catch (const CLexScanner::class_exception& e) {
    if (e.code != CLexScanner::kEndOfInput) throw;
  } catch (const class_exception& e) {
    if (e.code == kEndlessReductions) StopError(kEndlessReductions, e.name, scanner.Reader());
    throw;
  } catch (const parse_state::class_exception& e) {
    switch (e.code) {
      case parse_state::kNoTransition: StopError(kNoTransition, SymbolName(e.number), scanner.Reader());
      case parse_state::kNoAction: StopError(kNoAction, TerminalName(e.number), scanner.Reader());
      case parse_state::kGotoConflict: throw class_exception(kGotoConflict, SymbolName(e.number), e.number);
      case parse_state::kActionConflict: throw class_exception(kActionConflict, SymbolName(e.number), e.number);
      default: throw;
    }
  }
  // Errors of the end of the input reach the caller as they are, but for
  // an endless run, which is located like one met on a token.
  try {
    while (!EndStep(true)) {
    }
  } catch (const class_exception& e) {
    if (e.code == kEndlessReductions) StopError(kEndlessReductions, e.name, scanner.Reader());
    throw;
  }
}

int32_t CShiftReduce::TryClose() {
  if (stateStack.Length() < 2) return 0;
  parsegen::vector<unsigned short> savedStates(stateStack);
  parsegen::vector<int32_t> savedPositions(positionStack);
  int32_t k = 0;
  auto restore = [&]() {
    stateStack = savedStates;
    positionStack = savedPositions;
    stateStack.DropLast(k);
    positionStack.DropLast(k);
    EndRun();
  };
  for (;;) {
    try {
      while (!EndStep(false)) {
      }
      break;
    } catch (const exception_base&) {
      ++k;
      restore();
      if (stateStack.Length() <= 2) return 0;
    }
  }
  restore();
  OnDrop(k);
  while (!EndStep(true)) {
  }
  return 1;
}
