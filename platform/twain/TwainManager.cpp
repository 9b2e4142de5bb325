// The image-source manager twain_32.so: DSM_Entry (ordinal 1) over the
// devices of TwainDevices.h.
//
// Each open source that is enabled owns a dialog window on the thread that
// enabled it. The source raises its events by posting ZK_TWAIN_EVENT to that
// window, so they travel through the caller's own message loop and come back
// here as MSG_PROCESSEVENT; any other message of the dialog (or of a window
// inside it) is the source's too and answers MSG_NULL. Every operation checks
// the state it needs and answers TWRC_FAILURE in another.
#include <string.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "TwainDevices.h"
#include "platform/winlibrary.h"
#include "platform/wintwain.h"

namespace {

const char kDialogClass[] = "ZkTwainSourceDialog";

// One source between MSG_OPENDS and MSG_CLOSEDS. Device is borrowed from Manager::Devices, so it
// must not outlive that list.
struct OpenSource {
  twain::Device* Device = nullptr;
  bool Enabled = false;
  HWND Dialog = 0;
  // Images left in this enabling. Enable sets it from the device, MSG_ENDXFER counts it down and
  // MSG_RESET clears it.
  int Pending = 0;
  // The image number handed to Device::Scan, 0 for the first after each enabling.
  int Transferred = 0;
  // True while Image holds the current image, so that asking for its information and then
  // transferring it costs one scan.
  bool Scanned = false;
  twain::ScannedImage Image;
};

struct Manager {
  bool Open = false;
  HWND Parent = 0;
  std::vector<std::unique_ptr<twain::Device>> Devices;
  // Held by pointer, so an OpenSource stays at its address when the list grows or another source
  // is erased.
  std::vector<std::unique_ptr<OpenSource>> Sources;  // the open ones
  size_t Cursor = 0;                                  // of MSG_GETNEXT
  // Starts at 1 because an Id of 0 in MSG_OPENDS means that the source is chosen by name.
  TW_UINT32 NextId = 1;
};

// The one manager of the process, built on the first call and shared by every operation.
Manager& State() {
  static Manager manager;
  return manager;
}

bool SameName(const TW_STR32& a, const TW_STR32& b) { return strncmp(a, b, sizeof(TW_STR32)) == 0; }

// Finds an open source by Id alone; null when dest is null or names a source that is not open.
OpenSource* SourceOf(pTW_IDENTITY dest) {
  if (!dest) return nullptr;
  for (auto& source : State().Sources)
    if (source->Device->Identity.Id == dest->Id) return source.get();
  return nullptr;
}

void Post(OpenSource& source, TW_UINT16 message) {
  // Without this check a zero window would turn the post into a thread message, which ProcessEvent
  // could not match to a dialog.
  if (source.Dialog) PostMessageA(source.Dialog, ZK_TWAIN_EVENT, message, 0);
}

void DestroyDialog(OpenSource& source) {
  // The window may already be gone, for instance destroyed along with its owner, hence the
  // IsWindow test.
  if (source.Dialog && IsWindow(source.Dialog)) DestroyWindow(source.Dialog);
  source.Dialog = 0;
  source.Enabled = false;
}

TW_UINT16 OpenManager(HWND* parent) {
  Manager& m = State();
  if (m.Open) return TWRC_FAILURE;
  m.Devices.clear();
  twain::AddFakeDevices(m.Devices);
  if (twain::ListsSaneDevices()) twain::AddSaneDevices(m.Devices);
  // Numbering runs on across sessions: two devices get 1 and 2, and after closing and reopening
  // the manager 3 and 4. An Id kept from an earlier session therefore matches nothing.
  for (auto& device : m.Devices) device->Identity.Id = m.NextId++;
  m.Parent = parent ? *parent : 0;
  m.Open = true;
  m.Cursor = 0;
  return TWRC_SUCCESS;
}

// Closes even sources that are still enabled, unlike MSG_CLOSEDS. The devices must be closed
// through the sources before the device list that owns them is cleared.
TW_UINT16 CloseManager() {
  Manager& m = State();
  if (!m.Open) return TWRC_FAILURE;
  for (auto& source : m.Sources) {
    DestroyDialog(*source);
    source->Device->Close();
  }
  m.Sources.clear();
  m.Devices.clear();
  m.Open = false;
  return TWRC_SUCCESS;
}

TW_UINT16 Identity(TW_UINT16 message, pTW_IDENTITY identity) {
  Manager& m = State();
  if (!m.Open || !identity) return TWRC_FAILURE;
  if (message == MSG_GETFIRST) m.Cursor = 0;
  if (message == MSG_GETFIRST || message == MSG_GETNEXT) {
    // The cursor stays at the end, so further MSG_GETNEXT calls keep answering TWRC_ENDOFLIST;
    // with no devices MSG_GETFIRST does so at once.
    if (m.Cursor >= m.Devices.size()) return TWRC_ENDOFLIST;
    *identity = m.Devices[m.Cursor++]->Identity;
    return TWRC_SUCCESS;
  }
  if (message == MSG_OPENDS) {
    twain::Device* device = nullptr;
    // A nonzero Id must match exactly; the name counts only when the Id is 0. The loop does not
    // stop at a match, so of several devices with the same name the last is taken.
    for (auto& d : m.Devices)
      if (d->Identity.Id == identity->Id || (identity->Id == 0 && SameName(d->Identity.ProductName, identity->ProductName)))
        device = d.get();
    // The order matters: a device that is already open is refused before Open is called on it
    // again, and a failed Open leaves no entry in Sources.
    if (!device || SourceOf(&device->Identity) || !device->Open()) return TWRC_FAILURE;
    auto source = std::make_unique<OpenSource>();
    source->Device = device;
    m.Sources.push_back(std::move(source));
    *identity = device->Identity;
    return TWRC_SUCCESS;
  }
  if (message == MSG_CLOSEDS) {
    for (size_t i = 0; i < m.Sources.size(); ++i) {
      if (m.Sources[i]->Device->Identity.Id != identity->Id) continue;
      // An enabled source must first be disabled with MSG_DISABLEDS, which destroys its dialog.
      if (m.Sources[i]->Enabled) return TWRC_FAILURE;
      m.Sources[i]->Device->Close();
      m.Sources.erase(m.Sources.begin() + static_cast<long>(i));
      return TWRC_SUCCESS;
    }
  }
  return TWRC_FAILURE;
}

// The 16-bit value of a one-value container or an enumeration's current item.
bool ContainerValue(const TW_CAPABILITY& cap, uint16_t& value) {
  // The block comes from the caller, so its real size bounds every read below.
  const SIZE_T size = GlobalSize(cap.hContainer);
  const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(cap.hContainer));
  if (!bytes) return false;
  bool found = false;
  if (cap.ConType == TWON_ONEVALUE && size >= sizeof(TW_ONEVALUE)) {
    const TW_ONEVALUE* one = reinterpret_cast<const TW_ONEVALUE*>(bytes);
    value = static_cast<uint16_t>(one->Item);
    found = one->ItemType == TWTY_UINT16;
  } else if (cap.ConType == TWON_ENUMERATION && size >= offsetof(TW_ENUMERATION, ItemList)) {
    const TW_ENUMERATION* list = reinterpret_cast<const TW_ENUMERATION*>(bytes);
    // Byte offset of the current item. Items are 2 bytes each, so index 1 lies 2 bytes past the
    // start of ItemList; the next test checks that the whole item is inside the block.
    const size_t at = offsetof(TW_ENUMERATION, ItemList) + size_t{2} * list->CurrentIndex;
    if (list->ItemType == TWTY_UINT16 && list->CurrentIndex < list->NumItems && at + 2 <= size) {
      memcpy(&value, bytes + at, 2);
      found = true;
    }
  }
  GlobalUnlock(cap.hContainer);
  return found;
}

