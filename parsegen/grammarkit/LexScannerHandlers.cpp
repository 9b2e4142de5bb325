// The LexScanner handlers: construction from a rules text, input, tokens,
// checks, the automaton's figures and tables, images, saved reading states
// and the token callback.
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "CDFA.h"
#include "CReSet.h"
#include "GrammarkitBindings.h"
#include "LexScannerPartner.h"
#include "SLexScanner.h"
#include "SymbolTablePartner.h"

namespace {

// Finds the scanner behind the call and renews its caller each time, because GetToken and DfaData
// create script objects through that processor. On null the error has already been reported, so
// handlers just return.
LexScannerPartner* Scanner(VarRegister* args, int count, void* context) {
  LexScannerPartner* partner = PartnerOf<LexScannerPartner>(This(args, count), kLexScannerWord);
  if (partner) partner->caller = HandlerProcessor(context);
  return partner;
}

// The line a rules-text error carries, or -1: the tokenizer's, the
// automaton builder's and the rules reader's errors know theirs.
int32_t ErrorLine(const exception_base& e) {
  // The three classes share only exception_base, which has no line member, so each one needs its
  // own cast.
  if (auto* t = dynamic_cast<const SLexScanner::class_exception*>(&e)) return t->line;
  if (auto* d = dynamic_cast<const CDFA::class_exception*>(&e)) return d->line;
  if (auto* r = dynamic_cast<const CReSet::class_exception*>(&e)) return r->line;
  return -1;
}

void Init(VarRegister&, VarRegister* args, int count, void* context) {
  // The nothrow form turns a failed allocation into the same script error as a failed join.
  // JoinPartner deletes the partner when it fails, so nothing is freed here.
  LexScannerPartner* partner = new (std::nothrow) LexScannerPartner();
  if (!partner || !JoinPartner(This(args, count), partner, context))
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kLexScannerWord);
}

void Destroy(VarRegister&, VarRegister* args, int count, void*) { DestroyPartner(This(args, count), kLexScannerWord); }

void IsValid(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  // A lazy automaton counts as valid too, although its table may still be incomplete.
  if (s) SetBoolean(result, s->Dfa().Status() != CDFA::kEmpty);
}

void Construct(VarRegister&, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  // count includes the object's own register at the end, so the three-argument form arrives as 4
  // and the form with file name and line offset as 6.
  const bool withFile = count >= 6;
  s->lineOffset = withFile ? args[4].GetVar().GetLongNumb() : 0;
  s->fileName.Clear();
  s->hasFileName = withFile;
  if (withFile) s->fileName = Designated(args[3]);
  const bool full = args[1].GetVar().IsTrue() != 0;
  const bool publish = args[2].GetVar().IsTrue() != 0;
  try {
    s->Dfa().Build(TextArgument(args[0]), full);
  } catch (exception_base& e) {
    // The message is copied at once because GetMessageText points into the shared buffer, which
    // the next formatted message overwrites.
    std::string text = e.GetMessageText();
    int32_t line = ErrorLine(e);
    if (line != -1) {
      char where[320];
      if (s->hasFileName) {
        const char* name = s->fileName.GetData();
        snprintf(where, sizeof where, "Zelk File: '%.255s', Line: %d", name ? name : "", (int)(s->lineOffset + line));
      } else {
        snprintf(where, sizeof where, "Line : %d", (int)(s->lineOffset + line));
      }
      text += where;
    }
    // A build that failed half way leaves no usable automaton.
    s->Dfa().Clear();
    ReportParserError(LEX_SCANNER_ERROR, text.c_str());
  }
  // Stands outside the catch, so a build that failed and left the automaton empty gets this second
  // report after its own message. Returning here also keeps constants from being published without
  // an automaton.
  if (s->Dfa().Status() == CDFA::kEmpty) {
    ReportParserError(LEX_SCANNER_ERROR, "LexScanner not constructed.");
    return;
  }
  if (publish) PublishConstants(s->Dfa().Constants(), HandlerProcessor(context), LEX_SCANNER_ERROR);
}

void LoadBuffer(VarRegister&, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  string_t<char> text = TextArgument(args[0]);
  // A count of 3 means a SymbolTable was passed. If its partner can't be found, that error is
  // reported and the text is still loaded, without the table.
  if (count >= 3) {
    SymbolTablePartner* table = PartnerOf<SymbolTablePartner>(args[1], kSymbolTableWord);
    if (table) {
      s->LoadBuffer(text, &table->table);
      return;
    }
  }
  s->LoadBuffer(text);
}

