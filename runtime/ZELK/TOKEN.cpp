// The lexer: tokens, literals, comments and the keyword table.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Func.h"
#include "String.h"
#include "Token.h"
#include "Tree.h"
#include "ZelkError.h"

namespace {

struct Keyword {
  const char* Text;
  ZELK_TOKEN_TYPE Kind;
};

// Entered in this order right after the fixed vocabulary: the order gives
// the keywords their name IDs (66 on, "cast" keeping its fixed 64).
const Keyword kKeywords[] = {
    {"trace", TT_KW_TRACE},       {"cast", TT_KW_CAST},         {"for", TT_KW_FOR},
    {"break", TT_KW_BREAK},       {"continue", TT_KW_CONTINUE}, {"while", TT_KW_WHILE},
    {"do", TT_KW_DO},             {"if", TT_KW_IF},             {"else", TT_KW_ELSE},
    {"switch", TT_KW_SWITCH},     {"case", TT_KW_CASE},         {"default", TT_KW_DEFAULT},
    {"stop", TT_KW_STOP},         {"end", TT_KW_END},           {"param", TT_KW_PARAM},
    {"parest", TT_KW_PAREST},     {"return", TT_KW_RETURN},     {"goto", TT_KW_GOTO},
    {"new", TT_KW_NEW},           {"global", TT_KW_GLOBAL},     {"delete", TT_KW_DELETE},
    {"event", TT_KW_EVENT},       {"handler", TT_KW_HANDLER},   {"#define", TT_KW_DEFINE},
    {"#undef", TT_KW_UNDEF},      {"class", TT_KW_CLASS},       {"instance", TT_KW_INSTANCE},
    {"uclass", TT_KW_UCLASS},     {"rclass", TT_KW_RCLASS},     {"onerror", TT_KW_ONERROR},
    {"rollback", TT_KW_ROLLBACK}, {"typeof", TT_KW_TYPEOF},     {"simulate", TT_KW_SIMULATE},
    {"void", TT_KW_VOID},         {"empty", TT_KW_EMPTY},       {"char", TT_KW_CHAR},
    {"int", TT_KW_INT},           {"float", TT_KW_FLOAT},       {"double", TT_KW_DOUBLE},
    {"number", TT_KW_NUMBER},     {"sfunc", TT_KW_SFUNC},       {"rfunc", TT_KW_RFUNC},
    {"func", TT_KW_FUNC},         {"cfunc", TT_KW_CFUNC},       {"pointer", TT_KW_POINTER},
    {"refer", TT_KW_REFER},       {"object", TT_KW_OBJECT},     {"copy", TT_KW_COPY},
    {"any", TT_KW_ANY},           {"boolean", TT_KW_BOOLEAN},   {"self", TT_KW_SELF},
};

struct Spelling {
  const char* Text;
  ZELK_TOKEN_TYPE Kind;
};

// Every fixed spelling; the scanner takes the longest one the text begins
// with, so the order does not matter.
const Spelling kSpellings[] = {
    {"=", TT_ASSIGN},       {":=", TT_COPY},          {"+", TT_PLUS},
    {"-", TT_MINUS},        {"*", TT_MUL},            {"/", TT_DIV},
    {"%", TT_REST},         {"**", TT_POWER},         {"++", TT_INC},
    {"--", TT_DEC},         {"+=", TT_ADDAS},         {"-=", TT_SUBAS},
    {"*=", TT_MULAS},       {"/=", TT_DIVAS},         {"%=", TT_RESTAS},
    {"&", TT_BAND},         {"|", TT_BOR},            {"^", TT_BXOR},
    {"&=", TT_BANDAS},      {"|=", TT_BORAS},         {"^=", TT_BXORAS},
    {"&&", TT_LAND},        {"||", TT_LOR},           {"^^", TT_LXOR},
    {"<", TT_LW},           {">", TT_GR},             {"<=", TT_LWEQ},
    {">=", TT_GREQ},        {"==", TT_EQ},            {"!=", TT_NEQ},
    {"<>", TT_CMP},         {".", TT_POINT},          {".*", TT_INDIRECT},
    {"->*", TT_INDIRECTCALL}, {"->", TT_RARROW},      {"<-", TT_LARROW},
    {"<-<", TT_REPLACE},    {"(", TT_LPAREN},         {")", TT_RPAREN},
    {"[", TT_LBRACKET},     {"]", TT_RBRACKET},       {"<|", TT_OPENFUNC},
    {"|>", TT_CLOSEFUNC},   {"{|", TT_OPENRFUNC},     {"|}", TT_CLOSERFUNC},
    {",", TT_COMA},         {",=", TT_COMAAS},        {";", TT_SEMICOL},
    {":", TT_COLUMN},       {"::", TT_DCOLUMN},       {"@", TT_AT},
    {"@=", TT_ATAS},        {"/*", TT_OPENCOMMENT},   {"*/", TT_CLOSECOMMENT},
    {"//", TT_LINECOMMENT}, {"/**", TT_OPENFUNCCOMMENT}, {"**/", TT_CLOSEFUNCCOMMENT},
    {"\"", TT_QUOTE},       {"'", TT_APOSTROPHE},     {"#", TT_HASH},
    {"!", TT_NOT},          {"~", TT_INVERS},         {"<<", TT_OPENVECTOR},
    {">>", TT_CLOSEVECTOR}, {"?", TT_QMARK},          {"{", TT_LBRACE},
    {"}", TT_RBRACE},       {"...", TT_MANY},
};

struct ClosingText {
  uint32_t Kind;
  const char* Text;
};

const ClosingText kClosingTexts[] = {
    {TT_RPAREN, ")"},
    {TT_RBRACKET, "]"},
    {TT_CLOSEVECTOR, ">>"},
    {TT_RBRACE, "}"},
};

// Eight hex digits fill the 32 bits of an int. A ninth is left in the text and begins the next
// token: 0x123456789 reads as 0x12345678 and then 9.
const int32_t kMaxHexDigits = 8;

// Every byte from 0x80 up counts as a letter, so names may hold non-ASCII text. The parameter must
// stay unsigned: as a signed char such a byte would be negative and fail the comparison.
bool IsNameStart(unsigned char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c); }
// Answers -1 for a byte that is no hex digit; the scanning loops use the sign of the answer as
// their test for going on.
int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Vertical tab and form feed are not skipped: they begin no token.
bool IsSkippedSpace(unsigned char c) { return c == 9 || c == 10 || c == 13 || c == 26 || c == 32; }

}  // namespace

