// The ShiftReduce and ShiftReduceEngine handlers: construction from a
// grammar text over a scanner, parsing into trees or through script
// callbacks, recovery at the end of input, the stacks, and images.
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "CGramSet.h"
#include "GrammarkitBindings.h"
#include "SLexScanner.h"
#include "ShiftReducePartner.h"

namespace {

const char kScannerArgumentWord[] = "ZLexScanner";

// Finds the partner joined to the script object and hands it the current processor. Reductions and
// tracing run scripts through caller, so a handler that skipped this step could work with a stale
// or null processor. The result may be null, and the handlers test it before use.
ShiftReducePartner* Parser(VarRegister* args, int count, void* context) {
  ShiftReducePartner* partner = PartnerOf<ShiftReducePartner>(This(args, count), kShiftReduceWord);
  if (partner) partner->caller = HandlerProcessor(context);
  return partner;
}

ShiftReduceEnginePartner* Engine_(VarRegister* args, int count, void* context) {
  ShiftReduceEnginePartner* partner = PartnerOf<ShiftReduceEnginePartner>(This(args, count), kShiftReduceEngineWord);
  if (partner) partner->caller = HandlerProcessor(context);
  return partner;
}

// The scanner needs the processor as well: its OnToken returns without running the token callback
// while caller is null.
LexScannerPartner* ScannerArgument(VarRegister& reg, void* context) {
  LexScannerPartner* partner = PartnerOf<LexScannerPartner>(reg, kScannerArgumentWord);
  if (partner) partner->caller = HandlerProcessor(context);
  return partner;
}

// The reader's errors (the rules tokenizer, the grammar reader, the
// symbols) are reported under code 0 with their line; the line is -1 when
// they carry none.
bool ReaderError(const exception_base& e, int32_t& line) {
  // Set before the type tests, so a symbol error or a grammar error with code 13 leaves with -1
  // and Construct adds no position to its message.
  line = -1;
  if (auto* t = dynamic_cast<const SLexScanner::class_exception*>(&e)) {
    line = t->line;
    return true;
  }
  if (auto* g = dynamic_cast<const CGramSet::class_exception*>(&e)) {
    if (g->code != 13) line = g->line;  // code 13 carries a nonterminal's number, not a line
    return true;
  }
  return dynamic_cast<const symbol_exception*>(&e) != nullptr;
}

void Init(VarRegister&, VarRegister* args, int count, void* context) {
  ShiftReducePartner* partner = new (std::nothrow) ShiftReducePartner();
  if (!partner || !JoinPartner(This(args, count), partner, context))
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kShiftReduceWord);
}

void EngineInit(VarRegister&, VarRegister* args, int count, void* context) {
  ShiftReduceEnginePartner* partner = new (std::nothrow) ShiftReduceEnginePartner();
  if (!partner || !JoinPartner(This(args, count), partner, context))
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kShiftReduceEngineWord);
}

void Destroy(VarRegister&, VarRegister* args, int count, void*) { DestroyPartner(This(args, count), kShiftReduceWord); }

// Answers whether the parser has tables (it is built, or read from an
// image); a freshly created one has none.
void IsValid(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (p) SetBoolean(result, p->GetMode() != CShiftReduce::kNotConstructed);
}

void Construct(VarRegister&, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (!p) return;
  LexScannerPartner* lex = ScannerArgument(args[1], context);
  if (!lex) return;
  // Two signatures share this handler. The short one declares five parameters and the long one
  // seven, adding the file name and line offset in args[5] and args[6]; a count of 8 or more marks
  // the long one.
  const bool withFile = count >= 8;
  // The file details are stored before the text is read, since the catch block below builds its
  // message from them.
  p->lineOffset = withFile ? args[6].GetVar().GetLongNumb() : 0;
  p->fileName.Clear();
  p->hasFileName = withFile;
  if (withFile) p->fileName = Designated(args[5]);
  const bool exact = args[2].GetVar().IsTrue() != 0;
  const bool full = args[3].GetVar().IsTrue() != 0;
  const bool publish = args[4].GetVar().IsTrue() != 0;
  try {
    p->Construct(TextArgument(args[0]), *lex, exact, full);
  } catch (exception_base& e) {
    std::string text = e.GetMessageText();
    int32_t line = -1;
    // Errors in the grammar text get a position, where one is known, and the scanner's error code;
    // anything else caught here goes out as a shift-reduce error.
    if (ReaderError(e, line)) {
      if (line != -1) {
        // The precision in the format caps the name at 255 characters. With 21 fixed characters,
        // up to 11 for the number and the terminator, that makes 288, within the 320 bytes.
        char where[320];
        if (p->hasFileName) {
          const char* name = p->fileName.GetData();
          snprintf(where, sizeof where, "Zelk File: '%.255s', Line: %d", name ? name : "", (int)(p->lineOffset + line));
        } else {
          snprintf(where, sizeof where, "Line : %d", (int)(p->lineOffset + line));
        }
        text += where;
      }
      ReportParserError(LEX_SCANNER_ERROR, text.c_str());
    } else {
      ReportParserError(SHIFT_REDUCE_ERROR, text.c_str());
    }
  }
  if (publish) PublishConstants(p->Constants(), HandlerProcessor(context), LEX_SCANNER_ERROR);
}

