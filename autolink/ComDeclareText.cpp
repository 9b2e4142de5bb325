// The script texts of declared COM types: the method text of one member,
// the property-list type names, and the filters every foreign text passes.
#include "ComDeclareText.h"

#include <stdio.h>
#include <string.h>

#include "ComObj.h"
#include "ComObjText.h"
#include "Processor.h"
#include "VarRegister.h"

// Writes script source for COM members and keeps declarations findable by key. DeclarationText
// asks AppendTypeWord for the type of each visible parameter, then writes a body that forwards to
// Invoke with the member's index. ComFindDeclaration and ComInsertDeclaration fill a key into a
// small script and run it on the list behind ComObj::GlobalList, so both scripts must agree on the
// order and shape of its entries. The name tests come before a key or class name enters such text.
char* ComAnsiCopy(const OLECHAR* text) { return text ? ComCopyText(ComAnsiText(text).c_str()) : nullptr; }

bool ComIsPlainName(const char* name) { return name && Processor::IsConstantName(name); }

// An empty name is refused first, since the second test would otherwise judge a bare underscore.
bool ComIsScriptName(const char* name) {
  if (!name || !*name) return false;
  if (ComIsPlainName(name)) return true;
  const std::string underscored = std::string("_") + name;
  return ComIsPlainName(underscored.c_str());
}

namespace {

// Control characters become blanks (a line of the comment could otherwise
// pass for a directive such as #Help), and a '*' next to a '/' gets a blank
// between them, so no "/*", "*/", "/**" or "**/" survives.
std::string Flatten(const char* text, bool dropQuotes) {
  std::string out;
  if (!text) return out;
  // Bytes are read unsigned; as signed chars, codes from 0x80 up would be negative and pass for
  // control characters.
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at; ++at) {
    char c = static_cast<char>(*at);
    if (*at < 0x20 || *at == 0x7f) c = ' ';
    // Dropped characters never reach out, so the pair test below sees the neighbours that really
    // meet: a star, a quote and a slash come out as star, blank, slash.
    if (dropQuotes && (c == '"' || c == '\\')) continue;
    if (!out.empty() && ((c == '/' && out.back() == '*') || (c == '*' && out.back() == '/'))) out += ' ';
    out += c;
  }
  // The text is followed by the comment's own closer or a line break; a
  // trailing '*' or '/' would join with what follows.
  if (!out.empty() && (out.back() == '*' || out.back() == '/')) out += ' ';
  return out;
}

}  // namespace

std::string ComCommentText(const char* text) { return Flatten(text, false); }
std::string ComQuotedText(const char* text) { return Flatten(text, true); }

namespace {

// Entries are pairs of key and address, so a hit yields v[n][1]. An empty list and a miss both
// yield 0, which the caller turns into a null pointer.
const char kSearchText[] =
    "param v; if (v->Len() == 0) return 0; new n = v->BFind(\"%s\", <|param key, elem; return key <> "
    "elem[0];|>); if (n != -1) return v[n][1]; return 0;";
// The comparison takes key[0] here because the new item is itself a pair, while the search
// compares a bare string.
const char kInsertText[] =
    "param v; return v->BInsert(<<\"%s\", %ld >>, <|param key, elem; return key[0] <> elem[0];|>); ";

Variable* ListValue() { return ComObj::GlobalList ? ComObj::GlobalList->list : nullptr; }

// The 32 spare bytes hold the digits and sign of the address and the terminator. The search text
// has no place for the address, and snprintf ignores the surplus argument.
std::string Fill(const char* format, const char* key, long address) {
  std::string text;
  text.resize(strlen(format) + strlen(key) + 32);
  const int length = snprintf(&text[0], text.size(), format, key, address);
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return text;
}

}  // namespace

ComDeclare* ComFindDeclaration(Processor* processor, const char* key) {
  Variable* list = ListValue();
  // The key lands inside a quoted script literal, so it must pass the name test before Fill.
  if (!processor || !list || !ComIsPlainName(key)) return nullptr;
  VarRegister result;
  VarRegister arg;
  arg.PointTo(list);
  arg.SetRef();
  const std::string text = Fill(kSearchText, key, 0);
  ComDeclare* found = nullptr;
  if (processor->RunFunction(result, text.c_str(), &arg, 1) == 0)
    found = reinterpret_cast<ComDeclare*>(static_cast<intptr_t>(result.GetVar().GetLongNumb()));
  result.Clear();
  return found;
}

void ComInsertDeclaration(Processor* processor, const char* key, ComDeclare* declaration) {
  Variable* list = ListValue();
  if (!processor || !list || !ComIsPlainName(key)) return;
  VarRegister result;
  VarRegister arg;
  arg.PointTo(list);
  arg.SetRef();
  const std::string text = Fill(kInsertText, key, static_cast<long>(reinterpret_cast<intptr_t>(declaration)));
  processor->RunFunction(result, text.c_str(), &arg, 1);
  result.Clear();
}

// ---------------------------------------------------------------- method texts

