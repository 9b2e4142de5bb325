// The type-library file: writing the model, and reading it back with every
// count, range and reference checked before it is used.
#include "com/typelib/TypeLibFile.h"

#include "com/typelib/TypeLibStrings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zk {
namespace typelib {
namespace {

// Bounds the levels of one type description: a pointer to a pointer to an integer uses three.
constexpr size_t kMaxTypeLevels = 32;
constexpr size_t kMaxBounds = 64;
// A library file larger than this is not one of ours.
constexpr size_t kMaxFileBytes = 64u << 20;

// Each byte is mixed in before the multiplication, which wraps modulo 2^32. Swapping the two steps
// would give different checksums and make existing files unreadable.
uint32_t Fnv1a(const BYTE* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 16777619u;
  }
  return h;
}

// ---- writing ----

class Writer {
 public:
  std::vector<BYTE> bytes;

  void U8(BYTE v) { bytes.push_back(v); }
  // The low byte goes first whatever the host's byte order: 0x1234 becomes 34 12. The wider
  // writers build on this, so 0x12345678 becomes 78 56 34 12.
  void U16(WORD v) {
    U8(BYTE(v));
    U8(BYTE(v >> 8));
  }
  void U32(DWORD v) {
    U16(WORD(v));
    U16(WORD(v >> 16));
  }
  void U64(ULONGLONG v) {
    U32(DWORD(v));
    U32(DWORD(v >> 32));
  }
  void Guid(const GUID& g) {
    U32(g.Data1);
    U16(g.Data2);
    U16(g.Data3);
    for (BYTE b : g.Data4) U8(b);
  }
  // The length counts UTF-16 units and no terminator is written, so embedded zeros survive. "ab"
  // takes 8 bytes: 4 for the count and 2 for each unit.
  void Str(const std::u16string& s) {
    U32(DWORD(s.size()));
    for (char16_t c : s) U16(WORD(c));
  }
  // A level takes at least 10 bytes (2 + 4 + 4) plus 8 per bound, and ReadSpec relies on that
  // minimum. An empty description is just a zero count.
  void Spec(const TypeSpec& levels) {
    U32(DWORD(levels.size()));
    for (const TypeLevel& l : levels) {
      U16(l.vt);
      U32(l.href);
      U32(DWORD(l.bounds.size()));
      for (const SAFEARRAYBOUND& b : l.bounds) {
        U32(b.cElements);
        U32(DWORD(b.lLbound));
      }
    }
  }
  // The type tag goes first and decides how many bytes follow. No size is stored, so the cases and
  // widths here must match those in ReadValue. Floating-point values and dates are copied as raw
  // bits through the integer members and come back exactly.
  void Value(const VARIANT& v) {
    U16(v.vt);
    switch (v.vt) {
      case VT_I1: case VT_UI1:
        U8(v.bVal);
        break;
      case VT_I2: case VT_UI2: case VT_BOOL:
        U16(v.uiVal);
        break;
      case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: case VT_HRESULT:
        U32(v.ulVal);
        break;
      case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE:
        U64(v.ullVal);
        break;
      case VT_BSTR:
        // The stored length is used so that text after an embedded zero is kept. A null string is
        // written as an empty one.
        Str(v.bstrVal ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : std::u16string());
        break;
      default:
        break;  // VT_EMPTY, VT_NULL: the type alone
    }
  }
  // The shortest element is 7 bytes: an empty type (4), the flags (2) and the default marker (1).
  // ReadFunc uses this minimum for its parameter count.
  void Elem(const Element& e) {
    Spec(e.type);
    U16(e.flags);
    U8(e.hasDefault ? 1 : 0);
    if (e.hasDefault) Value(*e.defaultValue.get());
  }
};

// Fields carry no tags, so the order and widths here must stay in step with ReadFunc. Any change
// to them alters the format. WriteVar and WriteType are bound to their readers in the same way.
void WriteFunc(Writer& w, const FuncModel& f) {
  w.U32(DWORD(f.memid));
  w.U32(DWORD(f.funckind));
  w.U32(DWORD(f.invkind));
  w.U32(DWORD(f.callconv));
  w.U16(WORD(f.cParamsOpt));
  w.U16(WORD(f.oVft));
  w.U16(f.flags);
  w.Elem(f.result);
  w.U32(DWORD(f.params.size()));
  for (const Element& p : f.params) w.Elem(p);
  w.U32(DWORD(f.scodes.size()));
  for (SCODE s : f.scodes) w.U32(DWORD(s));
  w.U32(DWORD(f.names.size()));
  for (const std::u16string& n : f.names) w.Str(n);
  w.Str(f.doc);
  w.U32(f.helpContext);
  w.Str(f.dllName);
  w.Str(f.entryName);
}

void WriteVar(Writer& w, const VarModel& v) {
  w.U32(DWORD(v.memid));
  w.U32(DWORD(v.varkind));
  w.U16(v.flags);
  w.Elem(v.element);
  w.Value(*v.value.get());
  w.U32(v.oInst);
  w.Str(v.name);
  w.Str(v.doc);
  w.U32(v.helpContext);
}

void WriteType(Writer& w, const TypeModel& t) {
  w.Str(t.name);
  w.Guid(t.guid);
  w.U32(DWORD(t.kind));
  w.U16(t.flags);
  w.Str(t.doc);
  w.U32(t.helpContext);
  w.U16(t.major);
  w.U16(t.minor);
  w.U16(t.alignment);
  w.U32(t.sizeInstance);
  w.U16(t.sizeVft);
  w.Spec(t.alias);
  w.Str(t.schema);
  w.U16(t.idlFlags);
  // The mark is stored so that LayOutAll skips the type after it has been read back.
  w.U8(t.laidOut ? 1 : 0);
  w.U32(DWORD(t.funcs.size()));
  for (const FuncModel& f : t.funcs) WriteFunc(w, f);
  w.U32(DWORD(t.vars.size()));
  for (const VarModel& v : t.vars) WriteVar(w, v);
  w.U32(DWORD(t.impls.size()));
  for (const ImplType& i : t.impls) {
    w.U32(i.href);
    w.U32(DWORD(i.flags));
  }
}

// ---- reading ----

// Reads little-endian values; any read past the end, or a count that the
// bytes left cannot hold, sets `bad` and answers zeros from then on.
class Reader {
 public:
  // The bytes are borrowed and must outlive the reader.
  Reader(const BYTE* data, size_t size) : at_(data), end_(data + size) {}

