// What the shell's tests share: Windows-form paths of test folders and the
// folder objects and item ids of a path, as a caller of the shell gets them.
#ifndef ZELK_TESTS_PLATFORM_SHELL_SHELLTESTSUPPORT_H
#define ZELK_TESTS_PLATFORM_SHELL_SHELLTESTSUPPORT_H

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/winshellfolder.h"

namespace shelltest {

// "/tmp/x/y" -> "C:\tmp\x\y": drive C stands for the root.
inline std::string WindowsPath(const std::string& native) {
  std::string path = "C:" + native;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The drives folder, bound from the desktop through its special-folder id.
inline IShellFolder* DrivesFolder() {
  IShellFolder* desktop = nullptr;
  EXPECT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  LPITEMIDLIST drives = nullptr;
  EXPECT_EQ(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &drives), S_OK);
  IShellFolder* folder = nullptr;
  EXPECT_EQ(desktop->BindToObject(drives, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
  CoTaskMemFree(drives);
  desktop->Release();
  return folder;
}

// The item id of a path in the drives folder (null with the failure in *hr).
inline LPITEMIDLIST Parse(IShellFolder* folder, const std::string& path, HRESULT* hr = nullptr) {
  std::u16string wide = Wide(path);
  LPITEMIDLIST id = nullptr;
  const HRESULT answer = folder->ParseDisplayName(0, nullptr, &wide[0], nullptr, &id, nullptr);
  if (hr) *hr = answer;
  return id;
}

// The folder object of a Windows-form folder path.
inline IShellFolder* FolderOf(const std::string& path) {
  IShellFolder* drives = DrivesFolder();
  LPITEMIDLIST id = Parse(drives, path);
  IShellFolder* folder = nullptr;
  EXPECT_NE(id, nullptr) << path;
  if (id) {
    EXPECT_EQ(drives->BindToObject(id, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
  }
  CoTaskMemFree(id);
  drives->Release();
  return folder;
}

inline std::string Name(IShellFolder* folder, LPCITEMIDLIST id, DWORD flags) {
  STRRET name;
  if (folder->GetDisplayNameOf(id, flags, &name) != S_OK) return "<failed>";
  char text[MAX_PATH * 2];
  StrRetToBufA(&name, id, text, sizeof text);
  return text;
}

}  // namespace shelltest

#endif
