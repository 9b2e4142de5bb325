// Script classes declared from COM type information: the class text, one
// method per member, and the two ways a ComObj finds or makes the
// declaration of its type in the global list.
#include <stdio.h>
#include <string.h>

#include <string>

#include "ComDeclareText.h"
#include "ComModule.h"
#include "ComObj.h"
#include "ComObjText.h"
#include "Processor.h"
#include "VarRegister.h"

namespace {

// The four slots take the documentation and then the class name three times. With no documentation
// and the name Foo, the text declares class Foo : ComObj and a constructor Foo::Foo(void) that is
// ComObj's own. The documentation lands inside the leading comment, next to the module line.
const char kClassText[] =
    "/**#module root.mscom %s**/ class  %s : ComObj { };\r\nnew %s::%s(void) = ComObj::ComObj(void);";

// The result register is cleared at once because only the side effect of the text matters. A
// nonzero code is reported through `failed` as 1. The processor's error status is left as it is,
// so a caller that wants it gone must clear it.
void RunText(Processor* processor, const std::string& text, int* failed = nullptr) {
  VarRegister result;
  const int code = processor->RunFunction(result, text.c_str(), nullptr, 0);
  result.Clear();
  if (failed) *failed = code != 0;
}

}  // namespace

// The documentation of a class: its doc string, else its help file and
// context, else nothing.
static std::string ClassDocumentation(ITypeInfo* typeInfo) {
  char* doc = nullptr;
  char* helpFile = nullptr;
  DWORD helpContext = 0;
  std::string text;
  // A null typeInfo is accepted and gives an empty text, which lets a class be declared without
  // type information.
  if (typeInfo && ComDeclare::GetDocumentation(typeInfo, MEMBERID_NIL, nullptr, &doc, &helpContext, &helpFile)) {
    if (doc && *doc)
      text = "\r\n" + ComCommentText(doc) + "\r\n";
    else if (helpFile && *helpFile)
      text = "\r\n#Help=\"" + ComQuotedText(helpFile) + "\"\r\n#HelpId=" +
             std::to_string(static_cast<long>(helpContext)) + "\r\n";
  }
  delete[] doc;
  delete[] helpFile;
  return text;
}

// The head goes directly before a method declaration, so a documentation comment ends up attached
// to that method. Unlike ClassDocumentation, this needs a non-null typeInfo.
std::string ComMemberHead(ITypeInfo* typeInfo, MEMBERID id) {
  char* doc = nullptr;
  char* helpFile = nullptr;
  DWORD helpContext = 0;
  // This plain form stays when the lookup fails or when both the doc string and the help file are
  // empty.
  std::string head = "new f = instance Silent();";
  if (ComDeclare::GetDocumentation(typeInfo, id, nullptr, &doc, &helpContext, &helpFile)) {
    if (doc && *doc)
      head = "new f = instance Silent(); /**\r\n" + ComCommentText(doc) + "\r\n**/\r\n";
    else if (helpFile && *helpFile)
      head = "new f = instance Silent(); /**\r\n#Help=\"" + ComQuotedText(helpFile) + "\"\r\n#HelpId=" +
             std::to_string(static_cast<long>(helpContext)) + "\r\n**/\r\n";
  }
  delete[] doc;
  delete[] helpFile;
  return head;
}

std::string ComClassText(ITypeInfo* typeInfo, const char* name) {
  const std::string doc = ClassDocumentation(typeInfo);
  std::string text;
  // The size always suffices: sizeof counts the terminator and the four "%s" marks, eight
  // characters that the output replaces. The name must not be null. The second resize cuts the
  // spare tail, which would otherwise stay in the script text as null characters.
  text.resize(sizeof kClassText + doc.size() + 3 * strlen(name) + 1);
  const int length = snprintf(&text[0], text.size(), kClassText, doc.c_str(), name, name, name);
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return text;
}

namespace {

void DeclareClass(Processor* processor, ITypeInfo* typeInfo, const char* name) {
  // A name that is no identifier could carry script of its own.
  if (!processor || !ComIsPlainName(name)) return;
  RunText(processor, ComClassText(typeInfo, name));
}

// The member's name, read as GetNames gives it; null on failure.
char* MemberName(ITypeInfo* typeInfo, MEMBERID id) {
  BSTR name = nullptr;
  UINT count = 0;
  // Room for one name is passed, so GetNames gives the member's own name and none of its
  // parameters' names. The returned copy belongs to the caller, who frees it with delete[].
  if (FAILED(typeInfo->GetNames(id, &name, 1, &count)) || count < 1) {
    if (name) SysFreeString(name);
    return nullptr;
  }
  char* text = ComAnsiCopy(name);
  SysFreeString(name);
  return text;
}

}  // namespace

