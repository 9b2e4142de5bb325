// The per-call description records and the models of the ones the builder
// is given.
#include "com/typelib/Descriptions.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zk {
namespace typelib {
namespace {

// Everything one record points at. Deques keep the addresses of their
// elements while they grow.
struct Block {
  // Each New* function fills just one of these four records; its address is both what the caller
  // gets and the key in the table. The others stay zeroed.
  FUNCDESC func{};
  VARDESC var{};
  TYPEATTR attr{};
  TLIBATTR lib{};
  std::deque<TYPEDESC> typedescs;
  // An ARRAYDESC varies in length with its dimensions, so each is a raw zeroed buffer of its own;
  // growing the vector moves only the owning pointers.
  std::vector<std::unique_ptr<BYTE[]>> arrays;
  std::vector<ELEMDESC> params;
  std::deque<PARAMDESCEX> defaults;
  std::vector<SCODE> scodes;
  VARIANT constant;

  // The destructor clears the constant whatever the record's kind, so it has to start as a valid
  // empty VARIANT.
  Block() { VariantInit(&constant); }
  ~Block() {
    VariantClear(&constant);
    for (PARAMDESCEX& d : defaults) VariantClear(&d.varDefaultValue);
  }
};

struct Table {
  std::mutex mutex;
  std::unordered_map<const void*, std::unique_ptr<Block>> blocks;
};

Table& Blocks() {
  static Table* table = new Table;  // outlives every static destructor that might release
  return *table;
}

void Keep(const void* record, std::unique_ptr<Block> block) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Only ownership moves here; the block stays where it is on the heap, so the record's address
  // and the pointers inside it remain valid.
  t.blocks[record] = std::move(block);
}

// Turns the flat list of levels into linked TYPEDESCs, one level per call. For VT_PTR,
// VT_SAFEARRAY, VT_I2, the pointer goes into *out, the safe array into a first deque element and
// VT_I2 into a second, where the recursion ends.
void FillTypeDesc(const TypeSpec& levels, size_t level, Block* b, TYPEDESC* out) {
  *out = TYPEDESC{};
  // A list that stops after a pointer or array level ends in VT_EMPTY instead of being read past
  // its end.
  if (level >= levels.size()) {
    out->vt = VT_EMPTY;
    return;
  }
  const TypeLevel& l = levels[level];
  out->vt = l.vt;
  // The mask drops modifier bits such as VT_BYREF for the choice only; out->vt keeps them.
  switch (l.vt & VT_TYPEMASK) {
    case VT_PTR:
    case VT_SAFEARRAY:
      b->typedescs.emplace_back();
      out->lptdesc = &b->typedescs.back();
      FillTypeDesc(levels, level + 1, b, out->lptdesc);
      break;
    case VT_CARRAY: {
      // Room for one bound is kept even when there are none, though cDims then says 0. With 4-byte
      // pointers the bounds start at byte 12 and take 8 bytes each, so two dimensions need 28
      // bytes.
      size_t dims = l.bounds.empty() ? 1 : l.bounds.size();
      size_t bytes = offsetof(ARRAYDESC, rgbounds) + dims * sizeof(SAFEARRAYBOUND);
      b->arrays.emplace_back(new BYTE[bytes]());
      ARRAYDESC* a = reinterpret_cast<ARRAYDESC*>(b->arrays.back().get());
      a->cDims = USHORT(l.bounds.size());
      for (size_t i = 0; i < l.bounds.size(); ++i) a->rgbounds[i] = l.bounds[i];
      FillTypeDesc(levels, level + 1, b, &a->tdescElem);
      out->lpadesc = a;
      break;
    }
    case VT_USERDEFINED:
      out->hreftype = l.href;
      break;
    default:
      break;
  }
}

void FillElem(const Element& e, Block* b, ELEMDESC* out) {
  *out = ELEMDESC{};
  FillTypeDesc(e.type, 0, b, &out->tdesc);
  out->paramdesc.wParamFlags = e.flags;
  if (e.hasDefault) {
    b->defaults.emplace_back();
    PARAMDESCEX& d = b->defaults.back();
    d.cBytes = sizeof(PARAMDESCEX);
    VariantInit(&d.varDefaultValue);
    // The block gets its own copy, so releasing the record frees no string or object that the
    // model still holds.
    VariantCopy(&d.varDefaultValue, e.defaultValue.get());
    out->paramdesc.pparamdescex = &d;
    // The flag is derived from hasDefault, since ElemFromDesc strips it from the stored flags; it
    // is set only together with the pointer.
    out->paramdesc.wParamFlags |= PARAMFLAG_FHASDEFAULT;
  }
}

// Values a description may carry as a default or a constant: the ones the
// file format can hold.
bool StorableValue(const VARIANT& v) {
  // The whole vt is compared, so a value with VT_BYREF or VT_ARRAY set is refused even when its
  // base type is listed.
  switch (v.vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2:
    case VT_UI4: case VT_UI8: case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
    case VT_BOOL: case VT_ERROR: case VT_HRESULT: case VT_BSTR:
      return true;
    default:
      return false;
  }
}

HRESULT ElemFromDesc(const ELEMDESC& d, bool parameter, Element* out) {
  if (!SpecFromTypeDesc(d.tdesc, &out->type)) return E_INVALIDARG;
  if (!parameter) {
    out->flags = 0;
    return S_OK;
  }
  // hasDefault alone records a default in the model. A description with the flag set but a null
  // pparamdescex is accepted as having none.
  out->flags = d.paramdesc.wParamFlags & USHORT(~PARAMFLAG_FHASDEFAULT);
  out->hasDefault = false;
  if ((d.paramdesc.wParamFlags & PARAMFLAG_FHASDEFAULT) && d.paramdesc.pparamdescex) {
    const VARIANT& value = d.paramdesc.pparamdescex->varDefaultValue;
    if (!StorableValue(value)) return DISP_E_BADVARTYPE;
    HRESULT hr = VariantCopy(out->defaultValue.get(), &value);
    if (FAILED(hr)) return hr;
    out->hasDefault = true;
  }
  return S_OK;
}

}  // namespace

