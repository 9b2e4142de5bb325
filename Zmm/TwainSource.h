// TwainSource: one image source of the manager "twain_32.dll", driven
// through the manager's DSM_Entry on the script's thread.
//
// The manager is loaded and opened once for the process, with the first
// TwainSource that lives, and closed and unloaded with the last; every
// object made while it is open starts in state 3 and may connect. The
// object is a source of the message hook: the manager hands its events back
// through the host's message loop, and ProcessMessage turns them into
// transfers and the script's OnTransfer and OnClose.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "MediaFrame.h"
#include "MediaHook.h"
#include "TwainBitmap.h"
#include "platform/wintwain.h"

class TwainSource : public ZelkAss, public MediaMessageSource {
 public:
  enum : int32_t { NOTHING = 1, MANAGER_LOADED = 2, MANAGER_OPEN = 3, SOURCE_OPEN = 4, SOURCE_ENABLED = 5 };

  // Opens the manager when none is open; Opened() tells whether that worked.
  explicit TwainSource(void* context);
  ~TwainSource() override;

  bool Opened() const { return State >= MANAGER_OPEN; }
  int32_t GetState() const { return State; }
  std::vector<std::string> GetNames();
  // False when the source cannot be selected or opened.
  bool Connect(const std::string& name);
  void Disconnect();
  // Disconnect, when the source is open.
  void Leave() {
    if (State > MANAGER_OPEN) Disconnect();
  }
  bool OpenDialog(HWND parent, bool embed);
  void CloseDialog();
  bool GetDialogRect(RECT& rect);
  void SetDialogRect(int32_t left, int32_t top, int32_t width, int32_t height);
  bool ProcessMessage(MSG* message) override;

  // The application identity the manager is opened with (for tests).
  static const TW_IDENTITY& ApplicationIdentity();

 private:
  TW_UINT16 Call(TW_UINT32 group, TW_UINT16 type, TW_UINT16 message, TW_MEMREF data);
  void SetCapabilities();
  void SetCapability(TW_UINT16 cap, const char* field, const uint16_t* items);
  void ReadCapabilities();
  void ReadCapability(TW_UINT16 cap, const char* field, uint16_t fallback);
  void Disable();
  void Transfer();
  void EmbedDialog(HWND window);
  void RunScript(const char* method, Variable* argument);
  bool NameContains(const char* part) const;
  bool MakeBlock(const TwainPixels& pixels, bool last, Variable& block);

  void* Context;
  int32_t State = NOTHING;
  std::string Name;
  TW_IDENTITY Identity = {};
  TW_USERINTERFACE UserInterface = {};
  TW_IMAGEINFO ImageInfo = {};
  HWND Parent = 0;
  HWND Dialog = 0;
  int32_t Embed = 0;
  // Lives as long as the object; a script call that destroys the object
  // leaves the copy taken before it expired.
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};