// Runs the parse; false after a failure, which `report` decides whether to
// report (with the stack dump under tracing).
bool RunParse(ShiftReducePartner& p, LexScannerPartner& lex, VarRegister& result, bool report) {
  Variable& target = Designated(result);
  try {
    p.Parse(lex);
    p.TakeTop(target);
    return true;
  } catch (CShiftReduce::class_exception& e) {
    std::string text = e.GetMessageText();
    if (report) {
      ReportParserError(p.ParseErrorCode(), text.c_str());
      // The dump shows the stack as the failed parse left it, which helps when no action fitted
      // the token; other failures get the message alone.
      if (p.trace && e.code == CShiftReduce::kNoAction) p.DumpStack();
    }
  } catch (exception_base& e) {
    std::string text = e.GetMessageText();
    if (report) ReportParserError(p.ParseErrorCode(), text.c_str());
  }
  // A validating parse signals failure by an empty result; a reported one leaves the target
  // untouched here.
  if (!report) target.Clear();
  return false;
}

void Parse(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (!p) return;
  LexScannerPartner* lex = ScannerArgument(args[0], context);
  if (lex) RunParse(*p, *lex, result, true);
}

void ParseValidate(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (!p) return;
  LexScannerPartner* lex = ScannerArgument(args[0], context);
  if (lex) RunParse(*p, *lex, result, false);
}

// The engine keeps the method's name and the object it runs on from one
// parse to the next, so that TryClose after a parse calls the same method on
// the same object. Another object is kept by its object ID, which holds no
// count on it: a callback object that refers to its parser would otherwise
// keep both alive. The parser's own object is found through the join.
void EngineParse(VarRegister& result, VarRegister* args, int count, void* context, bool report) {
  ShiftReduceEnginePartner* p = Engine_(args, count, context);
  if (!p) return;
  LexScannerPartner* lex = ScannerArgument(args[0], context);
  if (!lex) return;
  Variable& name = Designated(args[1]);
  p->method.assign(name.GetData() ? name.GetData() : "", name.GetData() ? static_cast<size_t>(name.GetLen()) : 0);
  Variable& given = Designated(args[2]);
  ZObject* mine = Designated(This(args, count)).GetZObject();
  // Anything that isn't an object, and the parser's own object, count as not foreign and store 0,
  // which the engine's OnReduce takes as the sign to run the method on its own object.
  const bool foreign = given.GetType() == ZV_OBJECT && given.GetZObject() != mine;
  p->objectID = foreign ? given.GetID() : 0;
  RunParse(*p, *lex, result, report);
}

void EngineParseReported(VarRegister& result, VarRegister* args, int count, void* context) {
  EngineParse(result, args, count, context, true);
}
void EngineParseValidate(VarRegister& result, VarRegister* args, int count, void* context) {
  EngineParse(result, args, count, context, false);
}

void TryClose(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (!p) return;
  // Stays 0 when the frame catches a failure, so the result below is then left empty.
  int32_t closed = 0;
  GrammarkitFrame(SHIFT_REDUCE_ERROR, [&] { closed = p->TryClose(); });
  Variable& target = result.GetVar();
  target.Clear();
  // Copied instead of taken with TakeTop, so the value remains on the stack for GetStackData.
  if (closed && p->ValueAt(0)) target = *p->ValueAt(0);
}

void Size(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (p) SetInt(result, p->StateCount());
}

void NumberOfProductions(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (p) SetInt(result, p->Grammar().ProductionCount());
}

void TraceOn(VarRegister&, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  // The flag is read at each reduction and after a failed, reported parse, so a change takes
  // effect from the next one.
  if (p) p->trace = args[0].GetVar().IsTrue() ? 1 : 0;
}

void ConstName(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (!p) return;
  // A null name means the number has none, and the script then sees an empty value instead of an
  // error.
  const char* name = p->Constants().NameOf(args[0].GetVar().GetLongNumb());
  if (name) SetText(result, name, static_cast<int32_t>(strlen(name)));
  else result.GetVar().Clear();
}

void GetStackDepth(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (p) SetInt(result, p->Depth());
}

void GetStackData(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (!p) return;
  int32_t index = args[0].GetVar().GetLongNumb();
  // Index 0 is the top of the stack and the depth minus 1 the bottom. Anything outside is reported
  // and leaves the result untouched.
  Variable* value = p->ValueAt(index);
  if (!value) {
    char text[128];
    snprintf(text, sizeof text, "StackData(%d) out of data stack. Stack depth is %d", (int)index, (int)p->Depth());
    ReportParserError(SHIFT_REDUCE_ERROR, text);
    return;
  }
  Variable& target = result.GetVar();
  target.Clear();
  target = *value;
}