  bool bad = false;
  // Once bad is set nothing is left, so every later read fails too. Parsing code can therefore run
  // on for a while and test bad at chosen points.
  size_t left() const { return bad ? 0 : size_t(end_ - at_); }

  BYTE U8() {
    if (left() < 1) return Fail(), 0;
    return *at_++;
  }
  WORD U16() {
    // The low byte is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated. U32 and U64 do the same.
    WORD lo = U8();
    return WORD(lo | (WORD(U8()) << 8));
  }
  DWORD U32() {
    DWORD lo = U16();
    return lo | (DWORD(U16()) << 16);
  }
  ULONGLONG U64() {
    ULONGLONG lo = U32();
    return lo | (ULONGLONG(U32()) << 32);
  }
  GUID Guid() {
    GUID g;
    g.Data1 = U32();
    g.Data2 = U16();
    g.Data3 = U16();
    for (BYTE& b : g.Data4) b = U8();
    return g;
  }
  // A count of entries each at least `minBytes` long.
  size_t Count(size_t minBytes, size_t limit) {
    DWORD n = U32();
    // Dividing the bytes left avoids the overflow that multiplying the count could cause. With 100
    // bytes left and a minimum of 42, a count of 2 passes and 3 is refused. The result is 0 on
    // failure, so callers can size a container with it at once.
    if (n > limit || (minBytes && n > left() / minBytes)) return Fail(), 0;
    return n;
  }
  std::u16string Str() {
    // A unit takes two bytes, so the string is never sized beyond what the remaining input can
    // fill.
    size_t n = Count(2, 0xFFFFFFFFu);
    std::u16string s;
    if (bad) return s;
    s.resize(n);
    for (size_t i = 0; i < n; ++i) s[i] = char16_t(U16());
    return s;
  }
  void Fail() { bad = true; }

