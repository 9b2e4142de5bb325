// Descriptions.h: the TYPEATTR, FUNCDESC, VARDESC and TLIBATTR records the
// queries hand out, made from the model for each call.
//
// A record and everything it points at (TYPEDESC chains, array bounds,
// parameter lists, default values) live in one block that the matching
// Release* call frees. The blocks are kept in a table keyed by the record's
// address, so a release through any type object of the layer finds its
// block, and a pointer the layer never handed out is ignored rather than
// freed.
#ifndef ZELK_PLATFORM_COM_TYPELIB_DESCRIPTIONS_H
#define ZELK_PLATFORM_COM_TYPELIB_DESCRIPTIONS_H

#include "com/typelib/TypeLibModel.h"

namespace zk {
namespace typelib {

FUNCDESC* NewFuncDesc(const FuncModel& f);
VARDESC* NewVarDesc(const VarModel& v);
// The attributes of a type, with the kind, counts and impl-type count the
// view shows.
TYPEATTR* NewTypeAttr(const TypeModel& t, LCID lcid, TYPEKIND kind, WORD cFuncs, WORD cImplTypes, WORD sizeVft);
TLIBATTR* NewLibAttr(const LibraryModel& lib);
// Frees a record made above; false (nothing done) for any other pointer.
bool FreeDescription(const void* record);

// The model of a FUNCDESC or VARDESC the builder is given.
HRESULT FuncFromDesc(const FUNCDESC& d, FuncModel* out);
HRESULT VarFromDesc(const VARDESC& d, VarModel* out);

}  // namespace typelib
}  // namespace zk

#endif
