// The DDEML calls between instances of this process. The tables are kept
// under one lock that is never held while a callback runs, so callbacks may
// call back into DDE (a server disconnecting from inside its execute).
#include "platform/windde.h"

#include <string.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// Carries DDE conversations between instances by calling their callbacks directly, so a
// transaction has finished when its call returns. DdeInitializeA records a callback,
// DdeNameService the names it serves, and DdeConnect offers a conversation to matching servers
// until one accepts. Each conversation has a client handle and a server handle, and the handle
// passed to a call tells which side is speaking. DdeClientTransaction serves execute requests only
// and lends the server a data handle for the length of its callback. All functions share one set
// of tables; callbacks to run are copied out of them under the lock and called afterwards.
struct Instance {
  PFNCALLBACK Callback = nullptr;
  DWORD Flags = 0;
  UINT LastError = DMLERR_NO_ERROR;
  std::set<HSZ> Services;
};

struct Atom {
  std::string Text;
  // Counts the DdeCreateStringHandleA calls for this text that are not yet freed; at 0 the atom is
  // removed.
  int References = 0;
};

// Stored by value under both of its handles, so the two copies must be added and erased together.
struct Conversation {
  DWORD Client = 0;
  DWORD Server = 0;
  HCONV ClientSide = 0;
  HCONV ServerSide = 0;
  HSZ Service = 0;
  HSZ Topic = 0;
};

struct DataBlock {
  std::vector<BYTE> Bytes;
};

struct Tables {
  std::mutex Lock;
  DWORD NextInstance = 1;
  // Conversations and data blocks draw from the same counter, so their handles never coincide.
  // Starting at 1 leaves 0 to mean failure.
  HANDLE NextHandle = 1;
  HSZ NextAtom = 0xC000;
  std::map<DWORD, Instance> Instances;
  std::map<HSZ, Atom> Atoms;
  std::map<std::string, HSZ> AtomByText;
  std::map<HCONV, Conversation> Conversations;  // by both handles
  // The blocks are not owned: each pointer leads to a local of a running DdeClientTransaction.
  std::map<HDDEDATA, DataBlock*> Data;
};

Tables& State() {
  // Never deleted, so the tables remain usable while static objects are being destroyed at exit.
  static Tables* tables = new Tables;
  return *tables;
}

std::string Folded(const char* text) {
  std::string folded = text ? text : "";
  // Going through unsigned char matters because tolower is undefined for negative values other
  // than EOF.
  for (char& c : folded) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return folded;
}

// The caller must hold the lock. An unknown instance is ignored.
void SetError(Tables& t, DWORD instance, UINT error) {
  auto found = t.Instances.find(instance);
  if (found != t.Instances.end()) found->second.LastError = error;
}

// One notice to be delivered once the lock is let go.
struct Notice {
  // Lets DdeUninitialize drop the notices meant for the instance that is ending.
  DWORD Target;
  PFNCALLBACK Callback;
  UINT Type;
  HCONV Conv;
  HSZ Hsz1;
  HSZ Hsz2;
  ULONG_PTR Data1;
};

// Call it with the lock released: the mutex is not recursive, so a callback that entered DDE again
// would deadlock.
void Deliver(const std::vector<Notice>& notices) {
  for (const Notice& n : notices)
    if (n.Callback) n.Callback(n.Type, 0, n.Conv, n.Hsz1, n.Hsz2, 0, n.Data1, 0);
}

// Takes the conversation out of the tables; the notice goes to the side
// other than `from` (0: to both sides).
void EndConversation(Tables& t, const Conversation c, HCONV from, std::vector<Notice>& notices) {
  // The conversation comes in as a copy because DdeDisconnect passes the table's own entry, which
  // these lines destroy.
  t.Conversations.erase(c.ClientSide);
  t.Conversations.erase(c.ServerSide);
  auto notify = [&](DWORD instance, HCONV side) {
    auto found = t.Instances.find(instance);
    if (found != t.Instances.end())
      notices.push_back(Notice{instance, found->second.Callback, XTYP_DISCONNECT, side, 0, 0, 0});
  };
  if (from != c.ClientSide) notify(c.Client, c.ClientSide);
  if (from != c.ServerSide) notify(c.Server, c.ServerSide);
}

}  // namespace

