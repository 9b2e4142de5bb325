// The shell's item identifiers, folder objects and context menus, as the
// pieces of platform/src/shell/ share them.
//
// A location is where a folder object stands: the desktop, the drives
// folder, or a path below a drive in Windows form ("D:\" for a drive,
// "D:\x\y" for what lies below it, never with a trailing "\" then). Item
// ids name one step down from a location each; their names are checked
// when they are read, so a list handed in from outside can never step
// upwards ("." and "..") or across ("\" and "/" inside a name).
#ifndef ZELK_PLATFORM_SHELL_SHELLITEMS_H
#define ZELK_PLATFORM_SHELL_SHELLITEMS_H

#include <string>
#include <vector>

#include "platform/winshellfolder.h"

#ifndef SEVERITY_SUCCESS
#define SEVERITY_SUCCESS 0
#endif
#ifndef ERROR_INVALID_DRIVE
#define ERROR_INVALID_DRIVE 15L
#endif

namespace zk::shell {

enum class ItemKind : BYTE { Drives = 'M', Drive = 'R', Folder = 'D', File = 'F' };

struct ItemStep {
  ItemKind Kind;
  std::string Name;  // "D:" for a drive, empty for the drives folder
};

struct Location {
  enum Where { Desktop, Drives, Disk } At = Desktop;
  std::string Path;  // for Disk
};

// The steps of a list; false for a malformed one (a count running past
// the block, a name without its 0, a name that is no plain name).
bool DecodeItemIds(LPCITEMIDLIST pidl, std::vector<ItemStep>& steps);
// A task-allocator list of the steps (null when out of memory).
LPITEMIDLIST EncodeItemIds(const std::vector<ItemStep>& steps);

// Where the steps lead from a location; false when they do not fit it (a
// drive step below a drive, anything below a file).
bool Descend(const Location& from, const std::vector<ItemStep>& steps, Location& to, ItemKind& lastKind);

// "D:\x" + "y" -> "D:\x\y"; "D:\" + "y" -> "D:\y".
std::string JoinPath(const std::string& folder, const std::string& name);

// The drive letters of GetLogicalDrives, from A on (without the drive
// table, those GetLogicalDriveStringsA lists).
std::vector<char> DriveLetters();

IShellFolder* NewFolderObject(const Location& where);

struct MenuItem {
  std::string Path;  // Windows form
  ItemKind Kind;
};
// The menu of items of one folder, and the background menu of a folder.
IContextMenu* NewItemsMenu(const std::vector<MenuItem>& items);
IContextMenu* NewBackgroundMenu(const std::string& folder);

// The SFGAO_* bits of an item at a Windows-form path, of those wanted.
ULONG ItemAttributes(const std::string& path, ItemKind kind, ULONG wanted);

enum class IconKind { Folder, OpenFolder, Document, Program, FixedDrive, RemovableDrive, CdDrive, RemoteDrive, RamDrive };
// A new icon of the shell's own drawing, size x size pixels.
HICON KindIcon(IconKind kind, int size);

// A drive's shown name: its label, else the name of its kind, then the
// letter: "Data (D:)", "Local Disk (C:)".
std::string DriveDisplayName(char letter);
// "Local Disk", "Removable Disk", "CD Drive", "Network Drive", "RAM Disk".
std::string DriveTypeName(UINT driveType);

// Starts a program from its argument vector (argv[0] looked up along
// PATH), never through a command interpreter, and does not wait for it.
// With ZELK_SHELL_RECORD naming a file nothing is started: the vector is
// appended to that file as one line, the arguments separated by tabs (a
// tab, a line feed or a backslash inside an argument written as \t, \n,
// \\). 0, or the errno of the failure.
int LaunchProgram(const std::vector<std::string>& argv);

// UTF-16 <-> the file system's UTF-8.
std::string Narrow(const WCHAR* text);
std::u16string Widen(const std::string& text);

}  // namespace zk::shell

#endif
