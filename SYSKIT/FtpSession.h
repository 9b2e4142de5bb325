// The native side of an FtpConnection: the internet session of systools,
// whose status notification writes fixed texts to the data output of the
// processor that last called on it, and the partner that holds the
// session, the connection on it and the running directory search.
//
// Sessions are counted module-wide: a new one takes the count as its
// context number, the count rises once it is made and falls when it is
// destroyed.
#pragma once

#include <windows.h>

#include "ZelkJoin.h"
#include "platform/afxinet.h"

class Processor;

namespace systools {

// The text a status code is traced with, null for the codes not traced.
const char* FtpStatusText(DWORD status);

// The number of live sessions.
int LiveFtpSessions();

class FtpSession : public CInternetSession {
 public:
  FtpSession();
  ~FtpSession() override;
  void OnStatusCallback(DWORD_PTR dwContext, DWORD dwInternetStatus, LPVOID lpvStatusInformation,
                        DWORD dwStatusInformationLength) override;
  // Where the status texts go: the processor of the call under way.
  Processor* Output = nullptr;
};

class FtpPartner : public ZelkAss {
 public:
  ~FtpPartner() override { CloseAll(); }
  // The finder closed; the session closed and the connection deleted; the
  // session deleted.
  void CloseAll();
  void CloseFinder();

  FtpSession* Session = nullptr;
  CFtpConnection* Connection = nullptr;
  CFtpFileFind* Finder = nullptr;
  bool Status = false;  // kept across sessions
};

}  // namespace systools
