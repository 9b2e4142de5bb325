/*
 * Gives the handlers their common ground: error reports, access to arguments and results, table
 * images, pixel bytes and 16-bit gray curves. Arguments and results are first followed to the
 * variable they name, and the table functions then work on that object's string bytes. Reports go
 * through the cached module handle, which is the key to the error base. The curve builders differ
 * only in the comparison, levels and ramp rule they pass to one shared template.
 */
#include "LutFrame.h"

#include <stdio.h>

#include <new>

#include "BufferView.h"
#include "Owner.h"
#include "ZVConnect.h"

const char kPixelText[] = "offset = %d, pixel value = 0x%04x";
const char kColourText[] = "offset = %d, pixel value = (0x%02x, 0x%02x, 0x%02x)";
const char kWordText[] = "offset = %d, pixel value = 0x%04x(%d,%d,%d)";

namespace {

// The handle the loader gave this library, looked up by its file name once
// the loader has it (there is no process-attach call here).
HMODULE ModuleHandle = 0;

}  // namespace

HMODULE LutModule() {
  // The lookup is repeated on each call until it succeeds; after that the cached handle is
  // answered.
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("pixeltables");
  return ModuleHandle;
}

void ReportLutError(int code, const char* text) {
  Owner* owner = GetOwner();
  if (!owner) return;
  uint16_t base = owner->GetErrorOffset(LutModule());
  if (base == 0xFFFF) {
    char line[256];
    snprintf(line, sizeof line, "LUT ERROR: %d, \r\n", code);
    OutputDebugStringA(line);
    return;
  }
  if (base == 0) return;
  if (text)
    ZelkError(base + code, const_cast<char*>(text));
  else
    ZelkError(base + code);
}

void ReportPixel(int32_t offset, int32_t value) {
  char text[256];
  // The cast makes a negative value print as its 32-bit pattern: -1 appears as 0xffffffff.
  snprintf(text, sizeof text, kPixelText, static_cast<int>(offset), static_cast<unsigned>(value));
  ReportLutError(VALUE_OUT_OF_RANGE, text);
}

Processor* HandlerProcessor(void* context) {
  // The context must have been stored as an Engine pointer, because the cast from void* is
  // unchecked. An engine that is no Processor falls back to the owner, and the result can still be
  // null.
  Processor* p = context ? dynamic_cast<Processor*>(static_cast<Engine*>(context)) : nullptr;
  if (!p) p = dynamic_cast<Processor*>(GetOwner());
  return p;
}

// Follows one level only; a pointer to a pointer yields the inner pointer.
Variable& Followed(Variable& v) {
  if (IsIndirectType(v.GetType())) return *v.GetPointer();
  return v;
}

Variable& ResultTarget(VarRegister& result) { return Followed(result.GetVar()); }

Image ImageOf(const Variable& object) {
  Image image;
  image.At = reinterpret_cast<uint8_t*>(object.GetData());
  image.Len = image.At ? object.GetLen() : 0;
  // A negative length becomes 0, so the entry counts derived from it are never negative.
  if (image.Len < 0) image.Len = 0;
  return image;
}

Image ResizeImage(Variable& object, int32_t n) {
  if (n < 0) return Image();
  object.SetLen(n);
  // The image is read afresh after SetLen, as the bytes may have moved, and a length other than n
  // counts as failure.
  Image image = ImageOf(object);
  if (image.Len != n) return Image();
  return image;
}

int32_t BaseLineOf(Variable& object) { return object("BaseLine").GetLongNumb(); }

void SetBaseLine(Variable& object, int32_t value) { object("BaseLine") = static_cast<int>(value); }

void CopyBaseLine(Variable& to, Variable& from) {
  Variable value = from("BaseLine");
  to("BaseLine") = value;
  value.Clear();
}

// Where char is signed, byte 200 reaches the script as -56.
void ReturnChar(VarRegister& result, uint8_t byte) { result = static_cast<char>(byte); }

void ReturnBytes(VarRegister& result, const uint8_t* bytes, int32_t n) {
  Variable& target = ResultTarget(result);
  target.Init(ZV_VECTOR, n);
  Variable* at = target.GetArray();
  // Writes only when the vector really has n elements; otherwise the target stays as Init left it.
  if (!at || target.GetDim() != n) return;
  for (int32_t i = 0; i < n; ++i) at[i] = static_cast<int>(bytes[i]);
}

