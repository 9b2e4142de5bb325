// Layer-internal: the registry's keys in memory and the store file they are
// kept in.
//
// The store is a tree: a nameless root whose subkeys are the predefined
// roots ("HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"),
// each key holding named values and subkeys. Names keep the spelling they
// were created with and compare without case (Windows-1252 letters).
//
// The file, written little-endian:
//   magic "ZKREG\r\n\x1a" (8 bytes; the CR LF and ^Z show a text transfer
//   or a truncating copy), version u32 (1), body length u32, FNV-1a-32 of
//   the body u32, then the body: the root key.
//   key:   name length u16, name bytes, value count u32, values,
//          subkey count u32, subkeys (each a key)
//   value: name length u16, name bytes, type u32, data length u32, data
// The reader refuses (as damaged) a bad magic, version, length or checksum,
// bytes after the body, counts or lengths beyond the bytes that are there,
// key names that are empty, too long or hold '\', value names too long,
// names that occur twice in one key, nesting deeper than kMaxDepth, and
// roots other than the predefined ones.
#ifndef ZELK_PLATFORM_SRC_REGISTRY_REGISTRYSTORE_H
#define ZELK_PLATFORM_SRC_REGISTRY_REGISTRYSTORE_H

#include <windows.h>

#include "platform/wincomobj.h"
#include "platform/wincomtypes.h"
#include "platform/winreg.h"

#include <memory>
#include <string>
#include <vector>

namespace zk {
namespace registry {

// Deepest key below the root the reader accepts (Win32 allows 512 levels).
const int kMaxDepth = 512;

struct Value {
  std::string name;  // "" is the key's default value
  DWORD type;        // REG_*
  std::string data;  // the bytes as set
};

struct Key {
  std::string name;                           // as first spelled; "" for the root
  std::vector<Value> values;                  // in the order first set
  std::vector<std::unique_ptr<Key>> subkeys;  // sorted by FoldName of their names

  Key* FindSubkey(const std::string& name) const;
  // The subkey of that name, made when missing (*created tells which).
  Key* AddSubkey(const std::string& name, bool* created);
  bool RemoveSubkey(const std::string& name);
  Value* FindValue(const std::string& name);
  void SetValue(const std::string& name, DWORD type, std::string data);
  bool RemoveValue(const std::string& name);
};

// The name with Windows-1252 letters in upper case: equal for names that
// compare equal.
std::string FoldName(const std::string& name);
bool SameName(const std::string& a, const std::string& b);

// The names of the predefined roots as the store holds them; null for a
// handle that is no predefined root.
const char* RootName(HKEY root);

// The store file of HKEY_CURRENT_USER: the user's own, "zelkreg-<uid>.dat"
// in the Windows folder when ZELK_WINDIR names one, else "zelkreg.dat" in
// $XDG_CONFIG_HOME/zelk/ ($HOME/.config/zelk/ without it).
std::string UserStorePath();
// The text of the user's SID, the name HKEY_USERS gives HKEY_CURRENT_USER
// beside ".DEFAULT".
std::string UserSidText();

// A store with the predefined roots and nothing in them.
std::unique_ptr<Key> EmptyStore();

// Reads a store file's bytes; null when they are damaged.
std::unique_ptr<Key> ReadStore(const uint8_t* data, size_t size);
std::string WriteStore(const Key& root);
// A store file of the given body: the header with its length and checksum
// put before it.
std::string SealBody(const std::string& body);

// Appends the texts, each with its zero, to the REG_MULTI_SZ value of the
// key below the root (made when missing), inside one change of the store;
// the list keeps one closing zero. Texts may be empty (PendingFileRename-
// Operations keeps an empty target for a deletion). ERROR_INVALID_DATA for
// a value of another type, which stays as it was.
DWORD AppendMultiText(HKEY root, const char* subKey, const char* valueName, const std::vector<std::string>& texts);

}  // namespace registry
}  // namespace zk

#endif
