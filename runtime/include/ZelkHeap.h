// ZelkHeap: the run-time heap that every module of the system shares, and the
// small conversions exported beside it.
//
// Every block that may cross a module boundary (heap parts of values, strings,
// vectors, byte code, tables, error texts) is allocated, resized and released
// through HMALLOC, HREALLOC and HFREE, so that a block allocated by one module
// (the run time, an extension, a host) can be released by another. The heap
// is the C heap until a script creates and switches on the page pool; from
// then on small blocks come from the pool. Blocks of both kinds may be live
// at once: HREALLOC and HFREE tell them apart by address, so a block is
// always returned to the heap it came from, even after the pool is switched
// off again.
//
// Every block HMALLOC takes from the C heap has four spare bytes behind the
// requested size. A pooled request of 0 bytes fails, so callers that may ask
// for nothing ask for 4 (HNEW and the string duplicators do).
//
// Wide text is UTF-16 in 16-bit units (`unsigned short`, the units that
// values and extensions exchange); the 8-bit side is the run time's fixed
// ANSI code page, Windows-1252.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {
// Null, after error 1 (out of memory) is reported, when both attempts fail.
void* HMALLOC(int size);
// Size 0 releases the block and answers null. On failure the old block stays
// valid and null is answered.
void* HREALLOC(void* block, int size);
// Either kind of block, or null.
void HFREE(void* block);
// A copy on this heap with its terminator, or null.
char* ShareStrDup(const char* text);
char* StrDup(const char* text);
unsigned short* WStrDup(const unsigned short* text);
}

// Allocation of objects on this heap.
inline void* HNEW(size_t size) { return HMALLOC(size ? static_cast<int>(size) : 4); }
inline void HDELETE(void* block) {
  if (block) HFREE(block);
}

// ANSI text into UTF-16: out must hold strlen(text) + 1 units. Answers out,
// or null (writing nothing) when either pointer is null.
unsigned short* _B2U(const char* text, unsigned short* out);
// UTF-16 into ANSI, unmappable characters as '?': out must hold
// 2 x length + 1 bytes. Answers out, or null when either pointer is null.
char* _U2B(const unsigned short* text, char* out);

// A double at a byte address that need not be aligned, in machine order.
void doubleWS2PC(unsigned char* destination, double value);
double doublePC2WS(const unsigned char* source);

// The size in bytes of the first file that the path (wildcards allowed)
// names; 0 when there is none or the path is null.
int32_t GetFileLength(const char* path);
int32_t GetFileLength(const unsigned short* path);
