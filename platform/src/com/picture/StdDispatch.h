// What the standard picture and font objects share for their dispatch
// side: a table of named properties, and a small type description that
// answers the interface's GUID and those names.
//
// The objects expose fixed properties by DISPID (DISPID_PICT_* and
// DISPID_FONT_*), so GetIDsOfNames is served from one table per interface.
// GetTypeInfo answers the interface's description from the picture and
// font library ("olepro32.dll"); should that library be missing, a small
// description made from the same table tells which interface the object is
// (the GUID in TYPEATTR), the member names and their DISPIDs, and answers
// E_NOTIMPL for the rest.
#pragma once

#include "platform/wincomauto.h"
#include "platform/wincompicture.h"

namespace zkcom {

struct DispMember {
  const char* name;  // compared without case
  DISPID id;
};

struct DispTable {
  const IID* iid;             // the dispatch interface's GUID
  const char* interfaceName;  // "IPictureDisp", "IFontDisp"
  const DispMember* members;
  UINT count;
};

extern const DispTable kPictureDispTable;
extern const DispTable kFontDispTable;

// The DISPIDs of the names, DISP_E_UNKNOWNNAME (and DISPID_UNKNOWN for each
// name not found) when one is not in the table. Only the first name is a
// member; named arguments are never taken, so the others are unknown.
HRESULT DispIdsOfNames(const DispTable& table, LPOLESTR* names, UINT count, DISPID* ids);

// A new type description of the table (one reference), or null.
ITypeInfo* NewDispTypeInfo(const DispTable& table);

// The value of a property put: the one argument (named DISPID_PROPERTYPUT
// or positional) changed to vt into *out. DISP_E_BADPARAMCOUNT without one
// argument; the change's failure (DISP_E_TYPEMISMATCH, ...) otherwise, with
// *argErr set to 0.
HRESULT PutArgument(DISPPARAMS* params, VARTYPE vt, VARIANT* out, UINT* argErr);

}  // namespace zkcom
