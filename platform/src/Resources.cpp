// Resources carried behind the ELF image of a module file.
//
// A section is read from the module's file on the first FindResourceA on
// that module and kept, parsed, for as long as the module object lives: the
// bytes that LockResource hands out point into that copy, so they stay valid
// while the module stays loaded, as the Windows loader's mapped resources do.
// Resource handles are the addresses of the kept records; every handle that
// comes back is checked against the module's records before it is used, so
// a stale or foreign handle is refused instead of read.
//
// The parser trusts nothing in a section: every directory, entry, name and
// data range must lie inside the section's bytes, the tree must be exactly
// three levels deep, no directory may be reached twice, and the resources
// found may not have more entries or data bytes than the section holds (a
// section of shared or overlapping records would otherwise describe far
// more resources than it has bytes).
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "LastError.h"
#include "Modules.h"
#include "platform/winfile.h"
#include "platform/winresource.h"

namespace zk {
namespace {

// Sizes of the Windows resource-directory records.
enum : uint32_t {
  kDirectorySize = 16,  // characteristics, time, versions, named count, id count
  kEntrySize = 8,       // name or id, offset of a directory or data entry
  kDataEntrySize = 16,  // data address, size, code page, reserved
  kHighBit = 0x80000000u,
  kLevels = 3,          // types, names, languages
};

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) out[at + i] = uint8_t(v >> (8 * i));
}
void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

std::string Uppered(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = Upper(c);
  return result;
}

// A "#123" text stands for the identifier 123; false for any other text.
bool NumberText(const std::string& text, uint32_t& id) {
  if (text.size() < 2 || text[0] != '#' || text.size() > 6) return false;
  uint32_t value = 0;
  for (size_t i = 1; i < text.size(); i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + uint32_t(text[i] - '0');
  }
  if (value > 0xffff) return false;
  id = value;
  return true;
}

// A type or name as a directory entry names it: a text (upper-cased) or an
// identifier.
struct Key {
  std::string Text;
  uint32_t ID = 0;
  bool IsText() const { return !Text.empty(); }
};

Key MakeKey(const std::string& text, uint32_t id) {
  Key key;
  uint32_t number;
  if (text.empty()) {
    key.ID = id;
  } else if (NumberText(text, number)) {
    key.ID = number;
  } else {
    key.Text = Uppered(text);
  }
  return key;
}

// The Windows order: text names first, compared unit by unit, then the
// identifiers in ascending order.
bool KeyLess(const Key& a, const Key& b) {
  if (a.IsText() != b.IsText()) return a.IsText();
  if (a.IsText()) return a.Text < b.Text;
  return a.ID < b.ID;
}
bool KeyEqual(const Key& a, const Key& b) { return a.IsText() == b.IsText() && a.Text == b.Text && a.ID == b.ID; }

// ---------------------------------------------------------------- building

struct Leaf {
  uint16_t Language;
  const ResourceItem* Item;
};
struct NameNode {
  Key Name;
  std::vector<Leaf> Languages;
};
struct TypeNode {
  Key Type;
  std::vector<NameNode> Names;
};

// The sorted tree of the items; of two items with the same type, name and
// language the later one is kept.
std::vector<TypeNode> MakeTree(const std::vector<ResourceItem>& items) {
  std::vector<TypeNode> types;
  for (const ResourceItem& item : items) {
    Key type = MakeKey(item.Type, item.TypeID);
    Key name = MakeKey(item.Name, item.NameID);
    auto t = std::find_if(types.begin(), types.end(), [&](const TypeNode& n) { return KeyEqual(n.Type, type); });
    if (t == types.end()) t = types.insert(types.end(), TypeNode{type, {}});
    auto n = std::find_if(t->Names.begin(), t->Names.end(), [&](const NameNode& x) { return KeyEqual(x.Name, name); });
    if (n == t->Names.end()) n = t->Names.insert(t->Names.end(), NameNode{name, {}});
    auto l = std::find_if(n->Languages.begin(), n->Languages.end(),
                          [&](const Leaf& x) { return x.Language == item.Language; });
    if (l == n->Languages.end())
      n->Languages.push_back(Leaf{item.Language, &item});
    else
      l->Item = &item;
  }
  std::sort(types.begin(), types.end(), [](const TypeNode& a, const TypeNode& b) { return KeyLess(a.Type, b.Type); });
  for (TypeNode& t : types) {
    std::sort(t.Names.begin(), t.Names.end(),
              [](const NameNode& a, const NameNode& b) { return KeyLess(a.Name, b.Name); });
    for (NameNode& n : t.Names)
      std::sort(n.Languages.begin(), n.Languages.end(),
                [](const Leaf& a, const Leaf& b) { return a.Language < b.Language; });
  }
  return types;
}