 private:
  const BYTE* at_;
  const BYTE* end_;
};

// Tells whether a level needs another one after it. The by-reference and array flags are masked
// off first.
bool Chains(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  return base == VT_PTR || base == VT_SAFEARRAY || base == VT_CARRAY;
}

// Checks each level as it is read. The number of references must already be known, because
// user-defined types are handles into that table. Zero levels are accepted.
void ReadSpec(Reader& r, size_t refCount, TypeSpec* levels) {
  size_t n = r.Count(10, kMaxTypeLevels);
  levels->assign(n, TypeLevel());
  for (size_t i = 0; i < n && !r.bad; ++i) {
    TypeLevel& l = (*levels)[i];
    l.vt = r.U16();
    l.href = r.U32();
    size_t bounds = r.Count(8, kMaxBounds);
    l.bounds.resize(bounds);
    for (SAFEARRAYBOUND& b : l.bounds) {
      b.cElements = r.U32();
      b.lLbound = LONG(r.U32());
    }
    VARTYPE base = l.vt & VT_TYPEMASK;
    // Flag bits other than by-reference and array are refused.
    if ((l.vt & ~(VT_TYPEMASK | VT_BYREF | VT_ARRAY)) != 0) r.Fail();
    if (base == VT_USERDEFINED && l.href >= refCount) r.Fail();
    // A C array must have at least one bound, and no other type may have any.
    if ((base == VT_CARRAY) != !l.bounds.empty()) r.Fail();
    // A chaining level is followed by the level it points at, and only it.
    if (Chains(l.vt) != (i + 1 < n)) r.Fail();
  }
}

// Clears the old value first, so the variant is empty while the payload is being read.
void ReadValue(Reader& r, VARIANT* v) {
  VariantClear(v);
  VARTYPE vt = r.U16();
  switch (vt) {
    case VT_EMPTY: case VT_NULL:
      break;
    case VT_I1: case VT_UI1:
      v->bVal = r.U8();
      break;
    case VT_I2: case VT_UI2: case VT_BOOL:
      v->uiVal = r.U16();
      break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: case VT_HRESULT:
      v->ulVal = r.U32();
      break;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE:
      v->ullVal = r.U64();
      break;
    case VT_BSTR: {
      std::u16string s = r.Str();
      if (r.bad) return;
      v->bstrVal = NewBstr(s);
      if (!v->bstrVal) return r.Fail();
      break;
    }
    default:
      return r.Fail();
  }
  // The type is set last, and only after a complete read. A failed read leaves the variant empty,
  // so clearing it later does not treat half-read data as a string to free.
  if (!r.bad) v->vt = vt;
}

void ReadElem(Reader& r, size_t refCount, Element* e) {
  ReadSpec(r, refCount, &e->type);
  e->flags = r.U16();
  BYTE hasDefault = r.U8();
  if (hasDefault > 1) r.Fail();
  e->hasDefault = hasDefault == 1;
  if (e->hasDefault) ReadValue(r, e->defaultValue.get());
}

void ReadFunc(Reader& r, size_t refCount, FuncModel* f) {
  f->memid = MEMBERID(r.U32());
  DWORD funckind = r.U32(), invkind = r.U32(), callconv = r.U32();
  if (funckind > FUNC_DISPATCH || callconv >= CC_MAX) r.Fail();
  // The invocation kinds are separate bits (1, 2, 4 and 8), so a range check would let through
  // combinations such as 3.
  if (invkind != INVOKE_FUNC && invkind != INVOKE_PROPERTYGET && invkind != INVOKE_PROPERTYPUT &&
      invkind != INVOKE_PROPERTYPUTREF)
    r.Fail();
  f->funckind = FUNCKIND(funckind);
  f->invkind = INVOKEKIND(invkind);
  f->callconv = CALLCONV(callconv);
  f->cParamsOpt = SHORT(r.U16());
  f->oVft = SHORT(r.U16());
  f->flags = r.U16();
  ReadElem(r, refCount, &f->result);
  size_t params = r.Count(7, 0x7FFF);
  f->params.resize(params);
  for (size_t i = 0; i < params && !r.bad; ++i) ReadElem(r, refCount, &f->params[i]);
  // The value -1 marks a variable argument list. Otherwise it cannot exceed the parameter count,
  // which the 0x7FFF limit above keeps within a SHORT.
  if (f->cParamsOpt < -1 || f->cParamsOpt > SHORT(params)) r.Fail();
  size_t scodes = r.Count(4, 0x7FFF);
  f->scodes.resize(scodes);
  for (SCODE& s : f->scodes) s = SCODE(r.U32());
  // There is room for the function's own name and one per parameter: two parameters allow at most
  // three names.
  size_t names = r.Count(4, params + 1);
  f->names.resize(names);
  for (size_t i = 0; i < names && !r.bad; ++i) f->names[i] = r.Str();
  f->doc = r.Str();
  f->helpContext = r.U32();
  f->dllName = r.Str();
  f->entryName = r.Str();
}

void ReadVar(Reader& r, size_t refCount, VarModel* v) {
  v->memid = MEMBERID(r.U32());
  DWORD varkind = r.U32();
  if (varkind > VAR_DISPATCH) r.Fail();
  v->varkind = VARKIND(varkind);
  v->flags = r.U16();
  ReadElem(r, refCount, &v->element);
  ReadValue(r, v->value.get());
  v->oInst = r.U32();
  v->name = r.Str();
  v->doc = r.Str();
  v->helpContext = r.U32();
}

// Reads one type in the order WriteType wrote it. The kind is range-checked before it is cast to
// the enum.
void ReadType(Reader& r, size_t refCount, TypeModel* t) {
  t->name = r.Str();
  t->guid = r.Guid();
  DWORD kind = r.U32();
  if (kind >= TKIND_MAX) r.Fail();
  t->kind = TYPEKIND(kind);
  t->flags = r.U16();
  t->doc = r.Str();
  t->helpContext = r.U32();
  t->major = r.U16();
  t->minor = r.U16();
  t->alignment = r.U16();
  // Accepts only 1, 2, 4, 8 and 16. A power of two shares no bits with the number below it: 8 & 7
  // is 0, while 12 & 11 is 8 and is refused.
  if (t->alignment == 0 || t->alignment > 16 || (t->alignment & (t->alignment - 1))) r.Fail();
  t->sizeInstance = r.U32();
  t->sizeVft = r.U16();
  ReadSpec(r, refCount, &t->alias);
  t->schema = r.Str();
  t->idlFlags = r.U16();
  BYTE laidOut = r.U8();
  if (laidOut > 1) r.Fail();
  t->laidOut = laidOut == 1;
  // The minimum only has to be a lower bound: the shortest function record is 57 bytes and the
  // shortest variable record 35. Raising it above those sizes would refuse valid files.
  size_t funcs = r.Count(40, 0xFFFF);
  t->funcs.resize(funcs);
  for (size_t i = 0; i < funcs && !r.bad; ++i) ReadFunc(r, refCount, &t->funcs[i]);
  size_t vars = r.Count(30, 0xFFFF);
  t->vars.resize(vars);
  for (size_t i = 0; i < vars && !r.bad; ++i) ReadVar(r, refCount, &t->vars[i]);
  size_t impls = r.Count(8, 0xFFFF);
  t->impls.resize(impls);
  for (ImplType& i : t->impls) {
    i.href = r.U32();
    i.flags = INT(r.U32());
    if (i.href >= refCount) r.Fail();
  }
  // Only coclasses, interfaces and dispinterfaces may list implemented types, and only a coclass
  // may list more than one.
  if (!t->impls.empty() && t->kind != TKIND_COCLASS && t->kind != TKIND_INTERFACE && t->kind != TKIND_DISPATCH)
    r.Fail();
  if (t->impls.size() > 1 && t->kind != TKIND_COCLASS) r.Fail();
}

}  // namespace

