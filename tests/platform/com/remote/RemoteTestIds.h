// The classes, interfaces and members of the test server of the
// local-server transport, shared by the server program and its tests.
#pragma once

#include "platform/wincomobj.h"

namespace remote_test {

// Published for many clients, published for one, and registered as running.
inline constexpr CLSID kMultiUseClass = {0x6B1F0A01, 0x2C3D, 0x4E5F, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x01}};
inline constexpr CLSID kSingleUseClass = {0x6B1F0A01, 0x2C3D, 0x4E5F, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x02}};
inline constexpr CLSID kRunningClass = {0x6B1F0A01, 0x2C3D, 0x4E5F, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x03}};
// The event interface the server fires through its connection point.
inline constexpr IID kEventsIid = {0x6B1F0A01, 0x2C3D, 0x4E5F, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x10}};

// The type information the server's object describes itself with: the
// type and the library (and its version) that hold it.
inline constexpr GUID kTypeGuid = {0x6B1F0A01, 0x2C3D, 0x4E5F, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x30}};
inline constexpr GUID kLibraryGuid = {0x6B1F0A01, 0x2C3D, 0x4E5F, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x31}};
constexpr WORD kLibraryMajor = 2;
constexpr WORD kLibraryMinor = 5;

enum Member : DISPID {
  kAdd = 1,         // (a, b) -> a + b
  kTwice = 2,       // (long& x, BSTR& s): x doubled, s repeated
  kFail = 3,        // (long& x): x set to 7, then DISP_E_EXCEPTION
  kSleep = 4,       // (ms)
  kFire = 5,        // (n): event 1 (i, VARIANT_BOOL& cancel) to every sink n times -> cancels seen
  kReferences = 6,  // -> the references the object holds now
  kPid = 7,         // -> the server's process id
  kDisconnect = 8,  // cuts the object off from its remote clients
  kIsSelf = 9,      // (object) -> whether it is this very object, not a proxy of it
};

// The event the server fires.
constexpr DISPID kEventTick = 1;

inline constexpr const char16_t* kFailSource = u"RemoteServer";
inline constexpr const char16_t* kFailDescription = u"refused by the server";
constexpr WORD kFailCode = 1001;

}  // namespace remote_test