size_t Align(size_t n, size_t to) { return (n + to - 1) / to * to; }

// Writes the directory header for the keys at `at`.
template <class Node, class KeyOf>
void PutDirectory(std::vector<uint8_t>& out, size_t at, const std::vector<Node>& nodes, KeyOf keyOf) {
  uint16_t named = 0;
  for (const Node& node : nodes)
    if (keyOf(node).IsText()) named++;
  PutU16(out, at + 12, named);
  PutU16(out, at + 14, uint16_t(nodes.size() - named));
}

// ---------------------------------------------------------------- parsing

class SectionParser {
 public:
  SectionParser(const uint8_t* section, size_t size) : Bytes(section), Size(size) {}

  bool Parse(std::vector<ResourceItem>& items) {
    ResourceItem item;
    return Directory(0, 0, item, items);
  }

 private:
  bool Fits(uint32_t offset, uint32_t length) const { return offset <= Size && length <= Size - offset; }

  bool Directory(uint32_t offset, int level, ResourceItem& item, std::vector<ResourceItem>& items) {
    if (!Fits(offset, kDirectorySize) || !Seen.insert(offset).second) return false;
    const uint32_t count = uint32_t(ReadU16(Bytes + offset + 12)) + ReadU16(Bytes + offset + 14);
    if (!Fits(offset + kDirectorySize, count * kEntrySize)) return false;
    for (uint32_t i = 0; i < count; i++) {
      const uint8_t* entry = Bytes + offset + kDirectorySize + i * kEntrySize;
      const uint32_t name = ReadU32(entry);
      const uint32_t target = ReadU32(entry + 4);
      std::string text;
      uint32_t id = 0;
      if (name & kHighBit) {
        if (!Text(name & ~kHighBit, text)) return false;
      } else {
        id = name;
      }
      if (level == 0) {
        item.Type = text;
        item.TypeID = id;
      } else if (level == 1) {
        item.Name = text;
        item.NameID = id;
      } else {
        if (id > 0xffff || !text.empty()) return false;
        item.Language = uint16_t(id);
      }
      const bool subdirectory = (target & kHighBit) != 0;
      if (subdirectory != (level + 1 < int(kLevels))) return false;
      if (subdirectory) {
        if (!Directory(target & ~kHighBit, level + 1, item, items)) return false;
      } else if (!Data(target, item, items)) {
        return false;
      }
    }
    return true;
  }

  bool Text(uint32_t offset, std::string& text) {
    if (!Fits(offset, 2)) return false;
    const uint32_t length = ReadU16(Bytes + offset);
    if (length == 0 || !Fits(offset + 2, length * 2)) return false;
    text.clear();
    for (uint32_t i = 0; i < length; i++) {
      uint16_t unit = ReadU16(Bytes + offset + 2 + i * 2);
      text += unit < 0x100 ? char(unit) : '?';
    }
    return true;
  }

  bool Data(uint32_t offset, ResourceItem& item, std::vector<ResourceItem>& items) {
    if (!Fits(offset, kDataEntrySize)) return false;
    const uint32_t address = ReadU32(Bytes + offset);
    const uint32_t size = ReadU32(Bytes + offset + 4);
    if (!Fits(address, size)) return false;
    // In a sound section every resource has an entry and bytes of its own;
    // shared or overlapping records could otherwise multiply the bytes read.
    Copied += size;
    if (items.size() >= Size / kEntrySize || Copied > Size) return false;
    item.CodePage = ReadU32(Bytes + offset + 8);
    item.Data.assign(Bytes + address, Bytes + address + size);
    items.push_back(item);
    return true;
  }

  const uint8_t* Bytes;
  size_t Size;
  std::set<uint32_t> Seen;  // directory offsets already read
  uint64_t Copied = 0;      // data bytes taken so far
};

// ---------------------------------------------------------------- image files

struct Footer {
  bool Present = false;
  uint32_t Offset = 0;  // of the section in the file
  uint32_t Size = 0;
};

