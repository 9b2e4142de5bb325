// The storage tree and its file format (StorageTree.h).
#include "com/storage/StorageTree.h"

#include <cstring>

namespace zk::com {
namespace {

// Keeps a storage as a tree of shared nodes and turns it into file bytes and back.
// SerializeStorage writes the nodes depth first and SealStorageBody puts the header before them;
// ParseStorage checks the header and checksum, then lets Reader rebuild the tree. Both directions
// depend on ElementNameLess: the map's order is the order written, and the reader refuses any
// other. Changing how names are folded or compared would therefore make existing files unreadable.
char16_t FoldCase(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Exclusive-or comes before the multiplication, which is what makes this FNV-1a; the product is
// meant to wrap at 32 bits. Empty data gives the starting value.
uint32_t Fnv1a(const char* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) {
    hash ^= uint8_t(data[i]);
    hash *= 16777619u;
  }
  return hash;
}

void PutU8(std::string* out, uint8_t v) { out->push_back(char(v)); }
void PutU16(std::string* out, uint16_t v) {
  out->push_back(char(v & 0xFF));
  out->push_back(char(v >> 8));
}
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

// Writes a node and then, by recursion, everything below it. The name comes from the parent's map,
// as a node doesn't know its own.
void PutNode(std::string* out, const std::u16string& name, const StorageNode& node) {
  PutU8(out, node.isStorage ? 1 : 2);
  PutU16(out, uint16_t(name.size()));
  for (char16_t c : name) PutU16(out, uint16_t(c));
  // The CLSID is copied as it lies in memory, and Reader takes it back the same way.
  out->append(reinterpret_cast<const char*>(&node.clsid), sizeof(CLSID));
  PutU32(out, node.stateBits);
  if (node.isStorage) {
    PutU32(out, uint32_t(node.children.size()));
    for (const auto& [childName, child] : node.children) PutNode(out, childName, *child);
  } else {
    PutU32(out, uint32_t(node.bytes.size()));
    out->append(reinterpret_cast<const char*>(node.bytes.data()), node.bytes.size());
  }
}

// Reads the body with every count checked against the bytes left.
class Reader {
 public:
  Reader(const char* data, size_t size) : data_(data), left_(size) {}
  bool AtEnd() const { return left_ == 0; }

  bool U8(uint8_t* v) {
    if (left_ < 1) return false;
    *v = uint8_t(*data_);
    Skip(1);
    return true;
  }
  bool U16(uint16_t* v) {
    if (left_ < 2) return false;
    *v = uint16_t(uint8_t(data_[0]) | uint8_t(data_[1]) << 8);
    Skip(2);
    return true;
  }
  bool U32(uint32_t* v) {
    if (left_ < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= uint32_t(uint8_t(data_[i])) << (8 * i);
    Skip(4);
    return true;
  }
  bool Bytes(void* out, size_t size) {
    if (left_ < size) return false;
    std::memcpy(out, data_, size);
    Skip(size);
    return true;
  }

  // One node and everything below it; false on anything malformed.
  bool Node(int depth, std::u16string* name, NodeRef* out) {
    // The root is at depth 0. The limit bounds the recursion, so a crafted nesting cannot exhaust
    // the stack.
    if (depth > kMaxStorageDepth) return false;
    uint8_t type = 0;
    uint16_t nameLength = 0;
    if (!U8(&type) || (type != 1 && type != 2) || !U16(&nameLength)) return false;
    // Dividing avoids an overflow, and the check lets the loop below ignore U16's result: with 7
    // bytes left, 3 units fit and a length of 4 is refused.
    if (left_ / 2 < nameLength) return false;
    name->clear();
    for (uint16_t i = 0; i < nameLength; ++i) {
      uint16_t unit = 0;
      U16(&unit);
      name->push_back(char16_t(unit));
    }
    NodeRef node = type == 1 ? NewStorageNode() : NewStreamNode();
    uint32_t count = 0;
    if (!Bytes(&node->clsid, sizeof(CLSID)) || !U32(&node->stateBits) || !U32(&count)) return false;
    if (type == 2) {
      if (left_ < count) return false;
      node->bytes.assign(reinterpret_cast<const uint8_t*>(data_), reinterpret_cast<const uint8_t*>(data_) + count);
      Skip(count);
    } else {
      // Each child takes at least its fixed part, so a count beyond the
      // bytes is refused before anything is made for it.
      const size_t kSmallestNode = 1 + 2 + sizeof(CLSID) + 4 + 4;
      // The smallest node is 27 bytes, so with 53 left a count of 2 is refused, as 53 / 27 is 1.
      if (left_ / kSmallestNode < count) return false;
      for (uint32_t i = 0; i < count; ++i) {
        std::u16string childName;
        NodeRef child;
        // The name is checked here and not inside Node, because the root goes through Node too and
        // its name must be empty.
        if (!Node(depth + 1, &childName, &child) || !IsValidElementName(childName)) return false;
        // Written in order, so each name must come after the one before.
        if (!node->children.empty() && !ElementNameLess()(node->children.rbegin()->first, childName)) return false;
        // The order is already proved, so the end is the right place and the insertion needs no
        // search.
        node->children.emplace_hint(node->children.end(), childName, child);
      }
    }
    *out = node;
    return true;
  }

 private:
  // Callers check n against left_ first; a larger n would wrap left_ round.
  void Skip(size_t n) {
    data_ += n;
    left_ -= n;
  }
  const char* data_;
  size_t left_;
};

}  // namespace

// The length counts UTF-16 units, so a character outside the basic plane takes two of the 31.
bool IsValidElementName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxElementName) return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u'/' || c == u':' || c == u'!' || c == 0) return false;
  return true;
}

