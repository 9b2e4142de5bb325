/*
 * Numbers parser states in order of creation and finds them again by the bytes of their item sets.
 * FindOrAddState grows the state list and the index together, which lets GetStateItems turn a
 * number back into items; AddState alone makes no index entry. Images carry only gotos and
 * actions: ReadImage fills a separate list and swaps it in once every state has been read.
 */
#include "CParseTable.h"

#include <string.h>

#include "parse_image.h"

namespace {

// A pair is two 16-bit fields, and a state without pairs is still two 32-bit counts, the least
// that any state can occupy.
enum : uint32_t { kPairBytes = 4, kEmptyStateBytes = 8 };

}  // namespace

const char* CParseTable::class_exception::GetMessageText() const {
  switch (code) {
    case kBadImage: return FormatMessage("%s", "Wrong data for unserialize.");
    case kTooManyStates:
      return FormatMessage("Too many parser states: more than %d.", static_cast<int>(kMaxStates));
    default: return UndefinedCode(code);
  }
}

int32_t CParseTable::AddState() {
  if (states.Length() >= kMaxStates) throw class_exception(kTooManyStates);
  states.Add(parse_state());
  return states.Length() - 1;
}

int32_t CParseTable::FindOrAddState(const item_set& items) {
  const char* key = reinterpret_cast<const char*>(items.Data());
  int32_t length = items.Length() * static_cast<int32_t>(sizeof(lr_item));
  if (const CHashTableItem* found = index.LookStr(key, length)) return found->value;
  // The state comes before its index entry, so a refusal for too many states leaves the index
  // untouched.
  int32_t s = AddState();
  try {
    index.AddIndexed(key, length);
  } catch (...) {
    // A state without its index entry could never be found again.
    states.SetLength(s);
    throw;
  }
  return s;
}

void CParseTable::GetStateItems(int32_t s, item_set& out) const {
  out.SetLength(0);
  const CHashTableItem* item = index.ItemAt(static_cast<uint16_t>(s));
  const lr_item* words = reinterpret_cast<const lr_item*>(item->Key);
  int32_t n = item->KeyLength / static_cast<int32_t>(sizeof(lr_item));
  for (int32_t i = 0; i < n; ++i) {
    lr_item x;
    // The key is stored as plain characters, which need not be aligned for an lr_item, so each
    // item is copied out bytewise.
    memcpy(&x, words + i, sizeof x);
    // The key holds the items in set order, so appending keeps the set sorted without a search.
    out.InsertAt(out.Length(), x);
  }
}

void CParseTable::Clear() {
  states.Free();
  index.Clear();
}

// Clear runs first, so the swap leaves the other table with an empty list, and its index must go
// too, as its entries would name states it has lost. Passing the table itself would destroy its
// states.
void CParseTable::Adopt(CParseTable& other) {
  Clear();
  states.Swap(other.states);
  other.index.Clear();
}

uint32_t CParseTable::ImageSize() const {
  uint32_t size = 4;
  for (int32_t s = 0; s < states.Length(); ++s) size += states.At(s).ImageSize();
  return size;
}

void CParseTable::WriteImage(unsigned char*& cursor) const {
  image_writer out(cursor);
  out.U32(static_cast<uint32_t>(states.Length()));
  for (int32_t s = 0; s < states.Length(); ++s) states.At(s).WriteImage(out);
}

void CParseTable::ReadImage(const unsigned char*& cursor, const unsigned char* end) {
  image_reader in(cursor, end, DamagedParserImage);
  int32_t n = in.I32();
  // The sign is tested before the cast, and 1000 states need at least 8000 remaining bytes before
  // any is read.
  if (n <= 0 || n > kMaxStates || !in.Fits(static_cast<uint32_t>(n), kEmptyStateBytes)) {
    throw class_exception(kBadImage);
  }
  parsegen::vector<parse_state> read(8);
  for (int32_t s = 0; s < n; ++s) {
    read.Add(parse_state());
    read.At(s).ReadImage(in, n);
  }
  Clear();
  states.Swap(read);
  cursor = in.Position();
}

void parse_state::WriteImage(image_writer& out) const {
  out.U32(static_cast<uint32_t>(gotos.Length()));
  for (int32_t i = 0; i < gotos.Length(); ++i) {
    // Nonterminal codes are negative and travel as 16-bit patterns: -1 is written as 0xFFFF, and
    // the cast to short in ReadImage restores it.
    out.U16(static_cast<uint16_t>(gotos.Data()[i].first));
    out.U16(gotos.Data()[i].second);
  }
  out.U32(static_cast<uint32_t>(actions.Length()));
  for (int32_t i = 0; i < actions.Length(); ++i) {
    out.U16(static_cast<uint16_t>(actions.Data()[i].first));
    out.U16(static_cast<uint16_t>(actions.Data()[i].second));
  }
}

// stateCount is the count for the whole image, so a pair may lead to a state that has not been
// read yet.
void parse_state::ReadImage(image_reader& in, int32_t stateCount) {
  int32_t g = in.I32();
  if (g < 0 || !in.Fits(static_cast<uint32_t>(g), kPairBytes)) throw class_exception(kBadImage, g);
  for (int32_t i = 0; i < g; ++i) {
    parsegen::pair<short, unsigned short> entry;
    entry.first = static_cast<short>(in.U16());
    entry.second = in.U16();
    if (entry.second >= stateCount) throw class_exception(kBadImage, entry.second);
    gotos.Insert(entry);  // a second pair for one nonterminal is skipped
  }
  int32_t a = in.I32();
  if (a < 0 || !in.Fits(static_cast<uint32_t>(a), kPairBytes)) throw class_exception(kBadImage, a);
  for (int32_t i = 0; i < a; ++i) {
    parsegen::pair<short, short> entry;
    entry.first = static_cast<short>(in.U16());
    entry.second = static_cast<short>(in.U16());
    // With 10 states, 9 passes as a shift, 10 is refused and -3 passes here as a reduce.
    int32_t action = entry.second;
    // A shift into a state the table does not hold, or the action 0 that
    // is neither shift nor reduce; reduces are checked against the records.
    if (action == 0 || (action > 0 && action >= stateCount)) throw class_exception(kBadImage, action);
    actions.Insert(entry);
  }
  built = 1;
}
