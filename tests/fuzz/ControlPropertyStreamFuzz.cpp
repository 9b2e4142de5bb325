// libFuzzer entry point for the reader of the controls' property streams
// (the stream form of IPersistStreamInit): every input is read as a whole
// stream, and once more behind a correct header whose count is the first
// byte, so that the fuzzer reaches the entries. A stream it accepts must
// write back, entry by entry through the saving exchange, to exactly its
// own bytes (the form has no slack) and be read by a loading exchange; a
// damaged one must be refused without reading outside the input.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "afx/OleControlExchange.h"

namespace {

void Check(const std::vector<uint8_t>& bytes) {
  std::vector<AfxPropStream::Entry> entries;
  if (!AfxPropStream::Parse(bytes.data(), bytes.size(), &entries)) {
    if (!entries.empty()) std::abort();
    return;
  }
  CStreamSaveExchange save(0);
  for (AfxPropStream::Entry& e : entries) {
    const VARIANT& v = e.value;
    SHORT s = v.iVal;
    LONG l = v.lVal;
    BOOL b = v.boolVal ? TRUE : FALSE;
    double d = v.dblVal;
    std::u16string t = v.vt == VT_BSTR ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : std::u16string();
    void* value = v.vt == VT_I2 ? static_cast<void*>(&s) : v.vt == VT_I4 ? static_cast<void*>(&l)
                  : v.vt == VT_BOOL ? static_cast<void*>(&b) : v.vt == VT_R8 ? static_cast<void*>(&d)
                  : static_cast<void*>(&t);
    if (!save.ExchangeProp(e.name.c_str(), v.vt, value)) std::abort();
  }
  const std::string written = save.Bytes();
  if (written.size() != bytes.size() || std::memcmp(written.data(), bytes.data(), bytes.size()) != 0) std::abort();
  CStreamLoadExchange load(&entries);
  std::u16string text;
  SHORT number = 0;
  load.ExchangeProp(u"DirPath", VT_BSTR, &text);
  load.ExchangeProp(u"Width", VT_I2, &number);
  AfxPropStream::Clear(&entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // Copies of exactly the input's length, so that any read past it is seen.
  Check(std::vector<uint8_t>(data, data + size));
  if (size == 0) return 0;
  std::vector<uint8_t> sealed(AfxPropStream::kMagic, AfxPropStream::kMagic + 8);
  const uint32_t count = data[0], length = static_cast<uint32_t>(size - 1);
  const uint8_t head[] = {1, 0,
                          uint8_t(count), 0, 0, 0,
                          uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
  sealed.insert(sealed.end(), head, head + sizeof head);
  sealed.insert(sealed.end(), data + 1, data + size);
  Check(sealed);
  return 0;
}
