// pwList: intrusive lists. An object becomes a list element by deriving from
// a link class, or by holding a pwInternalList2k member whose `self` points
// back at it; there are no separate list nodes. Every element is also a list
// head: any element stands for the whole list.
//
//   pwList1kHead      singly linked ring; alone: next = this
//   pwList2Head       doubly linked chain with open ends; alone: next = prev = null
//   pwList2kHead      doubly linked ring; alone: next = prev = this
//   pwInternalList2k  a pwList2kHead that names the object it stands for
//
// The lists own their elements: destroying an element that is not alone
// takes the rest of its list down, deleting each element whose IsAllowDelete
// answers 1 and only unlinking the others (a counted object that still has
// owners). So elements that are not library heap objects (members, locals)
// are unlinked before a head that can reach them dies. Links are never
// copied: copies and assigned elements are alone, and assignment does not
// unlink, so it is applied to elements that are alone.
//
// The link classes derive virtually from pwUsingNew, so that an object in
// several lists at once has one pwUsingNew part and one answer to
// IsAllowDelete.
#pragma once

#include "pwBase.h"
#include "pwExport.h"

class PW_EXPORT pwList1kHead : public virtual pwUsingNew {
 public:
  pwList1kHead() : NextLink(this) {}
  pwList1kHead(const pwList1kHead&) : pwUsingNew(), NextLink(this) {}
  pwList1kHead& operator=(const pwList1kHead&) {
    NextLink = this;
    return *this;
  }
  ~pwList1kHead() override;

  int operator==(const pwList1kHead& other) const { return NextLink == other.NextLink; }
  int operator!=(const pwList1kHead& other) const { return !(*this == other); }

  pwList1kHead* Next() const { return NextLink; }
  // Inserts e, which must be alone, right after this element; returns e.
  pwList1kHead* Add(pwList1kHead* e);
  // Takes out the element after this one and returns it alone; an element
  // that is alone returns itself.
  pwList1kHead* Remove();
  // Elements in the ring, this one included.
  int Len() const;

 private:
  pwList1kHead* NextLink;  // the next element of the ring; this when alone
};

class PW_EXPORT pwList2Head : public virtual pwUsingNew {
 public:
  pwList2Head() : NextLink(0), PrevLink(0) {}
  pwList2Head(const pwList2Head&) : pwUsingNew(), NextLink(0), PrevLink(0) {}
  pwList2Head& operator=(const pwList2Head&) {
    NextLink = PrevLink = 0;
    return *this;
  }
  ~pwList2Head() override;
  int IsAllowDelete() const override;

  int operator==(const pwList2Head& other) const { return NextLink == other.NextLink && PrevLink == other.PrevLink; }
  int operator!=(const pwList2Head& other) const { return !(*this == other); }

  pwList2Head* Next() const { return NextLink; }
  pwList2Head* Prev() const { return PrevLink; }
  // Unlinks e from its chain (its neighbours are joined) and inserts it
  // right after (before) this element; returns e.
  pwList2Head* AddAfter(pwList2Head* e);
  pwList2Head* AddBefore(pwList2Head* e);
  // Unlinks this element; returns this.
  pwList2Head* Remove();

 private:
  pwList2Head* NextLink;  // null at the end of the chain
  pwList2Head* PrevLink;  // null at the start of the chain
};

class PW_EXPORT pwList2kHead : public virtual pwUsingNew {
 public:
  pwList2kHead() : NextLink(this), PrevLink(this) {}
  pwList2kHead(const pwList2kHead&) : pwUsingNew(), NextLink(this), PrevLink(this) {}
  pwList2kHead& operator=(const pwList2kHead&) {
    NextLink = PrevLink = this;
    return *this;
  }
  ~pwList2kHead() override;

  int operator==(const pwList2kHead& other) const { return NextLink == other.NextLink && PrevLink == other.PrevLink; }
  int operator!=(const pwList2kHead& other) const { return !(*this == other); }

  pwList2kHead* Next() const { return NextLink; }
  pwList2kHead* Prev() const { return PrevLink; }
  // Takes e out of its ring and inserts it right after (before) this
  // element; before a head is the end of its ring. Returns e.
  pwList2kHead* AddAfter(pwList2kHead* e);
  pwList2kHead* AddBefore(pwList2kHead* e);
  // Joins the neighbours and leaves this element alone; returns this.
  pwList2kHead* Remove();

 private:
  pwList2kHead* NextLink;  // this when alone
  pwList2kHead* PrevLink;  // this when alone
};

// A ring link held as a member by an object that must be in several rings
// of one kind: one link per ring, each naming the object.
class PW_EXPORT pwInternalList2k : public pwList2kHead {
 public:
  explicit pwInternalList2k(void* self = 0) : Self(self) {}
  pwInternalList2k(const pwInternalList2k& other) : pwUsingNew(), pwList2kHead(other), Self(other.Self) {}
  pwInternalList2k& operator=(const pwInternalList2k& other) {
    pwList2kHead::operator=(other);
    Self = other.Self;
    return *this;
  }
  ~pwInternalList2k() override;

  pwInternalList2k* Next() const { return static_cast<pwInternalList2k*>(pwList2kHead::Next()); }
  pwInternalList2k* Prev() const { return static_cast<pwInternalList2k*>(pwList2kHead::Prev()); }
  void SetSelf(void* self) { Self = self; }
  void* GetSelf() const { return Self; }

 private:
  void* Self;  // the object this link stands for
};
