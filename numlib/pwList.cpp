/*
 * Links elements intrusively into one-way rings, two-way chains ended by null, and two-way rings.
 * A lone ring element points at itself. Destroying an element empties its whole ring or chain,
 * unlinking each neighbour before deleting it where IsAllowDelete agrees, so the nested destructor
 * finds no neighbours left.
 */
#include "pwList.h"

namespace {

// The end of an element taken off a list that owns it.
void Release(pwUsingNew* e) {
  if (e->IsAllowDelete()) delete e;
}

}  // namespace

pwList1kHead::~pwList1kHead() {
  while (NextLink != this) Release(Remove());
}

pwList1kHead* pwList1kHead::Add(pwList1kHead* e) {
  // Overwrites e's own link without unlinking it, so e must be alone beforehand.
  e->NextLink = NextLink;
  NextLink = e;
  return e;
}

// Takes out the element after this one; a lone element returns itself.
pwList1kHead* pwList1kHead::Remove() {
  pwList1kHead* e = NextLink;
  NextLink = e->NextLink;
  e->NextLink = e;
  return e;
}

// Counts this element too, so a lone one gives 1.
int pwList1kHead::Len() const {
  int count = 1;
  for (const pwList1kHead* e = NextLink; e != this; e = e->NextLink) ++count;
  return count;
}

pwList2Head::~pwList2Head() {
  while (NextLink) Release(NextLink->Remove());
  while (PrevLink) Release(PrevLink->Remove());
}

int pwList2Head::IsAllowDelete() const { return 1; }

pwList2Head* pwList2Head::AddAfter(pwList2Head* e) {
  // Inserting an element next to itself would close the chain into a loop.
  if (e == this) return e;
  // Must precede reading NextLink: if e already follows this, e would otherwise be linked to
  // itself.
  e->Remove();
  e->PrevLink = this;
  e->NextLink = NextLink;
  if (NextLink) NextLink->PrevLink = e;
  NextLink = e;
  return e;
}

pwList2Head* pwList2Head::AddBefore(pwList2Head* e) {
  if (e == this) return e;
  e->Remove();
  e->NextLink = this;
  e->PrevLink = PrevLink;
  if (PrevLink) PrevLink->NextLink = e;
  PrevLink = e;
  return e;
}

pwList2Head* pwList2Head::Remove() {
  if (NextLink) NextLink->PrevLink = PrevLink;
  if (PrevLink) PrevLink->NextLink = NextLink;
  NextLink = PrevLink = 0;
  return this;
}

pwList2kHead::~pwList2kHead() {
  while (NextLink != this) Release(NextLink->Remove());
}

pwList2kHead* pwList2kHead::AddAfter(pwList2kHead* e) {
  if (e == this) return e;
  e->Remove();
  e->PrevLink = this;
  e->NextLink = NextLink;
  NextLink->PrevLink = e;
  NextLink = e;
  return e;
}

pwList2kHead* pwList2kHead::AddBefore(pwList2kHead* e) {
  if (e == this) return e;
  e->Remove();
  e->NextLink = this;
  e->PrevLink = PrevLink;
  PrevLink->NextLink = e;
  PrevLink = e;
  return e;
}

// On a lone element this changes nothing.
pwList2kHead* pwList2kHead::Remove() {
  NextLink->PrevLink = PrevLink;
  PrevLink->NextLink = NextLink;
  NextLink = PrevLink = this;
  return this;
}

pwInternalList2k::~pwInternalList2k() {}
