// The source formatter `Zelk::FormatCode`: parses source with the
// compiler's statement parser and writes the parse tree back out in one
// fixed layout: TAB indentation, one statement a line, fixed spacing around
// every operator, CR LF line ends, and a comment banner before every
// function definition and class.
//
// Parentheses are written only where the tree holds a parenthesis node,
// that is where the source had them, so the output parses into the same
// tree as the input and formatting it again changes nothing. Constants are
// written so that they read back as the same value of the same type:
// reals in the layout's "%f"/"%e" forms with the fewest digits that give
// the value back (a float's printing noise would make it read back as a
// double), whole reals in full only while every digit of them is exact,
// and prefix operators kept apart from an operand that would fuse with
// them into another token.
//
// The walk is recursive and bounded by kMaxTreeWalkDepth; it stops at the
// first error recorded on the processor, answering what it wrote so far.
#include <inttypes.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Buffer.h"
#include "Engine.h"
#include "FormatCode.h"
#include "Func.h"
#include "LibArgs.h"
#include "OPERATOR.h"
#include "Token.h"
#include "Tree.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

const int32_t kDefaultIndent = 1;

// Whole reals are written digit for digit below these magnitudes, where
// every integer is exact in the type (2^24 for float, 2^53 for double);
// larger ones take the exponent form, whose digits read back exactly.
const double kWholeFloatLimit = 16777216.0;
const double kWholeDoubleLimit = 9007199254740992.0;

// The range in which reals take the point form, both ends included.
const double kPointFormLow = 0.001;
const double kPointFormHigh = 1000.0;

const char kFunctionBanner[] = "//===========================================\r\n";
const char kClassBanner[] = "//////////////////////////////////////////////\r\n";

bool ErrorPending() { return GetErrorStatus() & kErrorPending; }

// ---------------------------------------------------------------- reals

// Removes trailing zeros of the digits after the point, keeping one.
void TrimFraction(char* text) {
  char* point = strchr(text, '.');
  if (!point) return;
  char* end = point + strlen(point);
  while (end > point + 2 && end[-1] == '0') --end;
  *end = 0;
}

// After the `e` and its sign the C library writes at least two exponent
// digits; this system writes three.
void WidenExponent(char* text, size_t size) {
  char* e = strchr(text, 'e');
  if (!e || !e[1]) return;
  char* digits = e + 2;
  size_t n = strlen(digits);
  if (n >= 3 || strlen(text) + (3 - n) >= size) return;
  memmove(digits + (3 - n), digits, n + 1);
  memset(digits, '0', 3 - n);
}

bool ReadsBack(const char* text, double value, bool isFloat) {
  if (isFloat) return strtof(text, nullptr) == (float)value;
  return strtod(text, nullptr) == value;
}

// One real in the layout's forms: a whole number with ".0"; "%f" between
// 0.001 and 1000; "%e" elsewhere. The point and exponent forms take the
// fewest digits after the point that read back as the same value, up to
// the layout's precision (6 for float, 15 for double; the point form of a
// float may need up to 9 for its small values), trailing zeros removed.
void FormatReal(char* text, size_t size, double value, bool isFloat) {
  double magnitude = fabs(value);
  double wholeLimit = isFloat ? kWholeFloatLimit : kWholeDoubleLimit;
  if (isfinite(value) && value == floor(value) && magnitude < wholeLimit) {
    snprintf(text, size, "%.0f.0", value);
    return;
  }
  if (!isfinite(value)) {
    snprintf(text, size, "%f", value);
    return;
  }
  bool point = magnitude >= kPointFormLow && magnitude <= kPointFormHigh;
  int most = isFloat ? (point ? 9 : 6) : 15;
  int precision = point ? 1 : 0;
  for (; precision < most; ++precision) {
    snprintf(text, size, point ? "%.*f" : "%.*e", precision, value);
    if (ReadsBack(text, value, isFloat)) break;
  }
  snprintf(text, size, point ? "%.*f" : "%.*e", precision, value);
  if (point) {
    TrimFraction(text);
    return;
  }
  // The mantissa keeps one digit after the point at least.
  char* e = strchr(text, 'e');
  char exponent[16];
  snprintf(exponent, sizeof exponent, "%s", e ? e : "");
  if (e) *e = 0;
  if (!strchr(text, '.')) strncat(text, ".0", size - strlen(text) - 1);
  TrimFraction(text);
  strncat(text, exponent, size - strlen(text) - 1);
  WidenExponent(text, size);
}

