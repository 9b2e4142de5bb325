// SnapshotEnum.h: the part the layer's enumerators share. Each lists a copy
// of its items taken when it was made (so a change of the source never moves
// an enumeration under its caller), behind a cursor that Skip and Reset move
// and Clone copies. A derived enumerator gives only its constructor (what a
// snapshot item holds, such as a reference) and its Next, which fills the
// caller's entries through Fill.
#pragma once

#include "platform/wincomobj.h"

#include <atomic>
#include <utility>
#include <vector>

namespace zk::com {

// Self: the derived class, made by Clone from a copy of the items.
// kNullPointer: what a null output pointer answers (storage enumerators
// answer STG_E_INVALIDPOINTER, the others E_POINTER).
template <class Self, class Interface, const IID& kIid, class Item, HRESULT kNullPointer = E_POINTER>
class SnapshotEnum : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != kIid) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }
  HRESULT Skip(ULONG celt) override {
    size_t left = items_.size() - next_;
    next_ += celt < left ? celt : left;
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Clone(Interface** ppenum) override {
    if (!ppenum) return kNullPointer;
    Self* clone = new Self(items_);
    clone->next_ = next_;
    *ppenum = clone;
    return S_OK;
  }

 protected:
  explicit SnapshotEnum(std::vector<Item> items) : items_(std::move(items)) {}

  // Up to `celt` entries from the cursor on, each written by `fill(item,
  // entry)`; S_FALSE when fewer were left.
  template <class Entry, class Writer>
  HRESULT Fill(ULONG celt, Entry* rgelt, ULONG* pceltFetched, Writer fill) {
    if (!rgelt) return kNullPointer;
    ULONG n = 0;
    for (; n < celt && next_ < items_.size(); ++n, ++next_) fill(items_[next_], rgelt[n]);
    if (pceltFetched) *pceltFetched = n;
    return n == celt ? S_OK : S_FALSE;
  }

  std::vector<Item> items_;
  size_t next_ = 0;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace zk::com