// className is a private copy, so the caller may free its own name afterwards. The class text runs
// here, before AddMethods adds methods to that class; a nonzero noDeclare keeps only the record.
ComDeclare::ComDeclare(const char* name, ITypeInfo* typeInfo, Processor* processor, const char*,
                       int noDeclare)
    : className(ComCopyText(name)) {
  if (!noDeclare) DeclareClass(processor, typeInfo, name);
}

// Two different classes are involved: className keeps `name`, while the class declared is
// classText without its first two characters. With name Holder and classText m_Doc, className is
// Holder and the script gets a class Doc.
ComDeclare::ComDeclare(const char* name, const char* classText, ITypeInfo* typeInfo, Processor* processor,
                       const char*)
    : className(ComCopyText(name)) {
  if (classText && strlen(classText) > 2) DeclareClass(processor, typeInfo, classText + 2);
}

// The declaration owns the member records as well as the array that holds them.
ComDeclare::~ComDeclare() {
  for (int i = 0; i < memberCount; ++i) delete members[i];
  delete[] members;
  delete[] className;
}

// Pass null for any string that is not wanted. The strings handed out are the caller's to free
// with delete[] and are null on failure. helpContext is written only on success, so callers set it
// beforehand. An answer of 1 does not promise a non-empty doc or help file; callers test each.
int ComDeclare::GetDocumentation(ITypeInfo* typeInfo, MEMBERID id, char** name, char** doc, DWORD* helpContext,
                                 char** helpFile) {
  BSTR nameText = nullptr;
  BSTR docText = nullptr;
  BSTR helpText = nullptr;
  DWORD context = 0;
  const HRESULT hr = typeInfo->GetDocumentation(id, name ? &nameText : nullptr, doc ? &docText : nullptr,
                                                &context, helpFile ? &helpText : nullptr);
  const bool ok = hr == S_OK;
  if (name) *name = ok ? ComAnsiCopy(nameText) : nullptr;
  if (doc) *doc = ok ? ComAnsiCopy(docText) : nullptr;
  if (helpFile) *helpFile = ok ? ComAnsiCopy(helpText) : nullptr;
  if (helpContext && ok) *helpContext = context;
  if (nameText) SysFreeString(nameText);
  if (docText) SysFreeString(docText);
  if (helpText) SysFreeString(helpText);
  return ok ? 1 : 0;
}

namespace {

// The declaration takes over the member. New records go at the end and existing ones keep their
// place, because the index returned here is handed to DeclarationText for the member's method
// text.
int AppendMember(ComDeclare& declaration, ComMember* member) {
  const int index = declaration.memberCount;
  ComMember** grown = new ComMember*[index + 1];
  for (int i = 0; i < index; ++i) grown[i] = declaration.members[i];
  grown[index] = member;
  delete[] declaration.members;
  declaration.members = grown;
  declaration.memberCount = static_cast<uint16_t>(index + 1);
  return index;
}

// Runs a member text, then once more under the name with a leading "_"
// when that failed and `retry` allows it; no failure reaches the script.
void DeclareMember(Processor* processor, const std::string& head, const std::string& method, bool retry) {
  int failed = 0;
  RunText(processor, head + method, &failed);
  if (failed && retry) {
    // The first attempt's error is cleared so that the second starts clean. For example, a failed
    // Foo::Open is tried again as Foo::_Open.
    processor->ClearErrorStatus();
    RunText(processor, head + "_" + method);
  }
  processor->ClearErrorStatus();
}

// The property description [name, type] of a setter's one parameter.
int PropertyDescription(ITypeInfo* typeInfo, MEMBERID id, const char* name, ELEMDESC* elem, const char* prefix,
                        Processor* processor, Variable* description) {
  // The member is a temporary that only gives CreateParam a parameter to fill; nothing is added to
  // a declaration. If CreateParam leaves the type empty, ParamTypeName is asked, and if that gives
  // nothing either, the description stays untouched and the answer is 0.
  ComMember member(id, name, 1);
  Variable values;
  ComDeclare::CreateParam(typeInfo, elem, member.params[0], prefix, processor, &values);
  if (values.GetType() == ZV_EMPTY) member.ParamTypeName(0, values);
  if (values.GetType() == ZV_EMPTY) return 0;
  description->Init(ZV_VECTOR, static_cast<int32_t>(0));
  Variable label;
  label.Init(ZV_STRING, name ? name : "");
  description->vMoveAppend(label);
  description->vMoveAppend(values);
  return 1;
}

}  // namespace