// The footer of an open file of that length; false when the file carries a
// footer whose section does not end right before it.
bool ReadFooter(FILE* file, uint64_t length, Footer& footer) {
  footer = Footer();
  if (length < ZK_RESOURCE_FOOTER_SIZE) return true;
  uint8_t bytes[ZK_RESOURCE_FOOTER_SIZE];
  if (fseeko(file, off_t(length - ZK_RESOURCE_FOOTER_SIZE), SEEK_SET) != 0 ||
      fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
    return false;
  if (memcmp(bytes + 8, ZK_RESOURCE_MAGIC, 8) != 0) return true;
  footer.Offset = ReadU32(bytes);
  footer.Size = ReadU32(bytes + 4);
  footer.Present = true;
  return uint64_t(footer.Offset) + footer.Size + ZK_RESOURCE_FOOTER_SIZE == length;
}

bool FileLength(FILE* file, uint64_t& length) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  length = uint64_t(st.st_size);
  return true;
}

// ---------------------------------------------------------------- modules

// The parsed resources of one module, kept while its module object lives.
struct ModuleResources {
  std::weak_ptr<KernelObject> Module;  // the module they were read for
  bool Readable = false;               // the file carried a sound section
  std::vector<ResourceItem> Items;
};

std::mutex& CacheLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::map<HMODULE, std::shared_ptr<ModuleResources>>& Cache() {
  static auto* cache = new std::map<HMODULE, std::shared_ptr<ModuleResources>>;
  return *cache;
}

// Where LockResource points for a resource without bytes.
const uint8_t kNoBytes[1] = {0};

// The resources of a module (0: the executable), read on first use; null for
// a handle that names no module.
std::shared_ptr<ModuleResources> ResourcesOf(HMODULE module) {
  if (module == 0) module = ExecutableModule();
  std::shared_ptr<ModuleObject> object = LookupHandleOf<ModuleObject>(module, HandleKind::Module);
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(CacheLock());
  auto& cache = Cache();
  auto found = cache.find(module);
  if (found != cache.end() && found->second->Module.lock() == object) return found->second;
  // Modules freed since the last read leave their records behind; they go
  // now, before a new module can be given a handle of theirs.
  for (auto it = cache.begin(); it != cache.end();) {
    if (it->second->Module.expired())
      it = cache.erase(it);
    else
      ++it;
  }
  auto resources = std::make_shared<ModuleResources>();
  resources->Module = object;
  std::vector<uint8_t> section;
  if (ReadImageResources(object->Path().c_str(), section) && !section.empty())
    resources->Readable = ParseResourceSection(section.data(), section.size(), resources->Items);
  if (!resources->Readable) resources->Items.clear();
  cache[module] = resources;
  return resources;
}

const ResourceItem* ItemOf(const ModuleResources& resources, HRSRC handle) {
  for (const ResourceItem& item : resources.Items)
    if (static_cast<HRSRC>(reinterpret_cast<uintptr_t>(&item)) == handle) return &item;
  return nullptr;
}

// A type or name argument as the key it stands for.
Key ArgumentKey(LPCSTR argument) {
  if (IS_INTRESOURCE(argument)) return MakeKey(std::string(), uint32_t(reinterpret_cast<uintptr_t>(argument)));
  return MakeKey(argument, 0);
}

bool Matches(const Key& key, const std::string& text, uint32_t id) {
  Key other = MakeKey(text, id);
  return KeyEqual(key, other);
}

}  // namespace

// ---------------------------------------------------------------- sections