void GetStackDataPos(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (!p) return;
  int32_t index = args[0].GetVar().GetLongNumb();
  const parsegen::vector<int32_t>& positions = p->PositionStack();
  const int32_t depth = positions.Length();
  if (index < 0 || index >= depth) {
    char text[128];
    snprintf(text, sizeof text, "StackDataPos(%d) out of positions stack. Stack depth is %d.", (int)index,
             (int)depth);
    ReportParserError(SHIFT_REDUCE_ERROR, text);
    return;
  }
  // Counts from the top like GetStackData: with 5 positions, index 0 reads element 4 and index 4
  // reads element 0.
  SetInt(result, positions.At(depth - 1 - index));
}

void Serialize(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  if (!p) return;
  uint32_t size = p->ImageSize();
  // ImageSize answers 0 after a reported failure. The upper limit matters because the string
  // length is a signed 32-bit number, and a larger size would turn negative in the cast.
  if (GetErrorStatus() || size == 0 || size > 0x7FFFFFFF) return;
  Variable& target = result.GetVar();
  target.Clear();
  target.Init(ZV_STRING, static_cast<int32_t>(size));
  unsigned char* cursor = reinterpret_cast<unsigned char*>(target.GetData());
  if (cursor) p->WriteImage(cursor);
}

// Shared by both classes, which differ here in the partner type and the word used in the error.
// The join comes before the image is read, so a failure in ReadImage is reported with the new
// partner already joined to the object.
template <class Partner>
void Restore(VarRegister* args, int count, void* context, const char* word) {
  Partner* partner = new (std::nothrow) Partner();
  if (!partner || !JoinPartner(This(args, count), partner, context)) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, word);
    return;
  }
  partner->caller = HandlerProcessor(context);
  // This local owns the bytes that both cursor pointers refer to, so it must outlive the ReadImage
  // call.
  string_t<char> image = TextArgument(args[0]);
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(image.Data());
  partner->ReadImage(cursor, cursor + image.Length());
  PublishConstants(partner->Constants(), partner->caller, SHIFT_REDUCE_ERROR);
}

void UnSerialize(VarRegister&, VarRegister* args, int count, void* context) {
  Restore<ShiftReducePartner>(args, count, context, kShiftReduceWord);
}
void EngineUnSerialize(VarRegister&, VarRegister* args, int count, void* context) {
  Restore<ShiftReduceEnginePartner>(args, count, context, kShiftReduceEngineWord);
}

void GetSize(VarRegister& result, VarRegister* args, int count, void* context) {
  ShiftReducePartner* p = Parser(args, count, context);
  // The same size Serialize allocates, or 0 once ImageSize has reported a failure.
  if (p) SetInt(result, static_cast<int32_t>(p->ImageSize()));
}

}  // namespace

// Pairs handlers with the script signatures they serve. The array length is fixed by its constant,
// so adding an entry means raising that constant: surplus entries don't compile, and too few leave
// empty ones at the end.
const CFuncDef kShiftReduceBindings[kShiftReduceBindingCount] = {
    {Init, "ShiftReduce::_Init(void)"},
    {Destroy, "ShiftReduce::~ShiftReduce(void)"},
    {IsValid, "ShiftReduce::IsValid(void)"},
    {Construct, "ShiftReduce::_Construct( refer object String, refer object LexScanner, boolean, boolean, boolean )"},
    {Construct,
     "ShiftReduce::_Construct( refer object String, refer object LexScanner, boolean, boolean, boolean, refer object "
     "String, int )"},
    {Parse, "ShiftReduce::_Parse( refer object LexScanner )"},
    {ParseValidate, "ShiftReduce::_ParseValidate( refer object LexScanner )"},
    {TryClose, "ShiftReduce::TryClose( void )"},
    {Size, "ShiftReduce::Size( void )"},
    {NumberOfProductions, "ShiftReduce::NumberOfProductions( void )"},
    {TraceOn, "ShiftReduce::TraceOn( boolean )"},
    {ConstName, "ShiftReduce::ConstName( int )"},
    {GetStackDepth, "ShiftReduce::GetStackDepth( void )"},
    {GetStackData, "ShiftReduce::GetStackData( int )"},
    {GetStackDataPos, "ShiftReduce::GetStackDataPos( int )"},
    {Serialize, "ShiftReduce::SerializeCPPClass(void)"},
    {UnSerialize, "ShiftReduce::UnSerializeCPPClass(refer object String)"},
    {GetSize, "ShiftReduce::GetCPPClassSize(void)"},
};

// Lists the handlers that depend on the engine's partner type. The parse entries take two more
// arguments than the plain ones, the method name and the object, which EngineParse reads from
// args[1] and args[2].
const CFuncDef kShiftReduceEngineBindings[kShiftReduceEngineBindingCount] = {
    {EngineInit, "ShiftReduceEngine::_Init(void)"},
    {EngineParseReported, "ShiftReduceEngine::_Parse( refer object LexScanner , refer object String , refer any )"},
    {EngineParseValidate,
     "ShiftReduceEngine::_ParseValidate( refer object LexScanner , refer object String , refer any )"},
    {EngineUnSerialize, "ShiftReduceEngine::UnSerializeCPPClass(refer object String)"},
};
