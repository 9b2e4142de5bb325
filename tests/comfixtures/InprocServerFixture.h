// The class of the in-process server fixture, shared by the module and the
// tests that register and load it.
#pragma once

#include "platform/wincomtypes.h"

inline constexpr CLSID CLSID_ZkInprocFixture = {0x5A1C0DE0, 0x0001, 0x4000,
                                                {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};
#define ZK_FIXTURE_TYPEINFO_COUNT 42u