// ---------------------------------------------------------------- the writer

bool IsFunctionConstant(Tree& node) {
  uint16_t type = node.GetType() == TREE_VALUE ? node.Node().GetType() : 0;
  return type == ZV_SFUNC || type == ZV_RFUNC;
}

bool IsCode(Tree& node, OPERATOR code) { return node.GetType() == TREE_OPERATOR && node.GetCode() == code; }

bool IsEmptyNode(Tree& node) { return node.GetType() == TREE_EMPTY; }

// The statements of a body: the children of a block, or the node itself.
int32_t StatementCount(Tree& body) {
  if (!IsCode(body, CMD_BLOCK)) return IsEmptyNode(body) ? 0 : 1;
  int32_t n = 0;
  for (int32_t i = 0; i < body.NumbChilds(); ++i)
    if (!IsEmptyNode(body[i])) ++n;
  return n;
}

Tree* FirstStatement(Tree& body) {
  if (!IsCode(body, CMD_BLOCK)) return IsEmptyNode(body) ? nullptr : &body;
  for (int32_t i = 0; i < body.NumbChilds(); ++i)
    if (!IsEmptyNode(body[i])) return &body[i];
  return nullptr;
}

// Whether a `new` statement occurs in the node, not looking inside blocks.
bool HoldsNew(Tree& node, int32_t depth) {
  if (node.GetType() != TREE_OPERATOR || depth >= kMaxTreeWalkDepth) return false;
  if (node.GetCode() == CMD_NEW) return true;
  if (node.GetCode() == CMD_BLOCK) return false;
  for (int32_t i = 0; i < node.NumbChilds(); ++i)
    if (HoldsNew(node[i], depth + 1)) return true;
  return false;
}

// Whether a body declares: a `new` statement among its statements.
bool Declares(Tree& body) {
  if (!IsCode(body, CMD_BLOCK)) return HoldsNew(body, 0);
  for (int32_t i = 0; i < body.NumbChilds(); ++i)
    if (HoldsNew(body[i], 0)) return true;
  return false;
}

class Formatter {
 public:
  explicit Formatter(Engine* engine) : Context(engine) {}

  Buffer& Text() { return Out; }

  // The statements of a block node (or the one statement) at indent n;
  // depth counts the nodes above, for the walk's bound.
  void Statements(Tree& list, int32_t n, int32_t depth = 0) {
    if (!IsCode(list, CMD_BLOCK)) {
      Statement(list, n, depth);
      return;
    }
    for (int32_t i = 0; i < list.NumbChilds() && !ErrorPending(); ++i) Statement(list[i], n, depth);
  }

 private:
  void Add(const char* text) { Out.AddData(text); }
  void Tabs(int32_t n) { Out.AppendData('\t', n); }
  void Line() { Out.AddData("\r\n"); }

  bool EndsWith(const char* tail) const {
    int32_t n = (int32_t)strlen(tail);
    return Out.GetLen() >= n && memcmp(Out.GetData() + Out.GetLen() - n, tail, n) == 0;
  }

  // A prefix operator written right before an operand that begins with
  // the same character would read back as another token ("- -a" as
  // "--a", "* *p" as "**p", "& &a" as "&&a"): a blank is put between them.
  void SeparateTokens(int32_t at) {
    if (at <= 0 || at >= Out.GetLen()) return;
    char* data = Out.GetData();
    char before = data[at - 1];
    if (before != data[at] || !strchr("+-*&@:.<>=!|^", before)) return;
    int32_t length = Out.GetLen();
    Out.AddData(' ');
    if (Out.GetLen() != length + 1) return;
    data = Out.GetData();
    memmove(data + at + 1, data + at, length - at);
    data[at] = ' ';
  }

