// libFuzzer entry point for the column buffers of the database extension:
// whatever a driver leaves in a column's area and its length entries (any
// type, size, row count, indicator and bytes), reading the rows must stay
// inside the area and make a value or an empty one. GetData reads through
// the same layout, so this covers it too. The input:
//   byte 0      the SQL type (an index into kTypes, unknown types included)
//   byte 1      rows, 1 to 8
//   bytes 2-3   the column size, 0 to 1023
//   byte 4      decimal digits
//   byte 5      bit 0: unserialize flag; bits 1-2: dbmsKind
//   then        two bytes per row: its length entry (0xffff NULL, 0xfffc no
//               total, otherwise the value), then the bytes of the area
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "OdbcBuffers.h"
#include "Processor.h"
#include "Variable.h"
#include "ZVConnect.h"

// The module's error report, which the buffers call for unknown types; the
// program has no module and drops it.
void ReportModuleError(int32_t, const char*) {}

namespace {

class QuietProcessor : public Processor {
 public:
  explicit QuietProcessor(ZVConnect* registry) : Processor(registry) {}
  void ErrorOutput(const char*) override {}
  void DataOutput(const char*) override {}
};

QuietProcessor* gProcessor = nullptr;

const int16_t kTypes[] = {-11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 91, 99};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Owner::SetIniFileName("/nonexistent/zelk-fuzz.ini");
  gProcessor = new QuietProcessor(new ZVConnect);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > 0x10000) return 0;
  const int16_t type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
  const int32_t rows = 1 + data[1] % 8;
  const OdbcULen columnSize = (data[2] | (data[3] << 8)) % 1024;
  const int16_t digits = static_cast<int8_t>(data[4]);
  const int unSerialize = data[5] & 1;
  const int32_t dbmsKind = (data[5] >> 1) & 3;
  data += 6;
  size -= 6;

  OdbcColumnBuffer column = {};
  const OdbcColumnLayout layout = DescribeColumnLayout(rows, type, columnSize, digits, dbmsKind);
  column.Configure(rows, type, columnSize, digits, unSerialize, dbmsKind);
  if (column.data && column.lengths) {
    for (int32_t r = 0; r < column.rows && size >= 2; ++r) {
      const uint16_t entry = static_cast<uint16_t>(data[0] | (data[1] << 8));
      column.lengths[r] = entry == 0xffff ? -1 : entry == 0xfffc ? -4 : static_cast<OdbcLen>(entry);
      data += 2;
      size -= 2;
    }
    const size_t area = layout.heapBytes ? static_cast<size_t>(layout.heapBytes) : sizeof column.inlineArea;
    memcpy(column.BindTarget(), data, size < area ? size : area);
    for (int32_t r = -1; r <= column.rows; ++r) {
      Variable value;
      column.ReadRow(value, r);
    }
  }
  column.Release();
  gProcessor->ClearErrorStatus();
  return 0;
}