// The answer is 0 only when the type information or its attributes cannot be had. Single members
// that cannot be read are skipped and the answer is still 1. With membersOnly set, variables are
// left out and functions are recorded without running any script.
int ComDeclare::AddMethods(ITypeInfo* typeInfo, Processor* processor, const char* prefix, const char* eventName,
                           int membersOnly) {
  if (!typeInfo) return 0;
  TYPEATTR* attr = nullptr;
  if (FAILED(typeInfo->GetTypeAttr(&attr)) || !attr) return 0;
  if (!membersOnly) {
    for (UINT i = 0; i < attr->cVars; ++i) {
      VARDESC* var = nullptr;
      if (FAILED(typeInfo->GetVarDesc(i, &var)) || !var) continue;
      if (var->varkind == VAR_DISPATCH) {
        CreateFunction(typeInfo, var, processor, prefix, 0, nullptr);
        // A writable variable becomes two members, a getter and a setter; a read-only one gets the
        // getter alone.
        if (!(var->wVarFlags & VARFLAG_FREADONLY)) CreateFunction(typeInfo, var, processor, prefix, 1, nullptr);
      }
      typeInfo->ReleaseVarDesc(var);
    }
  }
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* func = nullptr;
    if (FAILED(typeInfo->GetFuncDesc(i, &func)) || !func) continue;
    // The rest of IUnknown and IDispatch follow QueryInterface.
    if (CreateFunction(typeInfo, func, processor, prefix, eventName, nullptr, membersOnly) == 0) i += 6;
    typeInfo->ReleaseFuncDesc(func);
  }
  typeInfo->ReleaseTypeAttr(attr);
  return 1;
}

// Has two modes. With a description it only describes a setter's parameter and records nothing;
// without one it records the member and, where allowed, declares its method. A member without a
// readable name answers 1, since 0 would make AddMethods skip the next six functions.
int ComDeclare::CreateFunction(ITypeInfo* typeInfo, FUNCDESC* func, Processor* processor, const char* prefix,
                               const char* eventName, Variable* description, int membersOnly) {
  char* name = MemberName(typeInfo, func->memid);
  if (!name) return 1;
  if (!strcmp(name, "QueryInterface")) {
    delete[] name;
    return 0;
  }
  if (description) {
    int answer = 0;
    const bool put = func->invkind == INVOKE_PROPERTYPUT || func->invkind == INVOKE_PROPERTYPUTREF;
    // Only a setter with exactly one required parameter can be described. An indexed property,
    // which takes an index besides the value, answers 0.
    if (put && func->cParams == 1 && func->cParamsOpt == 0)
      answer = PropertyDescription(typeInfo, func->memid, name, &func->lprgelemdescParam[0], prefix, processor,
                                   description);
    delete[] name;
    return answer;
  }

  ComMember* member = new ComMember(func->memid, name, func->cParams);
  for (int i = 0; i < member->paramCount; ++i)
    CreateParam(typeInfo, &func->lprgelemdescParam[i], member->params[i], prefix, processor, nullptr);
  member->invokeKind = static_cast<uint16_t>(func->invkind);
  CreateParam(typeInfo, &func->elemdescFunc, member->result, prefix, processor, nullptr);
  // The record is added before the checks below, so members that are never declared still take an
  // index.
  const int index = AppendMember(*this, member);
  // Worked out here because `name` is freed on the next line.
  const bool declarable = ComIsScriptName(name) && ComIsPlainName(className);
  delete[] name;
  if (membersOnly || !processor) return 1;
  // The member keeps its record and index; a name that is no identifier
  // is never written into a method text.
  if (!declarable) return 1;

  const std::string documented = ComMemberHead(typeInfo, func->memid);
  const std::string target = std::string(className) + "::";
  std::string method;
  member->DeclarationText(callTarget, index, method, func->cParamsOpt, prefix, eventName);
  if (proxyForm != 1) {
    // The retry under a leading "_" is made only when proxyForm is 0.
    DeclareMember(processor, documented + "new " + target, method, proxyForm == 0);
    return 1;
  }
  // On the holder's class a text without "new" only replaces a method the
  // class has; a member it lacks is declared as a new method instead.
  const std::string signature = method.substr(0, method.find(')') + 1);
  // The signature is the method text up to and including its first closing parenthesis. className
  // must still be the holder's class at this point, as both the lookup and the target use it.
  const bool present = processor->IsMethod(className, signature.c_str(), 0) != 0;
  RunText(processor, documented + (present ? "" : "new ") + target + method);
  processor->ClearErrorStatus();
  return 1;
}

