// SHGetFileInfoA: names, type names, icons and attributes of files,
// folders and drives.
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/winassoc.h"
#include "platform/windrive.h"
#include "platform/winfile.h"
#include "platform/winicon.h"
#include "platform/winshellfolder.h"
#include "platform/winshellinfo.h"
#include "shell/ImageResources.h"
#include "shell/MimeTypes.h"
#include "shell/ShellItems.h"

namespace zk::shell {

namespace {

// Answers SHGetFileInfoA by turning a path or an item id list into an Item and then filling the
// parts of the caller's structure that the flags ask for. The helpers for type names and icons
// test for a drive first, then a folder, then the file's extension. A file's icon is taken from
// the file itself where that works and is a stock picture otherwise. With SHGFI_USEFILEATTRIBUTES
// the caller's attributes stand in for the look at the disk, so the file need not exist.
constexpr uint32_t kIconType = 3, kIconGroupType = 14;
// An image of the old system larger than this is not read for its icon.
constexpr long kLargestImage = 64L << 20;

struct Item {
  std::string Path;  // as given, separators either way
  std::string Name;  // the last part
  char Drive = 0;    // the letter of a drive root
  bool Folder = false;
};

// From the last dot on, dot included: "a.tar.gz" gives ".gz" and ".profile" gives all of itself.
// Without a dot it is empty and equals none of the extensions asked for.
std::string Extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool HasExtension(const std::string& name, std::initializer_list<const char*> extensions) {
  const std::string ext = Extension(name);
  for (const char* candidate : extensions)
    if (!strcasecmp(ext.c_str(), candidate)) return true;
  return false;
}

// "D:", "D:\" or "/" name drive roots.
char DriveOf(const std::string& path) {
  // A lone separator is the root of the native file system, which counts as drive C.
  if (path == "/" || path == "\\") return 'C';
  // "d:/" gives 'D'. "D:x" and "D:\x" give 0, since they name something on the drive and not its
  // root.
  if ((path.size() == 2 || (path.size() == 3 && (path[2] == '\\' || path[2] == '/'))) && path[1] == ':' &&
      isalpha(static_cast<unsigned char>(path[0])))
    return static_cast<char>(toupper(static_cast<unsigned char>(path[0])));
  return 0;
}

// Separators at the end are dropped first, so "C:\a\b\" gives "b" and not an empty name.
std::string LastPart(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The kinds named here need no lookup; other files go by way of their MIME type to its comment.
// The result is empty when the name has no known type or the type has no comment.
std::string TypeName(const Item& item) {
  if (item.Drive) return DriveTypeName(GetDriveTypeA((std::string(1, item.Drive) + ":\\").c_str()));
  if (item.Folder) return "File Folder";
  if (HasExtension(item.Name, {".ico"})) return "Icon";
  if (HasExtension(item.Name, {".cur"})) return "Cursor";
  if (HasExtension(item.Name, {".exe", ".com"})) return "Application";
  const std::string type = ZkMimeTypeOfName(item.Name);
  return type.empty() ? std::string() : TypeCommentOf(type);
}

bool ReadImage(const std::string& native, std::vector<uint8_t>& bytes) {
  FILE* file = fopen(native.c_str(), "rb");
  if (!file) return false;
  char magic[2] = {0, 0};
  // The first two bytes are checked before the size is asked for, so a large file of another kind
  // costs one short read. Each later step runs only if those before it succeeded, and the file is
  // closed either way.
  bool ok = fread(magic, 1, 2, file) == 2 && magic[0] == 'M' && magic[1] == 'Z' && fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? ftell(file) : -1;
  ok = ok && size > 0 && size <= kLargestImage && fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  fclose(file);
  return ok;
}

// The best image of the first icon group of an old-system image.
HICON ImageIcon(const std::string& native, int size) {
  // Works in two lookups: the group lists the pictures with their sizes, and the identifier chosen
  // from it leads to the picture's own resource.
  std::vector<uint8_t> image, group, picture;
  if (!ReadImage(native, image) || !zk::PeImageResource(image.data(), image.size(), kIconGroupType, 0, group))
    return 0;
  // The group's header and its 14-byte entries must lie inside it: the
  // lookup reads as many entries as the header counts.
  if (group.size() < 6 || group[2] != 1 || group[3] != 0) return 0;
  // The count is stored with its low byte first. Two entries, for example, need 6 + 2 * 14 = 34
  // bytes; a shorter group is refused.
  const size_t count = group[4] | group[5] << 8;
  if (!count || group.size() < 6 + count * 14) return 0;
  // Picks the entry that suits the size best and answers its resource identifier, or 0 for none.
  const int id = LookupIconIdFromDirectoryEx(group.data(), TRUE, size, size, LR_DEFAULTCOLOR);
  if (id <= 0 || !zk::PeImageResource(image.data(), image.size(), kIconType, static_cast<uint32_t>(id), picture))
    return 0;
  return CreateIconFromResourceEx(picture.data(), static_cast<DWORD>(picture.size()), TRUE, 0x00030000, size, size,
                                  LR_DEFAULTCOLOR);
}

IconKind DriveIconKind(char letter) {
  switch (GetDriveTypeA((std::string(1, letter) + ":\\").c_str())) {
    case DRIVE_REMOVABLE: return IconKind::RemovableDrive;
    case DRIVE_CDROM: return IconKind::CdDrive;
    case DRIVE_REMOTE: return IconKind::RemoteDrive;
    case DRIVE_RAMDISK: return IconKind::RamDrive;
    // Also takes in the answers for an unknown type and for a missing root, so a drive letter is
    // never without a kind.
    default: return IconKind::FixedDrive;
  }
}

HICON IconOf(const Item& item, UINT flags) {
  const int size = (flags & SHGFI_SMALLICON) ? 16 : 32;
  if (item.Drive) return KindIcon(DriveIconKind(item.Drive), size);
  if (item.Folder) return KindIcon((flags & SHGFI_OPENICON) ? IconKind::OpenFolder : IconKind::Folder, size);
  // When the caller supplied the attributes there may be no file to open, and the name alone
  // decides.
  if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
    const std::string native = ZkNativePath(item.Path.c_str());
    HICON own = 0;
    if (HasExtension(item.Name, {".ico"}))
      own = static_cast<HICON>(LoadImageA(0, native.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
    else if (HasExtension(item.Name, {".cur"}))
      own = static_cast<HICON>(LoadImageA(0, native.c_str(), IMAGE_CURSOR, size, size, LR_LOADFROMFILE));
    else if (HasExtension(item.Name, {".exe", ".dll", ".ocx", ".cpl", ".scr"}))
      own = ImageIcon(native, size);
    // A file that has no picture, or whose picture cannot be read, falls through to the stock
    // icon.
    if (own) return own;
  }
  return KindIcon(HasExtension(item.Name, {".exe", ".com"}) ? IconKind::Program : IconKind::Document, size);
}

// room counts the closing zero and must be at least 1, or the subtraction wraps around. Longer
// text is cut.
void CopyText(char* out, size_t room, const std::string& text) {
  const size_t n = std::min(text.size(), room - 1);
  memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

}  // namespace zk::shell

using namespace zk::shell;

extern "C" {

DWORD_PTR SHGetFileInfoA(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi, UINT cbFileInfo, UINT uFlags) {
  // The program type and the system image list index are not provided; a request with either flag
  // is refused as a whole, before the structure is touched.
  if (!pszPath || (psfi && cbFileInfo < sizeof(SHFILEINFOA)) || (uFlags & (SHGFI_EXETYPE | SHGFI_SYSICONINDEX)))
    return 0;
  Item item;
  if (uFlags & SHGFI_PIDL) {
    char path[MAX_PATH];
    if (!SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(pszPath), path)) return 0;
    item.Path = path;
    // With SHGFI_PIDL the first argument is an id list and not text. Such an item is looked up on
    // the disk, so the caller's attributes are not used for it.
    uFlags &= ~SHGFI_USEFILEATTRIBUTES;
  } else {
    item.Path = pszPath;
  }
  if (item.Path.empty()) return 0;
  item.Drive = DriveOf(item.Path);
  if (uFlags & SHGFI_USEFILEATTRIBUTES) {
    item.Folder = (dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } else {
    struct stat st;
    // Without the attributes flag the item must exist; 0 is the answer for one that does not.
    if (stat(ZkNativePath(item.Path.c_str()).c_str(), &st) != 0) return 0;
    item.Folder = S_ISDIR(st.st_mode);
  }
  item.Name = item.Drive ? std::string() : LastPart(item.Path);
  // Without a structure the call only tells whether the item could be resolved.
  if (!psfi) return 1;
  // With SHGFI_ATTR_SPECIFIED the structure brings the mask in the field that later takes the
  // answer, so it has to be read before the memset.
  const DWORD wanted = (uFlags & SHGFI_ATTR_SPECIFIED) ? psfi->dwAttributes : 0xFFFFFFFFu;
  memset(psfi, 0, sizeof *psfi);
  if (uFlags & SHGFI_DISPLAYNAME)
    CopyText(psfi->szDisplayName, sizeof psfi->szDisplayName, item.Drive ? DriveDisplayName(item.Drive) : item.Name);
  if (uFlags & SHGFI_TYPENAME) CopyText(psfi->szTypeName, sizeof psfi->szTypeName, TypeName(item));
  if (uFlags & SHGFI_ATTRIBUTES) {
    const ItemKind kind = item.Drive ? ItemKind::Drive : item.Folder ? ItemKind::Folder : ItemKind::File;
    // A drive may have been given as "D:" or "/"; the attributes are asked for with its root
    // spelled out, "D:\".
    const std::string path = item.Drive ? std::string(1, item.Drive) + ":\\" : item.Path;
    psfi->dwAttributes = ItemAttributes(path, kind, wanted);
  }
  if (uFlags & SHGFI_ICON) {
    psfi->hIcon = IconOf(item, uFlags);
    // A missing icon fails the call even though the names and attributes asked for are already
    // filled in.
    if (!psfi->hIcon) return 0;
  }
  return 1;
}

}  // extern "C"
