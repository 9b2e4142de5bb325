// A local server for the transport's tests, and the client processes they
// need besides themselves.
//
//   remote_test_server serve -Embedding   publishes the test classes, registers the running
//                                         object and serves until its parent ends
//   remote_test_server idle -Embedding    publishes nothing (a server that never comes up)
//   remote_test_server hold               takes references to the running object and exits
//                                         without giving them back (exit 0 when it had them)
//   remote_test_server foreign SOCKET     as another user, connects to SOCKET (exit 0 when refused)
//
// The server's one object answers IDispatch with the members of
// RemoteTestIds.h, IConnectionPointContainer with one connection point for
// the event interface, and IProvideClassInfo (no type information).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <linux/securebits.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../RemoteTestIds.h"
#include "com/ComRemote.h"
#include "com/remote/ComMessage.h"
#include "com/remote/ComRunFolder.h"
#include "platform/wincomauto.h"

using namespace remote_test;

namespace {

// Plays one of several process roles, chosen by the command line, around a single COM object. When
// serving, the object is created first, then two class factories that both hand out that same
// object are published, and last it is registered as running. Calls then reach
// Application::Invoke, which checks the arguments before it acts. The connection point and its
// enumerators count their references on the same object, so one counter shows everything clients
// hold. The client roles touch none of this state: they exercise the server from outside and
// report through their exit codes.
class Application;

// Only what crossing needs: the type's GUID and its library's identity.
class DescribedLibrary final : public ITypeLib {
 public:
  // Every request fails, even for IUnknown, so a caller can use the object only through the
  // ITypeLib pointer it was handed.
  HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs_; }
  // The new count is kept in a local because refs_ no longer exists once the object has deleted
  // itself.
  ULONG Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  UINT GetTypeInfoCount() override { return 1; }
  HRESULT GetTypeInfo(UINT, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetTypeInfoType(UINT, TYPEKIND*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfoOfGuid(REFGUID, ITypeInfo**) override { return E_NOTIMPL; }
  // The block is allocated for each call and belongs to the caller until it comes back through
  // ReleaseTLibAttr, which deletes it.
  HRESULT GetLibAttr(TLIBATTR** attr) override {
    *attr = new TLIBATTR{kLibraryGuid, LOCALE_ENGLISH_US, SYS_WIN32, kLibraryMajor, kLibraryMinor, 0};
    return S_OK;
  }
  HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  HRESULT GetDocumentation(INT, BSTR*, BSTR*, DWORD*, BSTR*) override { return E_NOTIMPL; }
  HRESULT IsName(LPOLESTR, ULONG, BOOL*) override { return E_NOTIMPL; }
  HRESULT FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT*) override { return E_NOTIMPL; }
  void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

 private:
  // Starts at one for whoever receives the new object, so GetContainingTypeLib hands it out
  // without a further AddRef.
  std::atomic<ULONG> refs_{1};
};

// A type description reduced to its GUID and the way to its library, with the same creation
// reference and self-deletion as DescribedLibrary.
class DescribedType final : public ITypeInfo {
 public:
  HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  // Value initialisation leaves every field but the GUID zero. The caller returns the block
  // through ReleaseTypeAttr.
  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    *attr = new TYPEATTR{};
    (*attr)->guid = kTypeGuid;
    return S_OK;
  }
  HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  HRESULT GetFuncDesc(UINT, FUNCDESC**) override { return E_NOTIMPL; }
  HRESULT GetVarDesc(UINT, VARDESC**) override { return E_NOTIMPL; }
  HRESULT GetNames(MEMBERID, BSTR*, UINT, UINT*) override { return E_NOTIMPL; }
  HRESULT GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
  HRESULT GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override { return E_NOTIMPL; }
  HRESULT Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT GetDocumentation(MEMBERID, BSTR*, BSTR*, DWORD*, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT GetRefTypeInfo(HREFTYPE, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
  HRESULT CreateInstance(IUnknown*, REFIID, PVOID*) override { return E_NOTIMPL; }
  HRESULT GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
  // Makes a new library object on each call and passes its first reference to the caller. The
  // index is optional, and 0 fits the library's count of one type.
  HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override {
    *library = new DescribedLibrary;
    if (index) *index = 0;
    return S_OK;
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  void ReleaseFuncDesc(FUNCDESC*) override {}
  void ReleaseVarDesc(VARDESC*) override {}

 private:
  std::atomic<ULONG> refs_{1};
};

// Lives as a member of Application and has no count of its own: AddRef and Release go to the
// owner, so the point can never be freed apart from it.
class EventPoint : public IConnectionPoint {
 public:
  explicit EventPoint(Application* owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* iid) override {
    *iid = kEventsIid;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) override;
  // The reference that QueryInterface returns is the one kept in sinks_, and Unadvise gives it
  // back. A sink that reports success but yields a null pointer is turned away like one that
  // fails.
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
    IDispatch* events = nullptr;
    if (FAILED(sink->QueryInterface(kEventsIid, reinterpret_cast<void**>(&events))) || !events)
      return CONNECT_E_CANNOTCONNECT;
    // Locked only after the sink has been queried, so no code of the sink runs while the mutex is
    // held.
    std::lock_guard<std::mutex> lock(mutex_);
    *cookie = next_++;
    sinks_[*cookie] = events;
    return S_OK;
  }
  HRESULT Unadvise(DWORD cookie) override {
    IDispatch* events = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = sinks_.find(cookie);
      if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
      events = it->second;
      sinks_.erase(it);
    }
    // Released after the lock is gone: the last release can run the sink's own code, and a call
    // from there back into this point would block on the non-recursive mutex.
    events->Release();
    return S_OK;
  }
  HRESULT EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  // Returns a copy in cookie order with a reference added to each sink, so the caller can use them
  // without the lock. The caller must release every entry.
  std::vector<IDispatch*> Sinks() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<IDispatch*> list;
    for (auto& [cookie, sink] : sinks_) {
      sink->AddRef();
      list.push_back(sink);
    }
    return list;
  }