extern "C" {

UINT DdeInitializeA(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD) {
  // The id must come in as 0; an instance that already has one cannot be initialised again through
  // this call.
  if (!pidInst || *pidInst != 0 || !pfnCallback) return DMLERR_INVALIDPARAMETER;
  Tables& t = State();
  std::lock_guard<std::mutex> hold(t.Lock);
  const DWORD id = t.NextInstance++;
  Instance& instance = t.Instances[id];
  instance.Callback = pfnCallback;
  instance.Flags = afCmd;
  *pidInst = id;
  return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD idInst) {
  Tables& t = State();
  std::vector<Notice> notices;
  {
    std::lock_guard<std::mutex> hold(t.Lock);
    if (!t.Instances.count(idInst)) return FALSE;
    std::vector<Conversation> mine;
    // Each conversation is in the map twice; matching the key with the client handle picks it
    // once. They are gathered first because EndConversation erases from the map this loop walks.
    for (const auto& entry : t.Conversations)
      if (entry.first == entry.second.ClientSide && (entry.second.Client == idInst || entry.second.Server == idInst))
        mine.push_back(entry.second);
    for (const Conversation& c : mine) EndConversation(t, c, c.Client == idInst ? c.ClientSide : c.ServerSide, notices);
    // The ending instance hears nothing of its own conversations.
    std::vector<Notice> others;
    // EndConversation already leaves out the side that ends. This filter matters for an instance
    // in conversation with itself, where the other side is the ending instance too.
    for (const Notice& n : notices)
      if (n.Target != idInst) others.push_back(n);
    t.Instances.erase(idInst);
    notices.swap(others);
  }
  Deliver(notices);
  return TRUE;
}

// Reading clears the error, so a second call returns DMLERR_NO_ERROR.
UINT DdeGetLastError(DWORD idInst) {
  Tables& t = State();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto found = t.Instances.find(idInst);
  if (found == t.Instances.end()) return DMLERR_DLL_NOT_INITIALIZED;
  const UINT error = found->second.LastError;
  found->second.LastError = DMLERR_NO_ERROR;
  return error;
}

HSZ DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int) {
  Tables& t = State();
  std::lock_guard<std::mutex> hold(t.Lock);
  if (!t.Instances.count(idInst)) return 0;
  if (!psz || !*psz || strlen(psz) > 255) {
    SetError(t, idInst, DMLERR_INVALIDPARAMETER);
    return 0;
  }
  // Texts differing only in case share one handle: after "Edit", asking for "EDIT" returns the
  // same one and raises its count, and the first spelling is the one kept.
  const std::string key = Folded(psz);
  auto known = t.AtomByText.find(key);
  if (known != t.AtomByText.end()) {
    ++t.Atoms[known->second].References;
    return known->second;
  }
  // Handles are handed out in rising order and not reused after being freed, so 0xFFFE is the last
  // one.
  if (t.NextAtom == 0xFFFF) {
    SetError(t, idInst, DMLERR_LOW_MEMORY);
    return 0;
  }
  const HSZ hsz = t.NextAtom++;
  t.Atoms[hsz] = Atom{psz, 1};
  t.AtomByText[key] = hsz;
  return hsz;
}

BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
  Tables& t = State();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto found = t.Atoms.find(hsz);
  if (!t.Instances.count(idInst) || found == t.Atoms.end()) return FALSE;
  if (--found->second.References == 0) {
    // Has to come before the atom is erased, since the key is made from the atom's text.
    t.AtomByText.erase(Folded(found->second.Text.c_str()));
    t.Atoms.erase(found);
  }
  return TRUE;
}

DWORD DdeQueryStringA(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax, int) {
  Tables& t = State();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto found = t.Atoms.find(hsz);
  if (!t.Instances.count(idInst) || found == t.Atoms.end()) return 0;
  const std::string& text = found->second.Text;
  // Without a buffer the result is the full length, not counting the terminator.
  if (!psz) return static_cast<DWORD>(text.size());
  if (cchMax == 0) return 0;
  // The terminator takes one place of cchMax: a text of 10 characters with cchMax 5 gives 4
  // characters and returns 4. The check for 0 above keeps cchMax - 1 from wrapping.
  const size_t n = text.size() < cchMax - 1 ? text.size() : cchMax - 1;
  memcpy(psz, text.data(), n);
  psz[n] = '\0';
  return static_cast<DWORD>(n);
}