  // A statement ends in `;` unless the text already ends in `:`, `;` or
  // `}`; a native-code function literal's closing `|}` does get it.
  void EndStatement() {
    if (EndsWith("|}") || !(EndsWith(":") || EndsWith(";") || EndsWith("}"))) Add(";");
  }

  void Statement(Tree& node, int32_t n, int32_t depth) {
    if (IsEmptyNode(node)) return;
    bool parameter = IsCode(node, CMD_PARAM) || IsCode(node, CMD_PARAMREST);
    Tabs(parameter ? n - 1 : n);
    Write(node, n, depth + 1);
    if (ErrorPending()) return;
    if (!IsCode(node, CMD_DEFINE)) EndStatement();
    Line();
  }

  // Operands from `first` on, separated by ", ".
  void List(Tree& node, int32_t first, int32_t n, int32_t depth) {
    for (int32_t i = first; i < node.NumbChilds() && !ErrorPending(); ++i) {
      if (i > first) Add(", ");
      Write(node[i], n, depth + 1);
    }
  }

  void Operand(Tree& node, int32_t i, int32_t n, int32_t depth) {
    if (i < node.NumbChilds()) Write(node[i], n, depth + 1);
  }

  // Most constructs are a fixed layout: text as it stands, with "%t" for
  // the operator's own text, "%0" to "%9" for that operand (when the node
  // has it) and "%*0" to "%*9" for the operands from there on, separated by
  // ", ". Constructs with bodies, clauses or choices add their own steps.
  void Layout(const char* pattern, Tree& node, const char* text, int32_t n, int32_t depth) {
    const char* literal = pattern;
    const char* p = pattern;
    while (*p) {
      if (*p != '%') {
        ++p;
        continue;
      }
      if (p > literal) Out.AddData(literal, (int32_t)(p - literal));
      ++p;
      if (*p == 't') {
        if (text) Add(text);
        ++p;
      } else if (*p == '*') {
        List(node, p[1] - '0', n, depth);
        p += 2;
      } else {
        Operand(node, *p - '0', n, depth);
        ++p;
      }
      literal = p;
    }
    if (p > literal) Out.AddData(literal, (int32_t)(p - literal));
  }

  void Braced(Tree& body, int32_t n, int32_t depth) {
    Tabs(n);
    Add("{\r\n");
    Statements(body, n + 1, depth + 1);
    Tabs(n);
    Add("}");
  }

  // The body of for, while, do and else: one statement without braces,
  // several (or a declaring one) in a block.
  void Body(Tree& source, int32_t n, int32_t depth) {
    // A body whose one statement is a block is that block: the parser
    // reads a braced body the same way, so only this reading of it comes
    // out alike when the text is formatted again.
    Tree* inner = &source;
    while (!Declares(*inner) && StatementCount(*inner) == 1 && IsCode(*FirstStatement(*inner), CMD_BLOCK))
      inner = FirstStatement(*inner);
    Tree& body = *inner;
    bool declares = Declares(body);
    int32_t count = StatementCount(body);
    if (!declares && count == 0) {
      Tabs(n + 1);
      Add(";");
    } else if (!declares && count == 1) {
      Tabs(n + 1);
      Write(*FirstStatement(body), n + 1, depth + 1);
    } else {
      Braced(body, n, depth);
    }
  }

