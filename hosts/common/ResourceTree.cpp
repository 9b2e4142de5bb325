// The resource directory: reading it from the bytes of a section, laying a
// new one out, and reading compiled resource files.
#include "ResourceTree.h"

#include <string.h>

#include <algorithm>

#include "ZelkHeap.h"

namespace zkhost {
namespace {

// Sizes of the records of a resource directory.
enum : uint32_t {
  kDirHeader = 16,      // IMAGE_RESOURCE_DIRECTORY
  kDirEntry = 8,        // IMAGE_RESOURCE_DIRECTORY_ENTRY
  kDataEntry = 16,      // IMAGE_RESOURCE_DATA_ENTRY
  kLeafBlock = 40,      // a language directory, its one entry and the data entry
  kDirReserve = 24,     // reservation per entry and per directory in the directory area
  kHighBit = 0x80000000u,
  kRootCharacteristics = 0x40000040u,
  kWrittenMajor = 4,
};

uint16_t Read16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }
void Write16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void Write32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
uint64_t Align4(uint64_t n) { return (n + 3) & ~(uint64_t)3; }

// Whether [offset, offset + length) lies inside a block of `size` bytes.
bool Fits(size_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

// UTF-16 units as 8-bit text through the run time's ANSI conversion.
std::string NarrowText(const std::vector<unsigned short>& units) {
  std::vector<unsigned short> text(units);
  text.push_back(0);
  std::vector<char> out(2 * units.size() + 1);
  _U2B(text.data(), out.data());
  return std::string(out.data());
}

// 8-bit text as UTF-16 units through the same conversion, so that a name
// read and written again keeps its characters (0x80 is U+20AC both ways).
std::vector<unsigned short> WideText(const std::string& text) {
  std::vector<unsigned short> units(text.size() + 1);
  _B2U(text.c_str(), units.data());
  size_t length = 0;
  while (length < text.size() && units[length]) length++;
  units.resize(length);
  return units;
}

// ---------------------------------------------------------------- reading

class TreeReader {
 public:
  TreeReader(const uint8_t* section, size_t size, uint32_t virtualAddress, bool fold)
      : Section(section), Size(size), VirtualAddress(virtualAddress), Fold(fold) {}

  bool ReadDirectory(uint32_t offset, ResNode& dir, int depth) {
    if (depth > kMaxResourceDepth || !Fits(Size, offset, kDirHeader)) return false;
    const uint8_t* p = Section + offset;
    dir.IsDir = true;
    dir.MajorVersion = Read16(p + 8);
    dir.MinorVersion = Read16(p + 10);
    uint32_t named = Read16(p + 12);
    uint32_t ids = Read16(p + 14);
    if (!Fits(Size, (uint64_t)offset + kDirHeader, (uint64_t)(named + ids) * kDirEntry)) return false;
    // Each entry of a sound directory is read once; more visits than the
    // section has room for entries means entries shared or looping.
    Visited += named + ids;
    if (Visited > Size / kDirEntry) return false;
    for (uint32_t i = 0; i < named + ids; i++) {
      ResNode entry;
      if (!ReadEntry(offset + kDirHeader + i * kDirEntry, entry, depth)) return false;
      (i < named ? dir.Named : dir.Ids).push_back(std::move(entry));
    }
    return true;
  }

 private:
  bool ReadEntry(uint32_t offset, ResNode& entry, int depth) {
    const uint8_t* p = Section + offset;
    uint32_t name = Read32(p);
    uint32_t target = Read32(p + 4);
    if (name & kHighBit) {
      if (!ReadName(name & ~kHighBit, entry.NameText)) return false;
      entry.NameIsText = true;
    } else {
      entry.NameID = name;
    }
    if (target & kHighBit) {
      uint32_t dir = target & ~kHighBit;
      if (!ReadDirectory(dir, entry, depth + 1)) return false;
      // A directory whose one entry is a data entry (a resource in one
      // language) is the leaf; a directory of one folded directory stays.
      const uint8_t* header = Section + dir;
      bool oneDataEntry = Fold && Read16(header + 12) + Read16(header + 14) == 1 &&
                          !(Read32(header + kDirHeader + 4) & kHighBit);
      if (oneDataEntry) {
        ResNode& only = entry.Named.empty() ? entry.Ids[0] : entry.Named[0];
        {
          entry.IsDir = false;
          entry.CodePage = only.CodePage;
          entry.Data = std::move(only.Data);
          entry.Named.clear();
          entry.Ids.clear();
          entry.MajorVersion = entry.MinorVersion = 0;
        }
      }
      return true;
    }
    return ReadData(target, entry);
  }

  bool ReadName(uint32_t offset, std::string& text) {
    if (!Fits(Size, offset, 2)) return false;
    uint32_t length = Read16(Section + offset);
    if (!Fits(Size, (uint64_t)offset + 2, (uint64_t)length * 2)) return false;
    std::vector<unsigned short> units(length);
    for (uint32_t i = 0; i < length; i++) units[i] = Read16(Section + offset + 2 + 2 * i);
    text = NarrowText(units);
    return true;
  }

  bool ReadData(uint32_t offset, ResNode& leaf) {
    if (!Fits(Size, offset, kDataEntry)) return false;
    const uint8_t* p = Section + offset;
    uint32_t address = Read32(p);
    uint32_t size = Read32(p + 4);
    leaf.IsDir = false;
    leaf.CodePage = Read32(p + 8);
    if (address < VirtualAddress || !Fits(Size, (uint64_t)address - VirtualAddress, size)) return false;
    // Leaves of a sound directory do not share their data.
    DataTotal += size;
    if (DataTotal > Size) return false;
    const uint8_t* data = Section + (address - VirtualAddress);
    leaf.Data.assign(data, data + size);
    return true;
  }

  const uint8_t* Section;
  size_t Size;
  uint32_t VirtualAddress;
  bool Fold;  // a directory of one data entry is read as that leaf
  uint64_t Visited = 0;    // entries read so far
  uint64_t DataTotal = 0;  // bytes of data copied so far
};

// ---------------------------------------------------------------- writing

// Counts what the tree needs; `unfit` is set for a tree that no resource
// directory can hold (too deep, a list or a name longer than a 16-bit count).
void Count(const ResNode& dir, ResCounts& counts, uint64_t& nameBytes, uint64_t& dataBytes, int depth, bool& unfit) {
  if (depth > kMaxResourceDepth || dir.Named.size() > 0xFFFF || dir.Ids.size() > 0xFFFF) {
    unfit = true;
    return;
  }
  for (const std::vector<ResNode>* list : {&dir.Named, &dir.Ids})
    for (const ResNode& entry : *list) {
      uint64_t units = entry.NameIsText ? WideText(entry.NameText).size() : 0;
      if (units > 0xFFFF) unfit = true;
      if (entry.NameIsText) nameBytes += 2 + 2 * units;
      if (entry.IsDir) {
        counts.Dirs++;
        Count(entry, counts, nameBytes, dataBytes, depth + 1, unfit);
      } else {
        counts.Leaves++;
        dataBytes += Align4(entry.Data.size());
      }
    }
}

class TreeWriter {
 public:
  TreeWriter(std::vector<uint8_t>& out, uint32_t timeStamp, uint32_t dirArea, uint32_t leafArea, uint32_t names)
      : Out(out), TimeStamp(timeStamp), DirCursor(dirArea), LeafCursor(leafArea), NameCursor(names) {}

  void WriteDirectoryHeader(uint32_t offset, uint32_t characteristics, const ResNode& dir) {
    uint8_t* p = Out.data() + offset;
    Write32(p, characteristics);
    Write32(p + 4, TimeStamp);
    Write16(p + 8, kWrittenMajor);
    Write16(p + 10, 0);
    Write16(p + 12, (uint32_t)dir.Named.size());
    Write16(p + 14, (uint32_t)dir.Ids.size());
  }

  // The entries of a directory whose header is at `offset`, named list
  // first, each directory's own entries written before the next entry.
  void WriteEntries(uint32_t offset, const ResNode& dir) {
    uint32_t at = offset + kDirHeader;
    for (const std::vector<ResNode>* list : {&dir.Named, &dir.Ids})
      for (const ResNode& entry : *list) {
        WriteEntry(at, entry);
        at += kDirEntry;
      }
  }

  // The leaves in the order their data follows, with their data entries.
  std::vector<std::pair<const ResNode*, uint32_t>> Leaves;

 private:
  void WriteEntry(uint32_t at, const ResNode& entry) {
    uint8_t* p = Out.data() + at;
    if (entry.NameIsText) {
      Write32(p, NameCursor | kHighBit);
      uint8_t* s = Out.data() + NameCursor;
      std::vector<unsigned short> units = WideText(entry.NameText);
      Write16(s, (uint32_t)units.size());
      for (size_t i = 0; i < units.size(); i++) Write16(s + 2 + 2 * i, units[i]);
      NameCursor += 2 + 2 * (uint32_t)units.size();
    } else {
      Write32(p, entry.NameID);
    }
    if (entry.IsDir) {
      uint32_t dir = DirCursor;
      DirCursor += kDirHeader + kDirEntry * (uint32_t)(entry.Named.size() + entry.Ids.size());
      Write32(Out.data() + at + 4, dir | kHighBit);
      WriteDirectoryHeader(dir, 0, entry);
      WriteEntries(dir, entry);
      return;
    }
    uint32_t block = LeafCursor;
    LeafCursor += kLeafBlock;
    Write32(Out.data() + at + 4, block | kHighBit);
    uint8_t* b = Out.data() + block;
    Write32(b, 0);
    Write32(b + 4, TimeStamp);
    Write16(b + 8, kWrittenMajor);
    Write16(b + 10, 0);
    Write16(b + 12, 0);
    Write16(b + 14, 1);
    Write32(b + 16, 0);                              // language 0
    Write32(b + 20, block + kDirHeader + kDirEntry);  // its data entry, a leaf
    Write32(b + 28, (uint32_t)entry.Data.size());
    Write32(b + 32, entry.CodePage);
    Write32(b + 36, 0);
    Leaves.emplace_back(&entry, block + kDirHeader + kDirEntry);
  }

  std::vector<uint8_t>& Out;
  uint32_t TimeStamp;
  uint32_t DirCursor;
  uint32_t LeafCursor;
  uint32_t NameCursor;
};

// ---------------------------------------------------------------- compiled files

// A type or name field of a compiled resource record: 0xFFFF and an
// identifier, or a UTF-16 text ended by a zero. The size it takes, or 0 when
// it runs past `end`.
size_t ReadResName(const uint8_t* bytes, size_t at, size_t end, ResNode& node) {
  if (at + 2 > end) return 0;
  if (Read16(bytes + at) == 0xFFFF) {
    if (at + 4 > end) return 0;
    node.NameIsText = false;
    node.NameID = Read16(bytes + at + 2);
    return 4;
  }
  std::vector<unsigned short> units;
  size_t p = at;
  while (true) {
    if (p + 2 > end) return 0;
    unsigned short unit = Read16(bytes + p);
    p += 2;
    if (!unit) break;
    units.push_back(unit);
  }
  node.NameIsText = true;
  node.NameText = NarrowText(units);
  return p - at;
}

bool SameName(const ResNode& a, const ResNode& b) {
  return a.NameIsText == b.NameIsText && (a.NameIsText ? a.NameText == b.NameText : a.NameID == b.NameID);
}

bool NameLess(const ResNode& a, const ResNode& b) {
  return a.NameIsText ? a.NameText < b.NameText : a.NameID < b.NameID;
}

}  // namespace

ResCounts CountBelowRoot(const ResNode& root) {
  ResCounts counts;
  uint64_t names = 0, data = 0;
  bool unfit = false;
  Count(root, counts, names, data, 0, unfit);
  return counts;
}

bool ParseResourceTree(const uint8_t* section, size_t size, uint32_t virtualAddress, ResNode& root, bool fold) {
  root = ResNode();
  TreeReader reader(section, size, virtualAddress, fold);
  return reader.ReadDirectory(0, root, 0);
}

uint32_t LeafAreaOffset(const ResNode& root, uint32_t entries, uint32_t dirs) {
  ResCounts counts = CountBelowRoot(root);
  uint64_t e = std::max(entries, counts.Leaves);
  uint64_t d = std::max(dirs, counts.Dirs);
  return (uint32_t)(kDirHeader + kDirEntry * (uint64_t)(root.Named.size() + root.Ids.size()) + (e + d) * kDirReserve);
}

bool BuildResourceTree(const ResNode& root, uint32_t virtualAddress, uint32_t entries, uint32_t dirs,
                       uint32_t timeStamp, std::vector<uint8_t>& section) {
  ResCounts counts;
  uint64_t nameBytes = 0, dataBytes = 0;
  bool unfit = false;
  Count(root, counts, nameBytes, dataBytes, 0, unfit);
  if (unfit) return false;
  uint64_t e = std::max(entries, counts.Leaves);
  uint64_t d = std::max(dirs, counts.Dirs);
  uint64_t dirArea = kDirHeader + kDirEntry * (uint64_t)(root.Named.size() + root.Ids.size());
  uint64_t leafArea = dirArea + (e + d) * kDirReserve;
  uint64_t nameArea = leafArea + d * kDirReserve + e * kLeafBlock;
  uint64_t dataArea = Align4(nameArea + nameBytes);
  uint64_t total = dataArea + dataBytes;
  // Offsets in the directory have 31 bits, addresses 32.
  if (total >= kHighBit || total + virtualAddress > 0xFFFFFFFFu) return false;
  section.assign((size_t)total, 0);
  TreeWriter writer(section, timeStamp, (uint32_t)dirArea, (uint32_t)leafArea, (uint32_t)nameArea);
  writer.WriteDirectoryHeader(0, kRootCharacteristics, root);
  writer.WriteEntries(0, root);
  uint32_t at = (uint32_t)dataArea;
  for (auto& leaf : writer.Leaves) {
    const std::vector<uint8_t>& data = leaf.first->Data;
    if (!data.empty()) memcpy(section.data() + at, data.data(), data.size());
    Write32(section.data() + leaf.second, at + virtualAddress);
    at += (uint32_t)Align4(data.size());
  }
  return true;
}

bool ParseCompiledResources(const uint8_t* bytes, size_t size, ResNode& root) {
  root = ResNode();
  root.IsDir = true;
  if (size < 8) return false;
  uint64_t at = Align4(Read32(bytes + 4));
  while (at + 8 <= size) {
    uint32_t dataSize = Read32(bytes + at);
    uint32_t headerSize = Read32(bytes + at + 4);
    if (headerSize < 8 || !Fits(size, at, headerSize) || !Fits(size, at + headerSize, dataSize)) return false;
    size_t headerEnd = (size_t)(at + headerSize);
    ResNode type, leaf;
    size_t typeSize = ReadResName(bytes, (size_t)at + 8, headerEnd, type);
    if (!typeSize) return false;
    if (!ReadResName(bytes, (size_t)at + 8 + typeSize, headerEnd, leaf)) return false;
    std::vector<ResNode>& types = type.NameIsText ? root.Named : root.Ids;
    auto found = std::find_if(types.begin(), types.end(), [&](const ResNode& t) { return SameName(t, type); });
    if (found == types.end()) {
      type.IsDir = true;
      types.push_back(type);
      found = types.end() - 1;
    }
    leaf.IsDir = false;
    leaf.Data.assign(bytes + at + headerSize, bytes + at + headerSize + dataSize);
    (leaf.NameIsText ? found->Named : found->Ids).push_back(std::move(leaf));
    at += Align4(Align4(dataSize) + headerSize);
  }
  for (std::vector<ResNode>* list : {&root.Named, &root.Ids}) {
    std::stable_sort(list->begin(), list->end(), NameLess);
    for (ResNode& type : *list) {
      std::stable_sort(type.Named.begin(), type.Named.end(), NameLess);
      std::stable_sort(type.Ids.begin(), type.Ids.end(), NameLess);
    }
  }
  return true;
}

}  // namespace zkhost
