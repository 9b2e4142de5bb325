// The process-wide list of declared COM classes: a heap Vector of
// {class name, ComDeclare address} pairs behind one holder. The scripts
// that search and extend it run under the global lock; creating and
// freeing it are the hosts' start-up and shut-down steps (and the first
// construction by ProgID), so neither needs a processor.
//
// A host that never frees it (any host that does not know this module) would
// keep it to the end of the process, so the first creation also arranges for
// it to be freed then: registered with atexit after the run time has started,
// it runs before the run time's own statics are destroyed (and, from inside
// this library, when the library is unloaded).
#include <stdlib.h>

#include <mutex>

#include "ComModule.h"
#include "ComObj.h"

ComDeclareListDll* ComObj::GlobalList = nullptr;
int ComObj::RunConstructor = 0;

extern "C" __attribute__((visibility("default"))) void CreateComObjGlobalList() {
  if (ComObj::GlobalList) return;
  static std::once_flag atExit;
  std::call_once(atExit, [] { atexit(FreeComObjGlobalList); });
  Variable* list = new Variable;
  list->Init(ZV_VECTOR, 0);
  ComObj::GlobalList = new ComDeclareListDll{list};
}

extern "C" __attribute__((visibility("default"))) void FreeComObjGlobalList() {
  ComDeclareListDll* holder = ComObj::GlobalList;
  ComObj::GlobalList = nullptr;
  if (!holder) return;
  if (Variable* list = holder->list) {
    Variable* elements = list->IsVector() ? list->GetArray() : nullptr;
    const int32_t count = elements ? list->GetDim() : 0;
    for (int32_t i = 0; i < count; ++i) {
      Variable& pair = elements[i];
      Variable* entries = pair.IsVector() ? pair.GetArray() : nullptr;
      if (!entries || pair.GetDim() < 2 || !IsNumberType(entries[1].GetType())) continue;
      const uint32_t address = static_cast<uint32_t>(entries[1].GetLongNumb());
      delete reinterpret_cast<ComDeclare*>(static_cast<uintptr_t>(address));
    }
    list->Clear();
    delete list;
  }
  delete holder;
}
