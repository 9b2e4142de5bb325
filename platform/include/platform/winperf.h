// The performance data of the registry: the root HKEY_PERFORMANCE_DATA,
// whose values are not stored but made when they are read, and the
// published layout of the blocks they answer.
//
// RegQueryValueExA on the root answers "Counter 009" (REG_MULTI_SZ: pairs of
// a title index in decimal and its English name, ended by an empty text),
// and for a list of title indexes in decimal separated by blanks (or
// "Global": all) a data block of those objects the layer knows; others are
// left out, so an unknown index gives a block without object types. Two
// objects are known, with one instance per process of the machine named by
// its `comm`: "Process" (its "ID Process" and "% Processor Time", 100 ns
// units as a 64-bit counter) and "Process Address Space" ("ID Process" and
// the eight "Image Space" counters: the bytes of the file-backed mappings
// in /proc/PID/maps by protection, private writable ones counted as write
// copy; 0 where the maps cannot be read). A buffer too small for the whole
// block gives ERROR_MORE_DATA (234) and the size needed, never part of a
// block. The blocks are little-endian with the 32-bit system's pointers.
#ifndef ZELK_PLATFORM_WINPERF_H
#define ZELK_PLATFORM_WINPERF_H

#include "platform/wintypes.h"

#ifndef HKEY_PERFORMANCE_DATA
#define HKEY_PERFORMANCE_DATA ((HANDLE)0x80000004u)
#endif

#define PERF_NO_INSTANCES (-1)
#define PERF_NO_UNIQUE_ID (-1)

// 88 bytes: "PERF" in UTF-16, then the sizes; the object types follow at
// HeaderLength.
typedef struct _PERF_DATA_BLOCK {
  WCHAR Signature[4];
  DWORD LittleEndian;
  DWORD Version;
  DWORD Revision;
  DWORD TotalByteLength;
  DWORD HeaderLength;
  DWORD NumObjectTypes;
  LONG DefaultObject;
  WORD SystemTime[8];  // year, month, day of week, day, hour, minute, second, ms
  DWORD Reserved;  // the alignment of the 64-bit members below
  DWORD PerfTime[2];
  DWORD PerfFreq[2];
  DWORD PerfTime100nSec[2];
  DWORD SystemNameLength;
  DWORD SystemNameOffset;
} PERF_DATA_BLOCK, *PPERF_DATA_BLOCK;

// 64 bytes; the counter definitions follow at HeaderLength, the first
// instance (or the counter block of an object without instances) at
// DefinitionLength, the next object type at TotalByteLength.
typedef struct _PERF_OBJECT_TYPE {
  DWORD TotalByteLength;
  DWORD DefinitionLength;
  DWORD HeaderLength;
  DWORD ObjectNameTitleIndex;
  DWORD ObjectNameTitle;
  DWORD ObjectHelpTitleIndex;
  DWORD ObjectHelpTitle;
  DWORD DetailLevel;
  DWORD NumCounters;
  LONG DefaultCounter;
  LONG NumInstances;
  DWORD CodePage;
  DWORD PerfTime[2];
  DWORD PerfFreq[2];
} PERF_OBJECT_TYPE, *PPERF_OBJECT_TYPE;

// 40 bytes; a counter's data lies CounterOffset bytes into a counter block.
typedef struct _PERF_COUNTER_DEFINITION {
  DWORD ByteLength;
  DWORD CounterNameTitleIndex;
  DWORD CounterNameTitle;
  DWORD CounterHelpTitleIndex;
  DWORD CounterHelpTitle;
  LONG DefaultScale;
  DWORD DetailLevel;
  DWORD CounterType;
  DWORD CounterSize;
  DWORD CounterOffset;
} PERF_COUNTER_DEFINITION, *PPERF_COUNTER_DEFINITION;

// 24 bytes, then the UTF-16 name (NameLength bytes with its zero) at
// NameOffset; the instance's counter block follows at ByteLength.
typedef struct _PERF_INSTANCE_DEFINITION {
  DWORD ByteLength;
  DWORD ParentObjectTitleIndex;
  DWORD ParentObjectInstance;
  LONG UniqueID;
  DWORD NameOffset;
  DWORD NameLength;
} PERF_INSTANCE_DEFINITION, *PPERF_INSTANCE_DEFINITION;

typedef struct _PERF_COUNTER_BLOCK {
  DWORD ByteLength;
} PERF_COUNTER_BLOCK, *PPERF_COUNTER_BLOCK;

#endif