// References go before types because the reader needs the size of that table to check the handles
// inside each type.
std::vector<BYTE> WriteLibrary(const LibraryModel& m) {
  Writer body;
  body.Str(m.name);
  body.Guid(m.guid);
  body.U32(m.lcid);
  body.U32(DWORD(m.syskind));
  body.U16(m.major);
  body.U16(m.minor);
  body.U16(m.flags);
  body.Str(m.doc);
  body.Str(m.helpFile);
  body.U32(m.helpContext);
  body.U32(DWORD(m.refs.size()));
  for (const RefTarget& ref : m.refs) {
    body.U8(ref.local ? 1 : 0);
    body.U8(ref.asDispatch ? 1 : 0);
    body.U32(ref.index);
    body.Guid(ref.library);
    body.U16(ref.major);
    body.U16(ref.minor);
    body.Guid(ref.type);
  }
  body.U32(DWORD(m.types.size()));
  for (const TypeModel& t : m.types) WriteType(body, t);

  return SealBody(body.bytes.data(), body.bytes.size());
}

// The header comes to 20 bytes: 8 of magic, two 16-bit fields and two 32-bit ones. The checksum
// covers the body alone, not the header.
std::vector<BYTE> SealBody(const BYTE* body, size_t size) {
  Writer file;
  for (char c : kTypeLibMagic) file.U8(BYTE(c));
  file.U16(kTypeLibVersion);
  file.U16(0);
  file.U32(DWORD(size));
  file.U32(Fnv1a(body, size));
  file.bytes.insert(file.bytes.end(), body, body + size);
  return file.bytes;
}