// Builds a container in a new global block. Nothing here keeps the handle, so the block passes to
// the caller of the capability request.
HGLOBAL Enumeration(const uint16_t* items, uint32_t count, uint32_t current) {
  HGLOBAL block = GlobalAlloc(GHND, offsetof(TW_ENUMERATION, ItemList) + size_t{2} * count);
  if (!block) return 0;
  TW_ENUMERATION* list = static_cast<TW_ENUMERATION*>(GlobalLock(block));
  list->ItemType = TWTY_UINT16;
  list->NumItems = count;
  list->CurrentIndex = current;
  list->DefaultIndex = 0;
  memcpy(list->ItemList, items, size_t{2} * count);
  GlobalUnlock(block);
  return block;
}

// Reads or sets pixel type or bit depth, only while the source is disabled, so the settings cannot
// change between the images of one enabling.
TW_UINT16 Capability(OpenSource& source, TW_UINT16 message, TW_CAPABILITY* cap) {
  if (!cap || source.Enabled) return TWRC_FAILURE;
  static const uint16_t kTypes[] = {TWPT_GRAY, TWPT_RGB};
  static const uint16_t kDepths[] = {8, 12};
  const bool type = cap->Cap == ICAP_PIXELTYPE;
  if (!type && cap->Cap != ICAP_BITDEPTH) return TWRC_FAILURE;
  uint16_t& setting = type ? source.Device->PixelType : source.Device->BitDepth;
  const uint16_t* items = type ? kTypes : kDepths;
  if (message == MSG_SET) {
    uint16_t value = 0;
    // Only the two listed values are accepted; on anything else the old setting stays.
    if (!ContainerValue(*cap, value) || (value != items[0] && value != items[1])) return TWRC_FAILURE;
    setting = value;
    return TWRC_SUCCESS;
  }
  if (message == MSG_GET || message == MSG_GETCURRENT) {
    cap->ConType = TWON_ENUMERATION;
    // Both get messages answer with the full list and mark the current item: a depth of 12 gives
    // index 1. ContainerValue reads the same layout, so the container can be passed back to
    // MSG_SET.
    cap->hContainer = Enumeration(items, 2, setting == items[1] ? 1 : 0);
    return cap->hContainer ? TWRC_SUCCESS : TWRC_FAILURE;
  }
  return TWRC_FAILURE;
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterDialogClass() {
  // The static runs the registration once per process, since registering the same class again
  // would fail; its result, failure included, is kept.
  static const bool registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DialogProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kDialogClass;
    return RegisterClassA(&wc) != 0;
  }();
  return registered;
}

