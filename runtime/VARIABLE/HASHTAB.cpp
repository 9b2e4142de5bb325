// The hash-table family: bucket arrays, growth, walks and the three keyed
// kinds.
#include "HASHTAB.h"

#include <string.h>

#include "ZelkHeap.h"

namespace {

// Bytes of a text up to its NUL, looked for within at most limit bytes.
int32_t BoundedLength(const char* text, int32_t limit) {
  // The limit is tested before the byte is read, so text[limit] is not touched and a text without
  // a NUL stops there. A limit of 0 or less gives 0.
  int32_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// A length of 40 becomes 33 and one of 12 stays 12. Negative lengths pass through, so callers must
// have raised them to 0 already.
int32_t CutToName(int32_t length) { return length < kMaxNameLength ? length : kMaxNameLength; }

// The key of a NUL-terminated form: a name, at most kMaxNameLength bytes.
int32_t TextKeyLength(const char* text) { return CutToName(BoundedLength(text, kMaxKeyScan)); }

// The key length of a form with a length: a length below 32767 is taken as
// it is, a larger one stops at the first NUL within it.
int32_t ScannedLength(const char* text, int32_t length) {
  // A negative length means an empty key; the hash and the comparisons rely on a length of at
  // least 0.
  if (length < 0) return 0;
  // 32766 is taken whole, NULs included, while 32767 already turns the length into a limit for the
  // scan.
  if (length < kMaxKeyScan) return length;
  return BoundedLength(text, length);
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

// n must not be 0, which AllocateBuckets ensures. Key 100 in 23 buckets gives 4 + 8 = 12, so
// bucket 12.
uint32_t IDBucket(uint32_t key, uint32_t n) { return ((key / n) + (key % n)) % n; }

}  // namespace

// ---------------------------------------------------------------- items

void* HashTableItem::operator new(size_t size) noexcept { return HNEW(size); }

void HashTableItem::operator delete(void* block) { HDELETE(block); }

HashTableStrItem::HashTableStrItem() : Key(nullptr), KeyLength(0) {}

HashTableStrItem::HashTableStrItem(const char* text) : Key(nullptr), KeyLength(0) {
  text = OrEmpty(text);
  // The scan itself stops after 33 characters, so the rest of a longer text is not read.
  Store(text, BoundedLength(text, kMaxNameLength));
}

HashTableStrItem::HashTableStrItem(const TokenName& name) : Key(nullptr), KeyLength(0) {
  const char* text = OrEmpty(name.Text);
  // A scanning length stops at the NUL, so a short text is never read past.
  const int32_t length = name.Length >= kMaxKeyScan ? BoundedLength(text, kMaxNameLength)
                                                    : CutToName(name.Length < 0 ? 0 : name.Length);
  // With a null Text the length is forced to 0 whatever name.Length says; otherwise Store would
  // copy that many bytes from the substitute text.
  Store(text, name.Text ? length : 0);
}

HashTableStrItem::HashTableStrItem(const char* text, int32_t length) : Key(nullptr), KeyLength(0) {
  // The pointer is tested as well as the length, because a null text with a positive length would
  // copy bytes that do not exist.
  Store(OrEmpty(text), text && length > 0 ? length : 0);
}

HashTableStrItem::HashTableStrItem(const HashTableStrItem& other)
    : HashTableItem(other), Key(nullptr), KeyLength(0) {
  if (other.Key) Store(other.Key, other.KeyLength);
}

HashTableStrItem& HashTableStrItem::operator=(const HashTableStrItem& other) {
  // Without this test the key would be freed below and then copied from the freed block.
  if (this == &other) return *this;
  HashTableItem::operator=(other);
  HDELETE(Key);
  // Key and KeyLength are reset before Store, so a failed allocation leaves an item without a key
  // and not a pointer to the freed one.
  Key = nullptr;
  KeyLength = 0;
  if (other.Key) Store(other.Key, other.KeyLength);
  return *this;
}

HashTableStrItem::~HashTableStrItem() { HDELETE(Key); }

// Overwrites Key without freeing it, so the caller must have released any earlier key. KeyLength
// is set last: when the allocation fails, the item keeps a null Key and length 0, which
// HashTableStr::Insert takes as failure.
void HashTableStrItem::Store(const char* text, int32_t length) {
  // The extra byte holds the closing NUL, which lets Copy hand a stored key on as a plain text.
  Key = static_cast<char*>(HMALLOC(length + 1));
  if (!Key) return;
  memcpy(Key, text, length);
  Key[length] = 0;
  KeyLength = length;
}

// ---------------------------------------------------------------- walks

HashTableWalk::HashTableWalk(HashTable& table)
    : Table(&table), Bucket(0), Item(nullptr), Prev(nullptr), Following(nullptr) {
  // Registering lets the table end this walk when an item is removed or the buckets change;
  // without it Item could point at a deleted item.
  table.Attach(this);
}

HashTableWalk::~HashTableWalk() {
  // Table is null when the table was destroyed first, so a walk may outlive its table.
  if (Table) Table->Detach(this);
}

HashTableItem* HashTableWalk::GetFirst() {
  End();
  if (!Table) return nullptr;
  // FirstFrom writes the bucket it found into Bucket, which GetNext needs to go on from the right
  // chain.
  Item = Table->FirstFrom(0, Bucket);
  if (!Item) End();
  return Item;
}

HashTableItem* HashTableWalk::GetNext() {
  // A null Item covers both a walk not yet started and one that has ended, so GetNext does not
  // start again by itself.
  if (!Table || !Item) return nullptr;
  if (Item->Next) return Item = Item->Next;
  // Bucket is both the start and the result: Bucket + 1 is passed by value before FirstFrom
  // overwrites Bucket.
  Item = Table->FirstFrom(Bucket + 1, Bucket);
  if (!Item) End();
  return Item;
}

// ---------------------------------------------------------------- base

HashTable::HashTable(uint32_t buckets)
    : Buckets(nullptr), BucketCount(0), ItemCount(0), Walks(nullptr), OwnWalk(*this) {
  // Walks is declared before OwnWalk and so is null by the time OwnWalk's constructor attaches
  // itself to the list. Keep that member order.
  AllocateBuckets(buckets);
}

HashTable::HashTable(HashTable& source)
    : Buckets(nullptr), BucketCount(0), ItemCount(0), Walks(nullptr), OwnWalk(*this) {
  // Only the bucket count is taken over. The keyed part of the object does not exist yet, so its
  // Copy and CreateTableItem cannot be reached from here.
  AllocateBuckets(source.BucketCount);
}

HashTable::~HashTable() {
  Clear();
  ReleaseBuckets();
  // Cuts the remaining walks loose. OwnWalk is destroyed after this body and, finding Table null,
  // does not detach itself from a list that is gone.
  for (HashTableWalk* walk = Walks; walk;) {
    HashTableWalk* next = walk->Following;
    walk->Table = nullptr;
    walk->Prev = walk->Following = nullptr;
    walk->End();
    walk = next;
  }
  Walks = nullptr;
}

void HashTable::AllocateBuckets(uint32_t count) {
  // The array's byte size must fit a signed int; with 8-byte pointers the largest count is
  // 268435455. A count of 0 is replaced because the hashes divide by it.
  if (count == 0 || count > 0x7FFFFFFFu / sizeof(HashTableItem*)) count = kDefaultBuckets;
  Buckets = static_cast<HashTableItem**>(HMALLOC(static_cast<int>(count * sizeof(HashTableItem*))));
  // A large array that cannot be had is given up for one of 23 heads, so the table may end up with
  // fewer buckets than asked for.
  if (!Buckets && count != kDefaultBuckets) {
    count = kDefaultBuckets;
    Buckets = static_cast<HashTableItem**>(HMALLOC(count * sizeof(HashTableItem*)));
  }
  // The count is set even when no array was obtained: look-ups still compute a bucket with it, and
  // HasBuckets uses it for the next try.
  BucketCount = count;
  if (Buckets) memset(Buckets, 0, count * sizeof(HashTableItem*));
}

void HashTable::ReleaseBuckets() {
  HDELETE(Buckets);
  Buckets = nullptr;
}

bool HashTable::HasBuckets() {
  if (!Buckets) AllocateBuckets(BucketCount);
  return Buckets != nullptr;
}

HashTable& HashTable::operator=(HashTable& source) {
  if (&source == this) return *this;
  // The items must go before the array, since ReleaseBuckets frees only the chain heads and would
  // leave the items unreachable.
  Clear();
  ReleaseBuckets();
  // Copy is virtual, so the keyed kind's version runs and inserts the source's items again.
  Copy(source);
  return *this;
}

void HashTable::Move(HashTable& source) {
  // Needed besides the test in the assignment: moving a table onto itself would copy nothing and
  // then clear it.
  if (&source == this) return;
  *this = source;
  // The items were copied and not relinked, so pointers to the source's items are invalid from
  // here on.
  source.Clear();
}

void HashTable::Copy(HashTable& source) {
  Clear();
  ReleaseBuckets();
  ItemCount = 0;
  AllocateBuckets(source.BucketCount);
}

void HashTable::Clear() {
  // Walks end before the first delete, so none is left standing on a freed item.
  EndAllWalks();
  if (!Buckets) return;
  for (uint32_t b = 0; b < BucketCount; ++b) {
    HashTableItem* item = Buckets[b];
    while (item) {
      // The successor is read first, because the item is gone after the delete.
      HashTableItem* next = item->Next;
      delete item;
      --ItemCount;
      item = next;
    }
    Buckets[b] = nullptr;
  }
}

// Values are not hashed, so this compares pointers through the whole table and costs time in
// proportion to its buckets and items.
HashTableItem* HashTable::LookPtr(void* p) {
  if (!Buckets) return nullptr;
  for (uint32_t b = 0; b < BucketCount; ++b)
    for (HashTableItem* item = Buckets[b]; item; item = item->Next)
      if (item->GetValue() == p) return item;
  return nullptr;
}

int HashTable::RemovePtr(void* p) {
  if (!Buckets) return 0;
  for (uint32_t b = 0; b < BucketCount; ++b) {
    HashTableItem* previous = nullptr;
    for (HashTableItem* item = Buckets[b]; item; previous = item, item = item->Next) {
      if (item->GetValue() != p) continue;
      // Unlink comes before the delete: it reads the item's Next and ends the walks standing on
      // it.
      Unlink(b, previous, item);
      delete item;
      return 1;
    }
  }
  return 0;
}

// The bytes are unsigned, so 0xE9 adds 233, and the sum wraps at 32 bits. For the single byte 0x61
// the seed becomes 0x9E377A1A and, rotated, 0xE377A1A9. A length of 0 gives the seed itself.
uint32_t HashTable::HashText(const unsigned char* text, int32_t length) {
  uint32_t h = kTextHashSeed;
  for (int32_t i = 0; i < length; ++i) {
    h += text[i];
    h = (h << 4) | (h >> 28);
  }
  return h;
}

uint32_t HashTable::GetHash(const unsigned char* text) const {
  text = reinterpret_cast<const unsigned char*>(OrEmpty(reinterpret_cast<const char*>(text)));
  return HashText(text, static_cast<int32_t>(strlen(reinterpret_cast<const char*>(text)))) % BucketCount;
}

uint32_t HashTable::GetHash(const unsigned char* text, int& length) const {
  const char* chars = OrEmpty(reinterpret_cast<const char*>(text));
  length = ScannedLength(chars, length);
  return HashText(reinterpret_cast<const unsigned char*>(chars), length) % BucketCount;
}

// The key is divided as unsigned: -1 counts as 4294967295, which in 23 buckets gives 186737708 +
// 11 and so bucket 6.
uint32_t HashTable::GetLongHash(int32_t key) const { return IDBucket(static_cast<uint32_t>(key), BucketCount); }

uint32_t HashTable::GetWordHash(uint16_t key) const { return IDBucket(key, BucketCount); }

void HashTable::InreaseTableSize() {
  // Stops growth when the doubled array's byte size would no longer fit a signed int.
  if (!Buckets || BucketCount > 0x7FFFFFFFu / (2 * sizeof(HashTableItem*))) return;
  const uint32_t count = BucketCount * 2;
  HashTableItem** fresh =
      static_cast<HashTableItem**>(HMALLOC(static_cast<int>(count * sizeof(HashTableItem*))));
  // Nothing has been changed yet, so after a failed allocation the table goes on with its old
  // array and longer chains.
  if (!fresh) return;
  memset(fresh, 0, count * sizeof(HashTableItem*));
  HashTableItem** old = Buckets;
  const uint32_t oldCount = BucketCount;
  Buckets = fresh;
  // Must be set before the items are linked again, since their new buckets are computed with it.
  BucketCount = count;
  EndAllWalks();
  // LinkAtHead counts each item again during the relinking; without the reset they would be
  // counted twice.
  ItemCount = 0;
  InreaseTableSize(old, oldCount);
  // Only the old array is freed; its items now hang in the new one, and pointers to them stay
  // valid.
  HFREE(old);
}

// Needs an existing bucket array and a bucket below BucketCount; neither is checked here.
void HashTable::LinkAtHead(uint32_t bucket, HashTableItem* item) {
  item->Next = Buckets[bucket];
  Buckets[bucket] = item;
  ++ItemCount;
}

// previous must be the item directly before this one in the same bucket, or the items between them
// would drop out of the chain.
void HashTable::Unlink(uint32_t bucket, HashTableItem* previous, HashTableItem* item) {
  if (previous) previous->Next = item->Next;
  else Buckets[bucket] = item->Next;
  item->Next = nullptr;
  EndWalksAt(item);
  --ItemCount;
}

void HashTable::EndWalksAt(HashTableItem* item) {
  for (HashTableWalk* walk = Walks; walk; walk = walk->Following)
    if (walk->Item == item) walk->End();
}

void HashTable::EndAllWalks() {
  for (HashTableWalk* walk = Walks; walk; walk = walk->Following) walk->End();
}

// A start equal to BucketCount gives null, which is how a walk ends after the last bucket. found
// is written only when an item is returned.
HashTableItem* HashTable::FirstFrom(uint32_t bucket, uint32_t& found) const {
  if (!Buckets) return nullptr;
  for (uint32_t b = bucket; b < BucketCount; ++b) {
    if (Buckets[b]) {
      found = b;
      return Buckets[b];
    }
  }
  return nullptr;
}

void HashTable::Attach(HashTableWalk* walk) {
  walk->Prev = nullptr;
  walk->Following = Walks;
  if (Walks) Walks->Prev = walk;
  Walks = walk;
}

// A null Prev means the walk is the head of the list, so Walks itself has to move on.
void HashTable::Detach(HashTableWalk* walk) {
  if (walk->Prev) walk->Prev->Following = walk->Following;
  else Walks = walk->Following;
  if (walk->Following) walk->Following->Prev = walk->Prev;
  walk->Prev = walk->Following = nullptr;
}

// ---------------------------------------------------------------- text keys

HashTableStrItem* HashTableStr::Find(const char* text, int32_t length, uint32_t bucket,
                                     HashTableStrItem** previous) {
  HashTableStrItem* before = nullptr;
  for (HashTableItem* item = ChainHead(bucket); item; item = item->Next) {
    HashTableStrItem* candidate = static_cast<HashTableStrItem*>(item);
    // Lengths are compared first, so memcmp stays within both keys. A length of 0 matches without
    // memcmp, because the item's Key may be null.
    if (candidate->KeyLength == length && (length == 0 || memcmp(candidate->Key, text, length) == 0)) {
      if (previous) *previous = before;
      return candidate;
    }
    before = candidate;
  }
  return nullptr;
}

HashTableStrItem* HashTableStr::Insert(const char* text, int32_t length, KeyForm form, TokenName* name) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  // This works without a bucket array too: BucketCount is not 0 and ChainHead answers null.
  if (HashTableStrItem* present = Find(text, length, HashText(bytes, length) % BucketCount, nullptr))
    return present;
  if (!HasBuckets()) return nullptr;
  HashTableStrItem* item = nullptr;
  // The form picks the CreateTableItem overload, so the concrete table sees the key as its caller
  // gave it. Text and Name pass it uncut, although only 33 characters were hashed.
  switch (form) {
    case KeyForm::Text: item = CreateTableItem(text); break;
    case KeyForm::Length: item = CreateTableItem(text, length); break;
    case KeyForm::Name: item = CreateTableItem(*name); break;
  }
  if (!item) return nullptr;
  // An item whose key could not be stored would not be found under its text, so it is deleted and
  // the insert fails.
  if (!item->Key) {
    delete item;
    return nullptr;
  }
  // Growth comes before linking: with 23 buckets, 46 items are full, and the 47th insert first
  // doubles the array to 46.
  GrowIfFull();
  // The bucket is computed again because growth may have changed BucketCount since the look-up.
  LinkAtHead(HashText(bytes, length) % BucketCount, item);
  return item;
}

int HashTableStr::Remove(const char* text, int32_t length) {
  const uint32_t bucket = HashText(reinterpret_cast<const unsigned char*>(text), length) % BucketCount;
  HashTableStrItem* previous = nullptr;
  HashTableStrItem* item = Find(text, length, bucket, &previous);
  if (!item) return 0;
  Unlink(bucket, previous, item);
  delete item;
  return 1;
}

HashTableStrItem* HashTableStr::InsertStr(const char* text) {
  text = OrEmpty(text);
  return Insert(text, TextKeyLength(text), KeyForm::Text, nullptr);
}

HashTableStrItem* HashTableStr::InsertStr(const char* text, int length) {
  text = OrEmpty(text);
  return Insert(text, ScannedLength(text, length), KeyForm::Length, nullptr);
}

HashTableStrItem* HashTableStr::InsertTokName(TokenName& name) {
  const char* text = OrEmpty(name.Text);
  // The resolved length is written back to the caller's name, but the cut to 33 is not: a Length
  // of 40 stays 40 while the key uses 33.
  name.Length = ScannedLength(text, name.Length);
  return Insert(text, CutToName(name.Length), KeyForm::Name, &name);
}

HashTableStrItem* HashTableStr::LookStr(const char* text) {
  text = OrEmpty(text);
  const int32_t length = TextKeyLength(text);
  return Find(text, length, HashText(reinterpret_cast<const unsigned char*>(text), length) % BucketCount,
              nullptr);
}

HashTableStrItem* HashTableStr::LookStr(const char* text, int length) {
  text = OrEmpty(text);
  const int32_t taken = ScannedLength(text, length);
  return Find(text, taken, HashText(reinterpret_cast<const unsigned char*>(text), taken) % BucketCount,
              nullptr);
}

HashTableStrItem* HashTableStr::LookTokName(TokenName& name) {
  const char* text = OrEmpty(name.Text);
  name.Length = ScannedLength(text, name.Length);
  const int32_t length = CutToName(name.Length);
  return Find(text, length, HashText(reinterpret_cast<const unsigned char*>(text), length) % BucketCount,
              nullptr);
}

int HashTableStr::RemoveStr(const char* text) {
  text = OrEmpty(text);
  return Remove(text, TextKeyLength(text));
}

int HashTableStr::RemoveTokName(TokenName& name) {
  const char* text = OrEmpty(name.Text);
  name.Length = ScannedLength(text, name.Length);
  return Remove(text, CutToName(name.Length));
}

// The chain is chosen by text, while look-ups compare the item's own Key, so the two must agree.
// An older item of the same key stays in the chain, hidden behind this one. On success the table
// owns the item and deletes it later; on null it stays with the caller.
HashTableStrItem* HashTableStr::PutStr(const char* text, HashTableStrItem* item) {
  if (!item || !HasBuckets()) return nullptr;
  text = OrEmpty(text);
  const int32_t length = TextKeyLength(text);
  LinkAtHead(HashText(reinterpret_cast<const unsigned char*>(text), length) % BucketCount, item);
  return item;
}

void HashTableStr::Copy(HashTable& source) {
  HashTable::Copy(source);
  // A separate cursor leaves the source's own GetFirst/GetNext walk where it is.
  HashTableWalk walk(source);
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext()) {
    HashTableStrItem* from = static_cast<HashTableStrItem*>(item);
    // A key that no text form could have made (longer than a name, or with
    // a NUL inside) is copied through the length form.
    const bool nameShaped = from->KeyLength <= kMaxNameLength &&
                            BoundedLength(OrEmpty(from->Key), from->KeyLength) == from->KeyLength;
    // Each insert goes to the head of its chain, so without growth a source chain C, B, A becomes
    // A, B, C in the copy.
    HashTableStrItem* to = nameShaped ? InsertStr(from->Key) : InsertStr(from->Key, from->KeyLength);
    // An item that could not be made is left out, and the copy goes on with the next.
    if (to) to->CopyValue(from);
  }
}

