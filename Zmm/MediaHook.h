// The window-message hook ZMM_PreTranslateMessage, which the hosts call for
// every message after the GUI extension's hook, and the process-wide set of
// live message sources it walks.
//
// The set is ordered by registration. A source that is destroyed while the
// set is being walked leaves an empty slot behind (its destruction may happen
// inside another source's ProcessMessage); the walk drops empty slots where
// it finds them, so the set never holds a dangling address.
#pragma once

#include <windows.h>

// An object that wants to see the messages of the host's loop.
class MediaMessageSource {
 public:
  virtual ~MediaMessageSource();
  // True when the message was consumed and the host must drop it.
  virtual bool ProcessMessage(MSG* message) = 0;
};

void RegisterMessageSource(MediaMessageSource* source);
// Empties the source's slot; called by the destructor of every source.
void UnregisterMessageSource(MediaMessageSource* source);
// The number of slots, empty ones included (for tests).
int MessageSourceSlots();

extern "C" __attribute__((visibility("default"))) int ZMM_PreTranslateMessage(MSG* message);
