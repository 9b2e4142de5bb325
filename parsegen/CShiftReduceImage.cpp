// The parser image: the table, the production records and the terminal
// names. A parser read from it is complete but has no grammar, so it can
// build no further state and its nonterminals have no names.
#include "CShiftReduce.h"
#include "parse_image.h"

namespace {

enum : uint32_t {
  kRecordBytes = 18,    // without the leaves
  kConstantBytes = 8,   // without the name
};

CParseTable::class_exception DamagedImage() { return CParseTable::class_exception(CParseTable::kBadImage); }

// A record as the parse loop and the tree builders rely on it: a
// nonterminal on the left, a right side no longer than any production,
// leaves on that right side.
bool SoundRecord(const prod_action& record) {
  if (record.left >= 0 || record.length > static_cast<uint32_t>(kMaxRightSide)) return false;
  for (int32_t i = 0; i < record.leaves.Length(); ++i) {
    int32_t leaf = record.leaves.Data()[i];
    if (leaf < 1 || leaf > static_cast<int32_t>(record.length)) return false;
  }
  return true;
}

// Whether every reduce of the table names a production that has a record.
bool ReducesExist(const CParseTable& table, int32_t records) {
  for (int32_t s = 0; s < table.Count(); ++s) {
    const action_set& actions = table.State(s).actions;
    for (int32_t i = 0; i < actions.Length(); ++i) {
      int32_t action = actions.Data()[i].second;
      if (action < 0 && action != kAccept && ReducedProduction(action) >= records) return false;
    }
  }
  return true;
}

}  // namespace

void CShiftReduce::RequireTables() {
  if (mode == kNotConstructed) throw class_exception(kEmptyParser);
  if (mode == kLazy) BuildAll();
}

uint32_t CShiftReduce::ImageSize() {
  RequireTables();
  uint32_t size = table.ImageSize() + 4;
  for (int32_t p = 0; p < actions.Length(); ++p) size += kRecordBytes + actions.At(p).leaves.Length();
  size += 4;
  for (int32_t i = 0; i < constants.ItemCount(); ++i) size += kConstantBytes + constants.ItemAt(i)->KeyLength - 1;
  return size;
}

void CShiftReduce::WriteImage(unsigned char*& cursor) {
  RequireTables();
  table.WriteImage(cursor);
  image_writer out(cursor);
  out.U32(static_cast<uint32_t>(actions.Length()));
  for (int32_t p = 0; p < actions.Length(); ++p) {
    const prod_action& record = actions.At(p);
    out.U32(record.kind);
    out.U16(static_cast<uint16_t>(record.left));
    out.U32(record.length);
    out.U32(record.code);
    out.U32(static_cast<uint32_t>(record.leaves.Length()));
    out.Bytes(record.leaves.Data(), static_cast<uint32_t>(record.leaves.Length()));
  }
  out.U32(static_cast<uint32_t>(constants.ItemCount()));
  for (int32_t i = 0; i < constants.ItemCount(); ++i) {
    const CHashTableItem* item = constants.ItemAt(i);
    out.U32(static_cast<uint32_t>(item->value));
    out.U32(static_cast<uint32_t>(item->KeyLength - 1));
    out.Bytes(item->Key, static_cast<uint32_t>(item->KeyLength - 1));
  }
}

void CShiftReduce::ReadImage(const unsigned char*& cursor, const unsigned char* end) {
  // Everything is read and checked aside and taken over only when the whole
  // image is sound, so a damaged image never leaves a half-read parser.
  const unsigned char* at = cursor;
  CParseTable readTable;
  readTable.ReadImage(at, end);

  image_reader in(at, end, DamagedParserImage);
  int32_t r = in.I32();
  if (r <= 0 || r > kMaxProductions || !in.Fits(static_cast<uint32_t>(r), kRecordBytes)) throw DamagedImage();
  parsegen::vector<prod_action> records(8);
  for (int32_t p = 0; p < r; ++p) {
    prod_action record;
    record.kind = in.U32();
    record.left = static_cast<int16_t>(in.U16());
    record.length = in.U32();
    record.code = in.U32();
    uint32_t m = in.U32();
    const unsigned char* leaves = in.Bytes(m);
    for (uint32_t i = 0; i < m; ++i) record.leaves.Add(static_cast<char>(leaves[i]));
    if (!SoundRecord(record)) throw DamagedImage();
    records.Add(record);
  }
  if (!ReducesExist(readTable, r)) throw DamagedImage();

  ConstSymTable readConstants;
  int32_t c = in.I32();
  if (c > 0) {
    if (!in.Fits(static_cast<uint32_t>(c), kConstantBytes)) throw DamagedImage();
    for (int32_t i = 0; i < c; ++i) {
      int32_t value = in.I32();
      uint32_t k = in.U32();
      const unsigned char* bytes = in.Bytes(k);
      // The name ends at its first zero byte, as a table key does.
      uint32_t used = 0;
      while (used < k && bytes[used]) ++used;
      string_t<char> name;
      name.Append(reinterpret_cast<const char*>(bytes), static_cast<int32_t>(used));
      readConstants.Add(name.CStr(), value);
    }
  }

  grammar.Clear();
  table.Adopt(readTable);
  actions.Swap(records);
  constants.Clear();
  for (int32_t i = 0; i < readConstants.ItemCount(); ++i) {
    const CHashTableItem* item = readConstants.ItemAt(i);
    constants.Add(item->Key, item->value);
  }
  mode = kComplete;
  cursor = in.Position();
  Reset();
}
