// FolderScoutIds.h: the COM identity of the control. Containers store these
// GUIDs and names with the documents that hold the control, so they were
// made once and never change.
#pragma once

#include "platform/wincomobj.h"

namespace folderscout {

inline constexpr GUID LIBID_FolderScout = {
    0x9EE41997, 0x57C3, 0x4BC5, {0x89, 0xAE, 0xA3, 0xE9, 0xA2, 0x52, 0x51, 0x37}};
inline constexpr CLSID CLSID_FolderScout = {
    0xD2D2F392, 0x2F22, 0x4B1B, {0xB9, 0x48, 0x54, 0xD9, 0x53, 0x28, 0x5C, 0x6F}};
inline constexpr IID DIID_DFolderScout = {
    0x331FC5E6, 0x094F, 0x401E, {0x9F, 0xD8, 0x56, 0x43, 0x3E, 0x7C, 0x70, 0xF2}};
inline constexpr IID DIID_DFolderScoutEvents = {
    0x11E439E4, 0xDE72, 0x473C, {0xB9, 0x5D, 0x32, 0xF8, 0xF5, 0xAF, 0x70, 0x34}};
inline constexpr CLSID CLSID_FolderScoutPropPage = {
    0x0A61814B, 0x6579, 0x4719, {0x9D, 0xF3, 0x3E, 0x28, 0x3C, 0x20, 0xC3, 0x3D}};

inline constexpr char kControlProgId[] = "FOLDERSCOUT.FolderScoutCtrl.1";
inline constexpr char kPageProgId[] = "FOLDERSCOUT.FolderScoutPropPage.1";
inline constexpr WORD kVersionMajor = 1;
inline constexpr WORD kVersionMinor = 0;
inline constexpr LCID kLibLocale = 0x0409;
// OLEMISC_RECOMPOSEONRESIZE, CANTLINKINSIDE, INSIDEOUT, ACTIVATEWHENVISIBLE,
// SIMPLEFRAME, SETCLIENTSITEFIRST, IGNOREACTIVATEWHENVISIBLE.
inline constexpr DWORD kMiscStatus = 0x000B0191;

}  // namespace folderscout