 private:
  // Not a counted reference: the owner contains this object and so outlives it.
  Application* owner_;
  std::mutex mutex_;
  // The first sink gets cookie 1, the second 2. Unadvise does not put a number back for reuse.
  DWORD next_ = 1;
  std::map<DWORD, IDispatch*> sinks_;
};

// Enumerates exactly one connection point, so a single flag serves as the position.
class PointList final : public IEnumConnectionPoints {
 public:
  // Through EventPoint::AddRef this reference lands on the Application, so a live enumerator
  // raises the number kReferences reports.
  explicit PointList(IConnectionPoint* point) : point_(point) { point_->AddRef(); }
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IEnumConnectionPoints) return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (!left) {
      point_->Release();
      delete this;
    }
    return left;
  }
  // Yields the point once until Reset. Asking for 2 at the start stores one, sets fetched to 1 and
  // returns S_FALSE; asking for 1 returns S_OK, and asking again gives 0 and S_FALSE. Asking for 0
  // succeeds without moving on.
  HRESULT Next(ULONG wanted, IConnectionPoint** points, ULONG* fetched) override {
    ULONG n = 0;
    if (wanted && !done_) {
      point_->AddRef();
      points[n++] = point_;
      done_ = true;
    }
    if (fetched) *fetched = n;
    return n == wanted ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT Reset() override {
    done_ = false;
    return S_OK;
  }
  HRESULT Clone(IEnumConnectionPoints**) override { return E_NOTIMPL; }

 private:
  std::atomic<ULONG> refs_{1};
  IConnectionPoint* point_;
  bool done_ = false;
};

class Application : public IDispatch, public IConnectionPointContainer, public IProvideClassInfo {
 public:
  // The point gets the address of an object still under construction, which works because its
  // constructor only stores the pointer.
  Application() : point_(this) {}

  // Each of the three bases carries its own IUnknown, so the casts pick one explicitly. IUnknown
  // is always answered with the IDispatch part, which gives the object one stable identity
  // pointer.
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch)
      *out = static_cast<IDispatch*>(this);
    else if (riid == IID_IConnectionPointContainer)
      *out = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IProvideClassInfo)
      *out = static_cast<IProvideClassInfo*>(this);
    else
      return *out = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives as long as the process

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 1;
    return S_OK;
  }
  // Only index 0 exists, matching the count of one. The output is cleared first so that a bad
  // index leaves null, and the new object's first reference goes to the caller.
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    *info = new DescribedType;
    return S_OK;
  }
  // Names match exactly, including case. An unknown name does not stop the loop: {"Add", "Nope"}
  // gives {1, DISPID_UNKNOWN} and DISP_E_UNKNOWNNAME.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    static const std::pair<std::u16string, DISPID> table[] = {
        {u"Add", kAdd},       {u"Twice", kTwice}, {u"Fail", kFail},
        {u"Sleep", kSleep},   {u"Fire", kFire},   {u"References", kReferences},
        {u"Pid", kPid},       {u"Disconnect", kDisconnect},
    };
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (auto& [name, id] : table)
        if (name == names[i]) ids[i] = id;
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO* exception,
                 UINT* argError) override;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override {
    *out = new PointList(&point_);
    return S_OK;
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
    *out = nullptr;
    if (riid != kEventsIid) return CONNECT_E_NOCONNECTION;
    // The caller's reference; the point passes it on to this object's count.
    point_.AddRef();
    *out = &point_;
    return S_OK;
  }
  HRESULT GetClassInfo(ITypeInfo** info) override {
    *info = nullptr;
    return E_NOTIMPL;
  }

  ULONG References() const { return refs_; }

 private:
  // Counts references to the object, its connection point and, through that, the enumerators. It
  // includes the one from construction.
  std::atomic<ULONG> refs_{1};
  EventPoint point_;
};