  void Constant(const Variable& value) {
    char text[512];
    switch (value.GetType()) {
      case ZV_CHAR: {
        char c = (char)value.GetChar();
        Add("'");
        if (c == '\'' || c == '\\') Add("\\");
        Out.AddData(&c, 1);
        Add("'");
        break;
      }
      case ZV_INT:
        // The lexer reads 2147483648 as this very value; written with its
        // sign it would read back as a minus applied to it.
        if (value.GetLong() == INT32_MIN) snprintf(text, sizeof text, "2147483648");
        else snprintf(text, sizeof text, "%" PRId32, value.GetLong());
        Add(text);
        break;
      case ZV_FLOAT:
        FormatReal(text, sizeof text, value.GetFloat(), true);
        Add(text);
        break;
      case ZV_DOUBLE:
        FormatReal(text, sizeof text, value.GetDouble(), false);
        Add("double(");
        Add(text);
        Add(")");
        break;
      case ZV_STRING: {
        // Made apart, like every display text below: values print nothing
        // more into a buffer that already holds 32 KiB.
        Buffer quoted(64);
        value.PrintBuffer(quoted);
        Out.AddData(quoted);
        break;
      }
      case ZV_SFUNC:
      case ZV_RFUNC: {
        bool native = value.GetType() == ZV_RFUNC;
        Add(native ? "{|" : "<|");
        if (value.GetData()) Out.AddData(value.GetData(), value.GetLen());
        Add(native ? "|}" : "|>");
        break;
      }
      case ZV_VECTOR: {
        Add("<< ");
        Variable* items = value.GetArray();
        for (int32_t i = 0; items && i < value.GetDim(); ++i) {
          if (i) Add(",");
          Constant(items[i]);
        }
        Add(" >>");
        break;
      }
      default: {
        Buffer display(64);
        value.Print(display);
        Out.AddData(display);
        break;
      }
    }
  }

  void Write(Tree& node, int32_t n, int32_t depth) {
    if (ErrorPending()) return;
    if (depth >= kMaxTreeWalkDepth) {
      ZelkError(ERR_STACK_OVERFLOW);
      return;
    }
    switch (node.GetType()) {
      case TREE_EMPTY:
        return;
      case TREE_VALUE:
        Constant(node.Node());
        return;
      case TREE_NAME: {
        const char* name = Token::GetIDName((uint16_t)node.Node().GetLong());
        if (name) Add(name);
        return;
      }
      default:
        Code(node, n, depth);
        return;
    }
  }