FUNCDESC* NewFuncDesc(const FuncModel& f) {
  auto b = std::make_unique<Block>();
  FUNCDESC& d = b->func;
  d.memid = f.memid;
  d.funckind = f.funckind;
  d.invkind = f.invkind;
  d.callconv = f.callconv;
  d.cParams = SHORT(f.params.size());
  d.cParamsOpt = f.cParamsOpt;
  d.oVft = f.oVft;
  d.wFuncFlags = f.flags;
  // Sized once before any element is filled, so the addresses passed to FillElem and the one
  // stored in lprgelemdescParam stay valid.
  b->params.resize(f.params.size());
  for (size_t i = 0; i < f.params.size(); ++i) FillElem(f.params[i], b.get(), &b->params[i]);
  d.lprgelemdescParam = b->params.empty() ? nullptr : b->params.data();
  FillElem(f.result, b.get(), &d.elemdescFunc);
  b->scodes = f.scodes;
  d.cScodes = SHORT(f.scodes.size());
  d.lprgscode = b->scodes.empty() ? nullptr : b->scodes.data();
  // Taken before the move, which leaves b null.
  FUNCDESC* record = &b->func;
  Keep(record, std::move(b));
  return record;
}

VARDESC* NewVarDesc(const VarModel& v) {
  auto b = std::make_unique<Block>();
  VARDESC& d = b->var;
  d.memid = v.memid;
  d.varkind = v.varkind;
  d.wVarFlags = v.flags;
  FillElem(v.element, b.get(), &d.elemdescVar);
  // lpvarValue and oInst share a union in VARDESC, so varkind decides which one is written.
  if (v.varkind == VAR_CONST) {
    VariantCopy(&b->constant, v.value.get());
    d.lpvarValue = &b->constant;
  } else {
    d.oInst = v.oInst;
  }
  VARDESC* record = &b->var;
  Keep(record, std::move(b));
  return record;
}

