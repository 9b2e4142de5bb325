// The hand-over services of SocketServices.h: the script methods of
// TCPStream over the hand-over steps of Redirection.h.
//
// A stream reaches those steps through StreamHandover. The one that a
// redirection window calls back for its events lives as long as that
// window (the window keeps it); the source's side uses one for the length
// of a call. A connection accepted for a hand-over is offered as a bare
// descriptor, without events, and becomes a stream of its own only when
// nobody takes it.
#include <memory>
#include <new>

#include "Redirection.h"
#include "SocketErrors.h"
#include "SocketObject.h"
#include "SocketServices.h"
#include "ZelkResults.h"

namespace {

class StreamHandover : public RedirectionStream {
 public:
  explicit StreamHandover(StreamSocket& stream) : stream(stream) {}
  SOCKET GetHandoverSocket() const override { return stream.GetSocket(); }
  RedirectionWindow* GetRedirectionWindow() const override { return stream.Redirection(); }
  void SetRedirectionWindow(RedirectionWindow* window) override { stream.Redirection() = window; }
  void SetHandoverError(int code) override { stream.SetLastErrorCode(code); }
  // As after Reset: events off, the descriptor closed (without shutdown:
  // the target's copy carries the connection on), a fresh one.
  void GiveUpConnection() override { stream.Reset(false); }
  void OnRedirectionOffered() override { stream.CallScript("OnRedirection"); }
  void RefreshSyncMode() override { stream.RefreshSyncMode(); }

 private:
  StreamSocket& stream;
};

// A connection just accepted, before it has a stream.
class AcceptedHandover : public RedirectionStream {
 public:
  explicit AcceptedHandover(SOCKET descriptor) : descriptor(descriptor) {}
  SOCKET GetHandoverSocket() const override { return descriptor; }
  RedirectionWindow* GetRedirectionWindow() const override { return nullptr; }
  void SetRedirectionWindow(RedirectionWindow*) override {}
  void SetHandoverError(int) override {}
  void GiveUpConnection() override {
    closesocket(descriptor);
    descriptor = INVALID_SOCKET;
  }
  void OnRedirectionOffered() override {}
  void RefreshSyncMode() override {}
  SOCKET Descriptor() const { return descriptor; }

 private:
  SOCKET descriptor;
};

// Accepts on the listening stream; INVALID_SOCKET after the report.
SOCKET AcceptForHandover(StreamSocket& stream) {
  const SOCKET descriptor = ::accept(stream.GetSocket(), nullptr, nullptr);
  if (descriptor == INVALID_SOCKET) {
    stream.FailWithLastError();
    return INVALID_SOCKET;
  }
  // It came with the listener's selection: no events while it is offered.
  WSAAsyncSelect(descriptor, stream.GetWindowHandle(), 0, 0);
  return descriptor;
}

template <class Offer>
void AcceptAndOffer(StreamSocket& stream, VarRegister& result, Offer offer) {
  const SOCKET descriptor = AcceptForHandover(stream);
  if (descriptor == INVALID_SOCKET) return;
  AcceptedHandover accepted(descriptor);
  if (const uint32_t taken = offer(accepted)) {
    result.GetVar().Clear();
    result.GetVar() = (int)taken;
    return;
  }
  // Kept: a connected object of the listener's class, selected for 0x27.
  stream.AdoptConnection(result, accepted.Descriptor());
}

}  // namespace

void AllowRedirection(StreamSocket& stream, const char* name) {
  auto events = std::unique_ptr<StreamHandover>(new (std::nothrow) StreamHandover(stream));
  if (!events) return;
  handover::Allow(*events, name);
  if (RedirectionWindow* window = stream.Redirection()) window->KeepOwner(events.release());
}

void DisableRedirection(StreamSocket& stream) {
  StreamHandover call(stream);
  handover::Disable(call);
}

void AcceptRedirection(StreamSocket& stream, VarRegister& result) {
  StreamHandover call(stream);
  const SOCKET taken = handover::TakeOffered(call);
  if (taken == INVALID_SOCKET) return;
  stream.AdoptConnection(result, taken);
  // Without an object to hold it the fetched copy is closed again (never
  // shut down), and the source keeps the connection.
  if (Designated(result).GetType() != ZV_OBJECT && stream.Redirection()) stream.Redirection()->SetAccepted(false);
}

uint32_t RedirectToProcess(StreamSocket& stream, uint32_t processID) {
  StreamHandover call(stream);
  return handover::ToProcess(call, processID);
}

uint32_t RedirectToName(StreamSocket& stream, const char* name) {
  StreamHandover call(stream);
  return handover::ToName(call, name);
}

void AcceptConnectionAndRedirectToProcess(StreamSocket& stream, VarRegister& result, uint32_t processID) {
  AcceptAndOffer(stream, result, [processID](AcceptedHandover& accepted) { return handover::ToProcess(accepted, processID); });
}

void AcceptConnectionAndRedirectToName(StreamSocket& stream, VarRegister& result, const char* name) {
  AcceptAndOffer(stream, result, [name](AcceptedHandover& accepted) { return handover::ToName(accepted, name); });
}

void GetRedirectionList(StreamSocket&, VarRegister& result, const char* name) {
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, 0);
  for (uint32_t process : handover::ServingProcesses(name)) {
    Variable id;
    id = (int)process;
    list.vMoveAppend(id);
    id.Clear();
  }
}