  void Code(Tree& node, int32_t n, int32_t depth) {
    const OPERATOR code = node.GetCode();
    const char* text = GetOperatorText(code);
    switch (code) {
      case OP_ASSIGN:
        if (node.NumbChilds() > 1 && IsFunctionConstant(node[1])) {
          FunctionDefinition(node, n, depth);
          return;
        }
        Layout("%0 = %1", node, text, n, depth);
        return;
      case OP_COPY: case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_REST: case OP_POWER:
      case OP_ADDAS: case OP_SUBAS: case OP_MULAS: case OP_DIVAS: case OP_RESTAS: case OP_BAND: case OP_BOR:
      case OP_BXOR: case OP_BANDAS: case OP_BORAS: case OP_BXORAS: case OP_LAND: case OP_LOR: case OP_LXOR:
      case OP_LW: case OP_GR: case OP_LWEQ: case OP_GREQ: case OP_EQ: case OP_CMP: case OP_NEQ:
      case OP_LARROW: case OP_REPLACE: case OP_COMAAS: case OP_CONCAT: case OP_CONCATAS:
        Layout("%0 %t %1", node, text, n, depth);
        return;
      case OP_PLUS: case OP_MINUS: case OP_BYADDR: case OP_INC: case OP_DEC: case OP_TAKEADDR: case OP_UPOINT:
      case OP_UINDIRECT: case OP_GLOBSCOPE: case OP_TAKEREF: case OP_NOT: case OP_INVERS: {
        Add(text);
        int32_t at = Out.GetLen();
        Operand(node, 0, n, depth);
        SeparateTokens(at);
        return;
      }
      case OP_BPOINT: case OP_BINDIRECT: case OP_INDIRECTCALL: case OP_RARROW: case OP_DCOLUMN:
        Layout("%0%t%1", node, text, n, depth);
        return;
      case OP_CALL: case CMD_METHOD:
        Layout("%0(%*1)", node, text, n, depth);
        return;
      case OP_SQ:
        Layout("%0[%1]", node, text, n, depth);
        return;
      case OP_PUSHSET:
        Layout("[%0]", node, text, n, depth);
        return;
      case OP_PARENTHESIS:
        // The parser keeps a parenthesised list as several operands; all
        // of them are written, so that none is lost.
        Layout("(%*0)", node, text, n, depth);
        return;
      case OP_SEMICOL: case OP_DELIMITER:
        Add(";");
        return;
      case OP_COLUMN:
        Operand(node, 0, n, depth);
        if (node.NumbChilds() <= 1) {
          Add(":");
          return;
        }
        Add(" : ");
        List(node, 1, n, depth);
        return;
      case OP_MAKEVECTOR:
        Layout("<<%*0>>", node, text, n, depth);
        return;
      case OP_QMARK:
        Layout("%0 ? %1 : %2", node, text, n, depth);
        return;
      case OP_DESTRUCTOR:
        Layout("%0::~%0", node, text, n, depth);
        return;
      case OP_COMA:
        List(node, 0, n, depth);
        return;
      case CMD_TRACE: case CMD_PARAM: case CMD_PARAMREST:
        Layout("%t %*0", node, text, n, depth);
        return;
      case CMD_CAST:
        Layout("cast %0 to %1", node, text, n, depth);
        return;
      case CMD_BREAK: case CMD_STOP: case CMD_ENDPROCESS: case CMD_CONTINUE: case CMD_ROLLBACK: case KWD_VOID:
      case KWD_CFUNC: case KWD_ANYFUNC: case KWD_ANY: case KWD_MANY: case KWD_COPY: case KWD_THIS:
        Add(text);
        return;
      case KWD_EMPTY: case KWD_CHAR: case KWD_LONG: case KWD_FLOAT: case KWD_DOUBLE: case KWD_NUMBER:
      case KWD_FUNCTION: case KWD_RFUNC: case KWD_BOOLEAN:
        Add(text);
        if (node.NumbChilds() == 1) {
          Add("(");
          // double(...) of a double constant is written once: the
          // constant's own wrapper would pile up at every formatting.
          if (code == KWD_DOUBLE && node[0].GetType() == TREE_VALUE && node[0].Node().GetType() == ZV_DOUBLE) {
            char real[512];
            FormatReal(real, sizeof real, node[0].Node().GetDouble(), false);
            Add(real);
          } else {
            Operand(node, 0, n, depth);
          }
          Add(")");
        }
        return;
      case KWD_POINTER: case KWD_REFERENCE: case KWD_OBJECT:
        Add(text);
        for (int32_t i = 0; i < node.NumbChilds() && !ErrorPending(); ++i) {
          Add(" ");
          Operand(node, i, n, depth);
        }
        return;
      case CMD_RETURN:
        if (node.NumbChilds() == 0 || IsEmptyNode(node[0])) {
          Add("return");
          return;
        }
        Add("return ");
        Operand(node, 0, n, depth);
        return;
      case CMD_GOTO:
        Layout("goto %0", node, text, n, depth);
        return;
      case CMD_NEW: case CMD_GLOBAL:
        Add(text);
        Add(" ");
        if (node.NumbChilds() == 1 && IsCode(node[0], OP_COMA))
          List(node[0], 0, n, depth + 1);
        else
          List(node, 0, n, depth);
        return;
      case CMD_DELETE: case CMD_UNDEFCLASS: case CMD_UNDEF:
        Layout("%t %0", node, text, n, depth);
        return;
      case CMD_DEFINE:
        Layout("#define %0\t%1", node, text, n, depth);
        return;
      case CMD_EVENT: case CMD_GLOBALHANDLER:
        Layout("%t %0, %1", node, text, n, depth);
        return;
      case CMD_INSTANCE:
        Layout("instance %0(%*1)", node, text, n, depth);
        return;
      case CMD_TYPEOF:
        Layout("typeof(%0)", node, text, n, depth);
        return;
      case CMD_SIMULATE:
        // The message code and the object, then the message's own
        // arguments, which the parser adds as the further operands.
        Layout("simulate (%0, %1)(%*2)", node, text, n, depth);
        return;
      case CMD_BLOCK:
        Add("{\r\n");
        Statements(node, n + 1, depth + 1);
        Tabs(n);
        Add("}");
        return;
      case CMD_ONERROR:
        Add("onerror {\r\n");
        if (node.NumbChilds() > 0) Statements(node[0], n + 1, depth + 1);
        Tabs(n);
        Add("}");
        return;
      case CMD_FOR:
        Layout("for (%0; %1; %2)\r\n", node, text, n, depth);
        if (node.NumbChilds() > 3) Body(node[3], n, depth);
        return;
      case CMD_WHILE:
        Layout("while (%0)\r\n", node, text, n, depth);
        if (node.NumbChilds() > 1) Body(node[1], n, depth);
        return;
      case CMD_DO:
        Add("do\r\n");
        if (node.NumbChilds() > 0) Body(node[0], n, depth);
        EndStatement();
        Line();
        Tabs(n);
        Layout("while (%1)", node, text, n, depth);
        return;
      case CMD_IF:
        If(node, n, depth);
        return;
      case CMD_SWITCH:
        Switch(node, n, depth);
        return;
      case CMD_CASE: case CMD_DEFAULT:
        Clause(node, n, depth);
        return;
      case CMD_CLASS: case CMD_REDEFCLASS:
        Class(node, n, depth);
        return;
      case CMD_STATIC:
        Add("\r\nglobal :\r\n");
        Tabs(n + 1);
        for (int32_t i = 0; i < node.NumbChilds() && !ErrorPending(); ++i) {
          Operand(node, i, n, depth);
          Add(";\r\n");
          Tabs(n + 1);
        }
        return;
      default: {
        char what[64];
        snprintf(what, sizeof what, "FormatCode: no layout for %s", GetOperatorName(code));
        ZelkError(ERR_INNER_ERROR, __LINE__, __FILE__, what);
        return;
      }
    }
  }