// A variable has one type, which serves as the type of the result and, for a setter, of its single
// parameter. A description is filled only when `put` is set too, and then nothing is recorded.
int ComDeclare::CreateFunction(ITypeInfo* typeInfo, VARDESC* var, Processor* processor, const char* prefix,
                               int put, Variable* description) {
  char* name = MemberName(typeInfo, var->memid);
  if (!name) return 0;
  if (description && put) {
    const int answer =
        PropertyDescription(typeInfo, var->memid, name, &var->elemdescVar, prefix, processor, description);
    delete[] name;
    return answer;
  }
  ComMember* member = new ComMember(var->memid, name, put ? 1 : 0);
  if (put) CreateParam(typeInfo, &var->elemdescVar, member->params[0], prefix, processor, nullptr);
  CreateParam(typeInfo, &var->elemdescVar, member->result, prefix, processor, nullptr);
  member->invokeKind = put ? DISPATCH_PROPERTYPUT : DISPATCH_PROPERTYGET;
  const int index = AppendMember(*this, member);
  const bool declarable = ComIsScriptName(name) && ComIsPlainName(className);
  delete[] name;
  if (!processor || !declarable) return 1;

  const std::string head = ComMemberHead(typeInfo, var->memid) + "new " + className + "::";
  std::string method;
  member->DeclarationText(callTarget, index, method, 0, prefix, nullptr);
  // Variables are always declared with "new" and may always be retried under "_"; proxyForm is not
  // consulted here.
  DeclareMember(processor, head, method, true);
  return 1;
}

// ---------------------------------------------------------------- ComObj

int ComObj::CreateClassDeclaration(ITypeInfo* typeInfo, Processor* processor) {
  // The old event list goes first, so it is gone even when the call then answers 0.
  FreeEventList();
  if (!typeInfo || !processor) return 0;
  char* typeName = nullptr;
  if (!ComDeclare::GetDocumentation(typeInfo, MEMBERID_NIL, &typeName, nullptr, nullptr, nullptr) || !typeName) {
    delete[] typeName;
    return 0;
  }
  // The prefix is part of the key, so one type used with two prefixes gets two declarations.
  // Prefix My and type Range give the class MyRange.
  const std::string key = std::string(classPrefix ? classPrefix : "") + typeName;
  delete[] typeName;
  // A type without a name the run time can take as a class stays
  // undeclared: its name would otherwise be written into script source.
  if (!ComIsPlainName(key.c_str())) {
    declaration = nullptr;
    return 0;
  }
  if (!GlobalList) CreateComObjGlobalList();
  // A declaration found under this key is reused as it stands, so a second object of the same type
  // runs no class or method text again.
  declaration = ComFindDeclaration(processor, key.c_str());
  if (!declaration) {
    declaration = new ComDeclare(key.c_str(), typeInfo, processor, classPrefix, 0);
    // The declaration is entered in the list before its methods are added, so a lookup of the same
    // key during AddMethods already finds it.
    ComInsertDeclaration(processor, key.c_str(), declaration);
    declaration->AddMethods(typeInfo, processor, classPrefix, nullptr, 0);
  }
  // Done for a found declaration as well as a new one, because the event list was freed at the top
  // for this object.
  AddConectionPoint(typeInfo, processor);
  return 1;
}

// Declares the members of an object held in a script class's member as methods of that holder
// class. The key is memberName without its first two characters, so m_Doc is listed as Doc. A null
// typeInfo is not refused: the class is then declared without methods and the answer is still 1.
int ComObj::CreateClassDeclaration(const char* memberName, const char* className, ITypeInfo* typeInfo,
                                   Processor* processor) {
  FreeEventList();
  if (!memberName || strlen(memberName) <= 2 || !processor) return 0;
  const char* key = memberName + 2;
  // The call target is "." and the member name in 31 characters; longer
  // names and names that are no identifiers declare nothing.
  if (!ComIsPlainName(key) || !ComIsPlainName(memberName) || strlen(memberName) > 30 || !ComIsPlainName(className))
    return 0;
  if (!GlobalList) CreateComObjGlobalList();
  declaration = ComFindDeclaration(processor, key);
  if (declaration) return 1;
  declaration = new ComDeclare(className, memberName, typeInfo, processor, classPrefix);
  ComInsertDeclaration(processor, key, declaration);
  snprintf(declaration->callTarget, sizeof declaration->callTarget, ".%s", memberName);
  // callTarget and proxyForm must be set before AddMethods, which reads them while it builds and
  // runs each method text.
  declaration->proxyForm = 1;
  declaration->AddMethods(typeInfo, processor, classPrefix, nullptr, 0);
  // Up to here className had to name the holder, so that methods were declared as Holder::Open.
  // Only now does it change to the key, Doc in the same example; doing so before AddMethods would
  // put the methods on the wrong class.
  delete[] declaration->className;
  declaration->className = ComCopyText(key);
  return 1;
}