// The point answers IUnknown with itself, so it is a separate COM identity from Application
// although both share a count.
HRESULT EventPoint::QueryInterface(REFIID riid, void** out) {
  if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return *out = nullptr, E_NOINTERFACE;
  AddRef();
  *out = this;
  return S_OK;
}
// These bodies stand here because they call into Application, which must be a complete type by
// then.
ULONG EventPoint::AddRef() { return owner_->AddRef(); }
ULONG EventPoint::Release() { return owner_->Release(); }
HRESULT EventPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  return owner_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(out));
}

// Set once in Serve before any factory is published, since Factory::CreateInstance uses it without
// a null check.
Application* theApplication;

VARIANT Long(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// The call flags are ignored, so only the DISPID selects the action. Types must match exactly,
// with no coercion: a VT_I2 passed to Add gives DISP_E_TYPEMISMATCH, as does a wrong argument
// count. A null result means the caller does not want the value.
HRESULT Application::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO* exception,
                            UINT* argError) {
  // For Add(2, 5) rgvarg holds {5, 2}, so arg(0) reads rgvarg[1], which is 2. The count must be
  // checked with want first, or the index could leave the array.
  auto arg = [&](UINT i) -> VARIANT& { return p->rgvarg[p->cArgs - 1 - i]; };  // last argument first
  auto want = [&](UINT n) { return p->cArgs == n; };
  switch (member) {
    case kAdd:
      if (!want(2) || arg(0).vt != VT_I4 || arg(1).vt != VT_I4) return DISP_E_TYPEMISMATCH;
      if (result) *result = Long(arg(0).lVal + arg(1).lVal);
      return S_OK;
    case kTwice: {
      if (!want(2) || arg(0).vt != (VT_BYREF | VT_I4) || arg(1).vt != (VT_BYREF | VT_BSTR)) return DISP_E_TYPEMISMATCH;
      *arg(0).plVal *= 2;
      std::u16string text = *arg(1).pbstrVal ? *arg(1).pbstrVal : u"";
      // The doubled text is built in its own buffer before the caller's string is replaced: "ab"
      // becomes "abab", and a null string becomes an empty one.
      SysReAllocString(arg(1).pbstrVal, (text + text).c_str());
      return S_OK;
    }
    case kFail:
      if (!want(1) || arg(0).vt != (VT_BYREF | VT_I4)) return DISP_E_TYPEMISMATCH;
      *arg(0).plVal = 7;
      // The by-reference argument is already written at this point, so the call fails and still
      // carries a value out. Both strings pass to the caller, who must free them.
      if (exception) {
        exception->wCode = kFailCode;
        exception->bstrSource = SysAllocString(kFailSource);
        exception->bstrDescription = SysAllocString(kFailDescription);
      }
      if (argError) *argError = 0;
      return DISP_E_EXCEPTION;
    case kSleep:
      if (!want(1) || arg(0).vt != VT_I4) return DISP_E_TYPEMISMATCH;
      std::this_thread::sleep_for(std::chrono::milliseconds(arg(0).lVal));
      return S_OK;
    case kFire: {
      if (!want(1) || arg(0).vt != VT_I4) return DISP_E_TYPEMISMATCH;
      LONG cancels = 0;
      // Sinks are called from the referenced copy, outside the point's mutex, so a handler may
      // call Advise or Unadvise. A sink added meanwhile waits for the next firing; one removed
      // meanwhile still gets this one.
      for (IDispatch* sink : point_.Sinks()) {
        for (LONG i = 0; i < arg(0).lVal; ++i) {
          VARIANT_BOOL cancel = VARIANT_FALSE;
          VARIANT args[2];
          // Arguments are stored last first: the counter i is the first argument and sits in
          // args[1], the cancel flag is the second and sits in args[0].
          args[1] = Long(i);
          VariantInit(&args[0]);
          args[0].vt = VT_BYREF | VT_BOOL;
          args[0].pboolVal = &cancel;
          DISPPARAMS event = {args, nullptr, 2, 0};
          // A cancel counts only if the call succeeded and the flag is exactly VARIANT_TRUE. It
          // does not stop the loop: with n = 3 and two sinks that each cancel once, all six calls
          // are made and the result is 2.
          if (SUCCEEDED(sink->Invoke(kEventTick, IID_NULL, LOCALE_ENGLISH_US, DISPATCH_METHOD, &event, nullptr,
                                     nullptr, nullptr)) &&
              cancel == VARIANT_TRUE)
            ++cancels;
        }
        // Gives back the reference that Sinks() added.
        sink->Release();
      }
      if (result) *result = Long(cancels);
      return S_OK;
    }
    case kReferences:
      if (result) *result = Long(LONG(refs_));
      return S_OK;
    case kPid:
      if (result) *result = Long(getpid());
      return S_OK;
    case kDisconnect:
      return RemoteDisconnectObject(static_cast<IDispatch*>(this));
    case kIsSelf:
      if (!want(1) || arg(0).vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
      if (result) {
        VariantInit(result);
        result->vt = VT_BOOL;
        result->boolVal = arg(0).pdispVal == static_cast<IDispatch*>(this) ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

class Factory : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return *out = nullptr, E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  // Creates nothing: each client gets another reference to the shared object, so sinks and counts
  // are common to clients of both classes.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    return theApplication->QueryInterface(riid, out);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> refs_{1};
};

int Serve() {
  // A server started for a test ends with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // SIGALRM's default action ends the process after 120 seconds even if the parent is still alive.
  alarm(120);
  theApplication = new Application;
  static Factory multi, single;
  if (FAILED(RemotePublishClassObject(kMultiUseClass, &multi, REGCLS_MULTIPLEUSE, 1)) ||
      FAILED(RemotePublishClassObject(kSingleUseClass, &single, REGCLS_SINGLEUSE, 2)) ||
      FAILED(RemoteRegisterActiveObject(kRunningClass, static_cast<IDispatch*>(theApplication), 3, true)))
    return 2;
  // pause returns after a handled signal, hence the loop. This thread does nothing but wait, so
  // calls are served on other threads, which is why the counts are atomic and the sink map is
  // locked.
  for (;;) pause();
}

int Hold() {
  IUnknown* object = nullptr;
  if (FAILED(RemoteGetActiveObject(kRunningClass, &object))) return 1;
  void* more = nullptr;
  // The pointer is overwritten by the next query without a release, so the references pile up as
  // intended.
  if (FAILED(object->QueryInterface(IID_IDispatch, &more))) return 1;
  if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, &more))) return 1;
  _exit(0);  // without a release: the server must see the references go with the process
}

