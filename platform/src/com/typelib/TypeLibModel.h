// TypeLibModel.h: the plain data a type library holds, apart from the COM
// objects that show it.
//
// A library is a list of types; a type holds its functions, variables and
// implemented types as values (no pointers into other records), so the
// builder, the file reader and writer and the queries all work on the same
// copyable structures. A TYPEDESC chain (pointer to safe array of ...) is
// kept as a vector of levels, outermost first, so it can be copied and
// compared without walking pointers. Types of other libraries are never
// held by pointer in the model: a reference names the library GUID, its
// version and the type GUID, which is what the file keeps and what crosses
// processes; the COM objects resolve it when it is read.
#ifndef ZELK_PLATFORM_COM_TYPELIB_TYPELIBMODEL_H
#define ZELK_PLATFORM_COM_TYPELIB_TYPELIBMODEL_H

#include "platform/wincomauto.h"

#include <string>
#include <vector>

namespace zk {
namespace typelib {

// One level of a type: VT_PTR and VT_SAFEARRAY continue with the next
// level, VT_CARRAY too (the element type) with its bounds here; a
// VT_USERDEFINED level names a reference of the library by `href`.
struct TypeLevel {
  VARTYPE vt = VT_EMPTY;
  HREFTYPE href = 0;
  std::vector<SAFEARRAYBOUND> bounds;
};
using TypeSpec = std::vector<TypeLevel>;

// A VARIANT owned by the model (a default value or a constant): copies deep,
// clears on destruction.
class OwnedVariant {
 public:
  OwnedVariant() { VariantInit(&value_); }
  OwnedVariant(const OwnedVariant& other) : OwnedVariant() { VariantCopy(&value_, &other.value_); }
  OwnedVariant& operator=(const OwnedVariant& other) {
    if (this != &other) VariantCopy(&value_, &other.value_);
    return *this;
  }
  ~OwnedVariant() { VariantClear(&value_); }
  VARIANT* get() { return &value_; }
  const VARIANT* get() const { return &value_; }

 private:
  VARIANT value_;
};

// A parameter, result or variable type with its PARAMFLAG_* bits.
struct Element {
  TypeSpec type;
  USHORT flags = 0;
  bool hasDefault = false;    // PARAMFLAG_FHASDEFAULT with `defaultValue`
  OwnedVariant defaultValue;
};

struct FuncModel {
  MEMBERID memid = MEMBERID_NIL;
  FUNCKIND funckind = FUNC_PUREVIRTUAL;
  INVOKEKIND invkind = INVOKE_FUNC;
  CALLCONV callconv = CC_STDCALL;
  SHORT cParamsOpt = 0;
  SHORT oVft = 0;                    // set by LayOut for virtual functions
  WORD flags = 0;                    // FUNCFLAG_*
  Element result;
  std::vector<Element> params;
  std::vector<SCODE> scodes;
  std::vector<std::u16string> names; // the function's, then its parameters'
  std::u16string doc;
  DWORD helpContext = 0;
  std::u16string dllName;            // TKIND_MODULE entries
  std::u16string entryName;
};

struct VarModel {
  MEMBERID memid = MEMBERID_NIL;
  VARKIND varkind = VAR_PERINSTANCE;
  WORD flags = 0;                    // VARFLAG_*
  Element element;
  OwnedVariant value;                // VAR_CONST
  ULONG oInst = 0;                   // offset in a record, set by LayOut
  std::u16string name;
  std::u16string doc;
  DWORD helpContext = 0;
};

struct ImplType {
  HREFTYPE href = 0;
  INT flags = 0;                     // IMPLTYPEFLAG_*
};

struct TypeModel {
  std::u16string name;
  GUID guid = GUID_NULL;
  TYPEKIND kind = TKIND_ENUM;
  WORD flags = 0;                    // TYPEFLAG_*
  std::u16string doc;
  DWORD helpContext = 0;
  WORD major = 0;
  WORD minor = 0;
  WORD alignment = 4;
  ULONG sizeInstance = 0;            // set by LayOut
  WORD sizeVft = 0;                  // set by LayOut: 4 bytes a slot
  TypeSpec alias;                    // TKIND_ALIAS
  std::u16string schema;
  USHORT idlFlags = 0;
  std::vector<FuncModel> funcs;
  std::vector<VarModel> vars;
  std::vector<ImplType> impls;
  bool laidOut = false;
};

// Where an HREFTYPE of the library leads. `asDispatch` tells which view of
// a dual interface was referred to (the dispatch view or the interface).
struct RefTarget {
  bool local = true;
  UINT index = 0;                    // local: the type's index in the library
  bool asDispatch = false;
  GUID library = GUID_NULL;          // other library: its GUID and version
  WORD major = 0;
  WORD minor = 0;
  GUID type = GUID_NULL;             // and the type's GUID
};

struct LibraryModel {
  std::u16string name;
  GUID guid = GUID_NULL;
  LCID lcid = 0;
  SYSKIND syskind = SYS_WIN32;
  WORD major = 0;
  WORD minor = 0;
  WORD flags = 0;                    // LIBFLAG_*
  std::u16string doc;
  std::u16string helpFile;
  DWORD helpContext = 0;
  std::vector<TypeModel> types;
  std::vector<RefTarget> refs;       // indexed by HREFTYPE
};

// A dual interface shows two views: a dispatch interface and a vtable one.
inline bool IsDual(const TypeModel& t) {
  return (t.kind == TKIND_INTERFACE || t.kind == TKIND_DISPATCH) && (t.flags & TYPEFLAG_FDUAL);
}

// Case-blind comparison of names (ASCII and Latin-1 letters), as type
// libraries look names up.
bool SameName(const std::u16string& a, const OLECHAR* b);
bool SameName(const std::u16string& a, const std::u16string& b);

// The model of a TYPEDESC chain; false for a chain too deep or malformed.
bool SpecFromTypeDesc(const TYPEDESC& td, TypeSpec* out);

// Bytes of a value of the type inside a record, 0 when not known here.
ULONG PlainSizeOf(VARTYPE vt);

}  // namespace typelib
}  // namespace zk

#endif