  void If(Tree& node, int32_t n, int32_t depth) {
    Layout("if (%0)\r\n", node, nullptr, n, depth);
    if (node.NumbChilds() > 1) {
      Tree& then = node[1];
      Tree* first = FirstStatement(then);
      // An inner if always gets braces, so that an else below cannot
      // change partners.
      if (IsCode(then, CMD_IF) || (first && IsCode(*first, CMD_IF)))
        Braced(then, n, depth);
      else
        Body(then, n, depth);
    }
    EndStatement();
    if (node.NumbChilds() > 2 && !IsEmptyNode(node[2])) {
      Line();
      Tabs(n);
      Add("else\r\n");
      Body(node[2], n, depth);
    }
  }

  void Switch(Tree& node, int32_t n, int32_t depth) {
    Layout("switch (%0)\r\n", node, nullptr, n, depth);
    Tabs(n);
    Add("{\r\n");
    Tabs(n);
    for (int32_t i = 1; i < node.NumbChilds() && !ErrorPending(); ++i) Operand(node, i, n, depth);
    Add("}");
  }

  // A case or default clause: the label, then its statements one level in
  // (in a block of their own when one of them declares).
  void Clause(Tree& node, int32_t n, int32_t depth) {
    int32_t first = 0;
    if (IsCode(node, CMD_CASE)) {
      Layout("case %0:\r\n", node, nullptr, n, depth);
      first = 1;
    } else {
      Add("default :\r\n");
    }
    Tabs(n);
    bool declares = false;
    for (int32_t i = first; i < node.NumbChilds() && !declares; ++i) declares = HoldsNew(node[i], 0);
    int32_t inner = declares ? n + 1 : n;
    if (declares) {
      Add("\t{\r\n");
      Tabs(n + 1);
    }
    for (int32_t i = first; i < node.NumbChilds() && !ErrorPending(); ++i) {
      if (IsEmptyNode(node[i])) continue;
      Add("\t");
      Write(node[i], inner + 1, depth + 1);
      if (EndsWith("|}") || !(EndsWith(":") || EndsWith(";") || EndsWith("}")))
        Add(";\r\n");
      else
        Line();
      Tabs(inner);
    }
    if (declares) {
      Add("}\r\n");
      Tabs(n);
    }
  }

