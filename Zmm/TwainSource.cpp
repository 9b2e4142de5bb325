/*
 * Drives an image source through the TWAIN manager on behalf of a script object. State rises from
 * manager open (constructor) to source open (Connect) and source enabled (OpenDialog); Disable and
 * Disconnect lead back down, and most methods refuse to work in the wrong state. The host's
 * messages reach the source through ProcessMessage, which starts Transfer when images are ready,
 * and each converted image goes to the script's OnTransfer. The objects share one manager binding,
 * closed with the last of them. Script methods may destroy the object while it is running, so
 * Connect and Transfer check a shared Alive flag afterwards.
 */
#include "TwainSource.h"

#include <ctype.h>
#include <string.h>

#include "platform/afxwin.h"
#include "platform/winlibrary.h"

namespace {

const char kClass[] = "TwainSource";
// A source that keeps answering neither done, cancelled nor failed to a
// transfer gets this many more tries, not an endless loop.
const int kTransferTries = 1000;

// Module and Entry are set together with Open and reset on close, so a non-null Entry is what Call
// takes as proof of a usable manager.
struct ManagerBinding {
  HMODULE Module = 0;
  DSMENTRYPROC Entry = nullptr;
  bool Open = false;
  int Live = 0;  // TwainSource objects that share the open manager
};

ManagerBinding& Manager() {
  static ManagerBinding binding;
  return binding;
}

// One static record, because the manager knows the application by this identity and must be given
// the same one from opening to closing.
TW_IDENTITY& AppIdentity() {
  static TW_IDENTITY identity;
  return identity;
}

// Cuts the text to fit and leaves at least one zero byte at the end.
void Copy(TW_STR32& field, const char* text) {
  memset(field, 0, sizeof field);
  strncpy(field, text, sizeof field - 1);
}

void FillAppIdentity() {
  TW_IDENTITY& id = AppIdentity();
  memset(&id, 0, sizeof id);
  // The manager assigns the Id when it is opened, so the record must not be filled again while the
  // manager is open.
  id.Id = 0;
  id.Version.MajorNum = 1;
  id.Version.MinorNum = 0;
  id.Version.Language = 78;
  id.Version.Country = 7;
  Copy(id.Version.Info, "1.0");
  id.ProtocolMajor = 1;
  id.ProtocolMinor = 8;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  Copy(id.Manufacturer, "Zelk Group");
  Copy(id.ProductFamily, "Zelk");
  Copy(id.ProductName, "Zelk TWAIN Interface");
}

// Loads and opens the manager: the state reached (1 to 3).
int32_t OpenManager() {
  ManagerBinding& m = Manager();
  // Later objects reuse the open manager; the constructor does the counting.
  if (m.Open) return TwainSource::MANAGER_OPEN;
  m.Module = LoadLibraryA("twain_32.dll");
  m.Entry = m.Module ? reinterpret_cast<DSMENTRYPROC>(GetProcAddress(m.Module, ZK_ORDINAL(1))) : nullptr;
  if (!m.Entry) {
    if (m.Module) FreeLibrary(m.Module);
    m.Module = 0;
    return TwainSource::NOTHING;
  }
  FillAppIdentity();
  CWnd* main = AfxGetMainWnd();
  HWND parent = main ? main->m_hWnd : 0;
  // The manager expects the address of the window handle, not the handle. A failure resets the
  // binding completely, so that the next object can try again from the start.
  if (m.Entry(&AppIdentity(), nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS) {
    FreeLibrary(m.Module);
    m.Module = 0;
    m.Entry = nullptr;
    return TwainSource::NOTHING;
  }
  m.Open = true;
  return TwainSource::MANAGER_OPEN;
}

void CloseManager() {
  ManagerBinding& m = Manager();
  if (!m.Open) return;
  CWnd* main = AfxGetMainWnd();
  HWND parent = main ? main->m_hWnd : 0;
  // The manager must be closed before its library is freed, since Entry points into that library.
  m.Entry(&AppIdentity(), nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
  FreeLibrary(m.Module);
  m.Module = 0;
  m.Entry = nullptr;
  m.Open = false;
}

}  // namespace

const TW_IDENTITY& TwainSource::ApplicationIdentity() { return AppIdentity(); }

TwainSource::TwainSource(void* context) : Context(context) {
  State = OpenManager();
  if (State == MANAGER_OPEN) {
    // Only objects that reached the manager are counted and see messages. One left at NOTHING must
    // not lower the count in its destructor.
    ++Manager().Live;
    RegisterMessageSource(this);
  }
}

// Alive is cleared first, so that a Connect or Transfer still waiting on a script call returns
// without touching the dead object.
TwainSource::~TwainSource() {
  *Alive = false;
  // Disconnect brings State back to MANAGER_OPEN, which the count below depends on.
  if (State > MANAGER_OPEN) Disconnect();
  UnregisterMessageSource(this);
  if (State == MANAGER_OPEN && --Manager().Live == 0) CloseManager();
}

// Addresses the connected source through Identity. Requests meant for the manager itself call
// Entry directly with a null destination.
TW_UINT16 TwainSource::Call(TW_UINT32 group, TW_UINT16 type, TW_UINT16 message, TW_MEMREF data) {
  if (!Manager().Entry) return TWRC_FAILURE;
  return Manager().Entry(&AppIdentity(), &Identity, group, type, message, data);
}

std::vector<std::string> TwainSource::GetNames() {
  std::vector<std::string> names;
  if (State < MANAGER_OPEN) return names;
  TW_IDENTITY source = {};
  for (TW_UINT16 message = MSG_GETFIRST;
       Manager().Entry(&AppIdentity(), nullptr, DG_CONTROL, DAT_IDENTITY, message, &source) == TWRC_SUCCESS;
       message = MSG_GETNEXT) {
    // The length is bounded by the field, in case a driver fills it without a terminating zero.
    names.emplace_back(source.ProductName, strnlen(source.ProductName, sizeof source.ProductName));
    // Ends the walk for a manager that never reports the end of its list.
    if (names.size() > 0xFFFF) break;
  }
  return names;
}

// Stores the name in the script object, lets the script's ReadIni run, then looks the source up by
// its exact product name and opens it. It gives false without a manager or while a source is
// already open; that one has to be disconnected first.
bool TwainSource::Connect(const std::string& name) {
  Variable* object = GetZelkObject();
  if (object) {
    Variable text;
    text.Init(ZV_STRING, static_cast<int32_t>(name.size()));
    if (char* data = text.GetData()) memcpy(data, name.data(), name.size());
    (*object)(kClass, "Name").Move(text);
  }
  // The local copy keeps the flag itself in memory even if ReadIni destroys this object.
  const std::shared_ptr<bool> alive = Alive;
  RunScript("ReadIni", nullptr);
  if (!*alive) return true;
  Name = name;
  if (State != MANAGER_OPEN) return false;
  TW_IDENTITY source = {};
  bool found = false;
  for (TW_UINT16 message = MSG_GETFIRST;
       Manager().Entry(&AppIdentity(), nullptr, DG_CONTROL, DAT_IDENTITY, message, &source) == TWRC_SUCCESS;
       message = MSG_GETNEXT) {
    // The comparison is case-sensitive. strncmp alone would accept a longer name whose beginning
    // fills the whole field, so the length is tested too.
    if (strncmp(source.ProductName, name.c_str(), sizeof source.ProductName) == 0 &&
        name.size() < sizeof source.ProductName) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  if (Manager().Entry(&AppIdentity(), nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source) != TWRC_SUCCESS)
    return false;
  // Identity is taken over only after the source has opened, so it includes what the manager
  // filled in and a failed attempt leaves it unchanged.
  Identity = source;
  State = SOURCE_OPEN;
  // Must follow the state change, because SetCapability does nothing unless the source is open. It
  // also comes after ReadIni, which may set the fields it reads.
  SetCapabilities();
  return true;
}

void TwainSource::SetCapabilities() {
  static const uint16_t kTypes[] = {TWPT_GRAY, TWPT_RGB};
  static const uint16_t kDepths[] = {8, 12};
  SetCapability(ICAP_PIXELTYPE, "Format", kTypes);
  SetCapability(ICAP_BITDEPTH, "BitDepth", kDepths);
}

// Offers the source both values as an enumeration, with the script's choice as the current one. A
// BitDepth of 12 matches items[1] and gives index 1; any other value, or no script object, gives
// index 0.
void TwainSource::SetCapability(TW_UINT16 cap, const char* field, const uint16_t* items) {
  if (State != SOURCE_OPEN) return;
  Variable* object = GetZelkObject();
  const int32_t value = object ? (*object)(kClass, field).GetLongNumb() : 0;
  // TWAIN passes capability containers as global memory handles, and ItemList is declared with a
  // minimal length, so the room for two items is added by hand.
  HGLOBAL block = GlobalAlloc(GHND, offsetof(TW_ENUMERATION, ItemList) + 2 * sizeof(uint16_t));
  if (!block) return;
  TW_ENUMERATION* list = static_cast<TW_ENUMERATION*>(GlobalLock(block));
  list->ItemType = TWTY_UINT16;
  list->NumItems = 2;
  list->CurrentIndex = value == items[1] ? 1 : 0;
  list->DefaultIndex = 0;
  memcpy(list->ItemList, items, 2 * sizeof(uint16_t));
  GlobalUnlock(block);
  TW_CAPABILITY capability = {cap, TWON_ENUMERATION, block};
  // The answer is not examined: a source may refuse the values, and ReadCapabilities later fetches
  // what it really uses.
  Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  GlobalFree(block);
}

void TwainSource::ReadCapabilities() {
  ReadCapability(ICAP_PIXELTYPE, "Format", TWPT_GRAY);
  ReadCapability(ICAP_BITDEPTH, "BitDepth", 8);
}

// Writes the source's current value to the script field, or the fallback if the source refuses,
// answers with another kind of container, or gives an index outside its list or its memory.
void TwainSource::ReadCapability(TW_UINT16 cap, const char* field, uint16_t fallback) {
  if (State != SOURCE_OPEN) return;
  TW_CAPABILITY capability = {cap, 0, 0};
  uint16_t value = fallback;
  if (Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability) == TWRC_SUCCESS && capability.hContainer) {
    const SIZE_T size = GlobalSize(capability.hContainer);
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(capability.hContainer));
    if (bytes && capability.ConType == TWON_ENUMERATION && size >= offsetof(TW_ENUMERATION, ItemList)) {
      const TW_ENUMERATION* list = reinterpret_cast<const TW_ENUMERATION*>(bytes);
      // Items are 2 bytes wide, so index 1 starts 2 bytes into ItemList. The 64-bit sum cannot
      // wrap, however large the index a driver returns.
      const uint64_t at = offsetof(TW_ENUMERATION, ItemList) + uint64_t{2} * list->CurrentIndex;
      if (list->CurrentIndex < list->NumItems && at + 2 <= size) memcpy(&value, bytes + at, 2);
    }
    if (bytes) GlobalUnlock(capability.hContainer);
  }
  // The source allocates this container, but the application has to free it, also when its
  // contents were not usable.
  if (capability.hContainer) GlobalFree(capability.hContainer);
  if (Variable* object = GetZelkObject()) (*object)(kClass, field) = static_cast<int>(value);
}

void TwainSource::Disable() {
  if (State != SOURCE_ENABLED) return;
  Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &UserInterface);
  State = SOURCE_OPEN;
  // The source's window went with it; the next dialog is a new one.
  Dialog = 0;
}

