// CMaSession: the native side of one Postbox script object.
//
// The session holds the account (user, password, server), the POP3
// connection and a hidden window through which the one event of the
// extension reaches the script: a message handed to the SMTP server posts
// message 5907 to that window, and the window, on the thread that made the
// session, calls the script object's OnMailEvent with the message's two
// values. Sending runs on a worker thread of its own, which never calls
// into the engine; the window is its only way back.
//
// The script object is reached through the join (by its object ID), never
// by a pointer kept here, so an event that comes after the object has gone
// calls nothing.
//
// The password lives only in this object and in the commands that carry it
// to a server; it is wiped when it is replaced and when the session ends.
#pragma once

#include <windows.h>

#include <string>

#include "Pop3Client.h"
#include "SmtpClient.h"
#include "ZelkJoin.h"
#include "platform/afxwin.h"

class CMaSession;

// The message that carries a mail event to the session's window.
enum : UINT { WM_MAIL_EVENT = 5907 };

// The hidden pop-up window titled "CMaSession" that turns message 5907 into
// a call of OnMailEvent.
class MailEventWindow : public CWnd {
 public:
  CMaSession* Session = nullptr;  // set each time an event is posted

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CMaSession : public ZelkAss {
 public:
  // `context` is the engine context the constructor handler was given.
  explicit CMaSession(void* context);
  ~CMaSession() override;

  void SetParams(const std::string& user, const std::string& password, const std::string& server);
  // The SMTP dialogue on a worker thread, waited for; its result code.
  int32_t SendMail(const std::string& recipient, const std::string& heloName, const std::string& subject,
                   const std::string& body, const std::string& attachment);
  // Posts the event (status, operation status) to the event window.
  void PostEvent(int32_t status, int32_t opStatus);
  // Calls OnMailEvent on the script object (from the event window).
  void DeliverEvent(int32_t status, int32_t opStatus);

  // POPConnect: connects and logs in with the session's account.
  bool Connect() { return pop3_.Connect(server_, user_, password_); }

  int32_t GetSessionStatus();
  int32_t GetOpStatus();

  postbox::Pop3Client& Pop3() { return pop3_; }
  const std::string& User() const { return user_; }
  const std::string& Server() const { return server_; }
  HWND EventWindow() const { return window_.m_hWnd; }

  // The SMTP server's port (25), for tests against a peer of their own.
  void SetSmtpPort(unsigned port) { smtpPort_ = port; }
  void SetSmtpPause(unsigned milliseconds) { smtpPause_ = milliseconds; }

 private:
  void* context_;             // the engine context of the constructor handler
  CRITICAL_SECTION lock_;     // guards the two statuses
  int32_t sessionStatus_ = -100;
  int32_t opStatus_ = -100;
  std::string user_;          // POP3 user, SMTP sender and authentication name
  std::string password_;      // POP3 and SMTP password; wiped when replaced or ended
  std::string server_;        // host name or dotted address of both servers
  postbox::Pop3Client pop3_;
  MailEventWindow window_;
  unsigned smtpPort_ = postbox::SmtpClient::kPort;
  unsigned smtpPause_ = 400;
};

// Overwrites the text's bytes before it is emptied.
void WipeText(std::string& text);