void HashTableStr::InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) {
  for (uint32_t b = 0; b < oldCount; ++b) {
    for (HashTableItem* item = oldBuckets[b]; item;) {
      // LinkAtHead overwrites Next, so the old successor must be read first.
      HashTableItem* next = item->Next;
      HashTableStrItem* keyed = static_cast<HashTableStrItem*>(item);
      // The stored key is hashed at its full KeyLength. Any cut to a name was made before it was
      // stored, so the hash matches the one used at the insert.
      LinkAtHead(HashText(reinterpret_cast<const unsigned char*>(keyed->Key), keyed->KeyLength) % BucketCount,
                 item);
      item = next;
    }
  }
}

// ---------------------------------------------------------------- 32-bit keys

HashTableIDItem* HashTableID::LookLong(int32_t key) {
  for (HashTableItem* item = ChainHead(GetLongHash(key)); item; item = item->Next)
    if (static_cast<HashTableIDItem*>(item)->Key == key) return static_cast<HashTableIDItem*>(item);
  return nullptr;
}

HashTableIDItem* HashTableID::InsertLong(int32_t key) {
  if (HashTableIDItem* present = LookLong(key)) return present;
  if (!HasBuckets()) return nullptr;
  HashTableIDItem* item = CreateTableItem(key);
  if (!item) return nullptr;
  GrowIfFull();
  // The hash is taken after GrowIfFull, so that it uses the bucket count then in force.
  LinkAtHead(GetLongHash(key), item);
  return item;
}