void GetToken(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  // A count of 2 or more means the caller passed a LexToken to fill; otherwise the token goes into
  // the result register.
  const bool intoArgument = count >= 2;
  Variable& target = intoArgument ? Designated(args[0]) : result.GetVar();
  CLexToken token;
  if (!NextToken(*s, token)) {
    // Without a token the target is cleared, even when it is the caller's own LexToken, so no
    // values of an earlier token remain in it.
    target.Clear();
    return;
  }
  // The object is made only after a token has been read, so a reading that gives none creates no
  // object. If the creation fails, the token has already been consumed.
  if (!intoArgument) {
    target.Clear();
    if (!MakeTokenObject(s->caller, target)) return;
  }
  FillTokenObject(target, token);
}

// Bound to the form without arguments; count is then 1, which makes GetToken choose the result
// register.
void GetNewToken(VarRegister& result, VarRegister* args, int count, void* context) {
  GetToken(result, args, count, context);
}

void UngetToken(VarRegister&, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (s) GrammarkitFrame(LEX_SCANNER_ERROR, [&] { s->UngetToken(); });
}

void Check(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  // Without the flag the whole text is checked; CheckPrefix below takes false as the default for
  // its own flag.
  const bool whole = count >= 3 ? args[1].GetVar().IsTrue() != 0 : true;
  GrammarkitFrame(LEX_SCANNER_ERROR, [&] { SetBoolean(result, s->Check(TextArgument(args[0]), whole)); });
}

void CheckPrefix(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  const bool single = count >= 3 ? args[1].GetVar().IsTrue() != 0 : false;
  GrammarkitFrame(LEX_SCANNER_ERROR, [&] { SetBoolean(result, s->CheckPrefix(TextArgument(args[0]), single)); });
}

void ContinuePrefix(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  GrammarkitFrame(LEX_SCANNER_ERROR, [&] {
    // The partner works on this local copy and the result is built from it afterwards, so the
    // script's argument stays as it was.
    string_t<char> text = TextArgument(args[0]);
    if (s->ContinuePrefix(text))
      SetText(result, text.Data(), text.Length());
    else
      result.GetVar().Clear();
  });
}

void Size(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (s) SetInt(result, s->Size());
}

void FillRatio(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  // A scanner of size 0 answers 0.0 without asking for its ratio.
  if (s) SetDouble(result, s->Size() ? s->FillRatio() : 0.0);
}

// A Vector value of n elements in the variable.
Variable* NewVector(Variable& target, int32_t n) {
  target.Clear();
  target.Init(ZV_VECTOR, n);
  return target.GetArray();
}

// Fills the target with one row per keyword, each holding text, value and flags in that order. A
// stored key length of 3 for "if" becomes a String of length 2, and a length of 0 stays 0 instead
// of turning negative.
void ExactTable(const CExactReTable& exact, Variable& target) {
  const int32_t n = exact.ItemCount();
  Variable* rows = NewVector(target, n);
  for (int32_t i = 0; rows && i < n; ++i) {
    const CExactReTableItem* item = exact.ItemAt(i);
    Variable* row = NewVector(rows[i], 3);
    if (!row) return;
    int32_t length = item->KeyLength > 0 ? item->KeyLength - 1 : 0;  // the key holds its terminator
    row[0].Init(ZV_STRING, length);
    if (char* data = row[0].GetData()) memcpy(data, item->Key, static_cast<size_t>(length));
    row[1] = (int)item->value;
    row[2] = (int)item->flags;
  }
}