// Never answers null: a kind without a row falls through to the literal at the end.
const char* ClosingTokenText(uint32_t kind) {
  for (const ClosingText& row : kClosingTexts)
    if (row.Kind == kind) return row.Text;
  return "";
}

// ---------------------------------------------------------------- life cycle

void Token::InitCommandTable() {
  for (const Keyword& keyword : kKeywords) {
    // An ID of 0 means the word got none; it is then left out of ComTable, and CreateName would
    // not know it as a keyword.
    const uint16_t id = GetNameID(keyword.Text);
    if (id) ComTable.Insert(id, (int32_t)keyword.Kind);
  }
}

Token::Token(const Token& other) : Owner(other) { CopyState(other); }

Token& Token::operator=(const Token& other) {
  // Needed for more than speed: CopyState clears Comment before it reads the other object's, so
  // assigning a token to itself would lose a pending comment.
  if (this == &other) return *this;
  Owner::operator=(other);
  CopyState(other);
  return *this;
}

// Takes over the place in the text along with the last token, so the copy reads on from where the
// other stands. Src is copied as a pointer: both read the same characters, which must outlive
// both.
void Token::CopyState(const Token& other) {
  Type = other.Type;
  Src = other.Src;
  SrcLen = other.SrcLen;
  Position = other.Position;
  OldPosition = other.OldPosition;
  OldLine = other.OldLine;
  Line = other.Line;
  FirstLine = other.FirstLine;
  ConstTree = other.ConstTree;
  Value = other.Value;
  NameID = other.NameID;
  RedefinitionFlag = other.RedefinitionFlag;
  CommentFlag = other.CommentFlag;
  ExpandFlag = other.ExpandFlag;
  // A pending comment must still reach the copy's next function literal.
  Comment.Clear();
  if (CommentFlag) Comment.AddData(other.Comment);
}

// ---------------------------------------------------------------- reading

void Token::Initialize(const char* text, int32_t length) {
  // The text is not copied, so the caller must keep it as long as tokens are read from it. It
  // needs no terminator, because SrcLen bounds the scan; a null text or a length below 1 counts as
  // empty.
  Src = text;
  SrcLen = text && length > 0 ? length : 0;
  Position = OldPosition = 0;
  Type = TT_NONE;
  OldLine = Line = 0;
  ConstTree = nullptr;
  NameID = 0;
  CommentFlag = 0;
}