// The order matters: a source must be disabled before it can be closed, its capabilities can be
// read only while it is open, and WriteIni runs last so that the script can save the values just
// read. WriteIni runs even when no source was open.
void TwainSource::Disconnect() {
  Disable();
  if (State == SOURCE_OPEN) {
    ReadCapabilities();
    Manager().Entry(&AppIdentity(), nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &Identity);
    State = MANAGER_OPEN;
  }
  RunScript("WriteIni", nullptr);
}

bool TwainSource::OpenDialog(HWND parent, bool embed) {
  if (State != SOURCE_OPEN) return false;
  // Stored before the source is enabled, because ProcessMessage may meet the dialog's window and
  // embed it as soon as messages flow.
  Parent = parent;
  Embed = embed ? 1 : 0;
  UserInterface.ShowUI = 1;
  // A modeless dialog leaves the host's message loop running, and that loop is what feeds
  // ProcessMessage.
  UserInterface.ModalUI = 0;
  UserInterface.hParent = parent;
  if (Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &UserInterface) != TWRC_SUCCESS) return false;
  State = SOURCE_ENABLED;
  return true;
}

void TwainSource::CloseDialog() { Disable(); }

// Gives screen coordinates for a free window and the parent's client coordinates for an embedded
// one, the same system MoveWindow uses in SetDialogRect. With the parent's client area at (100,
// 100), an embedded dialog at screen (150, 120) is reported at (50, 20).
bool TwainSource::GetDialogRect(RECT& rect) {
  if (State < SOURCE_OPEN || !Dialog || !IsWindow(Dialog)) return false;
  if (!GetWindowRect(Dialog, &rect)) return false;
  if (GetWindowLongA(Dialog, GWL_STYLE) & WS_CHILD) {
    HWND parent = GetParent(Dialog);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ScreenToClient(parent, &corners[0]);
    ScreenToClient(parent, &corners[1]);
    rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return true;
}

void TwainSource::SetDialogRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (State < SOURCE_OPEN || !Dialog || !IsWindow(Dialog)) return;
  MoveWindow(Dialog, left, top, width, height, TRUE);
  // EmbedDialog replaces the whole style and so drops WS_VISIBLE; an embedded dialog is made
  // visible here, once it has its place. SW_SHOWNA shows it without taking the activation.
  SetWindowLongA(Dialog, GWL_STYLE, GetWindowLongA(Dialog, GWL_STYLE) | WS_VISIBLE);
  ShowWindow(Dialog, SW_SHOWNA);
}

