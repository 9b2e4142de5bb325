// StorageTree.h: the elements of a storage in memory, and the file that
// holds them.
//
// A storage file is read whole into a tree of nodes when it is opened and
// written whole when it is committed: storages here are small (embedded
// objects' state), and a file that is always replaced whole is never half
// written. A transacted storage works on a deep copy of its node and puts
// the copy back on Commit.
//
// File format, little-endian:
//   "ZKSTG\r\n\x1a"            8-byte magic
//   u32 version                 1
//   u32 body length             bytes after this 20-byte header
//   u32 FNV-1a-32 of the body
//   body: the root node
// A node: u8 type (1 storage, 2 stream), u16 name length and that many
// UTF-16 units (the root's name is empty), 16 bytes of CLSID, u32 state
// bits; a stream then has u32 length and its bytes, a storage u32 count and
// its children, ordered by name without case. A file whose header,
// checksum or structure is wrong (a name twice or invalid, counts beyond
// the bytes, nesting deeper than kMaxStorageDepth) is refused whole.
#pragma once

#include "platform/wincomtypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zk::com {

inline constexpr char kStorageMagic[8] = {'Z', 'K', 'S', 'T', 'G', '\r', '\n', '\x1a'};
inline constexpr uint32_t kStorageVersion = 1;
inline constexpr size_t kStorageHeaderSize = 20;
inline constexpr int kMaxStorageDepth = 256;
// Element names: 1 to 31 UTF-16 units, none of \ / : !
inline constexpr size_t kMaxElementName = 31;

bool IsValidElementName(const std::u16string& name);

// Orders names as the storage compares them: without case (ASCII letters).
struct ElementNameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const;
};

struct StorageNode;
using NodeRef = std::shared_ptr<StorageNode>;

struct StorageNode {
  bool isStorage = false;
  CLSID clsid = GUID_NULL;           // SetClass; GUID_NULL for streams
  DWORD stateBits = 0;               // SetStateBits
  std::vector<uint8_t> bytes;        // a stream's contents
  // A storage's elements by name; the key keeps the spelling first given.
  std::map<std::u16string, NodeRef, ElementNameLess> children;
};

NodeRef NewStorageNode();
NodeRef NewStreamNode();
// A copy that shares no node with the original.
NodeRef DeepCopy(const StorageNode& node);

// The whole file for the tree.
std::string SerializeStorage(const StorageNode& root);
// The header for a body (magic, version, length, checksum) and the body.
std::string SealStorageBody(const std::string& body);
// The tree of a file's bytes; null when they are not a valid storage.
NodeRef ParseStorage(const std::string& file);

}  // namespace zk::com
