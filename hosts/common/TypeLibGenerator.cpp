// Type-library generation from the answers of an application's server
// object.
//
// Every interface pointer a generation takes is held by the Build record
// and released exactly once when the generation ends, whatever step it
// stopped at. Script values are read defensively: an answer of the wrong
// kind counts as no answer.
#include "TypeLibGenerator.h"

#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"
#include "platform/wincomauto.h"
#include "platform/wincomobj.h"
#include "platform/wincompicture.h"

namespace zkhost {

namespace {

typedef std::u16string OleText;

// Script texts are ANSI (Windows-1252).
OleText ToOle(const std::string& text) {
  // An empty text is answered here because MultiByteToWideChar treats a source length of 0 as an
  // error.
  if (text.empty()) return OleText();
  // The first call measures and the second converts. The length is passed explicitly, so no
  // terminator is counted in n; the u16string adds its own, which Ole relies on.
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0);
  OleText wide(n > 0 ? n : 0, u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), (LPWSTR)&wide[0], n);
  return wide;
}

// The pointer reaches into the text and is good only while that text lives unchanged, so callers
// keep the OleText in a named variable across the call. The cast drops const because the
// Automation calls take a plain LPOLESTR.
LPOLESTR Ole(const OleText& text) { return (LPOLESTR)text.c_str(); }

bool TextOf(const Variable& value, std::string& text) {
  if (!value.IsString()) return false;
  const char* data = value.GetData();
  // The text ends at the first zero or at GetLen(), whichever comes first, so a buffer without a
  // terminator is not read past its length.
  text = data ? std::string(data, strnlen(data, (size_t)value.GetLen())) : std::string();
  return true;
}

// Folds A to Z and leaves other bytes alone, independent of the locale. Described, TypeNames and
// the member names of one type are keyed by this form, so lookups must fold the same way.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return text;
}

// The texts of a Vector answer, in order; false when the answer is none.
bool TextsOf(const Variable& value, std::vector<std::string>& texts, std::vector<bool>* present = nullptr) {
  texts.clear();
  if (present) present->clear();
  if (!value.IsVector()) return false;
  Variable* items = value.GetArray();
  int32_t n = value.GetDim();
  for (int32_t i = 0; i < n; ++i) {
    std::string text;
    // An element that is no text still takes its place as an empty string, which keeps positions
    // aligned with the server's numbering. For the answer "a", 5, "b" the texts are "a", "", "b"
    // and present is true, false, true.
    bool isText = items && TextOf(*items[i].FollowIndirect(), text);
    texts.push_back(text);
    if (present) present->push_back(isText);
  }
  return true;
}

const char16_t kInterfaceDoc[] = u"Application object for the Zelk server.";
const char16_t kApplicationDoc[] = u"Returns the application of the object.";
const char16_t kInstanceDoc[] = u"Возвращает зелковски объект.";
const char16_t kCoClassDoc[] = u"Zelk Application Class";
const char kPointerParameter[] = "Interface COM object function receives only reference";

}  // namespace

const char* ParserClassName(TypeLibVariant variant) {
  return variant == TypeLibVariant::Control ? "COMParseFuncControl" : "COMParseFunc";
}

const char* ServerClassName(TypeLibVariant variant) {
  return variant == TypeLibVariant::Control ? "ZelkCOMControl" : "ZelkCOMServer";
}

// The state of one generation. Generate keeps it on its stack, so each early return passes through
// the destructor, which gives back whatever was taken up to then. Pointers stay null until their
// step succeeds.
struct TypeLibGenerator::Build {
  TypeLibGenerator& Out;
  Processor* P;
  bool Control;
  ICreateTypeLib* Lib = nullptr;
  ITypeLib* Previous = nullptr;
  ITypeLib* Standard = nullptr;
  ITypeLib* OleLib = nullptr;
  ITypeInfo* Unknown = nullptr;
  ITypeInfo* Dispatch = nullptr;
  Variable Parser;
  // Borrowed from the processor, so the destructor leaves it alone.
  Variable* Server = nullptr;
  Variable ClassList;
  std::vector<std::string> ClassNames;
  // The index sent with comment requests. It has to name the class being described at that moment;
  // TypeOfParameter switches it for a nested class and puts it back.
  int32_t ClassIndex = 0;
  // Interfaces of the classes described so far, by name without case: the
  // methods interface a parameter of that class points at.
  std::map<std::string, ITypeInfo*> Described;
  std::set<std::string> TypeNames;  // every type created, without case
  // One reference for each type NewType created. They are released newest first, and before the
  // library that contains them.
  std::vector<IUnknown*> Held;

