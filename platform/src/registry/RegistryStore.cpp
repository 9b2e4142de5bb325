// The registry's in-memory keys and their store file.
#include "registry/RegistryStore.h"

#include <algorithm>
#include <cstring>

namespace zk {
namespace registry {
namespace {

// Holds registry keys as a tree in memory and turns that tree into checksummed file bytes and
// back. WriteStore flattens the tree depth-first into a body and SealBody puts the header before
// it; ReadStore checks header and checksum, then has Reader rebuild the tree from the body. Key
// lookups compare names through FoldChar, while the root check in ReadStore wants the exact
// spelling. The sorted order of subkeys ties the parts together: AddSubkey keeps it, FindSubkey
// searches by it and Reader refuses a body that breaks it.
const char kMagic[8] = {'Z', 'K', 'R', 'E', 'G', '\r', '\n', '\x1a'};
const uint32_t kVersion = 1;
// Magic 8, version 4, body length 4 and checksum 4 bytes make 20. ReadStore takes the fields from
// offsets 8, 12 and 16, so SealBody's order and these offsets must change together.
const size_t kHeaderSize = 20;

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

unsigned char FoldChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  // Accented small letters sit 0x20 above their capitals, so 0xE9 becomes 0xC9. 0xF7 is the
  // division sign and has no capital; the capital of 0xFF is not 0x20 below it, so the switch
  // handles that one.
  if (c >= 0xE0 && c != 0xF7 && c != 0xFF) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

uint32_t Fnv1a(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

void PutU16(std::string* out, uint32_t v) {
  out->push_back(char(v & 0xFF));
  out->push_back(char((v >> 8) & 0xFF));
}

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

// Writes the fields in exactly the order Reader::ReadKey takes them, so the two must change
// together. Subkeys go out in their stored order, which is the sorted order the reader insists on.
void PutKey(std::string* out, const Key& key) {
  PutU16(out, uint32_t(key.name.size()));
  *out += key.name;
  PutU32(out, uint32_t(key.values.size()));
  for (const Value& v : key.values) {
    PutU16(out, uint32_t(v.name.size()));
    *out += v.name;
    PutU32(out, v.type);
    PutU32(out, uint32_t(v.data.size()));
    *out += v.data;
  }
  PutU32(out, uint32_t(key.subkeys.size()));
  for (const auto& sub : key.subkeys) PutKey(out, *sub);
}

// Reads the body; every read is checked against the bytes left.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

  bool Done() const { return at_ == end_; }

  // Calls itself for each subkey, with the root at depth 0. On false the key may be partly filled,
  // so the caller has to drop the whole tree, as ReadStore does.
  bool ReadKey(Key* key, int depth) {
    // Limits the recursion a file can cause: a key at depth 512 is still read, one at 513 is
    // refused.
    if (depth > kMaxDepth) return false;
    uint32_t count;
    if (!Text16(&key->name) || !U32(&count)) return false;
    // A value takes at least 10 bytes, a key 10: counts beyond what is
    // left are refused before anything is reserved for them.
    if (count > Left() / 10) return false;
    for (uint32_t i = 0; i < count; ++i) {
      Value v;
      uint32_t length;
      // Left is asked after U32 has moved past the length field, so it counts only the data bytes
      // and the assign below stays inside the buffer.
      if (!Text16(&v.name) || !U32(&v.type) || !U32(&length) || length > Left()) return false;
      if (v.name.size() > ZK_REG_MAX_VALUE_NAME) return false;
      v.data.assign(reinterpret_cast<const char*>(at_), length);
      at_ += length;
      for (const Value& seen : key->values)
        if (SameName(seen.name, v.name)) return false;
      key->values.push_back(std::move(v));
    }
    if (!U32(&count) || count > Left() / 10) return false;
    std::string lastFolded;
    for (uint32_t i = 0; i < count; ++i) {
      auto sub = std::make_unique<Key>();
      if (!ReadKey(sub.get(), depth + 1)) return false;
      const std::string& name = sub->name;
      if (name.empty() || name.size() > ZK_REG_MAX_KEY_NAME || name.find('\\') != std::string::npos) return false;
      // Subkeys are written in their order; a file out of order (or with a
      // name twice) was not written by this layer.
      std::string folded = FoldName(name);
      // Strictly less in folded form, so "abc" after "ABC" fails as a duplicate. FindSubkey's
      // binary search could miss keys if this order were not kept.
      if (i > 0 && !(lastFolded < folded)) return false;
      lastFolded = folded;
      key->subkeys.push_back(std::move(sub));
    }
    return true;
  }

 private:
  size_t Left() const { return size_t(end_ - at_); }

  bool U32(uint32_t* v) {
    if (Left() < 4) return false;
    *v = uint32_t(at_[0]) | uint32_t(at_[1]) << 8 | uint32_t(at_[2]) << 16 | uint32_t(at_[3]) << 24;
    at_ += 4;
    return true;
  }

  // On failure the position may already be past the length word; callers give up at the first
  // false, so nothing reads on from there.
  bool Text16(std::string* s) {
    if (Left() < 2) return false;
    size_t length = size_t(at_[0]) | size_t(at_[1]) << 8;
    at_ += 2;
    if (length > Left()) return false;
    s->assign(reinterpret_cast<const char*>(at_), length);
    at_ += length;
    return true;
  }

  const uint8_t* at_;
  const uint8_t* end_;
};

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::string FoldName(const std::string& name) {
  std::string folded(name);
  for (char& c : folded) c = char(FoldChar(static_cast<unsigned char>(c)));
  return folded;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(static_cast<unsigned char>(a[i])) != FoldChar(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

const char* RootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return kRootNames[0];
    case HKEY_CURRENT_USER: return kRootNames[1];
    case HKEY_LOCAL_MACHINE: return kRootNames[2];
    default: return nullptr;
  }
}

// lower_bound gives the first name not below the wanted one, which may be a different name, hence
// the equality test after it. The key returned stays owned by this one.
Key* Key::FindSubkey(const std::string& name) const {
  std::string folded = FoldName(name);
  auto at = std::lower_bound(subkeys.begin(), subkeys.end(), folded,
                             [](const std::unique_ptr<Key>& k, const std::string& f) { return FoldName(k->name) < f; });
  if (at == subkeys.end() || FoldName((*at)->name) != folded) return nullptr;
  return at->get();
}

// The spot where the search ends is also where a new key must go to keep the order. Inserting
// moves the unique_ptrs and not the keys, so Key pointers handed out earlier stay valid.
Key* Key::AddSubkey(const std::string& name, bool* created) {
  std::string folded = FoldName(name);
  auto at = std::lower_bound(subkeys.begin(), subkeys.end(), folded,
                             [](const std::unique_ptr<Key>& k, const std::string& f) { return FoldName(k->name) < f; });
  if (at != subkeys.end() && FoldName((*at)->name) == folded) {
    *created = false;
    return at->get();
  }
  auto key = std::make_unique<Key>();
  key->name = name;
  *created = true;
  return subkeys.insert(at, std::move(key))->get();
}

// Erasing the entry frees the key with its values and its whole subtree, so pointers to anything
// in there dangle afterwards.
bool Key::RemoveSubkey(const std::string& name) {
  for (auto it = subkeys.begin(); it != subkeys.end(); ++it) {
    if (SameName((*it)->name, name)) {
      subkeys.erase(it);
      return true;
    }
  }
  return false;
}

// The pointer goes into the values vector, so adding or removing a value can invalidate it.
Value* Key::FindValue(const std::string& name) {
  for (Value& v : values)
    if (SameName(v.name, name)) return &v;
  return nullptr;
}

// Overwriting leaves the value's place and spelling alone; a new name goes to the end.
void Key::SetValue(const std::string& name, DWORD type, std::string data) {
  if (Value* v = FindValue(name)) {
    v->type = type;
    v->data = std::move(data);
    return;
  }
  values.push_back(Value{name, type, std::move(data)});
}

bool Key::RemoveValue(const std::string& name) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (SameName(it->name, name)) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

std::unique_ptr<Key> EmptyStore() {
  auto root = std::make_unique<Key>();
  bool created;
  for (const char* name : kRootNames) root->AddSubkey(name, &created);
  return root;
}

std::unique_ptr<Key> ReadStore(const uint8_t* data, size_t size) {
  if (size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0) return nullptr;
  if (ReadU32(data + 8) != kVersion) return nullptr;
  const uint32_t length = ReadU32(data + 12);
  // The subtraction cannot wrap, since size is at least 20 here. A file of 120 bytes must state a
  // length of exactly 100.
  if (length != size - kHeaderSize) return nullptr;
  const uint8_t* body = data + kHeaderSize;
  if (Fnv1a(body, length) != ReadU32(data + 16)) return nullptr;
  auto root = std::make_unique<Key>();
  Reader reader(body, length);
  // A body can match its length and checksum and still hold bytes after the root key; Done catches
  // those.
  if (!reader.ReadKey(root.get(), 0) || !reader.Done()) return nullptr;
  if (!root->name.empty()) return nullptr;
  // The root holds the predefined roots only; missing ones are added.
  for (const auto& sub : root->subkeys) {
    bool known = false;
    for (const char* name : kRootNames) known = known || sub->name == name;
    if (!known) return nullptr;
  }
  bool created;
  // AddSubkey hands back a root that is already there, so what was read from the file is kept.
  for (const char* name : kRootNames) root->AddSubkey(name, &created);
  return root;
}

std::string WriteStore(const Key& root) {
  std::string body;
  PutKey(&body, root);
  return SealBody(body);
}

std::string SealBody(const std::string& body) {
  std::string out(kMagic, sizeof kMagic);
  PutU32(&out, kVersion);
  PutU32(&out, uint32_t(body.size()));
  PutU32(&out, Fnv1a(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  return out + body;
}

}  // namespace registry
}  // namespace zk
