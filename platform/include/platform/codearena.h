// The code arena: where generated machine code lives.
//
// A block of code is never writable and executable at the same time. A
// block is reserved read-write (CodeArenaReserve), filled by its writer, and
// sealed (CodeArenaSeal), which turns its pages read-execute for good; it is
// never written again. Every block has whole pages of its own, so sealing or
// freeing one block never changes the protection of the pages of another:
// freeing a function's code cannot take execute rights from code that is
// still running. The block's length is kept in a header at the start of its
// first page, in front of the bytes handed out.
#ifndef ZELK_PLATFORM_CODEARENA_H
#define ZELK_PLATFORM_CODEARENA_H

#include <stddef.h>

extern "C" {

// A read-write block of at least size bytes, aligned to 16; null when the
// pages cannot be had.
void* CodeArenaReserve(size_t size);

// Makes the block read-execute; 1 on success, 0 when the pages could not be
// changed (the block stays writable and must not be run).
int CodeArenaSeal(void* block);

// Unmaps the block (sealed or not); null is ignored.
void CodeArenaFree(void* block);

// 1 when the block is sealed.
int CodeArenaIsSealed(const void* block);

}  // extern "C"

#endif