// Drops the named constants and the error state, which Initialize leaves alone. Definitions made
// in one text therefore hold in the next until this is called. The reading position is not
// touched.
void Token::Reset() {
  Constants.Clear();
  ClearErrorStatus();
  BreakStatus = 0;
  RedefinitionFlag = 0;
  CommentFlag = 0;
}

// Lines are counted by byte 10 alone, so a CR LF pair counts once. Each scanner that steps over a
// byte 10 itself must count it too, or the start lines recorded for later function literals would
// be too low.
void Token::SkipSpace() {
  while (Position < SrcLen) {
    const unsigned char c = (unsigned char)Src[Position];
    if (!IsSkippedSpace(c)) return;
    if (c == 10) ++Line;
    ++Position;
  }
}

void Token::Clear() {
  Type = TT_NONE;
  Value.Clear();
  NameID = 0;
}

// The order matters. Space is skipped first, so that OldPosition and OldLine mark the token's own
// first byte: _GetToken cuts the spelling out from OldPosition, and a function literal takes its
// start line from OldLine. Clear keeps the previous token's value from showing through when the
// new one sets none.
ZELK_TOKEN_TYPE Token::Next(bool anyToken) {
  SkipSpace();
  Clear();
  OldPosition = Position;
  OldLine = Line;
  Type = _GetToken(anyToken);
  return Type;
}

// Passes over comments, but a function comment has by then left its text in Comment for the next
// function literal. The test for a pending error ends the loop after an unclosed comment, which
// then reaches the caller as TT_COMMENT.
ZELK_TOKEN_TYPE Token::GetToken() {
  ZELK_TOKEN_TYPE kind;
  do {
    kind = Next(false);
  } while ((kind == TT_COMMENT || kind == TT_FUNCCOMMENT) && !(GetErrorStatus() & kErrorPending));
  return kind;
}

// Gives the next token as it is written: comments are returned, and a name comes back as TT_NAME
// even if it is a keyword such as "while" or has a constant defined for it.
ZELK_TOKEN_TYPE Token::GetAnyToken() { return Next(true); }

bool Token::Follows(const char* text) const {
  const int32_t n = (int32_t)strlen(text);
  // The length is tested before the bytes are compared, so the comparison never reads beyond
  // SrcLen.
  return Position + n <= SrcLen && memcmp(Src + Position, text, n) == 0;
}

void Token::ReportUnclosed(int32_t code) {
  GoBack();
  ZelkError(code);
}

// The first byte decides. Names and numbers are taken from that byte on; for the rest __GetToken
// has already moved Position past the opening spelling, so the functions called from the switch
// start at the first byte of the content.
ZELK_TOKEN_TYPE Token::_GetToken(bool anyToken) {
  if (AtEnd()) return TT_END;
  const unsigned char c = Peek();
  if (IsNameStart(c)) return TakeName(anyToken);
  if (IsDigit(c)) return TakeNumber();
  const ZELK_TOKEN_TYPE kind = __GetToken();
  switch (kind) {
    case TT_BAD:
      return TT_BAD;
    case TT_OPENFUNC:
      return TakeFunction();
    case TT_OPENRFUNC:
      return TakeRFunction();
    case TT_OPENCOMMENT:
      return TakeComment();
    case TT_LINECOMMENT:
      return TakeLComment();
    case TT_OPENFUNCCOMMENT:
      return TakeFuncComment();
    case TT_QUOTE:
      return TakeString();
    case TT_APOSTROPHE:
      return TakeChar();
    case TT_HASH:
      // A "#" has three readings. Before a letter it begins a name such as #define; before a
      // space, a digit or another "#" it opens a list of byte values, as in #65,66#; before
      // anything else, or at the end of the text, it is the plain token.
      if (Position < SrcLen && IsNameStart(Peek())) return TakeHashName(anyToken);
      if (AtEnd() || !(IsSkippedSpace(Peek()) || IsDigit(Peek()) || Peek() == '#')) return TT_HASH;
      return TakeBuffer();
    // A closer that arrives here has no opener, since the comment scanners consume their own.
    case TT_CLOSECOMMENT:
    case TT_CLOSEFUNCCOMMENT:
      return TT_BAD;
    default: {
      // The spelling is at most 3 characters, well inside a name's 33.
      char spelling[4] = {0, 0, 0, 0};
      memcpy(spelling, Src + OldPosition, Position - OldPosition);
      DictinaryItem* entry = IDTab.Look(spelling);
      // Spellings that are in the dictionary also carry a name ID; 0 stands for none.
      NameID = entry ? entry->ID : 0;
      return kind;
    }
  }
}