uint8_t* GetPixelSource(Variable& value, int32_t* length) {
  *length = 0;
  Variable* v = &value;
  if (v->GetType() & ZV_POINTER) v = v->GetPointer();
  if (v->GetType() == ZV_STRING) {
    uint8_t* data = reinterpret_cast<uint8_t*>(v->GetData());
    *length = data ? v->GetLen() : 0;
    return data;
  }
  if (v->GetType() != ZV_OBJECT) return nullptr;
  uint8_t* bytes = nullptr;
  int32_t n = 0;
  // On failure the length is still the 0 set at the start, so callers never see a count without
  // bytes.
  if (ZkBufferBytes(*v, &bytes, &n) != kBufferConnected || !bytes || n < 0) return nullptr;
  *length = n;
  return bytes;
}

namespace {

// The curve over n entries given the entry comparison and the two run
// values G (ramp ends) and F (later run levels); a ramp is drawn only when
// the rule admits its end values.
template <class Same, class ValueG, class ValueF, class RampRule>
uint16_t* Curve(int32_t n, Same same, ValueG G, ValueF F, RampRule rampAllowed) {
  // Example for the gray table 10, 10, 20, 20, 20, 20, 30, 30: G gives 160, 321 and 481, F gives
  // 480 for the last run, and the curve is 160, 160, 160, 240, 321, 401, 480, 480.
  if (n <= 0) return nullptr;
  uint16_t* g = new (std::nothrow) uint16_t[n];
  if (!g) return nullptr;
  auto runEnd = [&](int32_t start) {
    int32_t e = start + 1;
    while (e < n && same(start, e)) ++e;
    return e;
  };
  auto fill = [&](int32_t from, int32_t to, int32_t value) {
    for (int32_t i = from; i < to; ++i) g[i] = static_cast<uint16_t>(value);
  };
  auto ramp = [&](int32_t from, int32_t to, int32_t low, int32_t high) {
    // When from equals to, the loop does not run, so the division by to - from never meets 0.
    if (!rampAllowed(low, high)) return;
    for (int32_t i = from; i < to; ++i)
      g[i] = static_cast<uint16_t>(low + static_cast<int64_t>(i - from) * (high - low) / (to - from));
  };
  int32_t e1 = runEnd(0);
  fill(0, e1, G(0));
  if (e1 == n) return g;
  int32_t s2 = e1, e2 = runEnd(s2);
  fill(s2, e2, G(s2));
  if (e2 == n) return g;
  // The first ramp starts at the second run's first entry, not at the first run's midpoint, so the
  // first run stays flat.
  int32_t mid2 = s2 + (e2 - s2) / 2;
  if (rampAllowed(G(0), G(s2))) {
    ramp(s2, mid2, G(0), G(s2));
    g[mid2] = static_cast<uint16_t>(G(s2));
  }
  int32_t prev = s2;
  for (int32_t c = e2; c < n;) {
    int32_t e = runEnd(c);
    fill(c, e, F(c));
    // Rounding up here and down for cm leaves the middle of an odd run alone: for entries 10 to 14
    // one ramp ends before 12 and the next starts at 13, so 12 keeps F. The last run gets no ramp
    // inside it.
    int32_t pm = prev + (c - prev + 1) / 2;
    int32_t cm = e < n ? c + (e - c) / 2 : c;
    ramp(pm, cm, G(prev), G(c));
    prev = c;
    c = e;
  }
  return g;
}

}  // namespace

uint16_t* BuildGrayCurve(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t n) {
  if (!red || !green || !blue) return nullptr;
  auto sum = [=](int32_t k) { return red[k] + green[k] + blue[k]; };
  return Curve(
      n, [=](int32_t a, int32_t b) { return red[a] == red[b] && green[a] == green[b] && blue[a] == blue[b]; },
      [=](int32_t k) { return sum(k) * 4095 / 765; }, [=](int32_t k) { return sum(k) * 16 / 3; },
      [](int32_t, int32_t) { return true; });
}

uint16_t* BuildGrayCurve(const uint8_t* gray, int32_t n) {
  if (!gray) return nullptr;
  // G is 0 only for gray 0, since gray 1 already gives 16, so the ramp rule tests the table entry
  // itself.
  return Curve(
      n, [=](int32_t a, int32_t b) { return gray[a] == gray[b]; }, [=](int32_t k) { return gray[k] * 4095 / 255; },
      [=](int32_t k) { return gray[k] * 16; }, [](int32_t low, int32_t high) { return low != 0 && high != 0; });
}
