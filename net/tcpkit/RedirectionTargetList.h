// RedirectionTargetList: a process's accessor of the list in which streams
// that accept handed-over connections announce their redirection windows,
// so that a source finds candidate windows by name or by process without
// asking every window there is.
//
// The list is the named mapping "SocketRedirectionTargetsList" of exactly
// 3048 bytes (0xbe8): 254 entries of 12 bytes, entry i at offset 12 * i,
// each three little-endian u32 words {window handle, name hash, process
// ID}, no header; a window of 0 marks a free entry and a new list is all
// zero. The platform's named mappings are the owner's alone, so the list is
// shared by the processes of one user and nobody else.
//
// Entries are taken by compare-and-swap of the window word from 0, so two
// processes that register at once never share an entry; hash and process
// follow the window. A reader may meet an entry a moment old, which costs
// no more than a candidate that the window checks (IsWindow, class name,
// owning process) then turn down. Releasing an entry sets only its window
// word to 0, again by compare-and-swap, so a searcher that found a window
// dead never frees an entry somebody has taken since.
//
// The name hash is the service list's (ServiceHash): 0x9E3779B9, then for
// each byte, A to Z folded to a to z, add and rotate left by 4.
#pragma once

#include <stdint.h>

#include <windows.h>

uint32_t RedirectionNameHash(const char* name);

class RedirectionTargetList {
 public:
  enum : int32_t {
    ENTRY_COUNT = 254,
    ENTRY_SIZE = 12,
    LIST_SIZE = ENTRY_COUNT * ENTRY_SIZE,  // 0xbe8
  };
  static const char* const NAME;

  // Opens the list, creating it when no process holds it; a failure is
  // reported and leaves an accessor that finds and registers nothing.
  RedirectionTargetList();
  // Releases the own entry, unmaps the view and closes the mapping.
  ~RedirectionTargetList();
  RedirectionTargetList(const RedirectionTargetList&) = delete;
  RedirectionTargetList& operator=(const RedirectionTargetList&) = delete;

  bool IsOpen() const { return entries != nullptr; }
  // The entry this accessor registered; -1 when none.
  int32_t GetOwnEntry() const { return ownEntry; }

  // Enters the window under the hash of the name. Nothing is entered when
  // some entry holds the window already (true: it is listed). A full list
  // is reported (error 1) and answers false.
  bool Register(uint32_t window, const char* name, uint32_t processId);
  // Gives the own entry back.
  void Release();

  // The entries, by index, of listed windows under the name's hash whose
  // process is not `skipProcess` (0: any); -1 when there is none.
  int32_t FindFirstByName(const char* name, uint32_t skipProcess) const;
  int32_t FindNextByName(int32_t after, const char* name, uint32_t skipProcess) const;
  // The entries of listed windows of the process.
  int32_t FindFirstByProcess(uint32_t processId) const;
  int32_t FindNextByProcess(int32_t after, uint32_t processId) const;

  // The words of an entry (0 when out of range or not open).
  uint32_t GetWindow(int32_t index) const;
  uint32_t GetProcess(int32_t index) const;
  // Frees the entry when it still holds that window.
  bool Forget(int32_t index, uint32_t window);

 private:
  uint32_t* Word(int32_t index, int field) const { return entries + index * 3 + field; }

  HANDLE mapping = 0;           // the mapping; 0 when none
  uint32_t* entries = nullptr;  // the view of all 3048 bytes; null when none
  int32_t ownEntry = -1;        // index of the registered entry, -1 when none
};