ZELK_TOKEN_TYPE Token::__GetToken() {
  const Spelling* best = nullptr;
  int32_t bestLength = 0;
  // At "<-<" the rows "<", "<-" and "<-<" all fit, and the last wins with 3 bytes. When no row
  // fits, the error is raised and Position stays on the offending byte.
  for (const Spelling& spelling : kSpellings) {
    const int32_t n = (int32_t)strlen(spelling.Text);
    if (n > bestLength && Follows(spelling.Text)) {
      best = &spelling;
      bestLength = n;
    }
  }
  if (!best) {
    ZelkError(ERR_BAD_TOKEN);
    return TT_BAD;
  }
  Position += bestLength;
  return best->Kind;
}

// ---------------------------------------------------------------- names

ZELK_TOKEN_TYPE Token::TakeName(bool anyToken) {
  const int32_t start = Position;
  while (Position < SrcLen && IsNameChar(Peek())) ++Position;
  // The ID is set before the keyword test, so it is there for keywords too. CreateName changes it
  // only when the name is defined as another name.
  NameID = GetNameID(Src + start, Position - start);
  if (anyToken) return TT_NAME;
  return CreateName(NameID);
}

ZELK_TOKEN_TYPE Token::TakeHashName(bool anyToken) {
  // Position was already past the "#"; starting one byte back brings it into the name, because the
  // keyword table spells "#define" and "#undef" with it.
  const int32_t start = Position - 1;
  while (Position < SrcLen && IsNameChar(Peek())) ++Position;
  ZELK_TOKEN_TYPE kind = TT_NAME;
  if (!anyToken) kind = CreateName(GetNameID(Src + start, Position - start));
  // Cleared last, because CreateName may have set it while following a definition.
  NameID = 0;
  return kind;
}

ZELK_TOKEN_TYPE Token::CreateName(uint16_t id) {
  // A chain of name definitions longer than the table has constants must
  // lead back to itself: it stops at the name it reached.
  for (int32_t steps = 0; steps <= Constants.GetnItems(); ++steps) {
    // Keywords are looked up first on each pass, so a constant cannot hide one, and a name defined
    // as a keyword acts as that keyword. With A defined as B and B as 5, the first pass turns A
    // into B and the second delivers 5. With A as B and B as A, two constants allow three passes,
    // which end at B as a plain name.
    if (CommandTableItem* keyword = ComTable.Look(id)) return (ZELK_TOKEN_TYPE)keyword->Code;
    ConstTableItem* constant = ExpandFlag ? Constants.Look(id) : nullptr;
    if (!constant) return TT_NAME;
    // Points into the table's entry, not at a copy: after TT_CONSTTREE the caller reads the
    // definition there, so it must be done before that entry is changed or Constants is cleared.
    ConstTree = &constant->Definition;
    switch (ConstTree->GetType()) {
      case TREE_VALUE:
        Value = ConstTree->Node();
        return TT_CONSTANT;
      case TREE_NAME:
        id = (uint16_t)ConstTree->Node().GetLong();
        NameID = id;
        break;
      default:
        return TT_CONSTTREE;
    }
  }
  return TT_NAME;
}

// ---------------------------------------------------------------- named constants

namespace {

// Booleans and ints by their 32 bits, chars by their byte, floats and
// doubles numerically, the rest by the value comparison.
bool SameConstant(const Variable& a, const Variable& b) {
  // The type is part of the constant: an int 1 and a float 1 differ, so replacing one by the other
  // gives the redefinition warning.
  if (a.GetType() != b.GetType()) return false;
  switch (a.GetType()) {
    case ZV_BOOLEAN:
    case ZV_INT:
      return a.GetLong() == b.GetLong();
    case ZV_CHAR:
      return a.GetChar() == b.GetChar();
    case ZV_FLOAT:
      return a.GetFloat() == b.GetFloat();
    case ZV_DOUBLE:
      return a.GetDouble() == b.GetDouble();
    default:
      return !a.NotEqual(b);
  }
}

}  // namespace