  Build(TypeLibGenerator& out, Processor* p) : Out(out), P(p), Control(out.m_Variant == TypeLibVariant::Control) {}
  ~Build() {
    for (auto it = Held.rbegin(); it != Held.rend(); ++it) (*it)->Release();
    if (Unknown) Unknown->Release();
    if (Dispatch) Dispatch->Release();
    if (OleLib) OleLib->Release();
    if (Standard) Standard->Release();
    if (Previous) Previous->Release();
    if (Lib) Lib->Release();
    Parser.Clear();
    ClassList.Clear();
  }

  // ---- script calls; each answers false when the method failed
  bool Call(Variable& object, const char* method, VarRegister* args, int count, Variable& answer) {
    VarRegister result;
    int code = P->RunMethod(result, method, args, count, object);
    // The answer is taken before the register is cleared, and also when the method failed, so
    // callers test the result before they look at it.
    answer = result.GetVar();
    result.Clear();
    return code == 0;
  }
  bool CallServer(const char* method, Variable& answer) { return Call(*Server, method, nullptr, 0, answer); }
  bool CallServer(const char* method, const Variable& argument, Variable& answer) {
    VarRegister arg(argument);
    bool ok = Call(*Server, method, &arg, 1, answer);
    arg.Clear();
    return ok;
  }

