// Property exchange: the PX_* functions, the stream form of the properties
// (its reader and writer) and the exchanges of streams, property bags and
// reset.
#include "OleControlExchange.h"

#include <cstring>

namespace {

// The length goes along with the text, so embedded zeros survive. The result is null when memory
// runs out, and the caller owns it, here through the VARIANT it is stored in.
BSTR NewBstr(const std::u16string& text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// A null BSTR reads as an empty text, as is usual for BSTRs. The string is only copied; the caller
// still frees it.
std::u16string FromBstr(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// Reads little-endian values off a byte range; every read checks the bytes
// left first.
struct Reader {
  const BYTE* at;
  size_t left;
  // A read that does not fit consumes nothing, so at and left stay in step even after a failure.
  bool Take(void* out, size_t n) {
    if (n > left) return false;
    std::memcpy(out, at, n);
    at += n;
    left -= n;
    return true;
  }
  bool Word(WORD* v) {
    // The low byte comes first whatever the host's order: bytes 34 12 give 0x1234.
    BYTE b[2];
    if (!Take(b, 2)) return false;
    *v = static_cast<WORD>(b[0] | (b[1] << 8));
    return true;
  }
  bool Dword(DWORD* v) {
    BYTE b[4];
    if (!Take(b, 4)) return false;
    *v = DWORD(b[0]) | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16) | (DWORD(b[3]) << 24);
    return true;
  }
  bool Units(std::u16string* text, DWORD count) {
    // Dividing left avoids doubling an untested count, which could overflow. The test also comes
    // before resize, so a damaged count cannot ask for a huge allocation. With 5 bytes left, at
    // most 2 units pass, and the Word calls below cannot fail.
    if (count > left / 2) return false;
    text->resize(count);
    for (DWORD i = 0; i < count; ++i) {
      WORD unit = 0;
      Word(&unit);
      (*text)[i] = static_cast<char16_t>(unit);
    }
    return true;
  }
};

void PutWord(std::string* out, WORD v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void PutDword(std::string* out, DWORD v) {
  // Lowest byte first, matching Reader::Dword: 0x12345678 is written as 78 56 34 12.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Writes no length and no terminator; the caller puts the count in front, as Reader::Units needs
// it.
void PutUnits(std::string* out, const std::u16string& text) {
  for (char16_t c : text) PutWord(out, static_cast<WORD>(c));
}

// Copies a C++ value of type vt into a fresh VARIANT and back.
bool ToVariant(VARTYPE vt, const void* value, VARIANT* out) {
  VariantInit(out);
  out->vt = vt;
  switch (vt) {
    case VT_I2: out->iVal = *static_cast<const SHORT*>(value); return true;
    case VT_I4: out->lVal = *static_cast<const LONG*>(value); return true;
    // BOOL and VARIANT_BOOL differ in width and in their true value: any nonzero BOOL becomes
    // VARIANT_TRUE, which is -1.
    case VT_BOOL: out->boolVal = *static_cast<const BOOL*>(value) ? VARIANT_TRUE : VARIANT_FALSE; return true;
    case VT_R8: out->dblVal = *static_cast<const double*>(value); return true;
    case VT_BSTR:
      out->bstrVal = NewBstr(*static_cast<const std::u16string*>(value));
      if (!out->bstrVal) {
        // With vt still VT_BSTR the variant would claim a string it does not have; VT_EMPTY leaves
        // the caller nothing to clear.
        out->vt = VT_EMPTY;
        return false;
      }
      return true;
    default: out->vt = VT_EMPTY; return false;
  }
}

// Converts a stored value to vt and stores it in the C++ value; a value
// that does not convert leaves it unchanged.
bool FromVariant(const VARIANT& in, VARTYPE vt, void* value) {
  // The conversion goes into a local variant, so the stored one is only read. A stored VT_I4 of
  // 70000 asked for as VT_I2 overflows, VariantChangeType fails and the C++ value keeps what it
  // had.
  VARIANT v;
  VariantInit(&v);
  if (FAILED(VariantChangeType(&v, const_cast<VARIANT*>(&in), 0, vt))) return false;
  switch (vt) {
    case VT_I2: *static_cast<SHORT*>(value) = v.iVal; break;
    case VT_I4: *static_cast<LONG*>(value) = v.lVal; break;
    case VT_BOOL: *static_cast<BOOL*>(value) = v.boolVal ? TRUE : FALSE; break;
    case VT_R8: *static_cast<double*>(value) = v.dblVal; break;
    case VT_BSTR: *static_cast<std::u16string*>(value) = FromBstr(v.bstrVal); break;
    // The conversion may have succeeded for a type not handled here, so the variant is cleared on
    // this path too.
    default: VariantClear(&v); return false;
  }
  VariantClear(&v);
  return true;
}

const char16_t kVersionName[] = u"_Version";

}  // namespace

// ---- PX ------------------------------------------------------------------------

BOOL CPropExchange::ExchangeVersion(DWORD* version, DWORD controlVersion, BOOL) {
  // The version travels as an ordinary VT_I4 property. The casts between DWORD and LONG keep all
  // 32 bits.
  LONG stored = static_cast<LONG>(controlVersion);
  if (loading_) {
    // Without a stored version the data counts as being of the control's own version.
    if (!ExchangeProp(kVersionName, VT_I4, &stored)) stored = static_cast<LONG>(controlVersion);
  } else {
    ExchangeProp(kVersionName, VT_I4, &stored);
  }
  // Later exchanges of the same run see this version, so a control exchanges its version before
  // the properties that depend on it.
  version_ = static_cast<DWORD>(stored);
  if (version) *version = version_;
  return TRUE;
}

// The value passes as a void pointer, so the VARTYPE given here must match the C++ type exactly:
// ExchangeProp casts by it alone. On loading, FALSE means that the value was not replaced, and the
// caller's default stays.
BOOL PX_Short(CPropExchange* px, LPCOLESTR name, SHORT& value) { return px->ExchangeProp(name, VT_I2, &value); }
BOOL PX_Long(CPropExchange* px, LPCOLESTR name, LONG& value) { return px->ExchangeProp(name, VT_I4, &value); }
BOOL PX_Bool(CPropExchange* px, LPCOLESTR name, BOOL& value) { return px->ExchangeProp(name, VT_BOOL, &value); }
BOOL PX_Double(CPropExchange* px, LPCOLESTR name, double& value) { return px->ExchangeProp(name, VT_R8, &value); }
BOOL PX_String(CPropExchange* px, LPCOLESTR name, std::u16string& value) {
  return px->ExchangeProp(name, VT_BSTR, &value);
}

// ---- the stream form -------------------------------------------------------------

namespace AfxPropStream {

void Clear(std::vector<Entry>* entries) {
  for (Entry& e : *entries) VariantClear(&e.value);
  entries->clear();
}

bool Parse(const BYTE* data, size_t size, std::vector<Entry>* entries) {
  entries->clear();
  // Entries are collected in a local vector and handed over only when the whole range has parsed,
  // so a failure leaves the caller's vector empty, not half filled.
  Reader r{data, size};
  char magic[8];
  WORD format;
  DWORD count, length;
  if (!r.Take(magic, 8) || std::memcmp(magic, kMagic, 8) != 0) return false;
  if (!r.Word(&format) || format != kFormatVersion) return false;
  if (!r.Dword(&count) || !r.Dword(&length)) return false;
  // The header takes 18 bytes (8 magic, 2 format, 4 count, 4 length), so a range of 26 bytes must
  // state a length of 8. Truncated data and trailing bytes both fail here.
  if (count > kMaxEntries || length != r.left) return false;
  std::vector<Entry> parsed;
  // Only finished entries need freeing: the entry being read gets its type after its value is
  // complete, so it owns no string at any point where fail is called.
  auto fail = [&parsed]() {
    Clear(&parsed);
    return false;
  };
  for (DWORD i = 0; i < count; ++i) {
    Entry e;
    VariantInit(&e.value);
    WORD nameLength, vt;
    if (!r.Word(&nameLength) || nameLength == 0 || !r.Units(&e.name, nameLength) || !r.Word(&vt)) return fail();
    // Names are exchanged as texts ending at their first 0.
    if (e.name.find(u'\0') != std::u16string::npos) return fail();
    switch (vt) {
      case VT_I2: {
        WORD v;
        if (!r.Word(&v)) return fail();
        e.value.vt = VT_I2;
        e.value.iVal = static_cast<SHORT>(v);
        break;
      }
      case VT_BOOL: {
        WORD v;
        if (!r.Word(&v) || (v != 0 && v != 0xFFFF)) return fail();
        e.value.vt = VT_BOOL;
        e.value.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      }
      case VT_I4: {
        DWORD v;
        if (!r.Dword(&v)) return fail();
        e.value.vt = VT_I4;
        e.value.lVal = static_cast<LONG>(v);
        break;
      }
      case VT_R8: {
        BYTE b[8];
        if (!r.Take(b, 8)) return fail();
        // Going from the last byte down leaves b[0] in the lowest bits, whatever the host's order.
        // The bits are then copied, not cast, into the double.
        unsigned long long bits = 0;
        for (int k = 7; k >= 0; --k) bits = (bits << 8) | b[k];
        e.value.vt = VT_R8;
        std::memcpy(&e.value.dblVal, &bits, 8);
        break;
      }
      case VT_BSTR: {
        DWORD units;
        std::u16string text;
        if (!r.Dword(&units) || units > kMaxText || !r.Units(&text, units)) return fail();
        e.value.bstrVal = NewBstr(text);
        if (!e.value.bstrVal) return fail();
        e.value.vt = VT_BSTR;
        break;
      }
      default: return fail();
    }
    parsed.push_back(std::move(e));
  }
  // Bytes left here mean that the count is lower than what the body holds.
  if (r.left != 0) return fail();
  *entries = std::move(parsed);
  return true;
}

}  // namespace AfxPropStream

// ---- exchanges -------------------------------------------------------------------

CStreamSaveExchange::CStreamSaveExchange(DWORD version) {
  loading_ = FALSE;
  version_ = version;
}

BOOL CStreamSaveExchange::ExchangeProp(LPCOLESTR name, VARTYPE vt, void* value) {
  // The name must not be null. Its size has to fit the WORD in front of it, and Parse refuses an
  // empty name, so neither case is written.
  std::u16string text(name);
  if (text.empty() || text.size() > 0xFFFF) return FALSE;
  // The entry is built apart and appended only when complete, so a refused value leaves body_ and
  // count_ as they were. The name "A" with the VT_I2 value 5 gives 01 00 41 00 02 00 05 00: name
  // length, name, type, value.
  std::string entry;
  PutWord(&entry, static_cast<WORD>(text.size()));
  PutUnits(&entry, text);
  PutWord(&entry, vt);
  switch (vt) {
    case VT_I2: PutWord(&entry, static_cast<WORD>(*static_cast<SHORT*>(value))); break;
    case VT_BOOL: PutWord(&entry, *static_cast<BOOL*>(value) ? 0xFFFF : 0); break;
    case VT_I4: PutDword(&entry, static_cast<DWORD>(*static_cast<LONG*>(value))); break;
    case VT_R8: {
      unsigned long long bits;
      std::memcpy(&bits, value, 8);
      for (int k = 0; k < 8; ++k) entry.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
      break;
    }
    case VT_BSTR: {
      const std::u16string& s = *static_cast<std::u16string*>(value);
      // Parse rejects the whole stream over one longer text, so the limit is kept on saving as
      // well.
      if (s.size() > AfxPropStream::kMaxText) return FALSE;
      PutDword(&entry, static_cast<DWORD>(s.size()));
      PutUnits(&entry, s);
      break;
    }
    default: return FALSE;
  }
  if (count_ >= AfxPropStream::kMaxEntries) return FALSE;
  body_ += entry;
  ++count_;
  return TRUE;
}

std::string CStreamSaveExchange::Bytes() const {
  // The header comes last because count and body length are known only after all exchanges. One
  // entry of 8 bytes gives 26 bytes in all.
  std::string out(AfxPropStream::kMagic, 8);
  PutWord(&out, AfxPropStream::kFormatVersion);
  PutDword(&out, count_);
  PutDword(&out, static_cast<DWORD>(body_.size()));
  return out + body_;
}

CStreamLoadExchange::CStreamLoadExchange(std::vector<AfxPropStream::Entry>* entries) : entries_(entries) {
  loading_ = TRUE;
  // One flag per entry, by index: the vector is borrowed and must neither go away nor change size
  // while this exchange is in use.
  taken_.assign(entries->size(), false);
}

BOOL CStreamLoadExchange::ExchangeProp(LPCOLESTR name, VARTYPE vt, void* value) {
  const std::u16string wanted(name);
  for (size_t i = 0; i < entries_->size(); ++i) {
    if (taken_[i] || (*entries_)[i].name != wanted) continue;
    // The entry is marked before its conversion, so one that does not convert is still used up,
    // and the next exchange of that name goes on to the following entry.
    taken_[i] = true;
    return FromVariant((*entries_)[i].value, vt, value) ? TRUE : FALSE;
  }
  return FALSE;
}

// The bag and the log are kept without a reference of their own; the caller holds them while the
// exchange runs.
CBagExchange::CBagExchange(IPropertyBag* bag, IErrorLog* log, BOOL loading, DWORD version) : bag_(bag), log_(log) {
  loading_ = loading;
  version_ = version;
}

BOOL CBagExchange::ExchangeProp(LPCOLESTR name, VARTYPE vt, void* value) {
  VARIANT v;
  if (loading_) {
    VariantInit(&v);
    // The type set beforehand tells the bag which type is wanted. FromVariant still converts,
    // since a bag may answer with another one.
    v.vt = vt;
    if (FAILED(bag_->Read(name, &v, log_))) {
      VariantClear(&v);
      return FALSE;
    }
    BOOL ok = FromVariant(v, vt, value) ? TRUE : FALSE;
    VariantClear(&v);
    return ok;
  }
  if (!ToVariant(vt, value, &v)) return FALSE;
  HRESULT hr = bag_->Write(name, &v);
  // The bag does not take over the variant, so a string made by ToVariant is freed here whether or
  // not the write succeeded.
  VariantClear(&v);
  return SUCCEEDED(hr) ? TRUE : FALSE;
}

CResetExchange::CResetExchange(DWORD version) {
  // A reset runs as a load in which no property is found. ExchangeVersion therefore yields the
  // control's own version, and the PX_ calls leave their values alone.
  loading_ = TRUE;
  version_ = version;
}
