/*
 * Keeps the numbered states of an automaton and the hash index that leads from position sets to
 * those numbers. FindOrAdd grows both by one entry together, which lets GetPositions use a state
 * number as an item number. AddState and Resize touch the states alone, so states made that way
 * have no position set to ask for.
 */
#include "CStateTable.h"

#include "CDFA.h"

int32_t CStateTable::AddState() {
  if (states.Length() >= kMaxStates) throw CDFA::class_exception(CDFA::kTooManyStates, -1, nullptr, kMaxStates);
  state fresh;
  fresh.transitions.Alloc(kTransitionCount, 0);
  for (int32_t c = 0; c < kTransitionCount; ++c) fresh.transitions.Data()[c] = kNoTransition;
  fresh.built = 0;
  fresh.rule = -1;
  states.Add(fresh);
  return states.Length() - 1;
}

int32_t CStateTable::FindOrAdd(const position_set& positions, bool* created) {
  const char* key = reinterpret_cast<const char*>(positions.Data());
  int32_t length = positions.Length() * static_cast<int32_t>(sizeof(unsigned short));
  if (created) *created = false;
  if (CHashTableItem* item = index.LookStr(key, length)) return item->value;
  int32_t s = AddState();
  // The state goes in before its key, so on success both get the same number; if the index throws,
  // the state is taken off again and the next new set still lines up.
  try {
    index.AddIndexed(key, length);
  } catch (...) {
    states.SetLength(s);
    throw;
  }
  if (created) *created = true;
  return s;
}

void CStateTable::GetPositions(int32_t s, position_set& out) const {
  const CHashTableItem* item = index.ItemAt(s);
  out.SetLength(0);
  const unsigned short* positions = reinterpret_cast<const unsigned short*>(item->Key);
  int32_t count = item->KeyLength / static_cast<int32_t>(sizeof(unsigned short));
  // The key is already in ascending order: append at the end each time.
  for (int32_t k = 0; k < count; ++k) out.InsertAt(out.Length(), positions[k]);
}

double CStateTable::FillRatio() const {
  int32_t n = states.Length();
  // Without this an empty table would divide by zero. Two states with 64 transitions in all give
  // 64 / 512 = 0.125.
  if (n == 0) return 0.0;
  int64_t filled = 0;
  for (int32_t s = 0; s < n; ++s) {
    const unsigned short* row = states.Data()[s].transitions.Data();
    if (!row) continue;
    for (int32_t c = 0; c < kTransitionCount; ++c) filled += row[c] != kNoTransition;
  }
  return static_cast<double>(filled) / (static_cast<double>(n) * kTransitionCount);
}

void CStateTable::Clear() {
  states.Free();
  index.Clear();
}

void CStateTable::Resize(int32_t n) {
  if (n < states.Length()) {
    states.SetLength(n);
    return;
  }
  while (states.Length() < n) AddState();
}
