// The property description of the type-information code, as the property
// list calls it. Until that code is linked beside the window code, these
// weak forms describe no property; its full forms win once it is there.
#include "ComObj.h"

__attribute__((weak)) int ComDeclare::CreateFunction(ITypeInfo*, FUNCDESC*, Processor*, const char*, const char*,
                                                      Variable*, int) {
  return 0;
}

__attribute__((weak)) int ComDeclare::CreateFunction(ITypeInfo*, VARDESC*, Processor*, const char*, int,
                                                      Variable*) {
  return 0;
}