std::vector<uint8_t> BuildResourceSection(const std::vector<ResourceItem>& items) {
  const std::vector<TypeNode> types = MakeTree(items);
  // Layout: the three levels of directories, then the data entries, then
  // the name texts, then the data, each resource on an 8-byte boundary.
  size_t size = kDirectorySize + types.size() * kEntrySize;
  size_t leaves = 0;
  for (const TypeNode& t : types) {
    size += kDirectorySize + t.Names.size() * kEntrySize;
    for (const NameNode& n : t.Names) {
      size += kDirectorySize + n.Languages.size() * kEntrySize;
      leaves += n.Languages.size();
    }
  }
  const size_t dataEntries = size;
  size += leaves * kDataEntrySize;
  std::map<std::string, size_t> texts;  // each text once
  auto addText = [&](const Key& key) {
    if (key.IsText() && !texts.count(key.Text)) {
      texts[key.Text] = size;
      size += 2 + 2 * key.Text.size();
    }
  };
  for (const TypeNode& t : types) {
    addText(t.Type);
    for (const NameNode& n : t.Names) addText(n.Name);
  }
  size = Align(size, 8);
  std::vector<size_t> dataAt;
  for (const TypeNode& t : types)
    for (const NameNode& n : t.Names)
      for (const Leaf& l : n.Languages) {
        dataAt.push_back(size);
        size = Align(size + l.Item->Data.size(), 8);
      }

  std::vector<uint8_t> out(size, 0);
  for (const auto& text : texts) {
    PutU16(out, text.second, uint16_t(text.first.size()));
    for (size_t i = 0; i < text.first.size(); i++)
      PutU16(out, text.second + 2 + 2 * i, uint16_t(uint8_t(text.first[i])));
  }
  auto entryName = [&](const Key& key) { return key.IsText() ? uint32_t(texts[key.Text]) | kHighBit : key.ID; };

  // Directories breadth first: the root, every type's, every name's.
  size_t next = kDirectorySize + types.size() * kEntrySize;
  size_t leaf = 0;
  PutDirectory(out, 0, types, [](const TypeNode& t) -> const Key& { return t.Type; });
  std::vector<size_t> typeDirs;
  for (size_t i = 0; i < types.size(); i++) {
    typeDirs.push_back(next);
    PutU32(out, kDirectorySize + i * kEntrySize, entryName(types[i].Type));
    PutU32(out, kDirectorySize + i * kEntrySize + 4, uint32_t(next) | kHighBit);
    next += kDirectorySize + types[i].Names.size() * kEntrySize;
  }
  for (size_t i = 0; i < types.size(); i++) {
    const TypeNode& t = types[i];
    PutDirectory(out, typeDirs[i], t.Names, [](const NameNode& n) -> const Key& { return n.Name; });
    for (size_t j = 0; j < t.Names.size(); j++) {
      const NameNode& n = t.Names[j];
      const size_t entry = typeDirs[i] + kDirectorySize + j * kEntrySize;
      PutU32(out, entry, entryName(n.Name));
      PutU32(out, entry + 4, uint32_t(next) | kHighBit);
      PutU16(out, next + 14, uint16_t(n.Languages.size()));
      for (size_t k = 0; k < n.Languages.size(); k++) {
        const Leaf& l = n.Languages[k];
        const size_t languageEntry = next + kDirectorySize + k * kEntrySize;
        const size_t dataEntry = dataEntries + leaf * kDataEntrySize;
        PutU32(out, languageEntry, l.Language);
        PutU32(out, languageEntry + 4, uint32_t(dataEntry));
        PutU32(out, dataEntry, uint32_t(dataAt[leaf]));
        PutU32(out, dataEntry + 4, uint32_t(l.Item->Data.size()));
        PutU32(out, dataEntry + 8, l.Item->CodePage);
        if (!l.Item->Data.empty()) memcpy(&out[dataAt[leaf]], l.Item->Data.data(), l.Item->Data.size());
        leaf++;
      }
      next += kDirectorySize + n.Languages.size() * kEntrySize;
    }
  }
  return out;
}

bool ParseResourceSection(const uint8_t* section, size_t size, std::vector<ResourceItem>& items) {
  items.clear();
  if (!section || size > 0x7fffffffu) return false;
  std::vector<ResourceItem> parsed;
  if (!SectionParser(section, size).Parse(parsed)) return false;
  items.swap(parsed);
  return true;
}

bool ReadImageResources(const char* path, std::vector<uint8_t>& section) {
  section.clear();
  FILE* file = path ? fopen(ZkNativePath(path).c_str(), "rb") : nullptr;
  if (!file) return false;
  uint64_t length = 0;
  Footer footer;
  bool sound = FileLength(file, length) && ReadFooter(file, length, footer);
  if (sound && footer.Present) {
    section.resize(footer.Size);
    sound = fseeko(file, off_t(footer.Offset), SEEK_SET) == 0 &&
            (footer.Size == 0 || fread(section.data(), 1, footer.Size, file) == footer.Size);
    if (!sound) section.clear();
  }
  fclose(file);
  return sound;
}