// Letters are folded to upper case, so "_" (0x5F) sorts after them: "ab" comes before "a_". When
// one name begins the other, the shorter is less: "ab" before "ABC".
bool ElementNameLess::operator()(const std::u16string& a, const std::u16string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

NodeRef NewStorageNode() {
  auto node = std::make_shared<StorageNode>();
  node->isStorage = true;
  return node;
}

NodeRef NewStreamNode() { return std::make_shared<StorageNode>(); }

NodeRef DeepCopy(const StorageNode& node) {
  auto copy = std::make_shared<StorageNode>();
  copy->isStorage = node.isStorage;
  copy->clsid = node.clsid;
  copy->stateBits = node.stateBits;
  copy->bytes = node.bytes;
  for (const auto& [name, child] : node.children) copy->children.emplace(name, DeepCopy(*child));
  return copy;
}

std::string SerializeStorage(const StorageNode& root) {
  std::string body;
  PutNode(&body, std::u16string(), root);
  return SealStorageBody(body);
}

// The checksum covers the body alone. An empty root has a 27-byte body, so its file is 47 bytes.
std::string SealStorageBody(const std::string& body) {
  std::string file(kStorageMagic, sizeof kStorageMagic);
  PutU32(&file, kStorageVersion);
  PutU32(&file, uint32_t(body.size()));
  PutU32(&file, Fnv1a(body.data(), body.size()));
  return file + body;
}

NodeRef ParseStorage(const std::string& file) {
  // The size is tested first, as the comparison and the subtraction below both need a whole
  // header.
  if (file.size() < kStorageHeaderSize || std::memcmp(file.data(), kStorageMagic, sizeof kStorageMagic) != 0)
    return nullptr;
  Reader header(file.data() + sizeof kStorageMagic, kStorageHeaderSize - sizeof kStorageMagic);
  uint32_t version = 0, length = 0, checksum = 0;
  // The three reads can't fail: the reader spans exactly the 12 bytes after the magic.
  header.U32(&version);
  header.U32(&length);
  header.U32(&checksum);
  if (version != kStorageVersion || length != file.size() - kStorageHeaderSize) return nullptr;
  const char* body = file.data() + kStorageHeaderSize;
  if (Fnv1a(body, length) != checksum) return nullptr;
  Reader reader(body, length);
  std::u16string name;
  NodeRef root;
  // Bytes left over after the root's tree make the file invalid, even with a correct checksum.
  if (!reader.Node(0, &name, &root) || !root->isStorage || !name.empty() || !reader.AtEnd()) return nullptr;
  return root;
}

}  // namespace zk::com