// Tells whether the whole text would read as one name that is no keyword; null and empty texts are
// refused. A name that has a constant defined still passes, as only ComTable is asked.
bool Token::IsPlainName(const char* name) {
  if (!name || !IsNameStart((unsigned char)name[0])) return false;
  int32_t length = 1;
  while (name[length]) {
    // The length is tested before a further character is accepted, so it ends at kMaxNameLength at
    // most, and the copy below fits into key with its terminator.
    if (!IsNameChar((unsigned char)name[length]) || length >= kMaxNameLength) return false;
    ++length;
  }
  char key[kMaxNameLength + 1];
  memcpy(key, name, (size_t)length + 1);
  DictinaryItem* entry = IDTab.Look(key);
  return !(entry && ComTable.Look(entry->ID));
}

void Token::SetConstant(uint16_t id, const Variable& value) {
  ConstTableItem* item = Constants.Look(id);
  if (item) {
    // Only a value definition may be compared by its node. A name definition keeps the other
    // name's ID in the same place, and an equal number must not pass for the same constant.
    if (item->Definition.GetType() == TREE_VALUE && SameConstant(item->Definition.Node(), value)) return;
    // The warning does not stop the change: the new value replaces the old one below. Only setting
    // an equal value again is silent.
    ZelkWarning(ERR_REDEFINE_CONSTANT, GetIDName(id));
  } else {
    item = static_cast<ConstTableItem*>(Constants.InsertWord(id));
    if (!item) return;
  }
  item->Definition.Clear();
  item->Definition.SetNode(value);
}

void Token::SetConstant(uint16_t id, const Tree& tree) {
  ConstTableItem* item = Constants.Look(id);
  if (item) {
    // Whole trees are compared here. A tree that is a single name becomes an alias, which
    // CreateName follows when the constant is used.
    if (item->Definition == tree) return;
    ZelkWarning(ERR_REDEFINE_CONSTANT, GetIDName(id));
  } else {
    item = static_cast<ConstTableItem*>(Constants.InsertWord(id));
    if (!item) return;
  }
  item->Definition = tree;
}

// ---------------------------------------------------------------- numbers

ZELK_TOKEN_TYPE Token::TakeNumber() {
  if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
    Position += 2;
    return TakeHexNumber(kMaxHexDigits);
  }
  return TakeDecNumber();
}

ZELK_TOKEN_TYPE Token::TakeHexNumber(int32_t maxDigits) {
  uint32_t n = 0;
  for (int32_t digits = 0; digits < maxDigits && Position < SrcLen && HexValue(Peek()) >= 0; ++digits)
    n = n * 16 + (uint32_t)HexValue((unsigned char)Src[Position++]);
  // The 32 bits are taken as a signed int, so 0xFFFFFFFF gives -1.
  Value = (int32_t)n;
  return TT_CONSTANT;
}

// Reads an unsigned literal, a sign being a token of its own, and picks the type from the way it
// is written: an int for up to ten digits without point or exponent, otherwise a float if few
// digits are significant, otherwise a double. So 15 is an int, 1.5 a float, and 3.1415926, with
// eight digits, a double.
ZELK_TOKEN_TYPE Token::TakeDecNumber() {
  const int32_t start = Position;
  int32_t mantissaDigits = 0;
  int32_t trailingZeros = 0;  // "0" digits at the end of the digit run so far
  bool real = false;
  auto takeDigits = [&](int32_t* counted) {
    while (Position < SrcLen && IsDigit(Peek())) {
      trailingZeros = Peek() == '0' ? trailingZeros + 1 : 0;
      if (counted) ++*counted;
      ++Position;
    }
  };
  takeDigits(&mantissaDigits);
  if (Peek() == '.') {
    real = true;
    ++Position;
    takeDigits(&mantissaDigits);
  }
  const unsigned char e = Peek();
  // The letter belongs to the number only if digits follow it, with or without a sign. In "2else"
  // the number ends after the 2, and the keyword is read next.
  if ((e == 'e' || e == 'E') &&
      (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
    real = true;
    Position += IsDigit(Peek(1)) ? 1 : 2;
    takeDigits(nullptr);
  }
  // Eleven digits or more do not become an int: 12345678901 is a double, while 4294967295, with
  // ten, stays an int and wraps to -1.
  if (mantissaDigits > 10) real = true;

  // The text is not terminated where the literal ends, so the C conversion
  // reads a terminated copy.
  const int32_t length = Position - start;
  char small[64];
  Buffer large(0);
  char* text = small;
  // Up to 63 characters and the terminator fit into the array on the stack; a longer literal needs
  // the heap buffer, which must live until strtod has run.
  if (length >= (int32_t)sizeof small) {
    if (!large.SetSize(length + 1)) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return TT_CONSTANT;
    }
    text = large.GetData();
  }
  memcpy(text, Src + start, length);
  text[length] = 0;

  if (!real) {
    // At most ten digits, so the 64-bit reading is exact; the value wraps
    // to 32 bits the same way on every platform (a saturating strtol would
    // turn -2147483648 into -2147483647).
    Value = (int32_t)(uint32_t)strtoull(text, nullptr, 10);
    return TT_CONSTANT;
  }
  const double v = strtod(text, nullptr);
  const double magnitude = fabs(v);
  // A float keeps six decimal digits reliably, and the bounds lie inside its normal range. Zeros
  // at the end do not count: 123456000000 has twelve digits, six of them such zeros, and becomes a
  // float, while 100000.5 has seven that count and becomes a double. Zero fails the lower bound
  // and so has a test of its own.
  if ((mantissaDigits - trailingZeros <= 6 && magnitude > 1e-37 && magnitude < 1e37) || v == 0)
    Value = (float)v;
  else
    Value = v;
  return TT_CONSTANT;
}