// Builds a DFA_DATA script object whose members mirror the automaton's tables. Members are looked
// up by name, and a lookup that gives null leaves out just that table. Should the instance not
// come about, the handler ends early.
void DfaData(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  GrammarkitFrame(LEX_SCANNER_ERROR, [&] {
    CDFA& dfa = s->Dfa();
    // Must come before the state count is taken below, so that the tables also cover the states
    // this adds.
    if (dfa.Status() == CDFA::kLazy) dfa.BuildAll();
    Variable& target = result.GetVar();
    target.Clear();
    if (!s->caller) return;
    s->caller->MakeInstance(target, "DFA_DATA", nullptr, 0);
    ZObject* object = target.GetType() == ZV_OBJECT ? target.GetZObject() : nullptr;
    if (!object) return;
    const CStateTable& states = dfa.States();
    const int32_t n = states.Count();
    if (Variable* size = (*object)("size")) *size = (int)n;
    if (Variable* table = (*object)("static_table")) {
      Variable* rows = NewVector(*table, n);
      for (int32_t i = 0; rows && i < n; ++i) {
        Variable* row = NewVector(rows[i], kTransitionCount);
        const state& st = states.At(i);
        for (int32_t c = 0; row && c < kTransitionCount; ++c) {
          // A state's transition list may be shorter than a full row; columns beyond its end count
          // as no transition. With a list of 97 entries, columns 97 and up are written as -1.
          unsigned short next = c < st.transitions.Length() ? st.transitions.At(c) : kNoTransition;
          row[c] = next == kNoTransition ? -1 : (int)next;
        }
      }
    }
    if (Variable* fare = (*object)("fare_vector")) {
      Variable* rules = NewVector(*fare, n);
      // Index i is the same state as row i of static_table.
      for (int32_t i = 0; rules && i < n; ++i) rules[i] = (int)states.At(i).rule;
    }
    if (Variable* actions = (*object)("re_actions")) {
      const int32_t k = dfa.Actions().Length();
      Variable* rows = NewVector(*actions, k);
      for (int32_t i = 0; rows && i < k; ++i) {
        Variable* row = NewVector(rows[i], 2);
        if (!row) break;
        // Action rows hold the flags before the value, the reverse of the keyword rows from
        // ExactTable.
        row[0] = (int)dfa.Actions().At(i).flags;
        row[1] = (int)dfa.Actions().At(i).value;
      }
    }
    if (Variable* exact = (*object)("exact_re_vector")) ExactTable(dfa.Exact(), *exact);
  });
}

void ConstName(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  // A code without a name gives null, which the script sees as a cleared result and not as an
  // error.
  const char* name = s->ConstName(args[0].GetVar().GetLongNumb());
  if (name)
    SetText(result, name, static_cast<int32_t>(strlen(name)));
  else
    result.GetVar().Clear();
}

void GetExactReTable(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (s) ExactTable(s->Dfa().Exact(), result.GetVar());
}

void GetLine(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  const text_input& input = s->Reader();
  int32_t line = 1;
  const char* text = input.text.Data();
  for (int32_t i = 0; text && i < input.pos; ++i)
    if (text[i] == '\n') ++line;
  SetInt(result, line);
}

void GetPos(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (s) SetInt(result, s->GetPos());
}

void SetPos(VarRegister&, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (s) GrammarkitFrame(LEX_SCANNER_ERROR, [&] { s->SetPos(args[0].GetVar().GetLongNumb()); });
}

void GetSource(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  const text_input& input = s->Reader();
  // The length comes from the reader's end, not from the text's own length.
  SetText(result, input.text.Data(), input.end);
}

void Serialize(VarRegister& result, VarRegister* args, int count, void* context) {
  // Taken before any other work, so that an error raised while the size is computed shows in
  // Failed and no String is made.
  const ErrorMark mark;
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  int32_t size = s->GetImageSize();
  if (mark.Failed() || size <= 0) return;
  Variable& target = result.GetVar();
  target.Clear();
  target.Init(ZV_STRING, size);
  unsigned char* cursor = reinterpret_cast<unsigned char*>(target.GetData());
  // The String was allocated with exactly the size GetImageSize gave, so WriteImage must write the
  // same number of bytes. A change to the image layout has to be made in both.
  if (cursor) s->WriteImage(cursor);
}

void UnSerialize(VarRegister&, VarRegister* args, int count, void* context) {
  // Starts from a new partner instead of reusing the old one: JoinPartner deletes any earlier
  // partner, and its automaton, input and callback go with it.
  LexScannerPartner* partner = new (std::nothrow) LexScannerPartner();
  if (!partner || !JoinPartner(This(args, count), partner, context)) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kLexScannerWord);
    return;
  }
  // Set by hand because this handler doesn't go through Scanner.
  partner->caller = HandlerProcessor(context);
  string_t<char> image = TextArgument(args[0]);
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(image.Data());
  // The cursor points into the local image copy, which has to stay alive until the reading is
  // done.
  partner->ReadImage(cursor, cursor + image.Length());
  // Constants are published on each restore; unlike _Construct there is no flag to prevent it.
  PublishConstants(partner->Dfa().Constants(), partner->caller, LEX_SCANNER_ERROR);
}

// Answers the same figure Serialize uses to allocate its String.
void GetSize(VarRegister& result, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (s) SetInt(result, s->GetImageSize());
}

