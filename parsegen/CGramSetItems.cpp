// FIRST sets, closures and GOTO over the productions of a CGramSet.
#include "CGramSet.h"

namespace {

// Inserts the members of from into to, except the empty marker; answers
// whether from holds the marker. changed is set when to grew.
bool UniteWithoutEmpty(symbol_set& to, const symbol_set& from, bool& changed) {
  bool empty = false;
  // For a left-recursive production, to and from are the same set. Each member is then already
  // present, so nothing is inserted and this pointer stays valid.
  const short* members = from.Data();
  for (int32_t i = 0; i < from.Length(); ++i) {
    if (members[i] == kEmptyMarker) {
      empty = true;
    } else if (to.Insert(members[i]).inserted) {
      changed = true;
    }
  }
  return empty;
}

}  // namespace

void CGramSet::ComputeFirstSets() {
  for (int32_t k = 0; k < links.Length(); ++k) links.At(k).first.SetLength(0);
  // FIRST(A) grows from the productions of A until no set changes; each
  // pass can only add, so the iteration ends.
  bool changed = true;
  while (changed) {
    changed = false;
    for (int32_t k = 0; k < links.Length(); ++k) {
      nonterm_link& link = links.At(k);
      for (int32_t j = 0; j < link.productions.Length(); ++j) {
        const production_t& right = productions.At(link.productions.At(j));
        bool derivesEmpty = true;
        // The scan passes a nonterminal only if its FIRST set so far holds the marker; when the
        // marker turns up late, a later pass adds what follows.
        for (int32_t i = 0; i < right.Length() && derivesEmpty; ++i) {
          short s = right.Data()[i];
          if (s >= 0) {
            if (link.first.Insert(s).inserted) changed = true;
            derivesEmpty = false;
          } else {
            // A negative symbol s has its set in entry -s - 1: code -3 uses entry 2.
            derivesEmpty = UniteWithoutEmpty(link.first, links.At(-s - 1).first, changed);
          }
        }
        if (derivesEmpty && link.first.Insert(static_cast<short>(kEmptyMarker)).inserted) changed = true;
      }
    }
  }
  // One empty entry per dot position, the end of each production included.
  suffixBase.SetLength(0);
  int32_t entries = 0;
  for (int32_t p = 0; p < productions.Length(); ++p) {
    // Productions of lengths 3, 0 and 2 get bases 0, 4 and 5, with 8 entries in all.
    suffixBase.Add(entries);
    entries += productions.At(p).Length() + 1;
  }
  suffixFirst.Free();
  suffixFirst.Alloc(entries, 8);
  suffixReady.Free();
  suffixReady.Alloc(entries, 8);
  firstReady = true;
}

// Needs ComputeFirstSets to have run, which First ensures: an entry is filled once and then marked
// ready, so filling it from unfinished sets would freeze a partial result.
const symbol_set& CGramSet::SuffixFirst(int32_t p, int32_t d) {
  const production_t& right = productions.At(p);
  int32_t entry = suffixBase.At(p) + d;
  symbol_set& first = suffixFirst.At(entry);
  if (suffixReady.At(entry)) return first;
  bool derivesEmpty = true;
  bool changed = false;
  for (int32_t i = d; i < right.Length() && derivesEmpty; ++i) {
    short s = right.Data()[i];
    if (s >= 0) {
      first.Insert(s);
      derivesEmpty = false;
    } else {
      derivesEmpty = UniteWithoutEmpty(first, links.At(-s - 1).first, changed);
    }
  }
  if (derivesEmpty) first.Insert(static_cast<short>(kEmptyMarker));
  suffixReady.At(entry) = 1;
  return first;
}

void CGramSet::First(int32_t p, int32_t d, int32_t a, symbol_set& out) {
  if (!firstReady) ComputeFirstSets();
  if (d >= productions.At(p).Length()) {
    out.Insert(static_cast<short>(a));
    return;
  }
  bool changed = false;
  // For a suffix whose FIRST is {c, marker}, look-ahead a adds {c, a} to out; without the marker,
  // a is not added.
  if (UniteWithoutEmpty(out, SuffixFirst(p, d), changed)) out.Insert(static_cast<short>(a));
}

void CGramSet::Closure(const item_set& k, item_set& c, bool again) {
  if (!again) {
    for (int32_t i = 0; i < k.Length(); ++i) c.Insert(k.Data()[i]);
  }
  // Work starts from k alone even when again is true, so other items already in c are not expanded
  // here and must have been expanded before.
  item_set work(k);
  while (work.Length() > 0) {
    item_set added(64);
    for (int32_t i = 0; i < work.Length(); ++i) {
      lr_item x = work.Data()[i];
      int32_t p = ItemProduction(x), d = ItemDot(x);
      const production_t& right = productions.At(p);
      if (d >= right.Length() || right.Data()[d] >= 0) continue;
      const nonterm_link& link = links.At(-right.Data()[d] - 1);
      symbol_set lookaheads(64);
      First(p, d + 1, ItemLookahead(x), lookaheads);
      for (int32_t j = 0; j < link.productions.Length(); ++j) {
        int32_t q = link.productions.Data()[j];
        for (int32_t t = 0; t < lookaheads.Length(); ++t) {
          lr_item y = MakeItem(q, 0, lookaheads.Data()[t]);
          // Only an item new to c is queued, so each one is expanded at most once and recursive
          // productions cannot keep the loop running.
          if (c.Insert(y).inserted) added.Insert(y);
        }
      }
    }
    work.Swap(added);
  }
}

// Items whose dot is not before x drop out, and with no match j gains nothing. Nothing empties j
// here, so it must come in empty to hold just the GOTO set.
void CGramSet::Goto(const item_set& i, int32_t x, item_set& j) {
  item_set kernel(64);
  for (int32_t n = 0; n < i.Length(); ++n) {
    lr_item item = i.Data()[n];
    const production_t& right = productions.At(ItemProduction(item));
    int32_t d = ItemDot(item);
    if (d < right.Length() && right.Data()[d] == x) kernel.Insert(AdvanceDot(item));
  }
  Closure(kernel, j, false);
}