  void Class(Tree& node, int32_t n, int32_t depth) {
    Add(kClassBanner);
    Add("/**");
    if (node.NumbChilds() > 1 && node[1].GetType() == TREE_VALUE) {
      const Variable& comment = node[1].Node();
      if (comment.GetData()) Out.AddData(comment.GetData(), comment.GetLen());
    }
    Add("**/\r\n");
    Add(kClassBanner);
    Tabs(n);
    Add(IsCode(node, CMD_REDEFCLASS) ? "rclass " : "class ");
    Operand(node, 0, n, depth);
    Add(" {\r\n");
    Tabs(n + 2);
    for (int32_t i = 2; i < node.NumbChilds() && !ErrorPending(); ++i) {
      Tree& member = node[i];
      if (member.GetType() == TREE_OPERATOR) {
        Write(member, n + 1, depth + 1);
        continue;
      }
      Write(member, n, depth + 1);
      Add(";\r\n");
      Tabs(n + 2);
    }
    Line();
    Tabs(n);
    Add("};");
  }

  // An assignment of a function literal: a banner with the function's
  // comment, then the definition with the body formatted one level in.
  void FunctionDefinition(Tree& node, int32_t n, int32_t depth) {
    const char* keyword = nullptr;
    if (EndsWith("new ")) keyword = "new ";
    else if (EndsWith("global ")) keyword = "global ";
    if (keyword) Out.SetLen(Out.GetLen() - (int32_t)strlen(keyword));

    Variable& function = node[1].Node();
    VFunc* record = function.GetFunction();
    Add(kFunctionBanner);
    Add("/**");
    if (record && record->GetComment()) Add(record->GetComment());
    Add("**/\r\n");
    Add(kFunctionBanner);
    if (keyword) Add(keyword);
    Operand(node, 0, n, depth);
    Add(" = ");
    if (ErrorPending()) return;

    bool native = function.GetType() == ZV_RFUNC;
    Add(native ? "{|\r\n" : "<|\r\n");
    Tree body;
    if (ParseFunctionSource(Context, function, body)) {
      if (!ErrorPending()) Statements(body, n + 1, depth + 1);
    } else if (function.GetData()) {
      Out.AddData(function.GetData(), function.GetLen());
    }
    if (ErrorPending()) return;
    Add(native ? "|}" : "|>");
  }

  Engine* Context;
  Buffer Out{128};
};

}  // namespace

void FormatCode(VarRegister& result, VarRegister* args, int count, void* context) {
  Engine* engine = static_cast<Engine*>(context);
  if (count < 2) return;
  Variable& source = ArgTarget(args[0]);
  int32_t indent = kDefaultIndent;
  if (count > 2) {
    indent = ArgValue(args[1]).GetLongNumb();
    // An indent is a count of TABs a line; beyond the deepest nesting a
    // tree can have it would only fill memory.
    if (indent < 0 || indent > kMaxTreeWalkDepth) {
      ZelkError(ERR_WRONG_PARAMETERS, "FormatCode: indent");
      return;
    }
  }

  ZVARTYPE answerType = ZV_STRING;
  Variable madeFunction;
  Variable* function = &source;
  if (source.GetType() == ZV_SFUNC || source.GetType() == ZV_RFUNC) {
    answerType = (ZVARTYPE)source.GetType();
  } else {
    int32_t length = 0;
    const char* text = ArgText(source, length);
    madeFunction.Init(ZV_SFUNC, length);
    if (length > 0 && madeFunction.GetLen() == length) memcpy(madeFunction.GetData(), text, length);
    function = &madeFunction;
  }

  Tree root;
  if (!ParseFunctionSource(engine, *function, root)) return;
  if (ErrorPending()) return;
  Formatter formatter(engine);
  formatter.Statements(root, indent);

  Buffer& text = formatter.Text();
  Variable& answer = result.GetTemp();
  answer.Clear();
  answer.Init(answerType, text.GetLen());
  if (answer.GetLen() == text.GetLen() && text.GetLen() > 0) memcpy(answer.GetData(), text.GetData(), text.GetLen());
}
