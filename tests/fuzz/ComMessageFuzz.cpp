// libFuzzer entry point for the message decoder of the local-server
// transport: every input is read as a frame head and as call arguments (by
// reference allowed), then as an exception record. A value it accepts must
// write back out; every object reference the reader made must have been
// released again once the values are cleared.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>

#include "com/remote/ComMessage.h"

namespace {

using namespace zk::comremote;

class Counted : public IUnknown {
 public:
  long refs = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ULONG(++refs); }
  ULONG Release() override { return ULONG(--refs); }
};

// Every reference names the one counted object; id 0 is refused.
class OneObject : public ObjectMarshal {
 public:
  Counted object;
  HRESULT Export(IUnknown*, REFIID iid, ObjectRef* ref) override {
    *ref = {RefOwner::Sender, 1, iid};
    return S_OK;
  }
  HRESULT Import(const ObjectRef& ref, void** out) override {
    if (ref.objectId == 0) return RPC_E_INVALID_DATA;
    object.AddRef();
    *out = &object;
    return S_OK;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  FrameHead head;
  const uint8_t* body;
  size_t bodySize;
  DecodeHead(data, size, &head, &body, &bodySize);

  OneObject marshal;
  {
    MessageReader r(data, size, &marshal);
    ByRefCells cells;
    VARIANT args[4];
    int read = 0;
    while (read < 4 && r.Variant(&args[read], &cells) == S_OK) ++read;
    for (int i = 0; i < read; ++i) {
      MessageWriter w(&marshal);
      if (FAILED(w.Variant(args[i], true))) std::abort();
      VariantClear(&args[i]);
    }
  }
  if (marshal.object.refs != 0) std::abort();

  MessageReader r(data, size);
  EXCEPINFO info;
  if (r.Excepinfo(&info) == S_OK) {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
  return 0;
}