// ---------------------------------------------------------------- characters and strings

int32_t Token::TakeEscape() {
  // Starts after the backslash and answers a byte from 0 to 255. For an unknown escape it answers
  // -1 and leaves Position on the character, so that the caller can decide: TakeChar reports an
  // error, TakeString keeps the character.
  const unsigned char c = Peek();
  switch (c) {
    case 'n':
      ++Position;
      return 10;
    case 'r':
      ++Position;
      return 13;
    case 't':
      ++Position;
      return 9;
    case '\\':
      ++Position;
      return '\\';
    case 'x':
    case 'X':
      ++Position;
      return TakeCharNumber();
    default:
      break;
  }
  if (!IsDigit(c)) return -1;
  // Must come before the decimal reading, which would take the 0 as a complete number and leave
  // the "x" in the text.
  if (c == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
    Position += 2;
    return TakeCharNumber();
  }
  int32_t n = 0;
  // At most three decimal digits: \255 is one byte, while \256 gives byte 25 followed by the
  // character 6.
  for (int32_t digits = 0; digits < 3 && Position < SrcLen && IsDigit(Peek()); ++digits) {
    const int32_t next = n * 10 + (Peek() - '0');
    // A third digit that would leave the byte range stays in the text.
    if (next > 255) break;
    n = next;
    ++Position;
  }
  return n;
}

int32_t Token::TakeCharNumber() {
  int32_t n = 0;
  // Two hex digits at most keep the result within a byte: \x414 is byte 0x41 followed by the
  // character 4.
  for (int32_t digits = 0; digits < 2 && Position < SrcLen && HexValue(Peek()) >= 0; ++digits)
    n = n * 16 + HexValue((unsigned char)Src[Position++]);
  return n;
}

ZELK_TOKEN_TYPE Token::TakeChar() {
  if (AtEnd() || Peek() == '\'') {
    ZelkError(ERR_SYNTAX_ERROR);
    return TT_CONSTANT;
  }
  int32_t c = Peek();
  ++Position;
  if (c == 10) ++Line;
  if (c == '\\') {
    // The escaped apostrophe is handled here because TakeEscape does not know it; TakeString does
    // the same for its own quote.
    if (Peek() == '\'') {
      ++Position;
      c = '\'';
    } else {
      c = TakeEscape();
    }
  }
  // One check covers an unknown escape (-1), a text that ends too early and a literal of more than
  // one character. Value then stays as Next cleared it.
  if (c < 0 || AtEnd() || Peek() != '\'') {
    ZelkError(ERR_SYNTAX_ERROR);
    return TT_CONSTANT;
  }
  ++Position;
  Value = (unsigned char)c;
  return TT_CONSTANT;
}