int HashTableID::RemoveLong(int32_t key) {
  const uint32_t bucket = GetLongHash(key);
  HashTableItem* previous = nullptr;
  for (HashTableItem* item = ChainHead(bucket); item; previous = item, item = item->Next) {
    if (static_cast<HashTableIDItem*>(item)->Key != key) continue;
    Unlink(bucket, previous, item);
    delete item;
    return 1;
  }
  return 0;
}

// The bucket comes from key, but LookLong compares the item's own Key; if they differ, the item
// cannot be found under key.
HashTableIDItem* HashTableID::PutLong(int32_t key, HashTableIDItem* item) {
  if (!item || !HasBuckets()) return nullptr;
  LinkAtHead(GetLongHash(key), item);
  return item;
}

void HashTableID::Copy(HashTable& source) {
  HashTable::Copy(source);
  HashTableWalk walk(source);
  // CopyValue runs on the newly made item, so this table shares no items with the source.
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext())
    if (HashTableIDItem* to = InsertLong(static_cast<HashTableIDItem*>(item)->Key)) to->CopyValue(item);
}

void HashTableID::InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) {
  for (uint32_t b = 0; b < oldCount; ++b) {
    for (HashTableItem* item = oldBuckets[b]; item;) {
      HashTableItem* next = item->Next;
      // Doubling can move an ID key to an unrelated bucket: key 100 goes from bucket 12 of 23 to 2
      // + 8 = 10 of 46. The full hash is therefore needed again.
      LinkAtHead(GetLongHash(static_cast<HashTableIDItem*>(item)->Key), item);
      item = next;
    }
  }
}