TW_UINT16 Enable(OpenSource& source, const TW_USERINTERFACE* ui) {
  if (!ui || source.Enabled || !RegisterDialogClass()) return TWRC_FAILURE;
  // The dialog is created even when ShowUI is off, only hidden, because the source's events need a
  // window to be posted to.
  const DWORD style = WS_POPUP | WS_CAPTION | (ui->ShowUI ? WS_VISIBLE : 0);
  HWND parent = static_cast<HWND>(ui->hParent);
  source.Dialog = CreateWindowExA(0, kDialogClass, source.Device->Identity.ProductName, style, 100, 100, 240, 160,
                                  parent, 0, GetModuleHandleA(nullptr), nullptr);
  if (!source.Dialog) return TWRC_FAILURE;
  source.Enabled = true;
  // The counters are set before anything is posted. The posted events reach the caller only when
  // its message loop fetches them and passes them to ProcessEvent.
  source.Pending = source.Device->ImagesPerScan();
  source.Transferred = 0;
  source.Scanned = false;
  // A first message of the dialog tells the caller which window it is.
  Post(source, MSG_NULL);
  // With no images the close request comes at once if the device makes one; otherwise nothing more
  // is posted.
  if (source.Pending > 0)
    Post(source, MSG_XFERREADY);
  else if (source.Device->RequestsClose())
    Post(source, MSG_CLOSEDSREQ);
  return TWRC_SUCCESS;
}

// Walks up from the window, so the dialog itself, its children and popups it owns all count. The
// caller's own window above the dialog does not, and a null window gives false.
bool BelongsTo(HWND window, HWND dialog) {
  for (HWND at = window; at; at = GetParent(at))
    if (at == dialog) return true;
  return false;
}

TW_UINT16 ProcessEvent(OpenSource& source, TW_EVENT* event) {
  if (!event || !event->pEvent || !source.Enabled) return TWRC_NOTDSEVENT;
  const MSG* msg = static_cast<const MSG*>(event->pEvent);
  if (!source.Dialog || !BelongsTo(msg->hwnd, source.Dialog)) return TWRC_NOTDSEVENT;
  // The source's own event is carried in wParam and handed over in TWMessage; it is not dispatched
  // to the window.
  if (msg->message == ZK_TWAIN_EVENT && msg->hwnd == source.Dialog) {
    event->TWMessage = static_cast<TW_UINT16>(msg->wParam);
    return TWRC_DSEVENT;
  }
  // The caller drops what the source takes, so the source's own windows
  // get their messages here (their painting included).
  TranslateMessage(msg);
  // TWRC_DSEVENT tells the caller to skip its own dispatch, so without this call the dialog would
  // never see its input or paint messages.
  DispatchMessageA(msg);
  event->TWMessage = MSG_NULL;
  return TWRC_DSEVENT;
}