bool WriteImageResources(const char* path, const uint8_t* section, size_t size) {
  if (!path || (size && !section) || size > 0x7fffffffu) return false;
  const std::string native = ZkNativePath(path);
  FILE* in = fopen(native.c_str(), "rb");
  if (!in) return false;
  uint64_t length = 0;
  Footer footer;
  struct stat st;
  // A damaged footer leaves the image's end unknown: the file is left alone.
  if (!FileLength(in, length) || !ReadFooter(in, length, footer) || fstat(fileno(in), &st) != 0) {
    fclose(in);
    return false;
  }
  const uint64_t imageEnd = footer.Present ? footer.Offset : length;
  if (imageEnd + size + ZK_RESOURCE_FOOTER_SIZE > 0xffffffffu) {
    fclose(in);
    return false;
  }
  // The new file is written beside the old one and renamed over it, so that
  // a process that maps the old file keeps its image whole and a failed
  // write loses nothing.
  const std::string temporary = native + ".rsrc-part";
  FILE* out = fopen(temporary.c_str(), "wb");
  bool written = out != nullptr && fseeko(in, 0, SEEK_SET) == 0;
  uint8_t block[65536];
  for (uint64_t left = imageEnd; written && left > 0;) {
    const size_t n = size_t(std::min<uint64_t>(left, sizeof block));
    written = fread(block, 1, n, in) == n && fwrite(block, 1, n, out) == n;
    left -= n;
  }
  fclose(in);
  if (written && size > 0) {
    uint8_t tail[ZK_RESOURCE_FOOTER_SIZE];
    const uint32_t at = uint32_t(imageEnd), count = uint32_t(size);
    for (int i = 0; i < 4; i++) {
      tail[i] = uint8_t(at >> (8 * i));
      tail[4 + i] = uint8_t(count >> (8 * i));
    }
    memcpy(tail + 8, ZK_RESOURCE_MAGIC, 8);
    written = fwrite(section, 1, size, out) == size && fwrite(tail, 1, sizeof tail, out) == sizeof tail;
  }
  if (out) {
    written = fflush(out) == 0 && fchmod(fileno(out), st.st_mode & 07777) == 0 && written;
    written = fclose(out) == 0 && written;
  }
  if (!written || rename(temporary.c_str(), native.c_str()) != 0) {
    if (out) unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace zk

extern "C" {

HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  std::shared_ptr<zk::ModuleResources> resources = zk::ResourcesOf(hModule);
  if (!resources) return zk::Fail<HRSRC>(ERROR_INVALID_HANDLE, 0);
  if (!lpName || !lpType) return zk::Fail<HRSRC>(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
  if (resources->Items.empty()) return zk::Fail<HRSRC>(ERROR_RESOURCE_DATA_NOT_FOUND, 0);
  const zk::Key type = zk::ArgumentKey(lpType);
  const zk::Key name = zk::ArgumentKey(lpName);
  bool typeFound = false;
  // The items are in section order, so the first match has the first
  // language.
  for (const zk::ResourceItem& item : resources->Items) {
    if (!zk::Matches(type, item.Type, item.TypeID)) continue;
    typeFound = true;
    if (zk::Matches(name, item.Name, item.NameID)) return static_cast<HRSRC>(reinterpret_cast<uintptr_t>(&item));
  }
  return zk::Fail<HRSRC>(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND, 0);
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
  std::shared_ptr<zk::ModuleResources> resources = zk::ResourcesOf(hModule);
  const zk::ResourceItem* item = resources ? zk::ItemOf(*resources, hResInfo) : nullptr;
  if (!item) return zk::Fail<HGLOBAL>(ERROR_INVALID_HANDLE, 0);
  const uint8_t* bytes = item->Data.empty() ? zk::kNoBytes : item->Data.data();
  return static_cast<HGLOBAL>(reinterpret_cast<uintptr_t>(bytes));
}

LPVOID LockResource(HGLOBAL hResData) { return reinterpret_cast<LPVOID>(static_cast<uintptr_t>(hResData)); }

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  std::shared_ptr<zk::ModuleResources> resources = zk::ResourcesOf(hModule);
  const zk::ResourceItem* item = resources ? zk::ItemOf(*resources, hResInfo) : nullptr;
  if (!item) return zk::Fail<DWORD>(ERROR_INVALID_HANDLE, 0);
  return static_cast<DWORD>(item->Data.size());
}

// Resources belong to their module and go with it, as on 32-bit Windows,
// where FreeResource does nothing and answers FALSE.
BOOL FreeResource(HGLOBAL) { return FALSE; }

}  // extern "C"