ZELK_TOKEN_TYPE Token::TakeString() {
  StrBuffer.Clear();
  bool closed = false;
  while (!AtEnd()) {
    const unsigned char c = Peek();
    ++Position;
    if (c == '"') {
      closed = true;
      break;
    }
    // A string may run over several lines, so its line ends are counted as well as stored.
    if (c == 10) ++Line;
    if (c != '\\') {
      StrBuffer.AddData((char)c);
      continue;
    }
    // A backslash as the last byte of the text escapes nothing; the string then counts as
    // unclosed.
    if (AtEnd()) break;
    if (Peek() == '"') {
      ++Position;
      StrBuffer.AddData('"');
      continue;
    }
    const int32_t byte = TakeEscape();
    if (byte >= 0) {
      StrBuffer.AddData((char)byte);
      continue;
    }
    // An unknown escape is not an error: its backslash is replaced by byte 27 and the character is
    // kept, so \q is stored as 27 and q.
    const unsigned char other = Peek();
    ++Position;
    if (other == 10) ++Line;
    StrBuffer.AddData((char)27);
    StrBuffer.AddData((char)other);
  }
  Value = Variable(ZV_STRING, StrBuffer.GetLen());
  // Nothing is copied unless the value really has the length asked for, so a value that came out
  // shorter is not written past its end.
  if (StrBuffer.GetLen() && Value.GetLen() == StrBuffer.GetLen())
    memcpy(Value.GetData(), StrBuffer.GetData(), StrBuffer.GetLen());
  // Reported after the value is built, so the text read so far is delivered even when the closing
  // quote is missing.
  if (!closed) ReportUnclosed(ERR_NON_CLOSED_STRING);
  return TT_CONSTANT;
}

ZELK_TOKEN_TYPE Token::TakeBuffer() {
  StrBuffer.Clear();
  // Builds the value from the bytes read so far, however the list ends.
  auto deliver = [this]() {
    Value = Variable(ZV_STRING, StrBuffer.GetLen());
    if (StrBuffer.GetLen() && Value.GetLen() == StrBuffer.GetLen())
      memcpy(Value.GetData(), StrBuffer.GetData(), StrBuffer.GetLen());
    return TT_CONSTANT;
  };
  SkipSpace();
  // Two "#" with at most space between them are an empty list.
  if (Peek() == '#' && Position < SrcLen) {
    ++Position;
    return deliver();
  }
  for (;;) {
    SkipSpace();
    if (AtEnd()) {
      ReportUnclosed(ERR_NON_CLOSED_STRING);
      return deliver();
    }
    if (!IsDigit(Peek())) {
      ZelkError(ERR_SYNTAX_ERROR);
      return deliver();
    }
    // TakeNumber puts each number into Value, overwriting the last; that is why the bytes are
    // collected in StrBuffer and the string is built only at the end. Hex works too: #0x41,66#
    // gives the same two bytes as #65,66#.
    TakeNumber();
    const double n = Value.GetDoubleNumb();
    // Tested on the double before the cast, since converting a number outside the byte range would
    // not be defined. A fraction is cut off: 65.9 is stored as 65.
    if (!(n >= 0 && n <= 255)) {
      ZelkError(ERR_WRONG_NUMBER);
      return deliver();
    }
    StrBuffer.AddData((char)(unsigned char)n);
    SkipSpace();
    if (AtEnd()) {
      ReportUnclosed(ERR_NON_CLOSED_STRING);
      return deliver();
    }
    const unsigned char separator = Peek();
    ++Position;
    // Only a "#" after a number ends the list. After a comma the loop demands another number, so
    // #1,# is a syntax error.
    if (separator == '#') return deliver();
    if (separator != ',') {
      ZelkError(ERR_SYNTAX_ERROR);
      return deliver();
    }
  }
}

// ---------------------------------------------------------------- function literals

ZELK_TOKEN_TYPE Token::TakeFunction() { return TakeFunctionLiteral(ZV_SFUNC, "<|", "|>"); }

ZELK_TOKEN_TYPE Token::TakeRFunction() { return TakeFunctionLiteral(ZV_RFUNC, "{|", "|}"); }

