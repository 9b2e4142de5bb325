// TestServerIds.h: the names and numbers of the test automation server.
//
// The GUIDs were drawn once at random and never change: scripts, the
// registry and the type library written at registration all name the
// server's types by them. The member ids are those the type library gives
// the members; the server's own Invoke and its event firing use them too.
#pragma once

#include "platform/wincomobj.h"

namespace zktest {

inline constexpr GUID LIBID_ZelkTest = {0xD8ABCDE0, 0xE711, 0x494E, {0xB9, 0x60, 0xDC, 0x39, 0xE8, 0x7F, 0xB5, 0xD0}};
inline constexpr CLSID CLSID_Application = {0x69721BC2, 0x323E, 0x4B98, {0x87, 0xEF, 0x75, 0x1C, 0xB2, 0x80, 0xAE, 0x15}};
inline constexpr CLSID CLSID_Control = {0xF40117C2, 0x799D, 0x46B0, {0x98, 0x73, 0xBC, 0xAB, 0x8C, 0xED, 0x21, 0xE4}};
inline constexpr CLSID CLSID_Document = {0x187B2268, 0x8452, 0x4006, {0x89, 0x7F, 0xB7, 0xC9, 0xA8, 0xE9, 0x5D, 0x7B}};
inline constexpr IID IID_ITestApplication = {0x9A07DDE3, 0xFFBE, 0x47C1, {0xB1, 0x90, 0x00, 0x3F, 0x76, 0x43, 0x0F, 0x8F}};
inline constexpr IID IID_ITestInfo = {0x65E0DE98, 0x64C9, 0x42B0, {0xB6, 0x13, 0xBC, 0xA1, 0xFA, 0x77, 0xF4, 0xCF}};
inline constexpr IID DIID_TestEvents = {0xEDAB19AE, 0x218E, 0x41E6, {0xB0, 0xEB, 0x49, 0x01, 0x85, 0xF5, 0x69, 0x73}};
inline constexpr IID IID_ITestControl = {0xB557892C, 0x4EE1, 0x4659, {0xB4, 0xED, 0xDC, 0xD1, 0xC7, 0x34, 0x89, 0x29}};
inline constexpr IID IID_ITestDocument = {0x788812AA, 0xD574, 0x4BCE, {0xA5, 0x57, 0x30, 0x7C, 0x4E, 0x0A, 0x6B, 0xFB}};
inline constexpr GUID GUID_TestShape = {0xECA4B52D, 0x164B, 0x4455, {0x96, 0x88, 0xB2, 0xDD, 0x35, 0xF2, 0x20, 0x59}};

inline constexpr WORD kLibMajor = 1;
inline constexpr WORD kLibMinor = 0;
// The type library's file, written beside the server's binary.
inline constexpr const char* kTypeLibFileName = "zktestsrv.tlb";

// TestShape.
enum TestShape { shapeCircle = 0, shapeSquare = 1, shapeTriangle = 2 };

// ITestApplication.
enum : DISPID {
  DISPID_APP_VERSION = 1,
  DISPID_APP_NAME = 2,
  DISPID_APP_COUNT = 3,
  DISPID_APP_COLOR = 4,
  DISPID_APP_FONT = 5,
  DISPID_APP_PICTURE = 6,
  DISPID_APP_ADD = 7,
  DISPID_APP_DESCRIBE = 8,
  DISPID_APP_BUMP = 9,
  DISPID_APP_GROW = 10,
  DISPID_APP_SHAPENAME = 11,
  DISPID_APP_FAIL = 12,
  DISPID_APP_INFO = 13,
  DISPID_APP_FIREEVENTS = 14,
  DISPID_APP_LIVEOBJECTS = 15,
};

// ITestInfo.
enum : DISPID { DISPID_INFO_OWNER = 1, DISPID_INFO_NEXT = 2 };

// TestEvents (the source interface of all three classes).
enum : DISPID { DISPID_EV_CHANGED = 1, DISPID_EV_BEFORECLOSE = 2, DISPID_EV_CLICK = 3 };

// ITestControl.
enum : DISPID { DISPID_CTL_CAPTION = 1, DISPID_CTL_BACKCOLOR = 2, DISPID_CTL_CLICK = 3, DISPID_CTL_WINDOW = 4 };

// ITestDocument.
enum : DISPID { DISPID_DOC_TEXT = 1, DISPID_DOC_VIEWWIDTH = 2, DISPID_DOC_VIEWHEIGHT = 3 };

// What Fail raises: the source and the scode of its EXCEPINFO.
inline constexpr const char16_t* kFailSource = u"ZelkTest.Application";
inline constexpr SCODE kFailScode = (SCODE)0x80040201;

// What OLE registration says about the control (OLEMISC_*).
inline constexpr DWORD kControlMiscStatus = 0x20191;  // SETCLIENTSITEFIRST | ACTIVATEWHENVISIBLE | INSIDEOUT | CANTLINKINSIDE | RECOMPOSEONRESIZE

}  // namespace zktest