// Equal handles mean texts equal but for case; the order follows the handle values, not the
// alphabet.
int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2) { return hsz1 < hsz2 ? -1 : hsz1 > hsz2 ? 1 : 0; }

HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ, UINT afCmd) {
  Tables& t = State();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto found = t.Instances.find(idInst);
  if (found == t.Instances.end()) return 0;
  Instance& instance = found->second;
  if (instance.Flags & APPCMD_CLIENTONLY) {
    instance.LastError = DMLERR_DLL_USAGE;
    return 0;
  }
  if (afCmd & DNS_REGISTER) {
    if (!t.Atoms.count(hsz1)) {
      instance.LastError = DMLERR_INVALIDPARAMETER;
      return 0;
    }
    instance.Services.insert(hsz1);
  } else if (afCmd & DNS_UNREGISTER) {
    // A service of 0 withdraws all names of the instance at once.
    if (hsz1 == 0)
      instance.Services.clear();
    else
      instance.Services.erase(hsz1);
  }
  return 1;
}

HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC) {
  Tables& t = State();
  std::vector<std::pair<DWORD, PFNCALLBACK>> servers;
  {
    std::lock_guard<std::mutex> hold(t.Lock);
    if (!t.Instances.count(idInst)) return 0;
    // A service of 0 matches every server that has registered at least one name. Servers are asked
    // in the order of their ids, and the first to accept gets the conversation.
    for (const auto& entry : t.Instances)
      if (!(entry.second.Flags & APPCMD_CLIENTONLY) &&
          (hszService == 0 ? !entry.second.Services.empty() : entry.second.Services.count(hszService) > 0))
        servers.push_back({entry.first, entry.second.Callback});
  }
  for (const auto& server : servers) {
    const HSZ service = hszService ? hszService : 0;
    if (!server.second(XTYP_CONNECT, 0, 0, hszTopic, service, 0, reinterpret_cast<ULONG_PTR>(pCC),
                       server.first == idInst))
      continue;
    Conversation c;
    {
      std::lock_guard<std::mutex> hold(t.Lock);
      // The connect callback ran without the lock and may have ended either instance, so both are
      // checked again.
      if (!t.Instances.count(server.first) || !t.Instances.count(idInst)) continue;
      // The two sides get neighbouring handles: with NextHandle at 7 the client gets 7, the server
      // 8, and the counter moves to 9.
      c = Conversation{idInst, server.first, t.NextHandle, t.NextHandle + 1, service, hszTopic};
      t.NextHandle += 2;
      t.Conversations[c.ClientSide] = c;
      t.Conversations[c.ServerSide] = c;
    }
    server.second(XTYP_CONNECT_CONFIRM, 0, c.ServerSide, hszTopic, service, 0, 0, server.first == idInst);
    return c.ClientSide;
  }
  std::lock_guard<std::mutex> hold(t.Lock);
  SetError(t, idInst, DMLERR_NO_CONV_ESTABLISHED);
  return 0;
}

BOOL DdeDisconnect(HCONV hConv) {
  Tables& t = State();
  std::vector<Notice> notices;
  {
    std::lock_guard<std::mutex> hold(t.Lock);
    auto found = t.Conversations.find(hConv);
    if (found == t.Conversations.end()) return FALSE;
    // Passing the caller's own handle means only the other side is told. Both handles are gone
    // afterwards, so a later disconnect from either side returns FALSE.
    EndConversation(t, found->second, hConv, notices);
  }
  Deliver(notices);
  return TRUE;
}

