// wintwain.h: the image-source manager "twain_32.dll" and its records.
//
// The manager is a library of its own (twain_32.so, where LoadLibraryA maps
// the Windows name); callers find its one entry, DSM_Entry, as ordinal 1.
// The records keep the x86 layout that callers and sources share, packed to
// 2 bytes: an identity is 156 bytes with its product name at byte 122, and
// the static_asserts below hold every size callers depend on. Containers of
// capabilities and transferred images are global memory blocks (winglobal.h)
// named by their handles.
#ifndef ZELK_PLATFORM_WINTWAIN_H
#define ZELK_PLATFORM_WINTWAIN_H

#include <stddef.h>
#include <stdint.h>

#include "platform/winglobal.h"
#include "platform/wintypes.h"

typedef char TW_STR32[34];
typedef uint8_t TW_UINT8;
typedef int16_t TW_INT16;
typedef uint16_t TW_UINT16;
typedef int32_t TW_INT32;
typedef uint32_t TW_UINT32;
typedef uint16_t TW_BOOL;
typedef HANDLE TW_HANDLE;
typedef void* TW_MEMREF;

#pragma pack(push, 2)

// A fixed-point number: the signed whole part first, then 1/65536ths.
typedef struct {
  TW_INT16 Whole;
  TW_UINT16 Frac;
} TW_FIX32;

typedef struct {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  TW_STR32 Info;
} TW_VERSION;

typedef struct {
  TW_UINT32 Id;
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
} TW_IDENTITY, *pTW_IDENTITY;

typedef struct {
  TW_BOOL ShowUI;
  TW_BOOL ModalUI;
  TW_HANDLE hParent;
} TW_USERINTERFACE;

typedef struct {
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  TW_INT32 ImageWidth;
  TW_INT32 ImageLength;
  TW_INT16 SamplesPerPixel;
  TW_INT16 BitsPerSample[8];
  TW_INT16 BitsPerPixel;
  TW_BOOL Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
} TW_IMAGEINFO;

// A window message offered to the manager and the source's answer to it.
typedef struct {
  TW_MEMREF pEvent;
  TW_UINT16 TWMessage;
} TW_EVENT;

typedef struct {
  TW_UINT16 Count;
  TW_UINT32 Reserved;
} TW_PENDINGXFERS;

typedef struct {
  TW_UINT16 Cap;
  TW_UINT16 ConType;
  TW_HANDLE hContainer;
} TW_CAPABILITY;

// The containers a capability's handle holds.
typedef struct {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT32 CurrentIndex;
  TW_UINT32 DefaultIndex;
  TW_UINT8 ItemList[1];
} TW_ENUMERATION;

typedef struct {
  TW_UINT16 ItemType;
  TW_UINT32 Item;
} TW_ONEVALUE;

#pragma pack(pop)

static_assert(sizeof(TW_FIX32) == 4, "TW_FIX32 is 4 bytes");
static_assert(sizeof(TW_VERSION) == 42, "TW_VERSION is 42 bytes");
static_assert(sizeof(TW_IDENTITY) == 156, "TW_IDENTITY is 156 bytes");
static_assert(offsetof(TW_IDENTITY, ProductName) == 122, "the product name lies at byte 122");
static_assert(sizeof(TW_USERINTERFACE) == 8, "TW_USERINTERFACE is 8 bytes");
static_assert(sizeof(TW_IMAGEINFO) == 42, "TW_IMAGEINFO is 42 bytes");
static_assert(sizeof(TW_EVENT) == 6, "TW_EVENT is 6 bytes");
static_assert(sizeof(TW_PENDINGXFERS) == 6, "TW_PENDINGXFERS is 6 bytes");
static_assert(sizeof(TW_CAPABILITY) == 8, "TW_CAPABILITY is 8 bytes");
static_assert(offsetof(TW_ENUMERATION, ItemList) == 14, "an enumeration's items follow 14 bytes");
static_assert(sizeof(TW_ONEVALUE) == 6, "TW_ONEVALUE is 6 bytes");

// Data groups.
#define DG_CONTROL 0x0001u
#define DG_IMAGE 0x0002u

// Data argument types.
#define DAT_CAPABILITY 0x0001u
#define DAT_EVENT 0x0002u
#define DAT_IDENTITY 0x0003u
#define DAT_PARENT 0x0004u
#define DAT_PENDINGXFERS 0x0005u
#define DAT_USERINTERFACE 0x0009u
#define DAT_IMAGEINFO 0x0101u
#define DAT_IMAGENATIVEXFER 0x0104u

// Messages: operations, and what a source answers to a processed event.
#define MSG_NULL 0x0000u
#define MSG_GET 0x0001u
#define MSG_GETCURRENT 0x0002u
#define MSG_GETFIRST 0x0004u
#define MSG_GETNEXT 0x0005u
#define MSG_SET 0x0006u
#define MSG_RESET 0x0007u
#define MSG_XFERREADY 0x0101u
#define MSG_CLOSEDSREQ 0x0102u
#define MSG_CLOSEDSOK 0x0103u
#define MSG_OPENDSM 0x0301u
#define MSG_CLOSEDSM 0x0302u
#define MSG_OPENDS 0x0401u
#define MSG_CLOSEDS 0x0402u
#define MSG_DISABLEDS 0x0501u
#define MSG_ENABLEDS 0x0502u
#define MSG_PROCESSEVENT 0x0601u
#define MSG_ENDXFER 0x0701u

// Return codes.
#define TWRC_SUCCESS 0
#define TWRC_FAILURE 1
#define TWRC_CHECKSTATUS 2
#define TWRC_CANCEL 3
#define TWRC_DSEVENT 4
#define TWRC_NOTDSEVENT 5
#define TWRC_XFERDONE 6
#define TWRC_ENDOFLIST 7

// Containers, item types and the capabilities callers set.
#define TWON_ARRAY 3
#define TWON_ENUMERATION 4
#define TWON_ONEVALUE 5
#define TWTY_UINT16 0x0004u
#define ICAP_PIXELTYPE 0x0101u
#define ICAP_BITDEPTH 0x112Bu
#define TWPT_BW 0
#define TWPT_GRAY 1
#define TWPT_RGB 2

// The manager's entry; ordinal 1 of "twain_32.dll".
typedef TW_UINT16 (*DSMENTRYPROC)(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                  TW_UINT16 MSG, TW_MEMREF pData);

// The private message a source posts to its own dialog window to raise an
// event (wParam: the MSG_ the caller is to see); DSM_Entry's MSG_PROCESSEVENT
// turns it into that answer.
#define ZK_TWAIN_EVENT 0x7E54u

#endif