void TwainSource::EmbedDialog(HWND window) {
  RECT former = {};
  // Measured before the move, so that the screen area the window leaves can be repainted
  // afterwards.
  GetWindowRect(window, &former);
  SetWindowLongA(window, GWL_STYLE, WS_CHILD);
  SetWindowLongA(window, GWL_EXSTYLE, 0);
  SetParent(window, Parent);
  InvalidateRect(0, &former, TRUE);
}

bool TwainSource::ProcessMessage(MSG* message) {
  if (State <= MANAGER_OPEN || !message) return false;
  TW_EVENT event = {message, MSG_NULL};
  // Only TWRC_DSEVENT means the message belonged to the source. Anything else is left to the host
  // and the other message sources.
  if (Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT) return false;
  switch (event.TWMessage) {
    case MSG_XFERREADY:
      // Transfer and the OnClose script may destroy this object, so nothing after the switch may
      // use a member.
      Transfer();
      break;
    case MSG_CLOSEDSREQ:
    case MSG_CLOSEDSOK:
      // Disabled before the script is told, so OnClose finds the source open but not enabled and
      // may call OpenDialog again.
      Disable();
      RunScript("OnClose", nullptr);
      break;
    default: {
      HWND window = message->hwnd;
      // The first top-level window whose message the source consumes is taken as its dialog. It is
      // kept until Disable resets it, so later windows are neither recorded nor embedded.
      if (!window || Dialog || (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) break;
      Dialog = window;
      if (Embed) EmbedDialog(window);
      break;
    }
  }
  return true;
}

bool TwainSource::NameContains(const char* part) const {
  std::string name(Identity.ProductName, strnlen(Identity.ProductName, sizeof Identity.ProductName));
  std::string wanted(part);
  // tolower needs a value in the unsigned char range; a negative char would be undefined.
  for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (char& c : wanted) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return name.find(wanted) != std::string::npos;
}

// Fetches the waiting images one by one and hands each to the script. ENDXFER reports how many
// remain: with three images the counts are 2, 1 and 0, and the third is marked as last.
void TwainSource::Transfer() {
  TW_PENDINGXFERS pending = {};
  // Sources with this name are first asked whether anything is pending; if the request fails or
  // the count is 0, no transfer is started.
  if (NameContains("Howtek") && (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending) != TWRC_SUCCESS ||
                                 pending.Count == 0))
    return;
  const std::shared_ptr<bool> alive = Alive;
  const bool keepSamples = NameContains("Vidar");
  // Set to 1 so that the loop makes a first pass before any ENDXFER has supplied a real count.
  pending.Count = 1;
  // Each pass counts as a try, finished images included. State is tested again because OnTransfer
  // may have closed the dialog or disconnected the source.
  for (int tries = 0; pending.Count != 0 && tries < kTransferTries && State == SOURCE_ENABLED; ++tries) {
    if (Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &ImageInfo) != TWRC_SUCCESS) break;
    TW_UINT32 handle = 0;
    const TW_UINT16 answer = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    HGLOBAL memory = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(handle));
    if (answer == TWRC_FAILURE) {
      // A failed transfer discards all images still pending, not just this one.
      Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
      break;
    }
    if (answer == TWRC_CANCEL) {
      if (memory) GlobalFree(memory);
      // A cancelled image still has to be ended before the source can offer the next.
      if (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) break;
      continue;
    }
    // Neither done, cancelled nor failed: the same image is requested again, without an ENDXFER.
    if (answer != TWRC_XFERDONE) continue;
    TwainPixels pixels;
    bool converted = false;
    if (memory) {
      const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
      converted = bytes && ConvertTwainBitmap(bytes, GlobalSize(memory), keepSamples, pixels);
      if (bytes) GlobalUnlock(memory);
      // A native transfer leaves the memory to the application. The pixels are copied by now, so
      // it can go before any script runs.
      GlobalFree(memory);
    }
    // Comes before the script call because IsLast depends on the new count. If it fails, this
    // image counts as the last one.
    if (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) pending.Count = 0;
    Variable block;
    // An image that cannot be converted is skipped without telling the script, and the loop goes
    // on to the next.
    if (converted && MakeBlock(pixels, pending.Count == 0, block)) {
      RunScript("OnTransfer", &block);
      // Must come before the loop condition, which reads State.
      if (!*alive) return;
    }
    block.Clear();
  }
}