TYPEATTR* NewTypeAttr(const TypeModel& t, LCID lcid, TYPEKIND kind, WORD cFuncs, WORD cImplTypes, WORD sizeVft) {
  auto b = std::make_unique<Block>();
  TYPEATTR& a = b->attr;
  a.guid = t.guid;
  a.lcid = lcid;
  a.memidConstructor = MEMBERID_NIL;
  a.memidDestructor = MEMBERID_NIL;
  a.cbSizeInstance = t.sizeInstance;
  a.typekind = kind;
  a.cFuncs = cFuncs;
  a.cVars = WORD(t.vars.size());
  a.cImplTypes = cImplTypes;
  a.cbSizeVft = sizeVft;
  a.cbAlignment = t.alignment;
  a.wTypeFlags = t.flags;
  a.wMajorVerNum = t.major;
  a.wMinorVerNum = t.minor;
  // For other kinds tdescAlias stays zeroed, which reads as VT_EMPTY.
  if (kind == TKIND_ALIAS) FillTypeDesc(t.alias, 0, b.get(), &a.tdescAlias);
  a.idldescType.wIDLFlags = t.idlFlags;
  TYPEATTR* record = &b->attr;
  Keep(record, std::move(b));
  return record;
}

TLIBATTR* NewLibAttr(const LibraryModel& lib) {
  auto b = std::make_unique<Block>();
  TLIBATTR& a = b->lib;
  a.guid = lib.guid;
  a.lcid = lib.lcid;
  a.syskind = lib.syskind;
  a.wMajorVerNum = lib.major;
  a.wMinorVerNum = lib.minor;
  a.wLibFlags = lib.flags;
  TLIBATTR* record = &b->lib;
  Keep(record, std::move(b));
  return record;
}

bool FreeDescription(const void* record) {
  if (!record) return false;
  // Declared outside the inner scope so that it outlives the lock.
  std::unique_ptr<Block> block;
  {
    Table& t = Blocks();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(record);
    // A second release of the same record ends here, unless a newer record has since been given
    // that address.
    if (it == t.blocks.end()) return false;
    block = std::move(it->second);
    t.blocks.erase(it);
  }
  return true;  // the block is freed outside the lock (its variants may release objects)
}

HRESULT FuncFromDesc(const FUNCDESC& d, FuncModel* out) {
  if (d.cParams < 0 || (d.cParams > 0 && !d.lprgelemdescParam)) return E_INVALIDARG;
  if (d.cScodes < 0 || (d.cScodes > 0 && !d.lprgscode)) return E_INVALIDARG;
  // -1 marks a last parameter that gathers the remaining arguments; with two parameters, -1 to 2
  // is accepted.
  if (d.cParamsOpt < -1 || d.cParamsOpt > d.cParams) return E_INVALIDARG;
  out->memid = d.memid;
  out->funckind = d.funckind;
  out->invkind = d.invkind;
  out->callconv = d.callconv;
  out->cParamsOpt = d.cParamsOpt;
  out->oVft = d.oVft;
  out->flags = d.wFuncFlags;
  // From here on a failure leaves *out partly filled, so the caller should use it only on success.
  HRESULT hr = ElemFromDesc(d.elemdescFunc, false, &out->result);
  if (FAILED(hr)) return hr;
  // A result keeps its PARAMFLAG_FOUT/FRETVAL words as given.
  out->result.flags = d.elemdescFunc.paramdesc.wParamFlags & USHORT(~PARAMFLAG_FHASDEFAULT);
  // Fresh elements replace whatever *out held, so no default from earlier use survives.
  out->params.assign(size_t(d.cParams), Element());
  for (SHORT i = 0; i < d.cParams; ++i) {
    hr = ElemFromDesc(d.lprgelemdescParam[i], true, &out->params[size_t(i)]);
    if (FAILED(hr)) return hr;
  }
  out->scodes.assign(d.lprgscode, d.lprgscode + d.cScodes);
  return S_OK;
}

HRESULT VarFromDesc(const VARDESC& d, VarModel* out) {
  out->memid = d.memid;
  out->varkind = d.varkind;
  out->flags = d.wVarFlags;
  HRESULT hr = ElemFromDesc(d.elemdescVar, false, &out->element);
  if (FAILED(hr)) return hr;
  if (d.varkind == VAR_CONST) {
    // A missing value gives E_INVALIDARG, one of a type that cannot be stored DISP_E_BADVARTYPE;
    // the null test comes first because StorableValue takes a reference.
    if (!d.lpvarValue || !StorableValue(*d.lpvarValue)) return d.lpvarValue ? DISP_E_BADVARTYPE : E_INVALIDARG;
    hr = VariantCopy(out->value.get(), d.lpvarValue);
    if (FAILED(hr)) return hr;
  } else {
    out->oInst = d.oInst;
  }
  return S_OK;
}

}  // namespace typelib
}  // namespace zk