  // ---- GUIDs
  // The GUID the previous library gave the type of that name, else a new one.
  GUID GuidOf(const std::string& name) {
    // A type whose name is unchanged keeps its GUID from one generation to the next, so programs
    // bound to the earlier library still recognise it.
    GUID guid = {};
    if (Previous && FindPreviousType(name, guid)) return guid;
    CoCreateGuid(&guid);
    return guid;
  }
  bool FindPreviousType(const std::string& name, GUID& guid) {
    OleText wide = ToOle(name);
    enum { kRoom = 16 };
    ITypeInfo* infos[kRoom] = {};
    MEMBERID ids[kRoom] = {};
    // FindName takes the room in this variable and returns the number of matches in it. The hash
    // value 0 lets the library compute the hash itself.
    USHORT found = kRoom;
    if (FAILED(Previous->FindName(Ole(wide), 0, infos, ids, &found))) return false;
    bool have = false;
    // The loop runs on after a match because each type info that FindName returned carries a
    // reference to release.
    for (USHORT i = 0; i < found; ++i) {
      // A member of that name answers its type; only the type itself counts.
      if (!have && infos[i] && ids[i] == MEMBERID_NIL) {
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(infos[i]->GetTypeAttr(&attr)) && attr) {
          guid = attr->guid;
          have = true;
          infos[i]->ReleaseTypeAttr(attr);
        }
      }
      if (infos[i]) infos[i]->Release();
    }
    return have;
  }

  // ---- types
  ICreateTypeInfo* NewType(const std::string& name, TYPEKIND kind, const GUID& guid) {
    OleText wide = ToOle(name);
    ICreateTypeInfo* type = nullptr;
    if (FAILED(Lib->CreateTypeInfo(Ole(wide), kind, &type)) || !type) return nullptr;
    Held.push_back(type);
    TypeNames.insert(Lower(name));
    type->SetGuid(guid);
    return type;
  }
  static ITypeInfo* InfoOf(ICreateTypeInfo* type) {
    ITypeInfo* info = nullptr;
    if (FAILED(type->QueryInterface(IID_ITypeInfo, (void**)&info))) return nullptr;
    info->Release();  // the builder keeps it alive; Held owns the reference
    return info;
  }
  // A null target answers false, so a standard interface that could not be loaded leaves out the
  // link without ending the generation.
  bool RefTo(ICreateTypeInfo* type, ITypeInfo* target, HREFTYPE& ref) {
    return target && SUCCEEDED(type->AddRefTypeInfo(target, &ref));
  }

  void AddApplicationInterface() {
    ICreateTypeInfo* type = NewType("IZelkApplication", TKIND_INTERFACE, Out.m_InterfaceGuid);
    if (!type) return;
    type->SetDocString((LPOLESTR)kInterfaceDoc);
    HREFTYPE base;
    if (RefTo(type, Dispatch, base)) {
      type->AddImplType(0, base);
      type->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
    }
    // Dual means callers may use the vtable or IDispatch; this is why the functions below are pure
    // virtual, return HRESULT and hand their value back through a last parameter.
    type->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);

    HREFTYPE self;
    TYPEDESC appPointer[3] = {};  // IZelkApplication**
    // The getter returns this very interface, so the type needs a reference to itself before its
    // own functions can be described.
    if (RefTo(type, InfoOf(type), self)) {
      appPointer[0].vt = VT_PTR;
      appPointer[0].lptdesc = &appPointer[1];
      appPointer[1].vt = VT_PTR;
      appPointer[1].lptdesc = &appPointer[2];
      appPointer[2].vt = VT_USERDEFINED;
      appPointer[2].hreftype = self;
    }
    TYPEDESC dispPointer[2] = {};  // IDispatch**
    dispPointer[0].vt = VT_PTR;
    dispPointer[0].lptdesc = &dispPointer[1];
    // VT_DISPATCH already stands for IDispatch*, so one VT_PTR in front makes IDispatch**. The
    // user-defined interface above needs two.
    dispPointer[1].vt = VT_DISPATCH;

    ELEMDESC appParams[1] = {};
    // Just the head of the chain is copied; it still points into appPointer, which must therefore
    // live until AddFuncDesc has read it.
    appParams[0].tdesc = appPointer[0];
    appParams[0].paramdesc.wParamFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
    ELEMDESC instanceParams[2] = {};
    instanceParams[0].tdesc.vt = VT_BSTR;
    instanceParams[0].paramdesc.wParamFlags = PARAMFLAG_FIN;
    instanceParams[1].tdesc = dispPointer[0];
    instanceParams[1].paramdesc.wParamFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

    struct Getter {
      ELEMDESC* params;
      SHORT count;
      // The member's own name comes first, then its parameters, hence the count + 1 passed below:
      // 2 names for Application, 3 for Instance.
      const char16_t* names[3];
      const char16_t* doc;
    } getters[] = {
        {appParams, 1, {u"Application", u"refApp"}, kApplicationDoc},
        {instanceParams, 2, {u"Instance", u"NameZelkObject", u"zelkObject"}, kInstanceDoc},
    };
    UINT index = 0;
    for (Getter& g : getters) {
      FUNCDESC fd = {};
      // LayOut assigns the member ids of an interface. Dispatch types get theirs by hand in
      // AddMembers.
      fd.memid = MEMBERID_NIL;
      fd.funckind = FUNC_PUREVIRTUAL;
      fd.invkind = INVOKE_PROPERTYGET;
      fd.callconv = CC_STDCALL;
      fd.cParams = g.count;
      fd.lprgelemdescParam = g.params;
      fd.elemdescFunc.tdesc.vt = VT_HRESULT;
      // A refused function does not use up its index, so the next one takes it and the indexes
      // stay without gaps.
      if (FAILED(type->AddFuncDesc(index, &fd))) continue;
      type->SetFuncAndParamNames(index, (LPOLESTR*)g.names, (UINT)g.count + 1);
      type->SetFuncDocString(index, (LPOLESTR)g.doc);
      index++;
    }
    type->LayOut();

    ICreateTypeInfo* coclass = NewType("ZelkApplication", TKIND_COCLASS, Out.m_CoClassGuid);
    if (!coclass) return;
    coclass->SetDocString((LPOLESTR)kCoClassDoc);
    // Marks the application object, whose members a client may use without naming the object.
    coclass->SetTypeFlags(TYPEFLAG_FAPPOBJECT);
    HREFTYPE implemented;
    if (RefTo(coclass, InfoOf(type), implemented)) {
      coclass->AddImplType(0, implemented);
      coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
    }
    coclass->LayOut();
  }

  // ---- classes
  bool IsListed(const std::string& name) const {
    // The comparison minds case, unlike the lookups in Described and TypeNames.
    for (const std::string& listed : ClassNames)
      if (listed == name) return true;
    return false;
  }
  int32_t IndexOf(const std::string& name) {
    Variable text;
    text = name.c_str();
    Variable answer;
    // -1 stands for a failed call as well as for an answer that is no number; TypeOfParameter then
    // drops the method.
    if (!CallServer("GetClassIndex", text, answer) || !answer.IsNumber()) return -1;
    return answer.GetLongNumb();
  }
  std::string ClassComment() {
    Variable answer;
    std::string text;
    if (CallServer("GetClassComment", Variable(ClassIndex), answer)) TextOf(answer, text);
    return text;
  }

  // The dispatch interface of the class's methods, described first when
  // it was not yet.
  void DescribeClass(const std::string& name) {
    if (name.empty() || Described.count(Lower(name))) return;
    // A class Foo gives the control library _DFoo, FooEvents and the coclass Foo; the server
    // library gets a single dispatch type Foo.
    std::string methodsName = Control ? "_D" + name : name;
    // The name may belong to a type that is no class of the server: in the server library a class
    // called ZelkApplication is skipped, since AddApplicationInterface has taken that name.
    if (TypeNames.count(Lower(methodsName))) return;
    GeneratedClass generated;
    generated.Name = name;
    generated.Interface = GuidOf(methodsName);
    std::string comment = ClassComment();
    ICreateTypeInfo* methods = NewDispatch(methodsName, generated.Interface, comment);
    if (!methods) return;
    // Registered before its members are read, which ends cycles. If A has a method taking B and B
    // one taking A, describing B finds A here and refers to it although A is still being filled;
    // otherwise the two would describe each other without end.
    Described[Lower(name)] = InfoOf(methods);
    size_t slot = Out.m_Classes.size();
    Out.m_Classes.push_back(generated);
    AddMembers(methods, "GetMethodList", "GetMethodsComments", name);
    methods->LayOut();
    if (!Control) return;

    GeneratedClass& entry = Out.m_Classes[slot];
    std::string eventsName = name + "Events";
    entry.Events = GuidOf(eventsName);
    ICreateTypeInfo* events = NewDispatch(eventsName, entry.Events, std::string());
    if (events) {
      AddMembers(events, "GetEventList", "GetEventComments", name);
      events->LayOut();
    }
    entry.CoClass = GuidOf(name);
    ICreateTypeInfo* coclass = NewType(name, TKIND_COCLASS, entry.CoClass);
    if (!coclass) return;
    coclass->SetTypeFlags(TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL);
    if (!comment.empty()) {
      OleText doc = ToOle(comment);
      coclass->SetDocString(Ole(doc));
    }
    HREFTYPE ref;
    if (RefTo(coclass, InfoOf(methods), ref)) {
      coclass->AddImplType(0, ref);
      coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
    }
    // The source flag says that the control calls this interface and its client implements it. It
    // is the default for events, as entry 0 is for methods. Without an events type the coclass has
    // its methods interface alone.
    if (events && RefTo(coclass, InfoOf(events), ref)) {
      coclass->AddImplType(1, ref);
      coclass->SetImplTypeFlags(1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    }
    coclass->LayOut();
  }

  ICreateTypeInfo* NewDispatch(const std::string& name, const GUID& guid, const std::string& comment) {
    ICreateTypeInfo* type = NewType(name, TKIND_DISPATCH, guid);
    if (!type) return nullptr;
    if (!comment.empty()) {
      OleText doc = ToOle(comment);
      type->SetDocString(Ole(doc));
    }
    HREFTYPE ref;
    RefTo(type, Unknown, ref);
    type->SetTypeFlags(TYPEFLAG_FDISPATCHABLE);
    return type;
  }

  // One parameter's type from its keyword list; false when the method
  // cannot be described (a class that is not exposed).
  struct ParamType {
    // Each level points at the next one inside the same record, so a filled record must not be
    // moved or copied. Three levels cover the longest chains: pointer, pointer, interface, or
    // pointer, array, VARIANT.
    TYPEDESC Levels[3] = {};
    USHORT Flags = PARAMFLAG_FIN;
  };
  // Reads the words up to the first one that names a type. Words it does not know are passed over,
  // and a list without a type word means VARIANT. KWD_REFERENCE followed by KWD_LONG becomes a
  // pointer to VT_I4, flagged in and out.
  bool TypeOfParameter(ICreateTypeInfo* owner, const std::vector<std::string>& words, ParamType& out) {
    VARTYPE vt = VT_VARIANT;
    bool byRef = false, decided = false, userDefined = false;
    HREFTYPE ref = 0;
    for (size_t i = 0; i < words.size() && !decided; ++i) {
      const std::string& w = words[i];
      if (w == "KWD_REFERENCE") {
        byRef = true;
      } else if (w == "KWD_POINTER") {
        ZelkError(ERR_WRONG_PARAMETERS, kPointerParameter);
        byRef = true;
      } else if (w == "KWD_LONG") {
        vt = VT_I4, decided = true;
      } else if (w == "KWD_NUMBER" || w == "KWD_FLOAT") {
        vt = VT_R8, decided = true;
      } else if (w == "KWD_BOOLEAN") {
        vt = VT_BOOL, decided = true;
      } else if (w == "KWD_ANY") {
        vt = VT_VARIANT, decided = true;
      } else if (w == "KWD_OBJECT") {
        decided = true;
        // The class name is the word after KWD_OBJECT. If there is none, the empty name fails the
        // test below and the method is left out.
        std::string cls = i + 1 < words.size() ? words[i + 1] : std::string();
        if (cls == "BaseString" || cls == "String" || cls == "WString") {
          vt = VT_BSTR;
        } else if (cls == "Vector") {
          vt = VT_SAFEARRAY;
        } else if (cls == "MFont" || (Control && cls == "MBmp")) {
          ITypeInfo* info = nullptr;
          // Fonts and pictures use the standard dispatch interfaces. When the library or the
          // interface cannot be had, the parameter falls back to VARIANT and the method is kept.
          if (OleLib) OleLib->GetTypeInfoOfGuid(cls == "MFont" ? IID_IFontDisp : IID_IPictureDisp, &info);
          if (info && SUCCEEDED(owner->AddRefTypeInfo(info, &ref))) userDefined = true;
          if (info) info->Release();
          vt = userDefined ? VT_USERDEFINED : VT_VARIANT;
        } else {
          if (cls.empty() || !IsListed(cls)) return false;
          int32_t index = IndexOf(cls);
          if (index == -1) return false;
          // DescribeClass fetches comments by ClassIndex. The outer class still needs its own
          // index afterwards, for instance to ask for its event comments, so it is restored.
          int32_t saved = ClassIndex;
          ClassIndex = index;
          DescribeClass(cls);
          ClassIndex = saved;
          // Looked up again because DescribeClass can return without registering anything, as when
          // the type name was already taken.
          auto it = Described.find(Lower(cls));
          if (it == Described.end() || FAILED(owner->AddRefTypeInfo(it->second, &ref))) return false;
          vt = VT_USERDEFINED;
          userDefined = true;
        }
      }
    }
    TYPEDESC* t = out.Levels;
    int level = 0;
    if (userDefined) {
      // A pointer to the interface, and one more level by reference.
      if (byRef) {
        t[level].vt = VT_PTR;
        t[level].lptdesc = &t[level + 1];
        level++;
      }
      t[level].vt = VT_PTR;
      t[level].lptdesc = &t[level + 1];
      t[level + 1].vt = VT_USERDEFINED;
      t[level + 1].hreftype = ref;
    } else {
      if (byRef) {
        t[level].vt = VT_PTR;
        t[level].lptdesc = &t[level + 1];
        level++;
      }
      t[level].vt = vt;
      // An array descriptor has to name its element type, here VARIANT, in the next level.
      if (vt == VT_SAFEARRAY) {
        t[level].lptdesc = &t[level + 1];
        t[level + 1].vt = VT_VARIANT;
      }
    }
    out.Flags = byRef ? (PARAMFLAG_FIN | PARAMFLAG_FOUT) : PARAMFLAG_FIN;
    return true;
  }

  // The server is asked for the members by class name but for their comments by ClassIndex. The
  // two answers are matched by position; missing comments leave members undocumented, while a
  // missing member list leaves the type empty.
  void AddMembers(ICreateTypeInfo* type, const char* listMethod, const char* commentMethod, const std::string& cls) {
    Variable className;
    className = cls.c_str();
    Variable list, comments;
    std::vector<std::string> texts, docs;
    std::vector<bool> isText, hasDoc;
    if (!CallServer(listMethod, className, list) || !TextsOf(list, texts, &isText)) return;
    if (CallServer(commentMethod, Variable(ClassIndex), comments)) TextsOf(comments, docs, &hasDoc);
    std::set<std::string> names;
    // Counts the functions accepted, while m counts the texts of the list. If the second of three
    // texts is rejected, the third becomes function 1 with member id 2 and still takes its comment
    // from docs[2].
    UINT index = 0;
    for (size_t m = 0; m < texts.size(); ++m) {
      if (!isText[m]) continue;
      std::string name;
      std::vector<std::vector<std::string>> params;
      if (!ParseSignature(texts[m], name, params)) continue;
      // The builder refuses a second member of one name after the function
      // is in; refusing it here keeps the index free.
      if (name.empty() || names.count(Lower(name))) continue;

      // Sized once and filled in place, since growing the vector would move the records and break
      // the pointers between their levels.
      std::vector<ParamType> types(params.size());
      bool ok = true;
      for (size_t i = 0; i < params.size() && ok; ++i) ok = TypeOfParameter(type, params[i], types[i]);
      // One parameter that cannot be described drops the whole method rather than giving it a
      // wrong signature.
      if (!ok) continue;
      std::vector<ELEMDESC> elems(params.size());
      for (size_t i = 0; i < params.size(); ++i) {
        elems[i].tdesc = types[i].Levels[0];
        elems[i].paramdesc.wParamFlags = types[i].Flags;
      }
      FUNCDESC fd = {};
      // A dispatch type needs explicit ids. They start at 1 because 0 is DISPID_VALUE, the default
      // member. They follow the order of accepted methods, so adding or dropping one shifts the
      // ids behind it.
      fd.memid = (MEMBERID)(index + 1);
      fd.funckind = FUNC_DISPATCH;
      fd.invkind = INVOKE_FUNC;
      fd.callconv = CC_CDECL;
      fd.cParams = (SHORT)params.size();
      fd.lprgelemdescParam = elems.empty() ? nullptr : elems.data();
      fd.elemdescFunc.tdesc.vt = VT_VARIANT;
      fd.elemdescFunc.paramdesc.wParamFlags = PARAMFLAG_FOUT;
      if (FAILED(type->AddFuncDesc(index, &fd))) continue;

      std::vector<OleText> wideNames;
      wideNames.push_back(ToOle(name));
      for (size_t i = 0; i < params.size(); ++i) wideNames.push_back(ToOle("param" + std::to_string(i)));
      std::vector<LPOLESTR> namePointers;
      // Pointers are taken after the list is complete: a growing vector moves its strings, and
      // short ones keep their characters inside the object.
      for (OleText& w : wideNames) namePointers.push_back(Ole(w));
      type->SetFuncAndParamNames(index, namePointers.data(), (UINT)namePointers.size());
      if (m < docs.size() && hasDoc[m]) {
        OleText doc = ToOle(docs[m]);
        type->SetFuncDocString(index, Ole(doc));
      }
      // Recorded after success, so a later signature of the same name gets its turn when this one
      // was refused.
      names.insert(Lower(name));
      index++;
    }
  }

  // The parser's reading of a signature text.
  bool ParseSignature(const std::string& text, std::string& name, std::vector<std::vector<std::string>>& params) {
    Variable signature;
    signature = text.c_str();
    VarRegister arg(signature);
    Variable answer;
    bool ran = Call(Parser, "SetProg", &arg, 1, answer);
    arg.Clear();
    std::string word;
    // The parser reports a text it cannot read by the answer "ERROR" from a call that itself
    // succeeded, so both are tested.
    if (!ran || (TextOf(answer, word) && word == "ERROR")) return false;
    Variable got;
    if (!Call(Parser, "GetName", nullptr, 0, got) || !TextOf(got, name)) return false;
    if (!Call(Parser, "GetNumParam", nullptr, 0, got) || !got.IsNumber()) return false;
    int32_t count = got.GetLongNumb();
    if (count < 0) return false;
    // All parameters are copied out before any type is worked out, because TypeOfParameter may
    // describe another class and so load other signatures into the same parser.
    params.clear();
    for (int32_t i = 0; i < count; ++i) {
      if (!Call(Parser, i == 0 ? "GetFirstParam" : "GetNextParam", nullptr, 0, got)) return false;
      std::vector<std::string> words;
      // An answer that is no Vector leaves the words empty, and the parameter is then described as
      // a VARIANT passed in.
      TextsOf(got, words);
      params.push_back(words);
    }
    return true;
  }
};