bool TwainSource::MakeBlock(const TwainPixels& pixels, bool last, Variable& block) {
  Processor* processor = MediaProcessor(Context);
  if (!processor) return false;
  processor->MakeInstance(block, "TwainBlock", nullptr, 0);
  // Without a usable TwainBlock class no instance results, and the image is dropped.
  if (block.GetType() != ZV_OBJECT) return false;
  const char kBlock[] = "TwainBlock";
  Variable& data = block(kBlock, "Data");
  data.Clear();
  data.Init(ZV_STRING, static_cast<int32_t>(pixels.Data.size()));
  if (char* bytes = data.GetData()) memcpy(bytes, pixels.Data.data(), pixels.Data.size());
  block(kBlock, "BitsPerPixel") = static_cast<int>(pixels.BitsPerPixel);
  Variable& size = block(kBlock, "Size");
  size.Clear();
  size.Init(ZV_VECTOR, static_cast<int32_t>(0));
  Variable item;
  item = static_cast<int>(pixels.Width);
  size.vMoveAppend(item);
  item = static_cast<int>(pixels.Height);
  size.vMoveAppend(item);
  // A source that reports no resolution gives a scale of 0, not a division
  // by zero.
  Variable& scale = block(kBlock, "Scale");
  scale.Clear();
  scale.Init(ZV_VECTOR, static_cast<int32_t>(0));
  // Only the whole part of the resolution counts. At 254 pixels per inch the scale is 25.4 / 254 =
  // 0.1 millimetres per pixel.
  const int x = ImageInfo.XResolution.Whole, y = ImageInfo.YResolution.Whole;
  item = x > 0 ? 25.4 / x : 0.0;
  scale.vMoveAppend(item);
  item = y > 0 ? 25.4 / y : 0.0;
  scale.vMoveAppend(item);
  block(kBlock, "IsLast").SetBool(last ? 1 : 0);
  return true;
}

// Runs a method of the joined script object and drops its result; without a processor or a joined
// object it does nothing. Saving and restoring the registers protects the script that was
// interrupted. The argument is moved out of the caller's variable.
void TwainSource::RunScript(const char* method, Variable* argument) {
  Processor* processor = MediaProcessor(Context);
  Variable* object = GetZelkObject();
  if (!processor || !object) return;
  VarRegister result;
  VarRegister args[1];
  if (argument) args[0].GetVar().Move(*argument);
  processor->SaveRegister();
  processor->RunMethod(result, method, argument ? args : nullptr, argument ? 1 : 0, *object);
  processor->RestoreRegister();
  // From the method call on only locals are used, since the script may have destroyed this object.
  result.GetVar().Clear();
  args[0].GetVar().Clear();
}