// The exit code tells the outcomes apart: 3 when the change of user fails, 5 when no connection is
// made, 1 when the server answers with anything but a plain refusal.
int Foreign(const char* socketPath) {
  // Keep the right to reach the user's folder while the effective user
  // changes, so that only the server's peer check stands in the way.
  if (prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP) != 0 || seteuid(65534) != 0) return 3;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the array, so the zeroed last byte keeps the path
  // terminated.
  std::strncpy(address.sun_path, socketPath, sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 5;
  std::string frame;
  zk::comremote::FrameHead head;
  const uint8_t* body;
  size_t size;
  // Nothing is sent first: the server is expected to speak as soon as the connection stands.
  if (!zk::comremote::ReadFrame(fd, &frame) ||
      !zk::comremote::DecodeHead(frame.data(), frame.size(), &head, &body, &size))
    return 1;
  // A Refused frame alone is not enough. The next read must fail too, so a server that refuses but
  // sends another frame gives 1.
  const bool refused = head.type == zk::comremote::FrameType::Refused && !zk::comremote::ReadFrame(fd, &frame);
  return refused ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // COM starts a local server with this switch, so the two server modes insist on it.
  const bool embedded = argc == 3 && std::strcmp(argv[2], "-Embedding") == 0;
  if (mode == "serve" && embedded) return Serve();
  if (mode == "idle" && embedded) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Bounds the wait at a minute when the parent does not end sooner.
    sleep(60);
    return 0;
  }
  if (mode == "hold" && argc == 2) return Hold();
  if (mode == "foreign" && argc == 3) return Foreign(argv[2]);
  std::fprintf(stderr, "remote_test_server: unexpected arguments\n");
  return 4;
}