void PushState(VarRegister&, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (s) GrammarkitFrame(LEX_SCANNER_ERROR, [&] { s->PushState(); });
}

void PopState(VarRegister&, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  // The frame turns an exception thrown by the partner into a script error, so a failing call
  // doesn't unwind into the interpreter.
  if (s) GrammarkitFrame(LEX_SCANNER_ERROR, [&] { s->PopState(); });
}

void SetCallback(VarRegister&, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (!s) return;
  std::vector<int32_t> codes = LexScannerPartner::CodeList(args[0].GetVar());
  const bool mode = args[1].GetVar().IsTrue() != 0;
  Variable& name = Designated(args[2]);
  // Built with the explicit length; a String without data gives an empty method name.
  std::string method(name.GetData() ? name.GetData() : "", name.GetData() ? static_cast<size_t>(name.GetLen()) : 0);
  // The fourth argument, when the call passes one, is the object the method
  // runs on; without it the scanner's own object, held through the join.
  Variable* object = nullptr;
  // Three arguments plus the object make 4, so a count of 5 or more means a target object was
  // passed.
  if (count >= 5) {
    Variable& given = Designated(args[3]);
    ZObject* mine = Designated(This(args, count)).GetZObject();
    // Passing the scanner itself is treated like passing nothing, and so is a value that is no
    // object: the pointer stays null and the method runs on the scanner's own object.
    if (given.GetType() == ZV_OBJECT && given.GetZObject() != mine) object = &given;
  }
  s->SetCallback(codes, mode, method, object);
}

void ClearCallback(VarRegister&, VarRegister* args, int count, void* context) {
  LexScannerPartner* s = Scanner(args, count, context);
  if (s) s->ClearCallback();
}

}  // namespace

// Each record ties a handler to one script signature. Overloads that share a handler, such as the
// two of Check, are told apart there by the register count. A new entry needs a higher
// kLexScannerBindingCount and a matching total in the static_assert of GrammarkitModule.cpp; with
// a count higher than the entries, the remaining records would be null.
const CFuncDef kLexScannerBindings[kLexScannerBindingCount] = {
    {Init, "LexScanner::_Init(void)"},
    {Destroy, "LexScanner::~LexScanner(void)"},
    {IsValid, "LexScanner::IsValid(void)"},
    {Construct, "LexScanner::_Construct( refer object String, boolean, boolean )"},
    {Construct, "LexScanner::_Construct( refer object String, boolean, boolean, refer object String, int )"},
    {LoadBuffer, "LexScanner::LoadBuffer(refer object String )"},
    {LoadBuffer, "LexScanner::LoadBuffer(refer object String, refer object SymbolTable)"},
    {GetNewToken, "LexScanner::GetToken(void)"},
    {GetToken, "LexScanner::GetToken(refer object LexToken)"},
    {UngetToken, "LexScanner::UngetToken(void)"},
    {Check, "LexScanner::Check(refer object String )"},
    {Check, "LexScanner::Check(refer object String, boolean )"},
    {CheckPrefix, "LexScanner::CheckPrefix(refer object String )"},
    {CheckPrefix, "LexScanner::CheckPrefix(refer object String, boolean )"},
    {ContinuePrefix, "LexScanner::ContinuePrefix(refer object String)"},
    {TokenizeHandler, "LexScanner::Tokenize(refer object String, refer ... )"},
    {Size, "LexScanner::Size(void)"},
    {FillRatio, "LexScanner::FillRatio(void)"},
    {DfaData, "LexScanner::DFA_DATA(void)"},
    {ConstName, "LexScanner::ConstName(int)"},
    {GetExactReTable, "LexScanner::GetExactReTable(void)"},
    {GetLine, "LexScanner::GetLine(void)"},
    {GetPos, "LexScanner::GetPos(void)"},
    {SetPos, "LexScanner::SetPos(int)"},
    {GetSource, "LexScanner::GetSource(void)"},
    {Serialize, "LexScanner::SerializeCPPClass(void)"},
    {UnSerialize, "LexScanner::UnSerializeCPPClass(refer object String)"},
    {GetSize, "LexScanner::GetCPPClassSize(void)"},
    {PushState, "LexScanner::PushState( void )"},
    {PopState, "LexScanner::PopState( void )"},
    {SetCallback, "LexScanner::SetCallback( refer object Vector, boolean, refer object String, refer ... )"},
    {ClearCallback, "LexScanner::ClearCallback( void )"},
};