namespace {

const char* WordOf(uint16_t varType) {
  // The by-reference bit is masked off, so VT_I4 with or without it gives "int"; AppendVarTypeWord
  // adds the "refer".
  switch (varType & ~VT_BYREF) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_VOID:
      return "empty";
    case VT_I2:
    case VT_I4:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_HRESULT:
      return "int";
    case VT_R4:
    case VT_R8:
      return "number";
    case VT_BSTR:
      return "object BaseString";
    case VT_DISPATCH:
      return "refer object ComObj";
    case VT_BOOL:
      return "boolean";
    case VT_UI1:
      return "char";
    case VT_SAFEARRAY:
    case VT_ARRAY:
      return "object Vector";
    default:
      return "any";
  }
}

bool IsDrawingClass(const char* name) {
  return name && (!strcmp(name, "MPicture") || !strcmp(name, "MFont") || !strcmp(name, "ColorRef"));
}

// The two arguments differ for pointers: a pointer to VT_I4 has VT_BYREF in the parameter and
// VT_I4 in its typeRef, which gives "refer int".
void AppendVarTypeWord(std::string& out, uint16_t refBits, uint16_t varType) {
  const bool byRef = (refBits & VT_BYREF) != 0;
  if (byRef) out += "refer ";
  const char* word = WordOf(varType);
  // "refer object ComObj" already says "refer".
  if (byRef && !strncmp(word, "refer ", 6)) word += 6;
  out += word;
}

void AppendTypeWord(std::string& out, const ComParam& param, const char* prefix) {
  const SpecParam* typeRef = param.typeRef;
  // Drawing classes come first because they take no prefix, whatever their kind. Of the rest, kind
  // 0 marks a plain value, and other kinds name a class: prefix "My" and type "Range" give "refer
  // object MyRange".
  if (typeRef && IsDrawingClass(typeRef->typeName)) {
    out += "refer object ";
    out += typeRef->typeName;
  } else if (typeRef && typeRef->typeKind != 0) {
    std::string className = std::string(prefix ? prefix : "") + (typeRef->typeName ? typeRef->typeName : "");
    // A class name the run time could not read as one stays a plain value.
    if (ComIsPlainName(className.c_str()))
      out += "refer object " + className;
    else
      out += "any";
  } else if (typeRef) {
    AppendVarTypeWord(out, param.varType, typeRef->varType);
  } else {
    AppendVarTypeWord(out, param.varType, param.varType);
  }
}

}  // namespace

void ComMember::DeclarationText(const char* callTarget, int index, std::string& out, int optionalCount,
                                const char* prefix, const char* eventName, int) {
  // ComEventSink::Invoke builds method names with the same letters, "e" and then "p" or "g", so
  // the two places must change together.
  if (eventName) out += "e";
  if (invokeKind == DISPATCH_PROPERTYPUT || invokeKind == DISPATCH_PROPERTYPUTREF)
    out += "p";
  else if (invokeKind == DISPATCH_PROPERTYGET)
    out += "g";
  out += name ? name : "";
  out += "(";

  // A lone return value is no argument. A property get may also have a single by-reference
  // parameter without the return flag, and that one is counted as the result too.
  const bool noParams =
      paramCount == 0 || (paramCount == 1 && (params[0].paramFlags & PARAMFLAG_FRETVAL)) ||
      (invokeKind == DISPATCH_PROPERTYGET && paramCount == 1 && params[0].typeRef && (params[0].varType & VT_BYREF));
  std::string argList;
  const int opt = optionalCount > 0 ? optionalCount : 0;
  if (noParams) {
    out += "void";
  } else {
    const int required = paramCount - opt;
    bool first = true;
    for (int i = 0; i < required; ++i) {
      // Names keep the parameter's position, so a skipped return value at 0 makes the next one p1.
      // This is also why the comma depends on first and not on i.
      if (params[i].paramFlags & PARAMFLAG_FRETVAL) continue;
      if (!first) {
        out += ", ";
        argList += ",";
      }
      first = false;
      AppendTypeWord(out, params[i], prefix);
      argList += "p" + std::to_string(i);
    }
    if (opt > 0) {
      if (required != 0) out += ", ";
      out += "refer ...";
    }
  }

  if (eventName) {
    out += ") = EMPTY;";
    return;
  }
  out += ") = <|";
  if (!argList.empty()) out += "param " + argList + ";";
  if (!noParams && opt > 0) out += " parest p; ";
  out += " return ";
  out += callTarget;
  // For example, index 3 with one required and one optional parameter ends in Invoke(3, p0, [@p]).
  out += "->Invoke(" + std::to_string(index);
  if (!argList.empty()) out += ", " + argList;
  if (!noParams && opt > 0) out += ", [@p]";
  out += "); |>;";
}

void ComMember::ParamTypeName(int index, Variable& out) {
  // A bad index leaves out untouched, as does a type without a word below, so the caller must give
  // it a usable value beforehand.
  if (index < 0 || index >= paramCount) return;
  const ComParam& param = params[index];
  if (param.typeRef && IsDrawingClass(param.typeRef->typeName)) {
    out = param.typeRef->typeName;
    return;
  }
  const char* word = nullptr;
  switch ((param.typeRef ? param.typeRef->varType : param.varType) & ~VT_BYREF) {
    case VT_I2:
    case VT_I4:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_HRESULT:
      word = "int";
      break;
    case VT_R4:
    case VT_R8:
      word = "number";
      break;
    case VT_BSTR:
      word = "BaseString";
      break;
    case VT_BOOL:
      word = "boolean";
      break;
    case VT_UI1:
      word = "char";
      break;
    default:
      break;
  }
  if (word) out = word;
}