// The model is built in a local and moved out only after the last check, so on failure the
// caller's object is unchanged.
HRESULT ReadLibrary(const BYTE* data, size_t size, LibraryModel* out) {
  if (!data || size < sizeof kTypeLibMagic) return TYPE_E_INVDATAREAD;
  // The magic is compared before the full header size is required, so a short foreign file is
  // reported as an unsupported format and not as damaged data.
  if (std::memcmp(data, kTypeLibMagic, sizeof kTypeLibMagic) != 0) return TYPE_E_UNSUPFORMAT;
  if (size < kTypeLibHeaderSize) return TYPE_E_INVDATAREAD;
  Reader header(data + sizeof kTypeLibMagic, kTypeLibHeaderSize - sizeof kTypeLibMagic);
  WORD version = header.U16();
  WORD flags = header.U16();
  DWORD length = header.U32();
  DWORD checksum = header.U32();
  if (version != kTypeLibVersion || flags != 0) return TYPE_E_UNSUPFORMAT;
  const BYTE* body = data + kTypeLibHeaderSize;
  // The length must match exactly, so both a truncated file and one with extra bytes at the end
  // are refused before parsing.
  if (length != size - kTypeLibHeaderSize) return TYPE_E_INVDATAREAD;
  if (Fnv1a(body, length) != checksum) return TYPE_E_INVDATAREAD;

  Reader r(body, length);
  LibraryModel m;
  m.name = r.Str();
  m.guid = r.Guid();
  m.lcid = r.U32();
  DWORD syskind = r.U32();
  if (syskind > SYS_WIN64) r.Fail();
  m.syskind = SYSKIND(syskind);
  m.major = r.U16();
  m.minor = r.U16();
  m.flags = r.U16();
  m.doc = r.Str();
  m.helpFile = r.Str();
  m.helpContext = r.U32();
  // A reference record is always 42 bytes: 1 + 1 + 4 + 16 + 2 + 2 + 16.
  size_t refs = r.Count(42, 0xFFFFFF);
  m.refs.resize(refs);
  for (RefTarget& ref : m.refs) {
    BYTE local = r.U8(), asDispatch = r.U8();
    if (local > 1 || asDispatch > 1) r.Fail();
    ref.local = local == 1;
    ref.asDispatch = asDispatch == 1;
    ref.index = r.U32();
    ref.library = r.Guid();
    ref.major = r.U16();
    ref.minor = r.U16();
    ref.type = r.Guid();
  }
  size_t types = r.Count(60, 0xFFFF);
  m.types.resize(types);
  for (size_t i = 0; i < types && !r.bad; ++i) ReadType(r, refs, &m.types[i]);
  // Local indexes can be checked only now, because the type count comes after the references in
  // the body.
  for (const RefTarget& ref : m.refs)
    if (ref.local && ref.index >= types) r.Fail();
  // Bytes left over mean that the records and the body length disagree, which is treated as
  // damage.
  if (r.bad || r.left() != 0) return TYPE_E_INVDATAREAD;
  *out = std::move(m);
  return S_OK;
}

HRESULT WriteLibraryFile(const std::u16string& path, const std::vector<BYTE>& bytes) {
  if (path.empty()) return TYPE_E_IOERROR;
  std::string native = NativePath(path);
  // The temporary file sits in the same directory, since rename replaces the target in one step
  // only within a single file system.
  std::string fresh = native + ".new";
  int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return TYPE_E_IOERROR;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // A write may be interrupted or take only part of the data, so the loop retries or carries on
    // from what is done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  // The data is flushed before the rename, so the final name is not given to contents the system
  // has yet to store.
  bool ok = done == bytes.size() && fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even when an earlier
  // step failed. Its own error also counts as a failed write.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(fresh.c_str(), native.c_str()) != 0) {
    // Removes the unfinished file and leaves the one at the target path as it was.
    unlink(fresh.c_str());
    return TYPE_E_IOERROR;
  }
  return S_OK;
}

HRESULT ReadFileBytes(const std::string& nativePath, std::vector<BYTE>* out) {
  int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TYPE_E_CANTLOADLIBRARY;
  struct stat st;
  // Directories, pipes and devices are refused, as their reported size does not describe data that
  // can be read in this way.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return TYPE_E_CANTLOADLIBRARY;
  }
  // The size is tested before the buffer is allocated. A file of exactly 64 MiB is still accepted.
  if (size_t(st.st_size) > kMaxFileBytes) {
    close(fd);
    return TYPE_E_INVDATAREAD;
  }
  out->resize(size_t(st.st_size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = read(fd, out->data() + done, out->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  // If the file shrank after its size was taken, the buffer is cut to the bytes that arrived,
  // leaving no zero-filled tail.
  out->resize(done);
  return S_OK;
}

}  // namespace typelib
}  // namespace zk
