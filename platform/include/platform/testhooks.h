// Test hooks of the platform layer: calls that only tests make, to look
// inside the layer or steer it. Each subsystem keeps its hooks in a block of
// its own below.
#ifndef ZELK_PLATFORM_TESTHOOKS_H
#define ZELK_PLATFORM_TESTHOOKS_H

#include <windows.h>

// ---- Text log of the drawing layer ----------------------------------------
// While enabled, every TextOut, ExtTextOut and every line DrawText draws
// adds an entry: the call, the text, where it went and in which font. The
// log keeps the first ZK_TEXT_LOG_LIMIT entries; text longer than the entry
// holds is cut (length keeps the full count).
#define ZK_TEXT_LOG_LIMIT 4096
#define ZK_TEXT_LOG_TEXT 256

typedef struct ZkTextLogEntry {
  char call[16];                   // "TextOut", "ExtTextOut" or "DrawText"
  WCHAR text[ZK_TEXT_LOG_TEXT];    // zero-terminated
  int length;                      // characters drawn
  POINT reference;                 // device point the text is aligned to
  RECT box;                        // device box of the cells (before any turn)
  LOGFONTW font;                   // the selected font as created
  int cellHeight;                  // the font's cell, device pixels
  int advance;                     // pixels each character advances
} ZkTextLogEntry;

extern "C" {
// Clears the log and switches it on or off.
void ZkTextLogReset(BOOL enabled);
UINT ZkTextLogCount(void);
// Copies entry `index` (0 first); FALSE when there is none.
BOOL ZkTextLogGet(UINT index, ZkTextLogEntry* entry);
}

#endif