// ---------------------------------------------------------------- 16-bit keys

HashTableUIDItem* HashTableUID::LookWord(uint16_t key) {
  for (HashTableItem* item = ChainHead(GetWordHash(key)); item; item = item->Next)
    if (static_cast<HashTableUIDItem*>(item)->Key == key) return static_cast<HashTableUIDItem*>(item);
  return nullptr;
}

HashTableUIDItem* HashTableUID::InsertWord(uint16_t key) {
  // A present item is returned unchanged, so inserting a key twice makes no second item.
  if (HashTableUIDItem* present = LookWord(key)) return present;
  if (!HasBuckets()) return nullptr;
  HashTableUIDItem* item = CreateTableItem(key);
  if (!item) return nullptr;
  GrowIfFull();
  LinkAtHead(GetWordHash(key), item);
  return item;
}

int HashTableUID::RemoveWord(uint16_t key) {
  const uint32_t bucket = GetWordHash(key);
  HashTableItem* previous = nullptr;
  for (HashTableItem* item = ChainHead(bucket); item; previous = item, item = item->Next) {
    if (static_cast<HashTableUIDItem*>(item)->Key != key) continue;
    // previous still names the item before this one, because continue runs the loop's step; it is
    // null when the item heads its chain.
    Unlink(bucket, previous, item);
    delete item;
    return 1;
  }
  return 0;
}

// Neither looks for a present key nor grows the table, so repeated calls can stack items of one
// key; RemoveWord then takes out only the newest.
HashTableUIDItem* HashTableUID::PutWord(uint16_t key, HashTableUIDItem* item) {
  if (!item || !HasBuckets()) return nullptr;
  LinkAtHead(GetWordHash(key), item);
  return item;
}

void HashTableUID::Copy(HashTable& source) {
  HashTable::Copy(source);
  HashTableWalk walk(source);
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext())
    if (HashTableUIDItem* to = InsertWord(static_cast<HashTableUIDItem*>(item)->Key)) to->CopyValue(item);
}

void HashTableUID::InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) {
  for (uint32_t b = 0; b < oldCount; ++b) {
    for (HashTableItem* item = oldBuckets[b]; item;) {
      HashTableItem* next = item->Next;
      // Key 500 moves from 21 + 17 = 38, bucket 15 of 23, to 10 + 40 = 50, bucket 4 of 46.
      LinkAtHead(GetWordHash(static_cast<HashTableUIDItem*>(item)->Key), item);
      item = next;
    }
  }
}