TypeLibGenerator::TypeLibGenerator(Processor* processor, const char* libraryPath, const char* previousPath,
                                   TypeLibVariant variant)
    : m_pProcessor(processor), m_Variant(variant) {
  // The constructor does the whole work; without a processor or a library path nothing is
  // generated.
  if (m_pProcessor && libraryPath && *libraryPath) Generate(libraryPath, previousPath);
}

TypeLibGenerator::~TypeLibGenerator() {}

void TypeLibGenerator::Generate(const char* libraryPath, const char* previousPath) {
  Build b(*this, m_pProcessor);
  if (previousPath && *previousPath) {
    OleText previous = ToOle(previousPath);
    // The previous library is optional: one that cannot be loaded counts as none, and new GUIDs
    // are made.
    if (FAILED(LoadTypeLib(Ole(previous), &b.Previous))) b.Previous = nullptr;
  }
  if (b.Previous) {
    TLIBATTR* attr = nullptr;
    if (SUCCEEDED(b.Previous->GetLibAttr(&attr)) && attr) {
      m_LibraryGuid = attr->guid;
      b.Previous->ReleaseTLibAttr(attr);
    } else {
      CoCreateGuid(&m_LibraryGuid);
    }
  } else {
    CoCreateGuid(&m_LibraryGuid);
  }
  if (m_Variant == TypeLibVariant::Server) {
    m_InterfaceGuid = b.GuidOf("IZelkApplication");
    m_CoClassGuid = b.GuidOf("ZelkApplication");
  }

  // The parser lives in the library module; load it when the application
  // did not.
  const char* parserClass = ParserClassName(m_Variant);
  if (!m_pProcessor->IsClass(parserClass)) m_pProcessor->LoadDLL("zelkcom.dll");
  // Asked again because loading the module may fail or may not bring the class.
  if (!m_pProcessor->IsClass(parserClass)) return;
  m_pProcessor->MakeInstance(b.Parser, parserClass, nullptr, 0);
  const char* serverClass = ServerClassName(m_Variant);
  if (!m_pProcessor->IsClass(serverClass)) return;
  b.Server = m_pProcessor->GetClassMember(serverClass, "Server");
  if (!b.Server) return;
  b.Server = b.Server->FollowIndirect();
  Variable name;
  if (!b.CallServer("GetNamesSever", name) || !TextOf(name, m_ServerName)) {
    m_ServerName.clear();
    return;
  }

  OleText path = ToOle(libraryPath);
  // This creates the library in memory under that path; the file is written by SaveAllChanges at
  // the end, so a return before that writes none.
  if (FAILED(CreateTypeLib(SYS_WIN32, Ole(path), &b.Lib)) || !b.Lib) {
    b.Lib = nullptr;
    return;
  }
  // The standard library must load, but either of its two interfaces may be missing: RefTo then
  // leaves that reference out.
  if (FAILED(LoadTypeLib((LPCOLESTR)u"stdole32.tlb", &b.Standard)) || !b.Standard) {
    b.Standard = nullptr;
    return;
  }
  if (FAILED(b.Standard->GetTypeInfoOfGuid(IID_IUnknown, &b.Unknown))) b.Unknown = nullptr;
  if (FAILED(b.Standard->GetTypeInfoOfGuid(IID_IDispatch, &b.Dispatch))) b.Dispatch = nullptr;
  if (FAILED(LoadTypeLib((LPCOLESTR)u"olepro32.dll", &b.OleLib))) b.OleLib = nullptr;

  OleText libName = ToOle(m_ServerName);
  OleText libDoc = ToOle(m_ServerName + " Type Library");
  b.Lib->SetGuid(m_LibraryGuid);
  b.Lib->SetLcid(0);
  b.Lib->SetVersion(1, 0);
  b.Lib->SetName(Ole(libName));
  b.Lib->SetDocString(Ole(libDoc));

  // Comes before the classes so that its two type names are taken first.
  if (m_Variant == TypeLibVariant::Server) b.AddApplicationInterface();

  Variable list;
  // Without a class list the library is still saved, holding what was added before.
  if (b.CallServer("GetClassListNames", list) && TextsOf(list, b.ClassNames)) {
    for (size_t i = 0; i < b.ClassNames.size(); ++i) {
      // The position in the list is the server's index of the class. Elements that were no text
      // arrive as empty names, which DescribeClass skips, so the later positions stay right.
      b.ClassIndex = (int32_t)i;
      b.DescribeClass(b.ClassNames[i]);
    }
  }
  m_bSaved = SUCCEEDED(b.Lib->SaveAllChanges());
}

}  // namespace zkhost