// Answers with the count after the change: with 3 images, the first MSG_ENDXFER gives 2. MSG_GET
// only reports it.
TW_UINT16 PendingTransfers(OpenSource& source, TW_UINT16 message, TW_PENDINGXFERS* pending) {
  if (!pending || !source.Enabled) return TWRC_FAILURE;
  if (message == MSG_ENDXFER) {
    if (source.Pending > 0) --source.Pending;
    // Makes the next ScanCurrent fetch a new image; the line below frees the old one's bytes
    // already now.
    source.Scanned = false;
    source.Image = twain::ScannedImage();
    if (source.Pending == 0 && source.Device->RequestsClose()) Post(source, MSG_CLOSEDSREQ);
  } else if (message == MSG_RESET) {
    source.Pending = 0;
    source.Scanned = false;
  } else if (message != MSG_GET) {
    return TWRC_FAILURE;
  }
  pending->Count = static_cast<TW_UINT16>(source.Pending);
  pending->Reserved = 0;
  return TWRC_SUCCESS;
}

// Scans on first need. A failed scan leaves Scanned false, so the next request tries again.
bool ScanCurrent(OpenSource& source) {
  if (!source.Enabled || source.Pending <= 0) return false;
  if (!source.Scanned) {
    source.Image = twain::ScannedImage();
    if (!source.Device->Scan(source.Transferred, source.Image)) return false;
    source.Scanned = true;
  }
  return true;
}

TW_UINT16 NativeTransfer(OpenSource& source, TW_UINT32* handle) {
  if (!handle || !ScanCurrent(source)) return TWRC_FAILURE;
  const std::vector<uint8_t>& dib = source.Image.Dib;
  // The caller gets its own copy in a movable block, while Image stays until MSG_ENDXFER.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  if (!block) return TWRC_FAILURE;
  memcpy(GlobalLock(block), dib.data(), dib.size());
  GlobalUnlock(block);
  *handle = static_cast<TW_UINT32>(reinterpret_cast<uintptr_t>(block));
  // Only the scan number moves on here; Pending falls when the caller sends MSG_ENDXFER.
  ++source.Transferred;
  return TWRC_XFERDONE;
}

}  // namespace

ZK_ORDINAL_EXPORT(1)(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 group, TW_UINT16 type, TW_UINT16 message,
                     TW_MEMREF data) -> TW_UINT16 {
  if (!origin) return TWRC_FAILURE;
  // Handled ahead of the Open check, since MSG_OPENDSM has to work while the manager is closed.
  if (group == DG_CONTROL && type == DAT_PARENT) {
    if (message == MSG_OPENDSM) return OpenManager(static_cast<HWND*>(data));
    if (message == MSG_CLOSEDSM) return CloseManager();
    return TWRC_FAILURE;
  }
  if (!State().Open) return TWRC_FAILURE;
  // Comes before the source lookup because MSG_OPENDS names a source that is not open yet, through
  // data rather than dest.
  if (group == DG_CONTROL && type == DAT_IDENTITY) return Identity(message, static_cast<pTW_IDENTITY>(data));
  OpenSource* source = SourceOf(dest);
  // An event for a source that is not open is reported as not the source's, so the caller's loop
  // goes on to handle the message itself.
  if (!source) return type == DAT_EVENT ? TWRC_NOTDSEVENT : TWRC_FAILURE;
  if (group == DG_CONTROL) {
    switch (type) {
      case DAT_CAPABILITY:
        return Capability(*source, message, static_cast<TW_CAPABILITY*>(data));
      case DAT_EVENT:
        return message == MSG_PROCESSEVENT ? ProcessEvent(*source, static_cast<TW_EVENT*>(data)) : TWRC_FAILURE;
      case DAT_PENDINGXFERS:
        return PendingTransfers(*source, message, static_cast<TW_PENDINGXFERS*>(data));
      case DAT_USERINTERFACE:
        if (message == MSG_ENABLEDS) return Enable(*source, static_cast<const TW_USERINTERFACE*>(data));
        if (message == MSG_DISABLEDS && source->Enabled) {
          DestroyDialog(*source);
          return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
      default:
        return TWRC_FAILURE;
    }
  }
  if (group == DG_IMAGE && message == MSG_GET) {
    if (type == DAT_IMAGEINFO && data) {
      // May run the scan itself, as the information comes from the scanned image; the transfer
      // that follows reuses it.
      if (!ScanCurrent(*source)) return TWRC_FAILURE;
      *static_cast<TW_IMAGEINFO*>(data) = source->Image.Info;
      return TWRC_SUCCESS;
    }
    if (type == DAT_IMAGENATIVEXFER) return NativeTransfer(*source, static_cast<TW_UINT32*>(data));
  }
  return TWRC_FAILURE;
}
