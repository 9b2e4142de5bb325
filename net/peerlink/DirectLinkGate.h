// The server end's gate of a direct TCP link: who may take the link that a
// port answer (607) opened.
//
// The port answer carries a one-time secret beside the port, and it travels
// only the way the brokers vouched for (the window link, or both brokers'
// connections). The client's first bytes on the new connection are that
// secret, in its SECRET_LENGTH characters, before any message. Until a
// connection has shown them it is a candidate: it is read on its own,
// turned away at the first wrong byte, at its end or after CANDIDATE_MS,
// and the port goes on listening for the real peer meanwhile. Where the
// server knows which address the brokers vouched for, a connection from
// any other address is turned away as soon as it is accepted.
//
// The candidates are a small fixed table: a full table gives up its oldest
// entry, so that connections that never speak cannot keep the real peer
// out. The listening socket and the candidates report their events as
// WM_CONNECTOR_OPENING with the socket in wParam, so that an event of a
// candidate is never taken for one of the link.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/winsock.h"

class DirectLinkGate {
 public:
  enum : int {
    SECRET_LENGTH = 64,   // hexadecimal characters of 32 random bytes
    MAX_CANDIDATES = 16,
  };
  enum : DWORD { CANDIDATE_MS = 5000 };
  // The window message of a candidate's socket events.
  enum : UINT { WM_CONNECTOR_OPENING = 0x786 };

  DirectLinkGate() = default;
  ~DirectLinkGate() { Close(); }
  DirectLinkGate(const DirectLinkGate&) = delete;
  DirectLinkGate& operator=(const DirectLinkGate&) = delete;

  // Draws a new secret and forgets every candidate. `vouched` is the
  // address (network order) the peer must come from, 0 when it is not
  // known. False when no secret could be drawn.
  bool Open(uint32_t vouched);
  // Forgets the secret and closes every candidate.
  void Close();
  bool IsOpen() const { return !secret_.empty(); }
  // The secret of the port answer; empty while closed.
  const std::string& Secret() const { return secret_; }

  // Takes a connection just accepted from `address`; its events go to
  // `window`. A connection from an address other than the vouched one, or
  // one that arrives while the gate is closed, is closed at once.
  void Admit(SOCKET s, uint32_t address, HWND window, DWORD now);
  // Reads what the candidate `s` has sent. The socket that has shown the
  // whole secret is handed out (no longer a candidate, its events no longer
  // selected) with its address; INVALID_SOCKET otherwise. Candidates that
  // sent a wrong byte, ended or waited too long are closed.
  SOCKET Check(SOCKET s, DWORD now, uint32_t* address);
  // Closes the candidates that waited longer than CANDIDATE_MS.
  void Expire(DWORD now);
  int Candidates() const;

  // Whether `text` is a secret as the port answer carries it.
  static bool IsSecret(const char* text, int32_t length);

 private:
  struct Candidate {
    SOCKET socket = INVALID_SOCKET;  // INVALID_SOCKET: the entry is free
    uint32_t address = 0;            // the peer's, network order
    DWORD since = 0;                 // when it was accepted
    int32_t matched = 0;             // secret characters it has shown
  };
  void Drop(Candidate& c);

  std::string secret_;   // empty while no port is open
  uint32_t vouched_ = 0;
  Candidate candidates_[MAX_CANDIDATES];
};
