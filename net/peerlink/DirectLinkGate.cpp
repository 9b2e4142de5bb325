// The gate of a direct link's server end (DirectLinkGate.h).
#include "DirectLinkGate.h"

#include <string.h>

#include "platform/wincomtypes.h"

namespace {

// Holds connections accepted for a direct link until one of them has sent the secret. Open draws
// the secret, Admit gives each accepted socket a table entry, and Check compares what arrives
// until a socket has matched in full and leaves the table. Admit and Check first drop overdue
// entries. Ages are unsigned differences of the caller's time, so they stay right when it wraps.
const DWORD kCandidateEvents = FD_READ | FD_CLOSE;

void CloseCandidate(SOCKET s) {
  WSAAsyncSelect(s, 0, 0, 0);
  closesocket(s);
  WSASetLastError(0);
}

}  // namespace

bool DirectLinkGate::Open(uint32_t vouched) {
  Close();
  static const char digits[] = "0123456789abcdef";
  std::string drawn;
  // Two GUIDs of 16 bytes give the 64 characters, a byte 0xa7 becoming "a7". A failure returns
  // with secret_ still empty, so the gate stays closed.
  for (int part = 0; part < SECRET_LENGTH / 32; part++) {
    GUID guid;
    if (CoCreateGuid(&guid) != S_OK) return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&guid);
    for (size_t i = 0; i < sizeof guid; i++) {
      drawn += digits[bytes[i] >> 4];
      drawn += digits[bytes[i] & 15];
    }
    memset(&guid, 0, sizeof guid);
  }
  secret_ = drawn;
  std::fill(drawn.begin(), drawn.end(), '\0');
  vouched_ = vouched;
  return true;
}

void DirectLinkGate::Close() {
  for (Candidate& c : candidates_) Drop(c);
  std::fill(secret_.begin(), secret_.end(), '\0');
  secret_.clear();
  vouched_ = 0;
}

void DirectLinkGate::Drop(Candidate& c) {
  if (c.socket != INVALID_SOCKET) CloseCandidate(c.socket);
  c = Candidate();
}

void DirectLinkGate::Admit(SOCKET s, uint32_t address, HWND window, DWORD now) {
  Expire(now);
  if (!IsOpen() || (vouched_ && address != vouched_)) {
    CloseCandidate(s);
    return;
  }
  Candidate* slot = nullptr;
  for (Candidate& c : candidates_) {
    if (c.socket == INVALID_SOCKET) {
      slot = &c;
      break;
    }
    if (!slot || now - c.since > now - slot->since) slot = &c;
  }
  Drop(*slot);
  // This also makes the socket non-blocking, which the recv in Check relies on.
  if (WSAAsyncSelect(s, window, WM_CONNECTOR_OPENING, kCandidateEvents) != 0) {
    CloseCandidate(s);
    return;
  }
  slot->socket = s;
  slot->address = address;
  slot->since = now;
  slot->matched = 0;
}

SOCKET DirectLinkGate::Check(SOCKET s, DWORD now, uint32_t* address) {
  Expire(now);
  for (Candidate& c : candidates_) {
    if (c.socket != s || s == INVALID_SOCKET) continue;
    char got[SECRET_LENGTH];
    // Reading no further than the secret leaves the bytes behind it in the socket for the link:
    // after 40 matched characters at most 24 are read.
    const int want = SECRET_LENGTH - c.matched;
    const int n = recv(s, got, want, 0);
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return INVALID_SOCKET;
    // Every character is looked at, so the time taken does not tell how
    // much of a guess was right.
    int wrong = n <= 0;
    for (int i = 0; i < n; i++) wrong |= got[i] ^ secret_[(size_t)(c.matched + i)];
    memset(got, 0, sizeof got);
    if (wrong) {
      Drop(c);
      return INVALID_SOCKET;
    }
    c.matched += n;
    if (c.matched < SECRET_LENGTH) return INVALID_SOCKET;
    WSAAsyncSelect(s, 0, 0, 0);
    if (address) *address = c.address;
    // Cleared without Drop, which would close the socket being handed out.
    c = Candidate();
    return s;
  }
  return INVALID_SOCKET;
}

void DirectLinkGate::Expire(DWORD now) {
  for (Candidate& c : candidates_)
    if (c.socket != INVALID_SOCKET && now - c.since >= CANDIDATE_MS) Drop(c);
}

int DirectLinkGate::Candidates() const {
  int n = 0;
  for (const Candidate& c : candidates_) n += c.socket != INVALID_SOCKET;
  return n;
}

bool DirectLinkGate::IsSecret(const char* text, int32_t length) {
  if (!text || length != SECRET_LENGTH) return false;
  // strchr also finds the terminating zero of its digit string, so a zero character needs the
  // second test.
  for (int32_t i = 0; i < length; i++)
    if (!strchr("0123456789abcdef", text[i]) || !text[i]) return false;
  return true;
}