// Scans bytes, not tokens, so an opener or closer counts wherever it stands in the body. Only the
// literal's own pair is nested: in <|a<|b|>c|> the depth goes 1, 2, 1, 0 and the body is the seven
// bytes a<|b|>c. The steps of 2 rely on both marks being two characters long.
ZELK_TOKEN_TYPE Token::TakeFunctionLiteral(ZVARTYPE type, const char* opener, const char* closer) {
  const int32_t start = Position;
  int32_t depth = 1;
  while (!AtEnd()) {
    if (Follows(closer)) {
      if (--depth == 0) break;
      Position += 2;
    } else if (Follows(opener)) {
      ++depth;
      Position += 2;
    } else {
      if (Peek() == 10) ++Line;
      ++Position;
    }
  }
  if (depth) {
    ReportUnclosed(ERR_NON_CLOSED_FUNCTION);
    return TT_CONSTANT;
  }
  // The loop stopped on the final closer without passing it, so the length leaves it out; the
  // closer is stepped over afterwards.
  const int32_t length = Position - start;
  Position += 2;
  Value = Variable(type, length);
  VFunc* function = Value.GetFunction();
  if (length && Value.GetLen() == length) memcpy(Value.GetData(), Src + start, length);
  if (function) {
    // OldLine is the line of the opener; Line has by now moved on to that of the closer.
    function->SetStartLine(OldLine + FirstLine);
    function->SetFileName(GetFileName());
    if (CommentFlag) {
      function->SetComment(Comment.GetData());
      // A comment belongs to one function only: with the flag cleared, the next literal does not
      // receive it again.
      CommentFlag = 0;
    }
  }
  return TT_CONSTANT;
}

// ---------------------------------------------------------------- comments

ZELK_TOKEN_TYPE Token::TakeComment() {
  int32_t depth = 1;
  while (!AtEnd()) {
    if (Follows("*/")) {
      Position += 2;
      if (--depth == 0) return TT_COMMENT;
    } else if (Follows("/*")) {
      Position += 2;
      ++depth;
    } else {
      if (Peek() == 10) ++Line;
      ++Position;
    }
  }
  ReportUnclosed(ERR_NON_CLOSED_COMMENT);
  return TT_COMMENT;
}

// The line end is consumed and counted with the comment. The end of the text closes it as well,
// without an error.
ZELK_TOKEN_TYPE Token::TakeLComment() {
  while (!AtEnd()) {
    const unsigned char c = Peek();
    ++Position;
    if (c == 10) {
      ++Line;
      break;
    }
  }
  return TT_COMMENT;
}

ZELK_TOKEN_TYPE Token::TakeFuncComment() {
  const int32_t start = Position;
  int32_t depth = 1;
  while (!AtEnd()) {
    if (Follows("**/")) {
      if (--depth == 0) {
        // The text replaces an earlier comment that no function has taken yet. It is cut before
        // Position moves on, so the closing mark is left out, while inner pairs stay in.
        Comment.Clear();
        Comment.AddData(Src + start, Position - start);
        CommentFlag = 1;
        Position += 3;
        return TT_FUNCCOMMENT;
      }
      Position += 3;
    } else if (Follows("/**")) {
      Position += 3;
      ++depth;
    } else {
      if (Peek() == 10) ++Line;
      ++Position;
    }
  }
  ReportUnclosed(ERR_NON_CLOSED_COMMENT);
  return TT_FUNCCOMMENT;
}

// ---------------------------------------------------------------- numbers from texts

int Token::ReadNumber(Variable& target, const char* text, int32_t length) {
  // Reading starts over on the new text, so a token that was in the middle of another source loses
  // its place there.
  Initialize(text, length);
  ZELK_TOKEN_TYPE kind = GetToken();
  const bool negative = kind == TT_MINUS;
  if (kind == TT_PLUS || kind == TT_MINUS) kind = GetToken();
  if (kind != TT_CONSTANT) {
    ZelkError(ERR_MUST_BE_NUMBER);
    return 0;
  }
  switch (Value.GetType()) {
    case ZV_CHAR:
      target = Value;
      break;
    case ZV_INT:
      // Negated as unsigned because the lowest int has no positive counterpart: in "-2147483648"
      // the digits already wrap to that int, and a signed negation of it would overflow, while
      // this gives the same value back.
      target = negative ? (int)(0u - (uint32_t)Value.GetLong()) : (int)Value.GetLong();
      break;
    case ZV_FLOAT:
      target = negative ? -Value.GetFloat() : Value.GetFloat();
      break;
    case ZV_DOUBLE:
      target = negative ? -Value.GetDouble() : Value.GetDouble();
      break;
    default:
      break;
  }
  // Runs after the target is set, since reading a token clears Value. For "12 ab" the target
  // therefore already holds 12 when 0 is returned, and callers must go by the result.
  if (GetToken() != TT_END) {
    ZelkError(ERR_MUST_BE_NUMBER);
    return 0;
  }
  return 1;
}
