// BuiltinLibraries.h: the type libraries the layer carries itself, so that
// they load by name on every machine without a file: "stdole32.tlb" (the
// standard library, version 1.0: IUnknown, IDispatch and the records their
// functions take) and the library of "olepro32.dll" (the same library at
// version 2.0, with the picture and font interfaces, OLE_COLOR and
// OLE_TRISTATE added). Both are built once per process through the layer's
// own builder and shared. The picture library is what the build writes into
// the resources of olepro32.so; LoadTypeLib reads it from there and uses the
// one built here only when that module cannot be found.
#ifndef ZELK_PLATFORM_COM_TYPELIB_BUILTINLIBRARIES_H
#define ZELK_PLATFORM_COM_TYPELIB_BUILTINLIBRARIES_H

#include "platform/wincomauto.h"

#include <string>

namespace zk {
namespace typelib {

// The library named by a file name without folder ("stdole32.tlb",
// "olepro32.dll", either case), a reference added; TYPE_E_CANTLOADLIBRARY
// for other names.
HRESULT BuiltinLibrary(const std::u16string& fileName, ITypeLib** out);
// The picture and font library (stdole 2.0), as built here.
HRESULT PictureLibrary(ITypeLib** out);
// Whether a file name without folder names the picture library's module
// ("olepro32.dll", "olepro32.so" or "olepro32", either case).
bool IsPictureModuleName(const std::u16string& fileName);

}  // namespace typelib
}  // namespace zk

#endif