BOOL ZkDdeSendError(HCONV hConv, UINT error) {
  Tables& t = State();
  std::vector<Notice> notices;
  {
    std::lock_guard<std::mutex> hold(t.Lock);
    auto found = t.Conversations.find(hConv);
    if (found == t.Conversations.end()) return FALSE;
    const Conversation& c = found->second;
    const bool fromServer = hConv == c.ServerSide;
    auto other = t.Instances.find(fromServer ? c.Client : c.Server);
    if (other == t.Instances.end()) return FALSE;
    // The receiver gets its own handle of the conversation and the error in Data1; the
    // conversation itself stays open.
    notices.push_back(Notice{other->first, other->second.Callback, XTYP_ERROR, fromServer ? c.ClientSide : c.ServerSide, 0, 0, error});
  }
  Deliver(notices);
  return TRUE;
}

HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType, DWORD,
                              LPDWORD pdwResult) {
  Tables& t = State();
  if (pdwResult) *pdwResult = 0;
  PFNCALLBACK server = nullptr;
  Conversation c;
  HDDEDATA data = 0;
  DataBlock block;
  {
    std::lock_guard<std::mutex> hold(t.Lock);
    auto found = t.Conversations.find(hConv);
    // Only the client's handle may start a transaction; the server's handle is refused.
    if (found == t.Conversations.end() || hConv != found->second.ClientSide) return 0;
    c = found->second;
    if (wType != XTYP_EXECUTE || (!pData && cbData > 0)) {
      SetError(t, c.Client, wType != XTYP_EXECUTE ? DMLERR_NOTPROCESSED : DMLERR_INVALIDPARAMETER);
      return 0;
    }
    auto instance = t.Instances.find(c.Server);
    if (instance == t.Instances.end()) return 0;
    server = instance->second.Callback;
    // The server reads this copy, not the client's buffer.
    if (pData) block.Bytes.assign(pData, pData + cbData);
    data = t.NextHandle++;
    t.Data[data] = &block;
  }
  const HDDEDATA answer = server(XTYP_EXECUTE, wFmt, c.ServerSide, c.Topic, hszItem, data, 0, 0);
  std::lock_guard<std::mutex> hold(t.Lock);
  // Must happen before block goes out of scope. A server that kept the handle then finds it
  // unknown instead of reaching a dead block.
  t.Data.erase(data);
  const UINT flags = static_cast<UINT>(answer);
  if (pdwResult) *pdwResult = flags;
  // The server may have disconnected inside its callback; the call then fails even if the answer
  // was an acknowledgement.
  if (!t.Conversations.count(hConv)) {
    SetError(t, c.Client, DMLERR_NO_CONV_ESTABLISHED);
    return 0;
  }
  // An acknowledgement wins over the busy flag, which is looked at only when DDE_FACK is not set.
  if (flags & DDE_FACK) return 1;
  SetError(t, c.Client, (flags & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED);
  return 0;
}

DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff) {
  Tables& t = State();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto found = t.Data.find(hData);
  if (found == t.Data.end()) return 0;
  const std::vector<BYTE>& bytes = found->second->Bytes;
  // Without a destination the whole size is returned, whatever cbOff is.
  if (!pDst) return static_cast<DWORD>(bytes.size());
  if (cbOff >= bytes.size()) return 0;
  // Copies what remains after the offset, at most cbMax: 100 bytes from offset 90 with cbMax 20
  // give 10. The check above keeps the subtraction from wrapping.
  const DWORD n = static_cast<DWORD>(bytes.size() - cbOff) < cbMax ? static_cast<DWORD>(bytes.size() - cbOff) : cbMax;
  memcpy(pDst, bytes.data() + cbOff, n);
  return n;
}

LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize) {
  Tables& t = State();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto found = t.Data.find(hData);
  if (found == t.Data.end()) return nullptr;
  if (pcbDataSize) *pcbDataSize = static_cast<DWORD>(found->second->Bytes.size());
  // Points straight into the block, so it is valid only until the server's execute callback
  // returns.
  return found->second->Bytes.data();
}

// Nothing is locked by DdeAccessData, so there is nothing to release; the result only says whether
// the handle is still known.
BOOL DdeUnaccessData(HDDEDATA hData) {
  Tables& t = State();
  std::lock_guard<std::mutex> hold(t.Lock);
  return t.Data.count(hData) ? TRUE : FALSE;
}

}  // extern "C"
