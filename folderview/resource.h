// resource.h: the resource identifiers of folderscout.so. The code asks for
// its resources by these numbers; the resource script and the C++ sources
// both include this file.
#ifndef FOLDERSCOUT_RESOURCE_H
#define FOLDERSCOUT_RESOURCE_H

#define IDS_FOLDERSCOUT 1
#define IDS_FOLDERSCOUT_PPG 2
#define IDS_VIEW_LARGE_ICONS 100
#define IDS_VIEW_SMALL_ICONS 101
#define IDS_VIEW_LIST 102
#define IDS_VIEW_DETAILS 103
#define IDS_VIEW_MENU 104
#define IDS_FOLDERSCOUT_PPG_CAPTION 200
#define IDS_TIP_UP_ONE_LEVEL 218
#define IDS_TIP_VIEW_MENU 220
#define IDS_TIP_CREATE_FOLDER 221

#define IDD_ABOUTBOX_FOLDERSCOUT 1
#define IDD_PROPPAGE_FOLDERSCOUT 200
#define IDD_SPLITTER 212

#define IDI_ABOUTDLL 1
#define IDI_FOLDER_UP 201
#define IDI_DOCUMENT 210
#define IDI_FOLDER_CLOSED 222
#define IDI_FOLDER_OPEN 223

#define IDB_FOLDERSCOUT 1
#define IDB_TOOLBUTTONS 224
#define IDR_TOOLBUTTONS 224
#define IDC_SPLIT_VERTICAL 213
#define IDC_SPLIT_HORIZONTAL 214
#define IDR_BUSY_AVI 203

#define ID_UP_ONE_LEVEL 105
#define ID_NEW_FOLDER 225
#define ID_VIEW_MENU 226

#endif
