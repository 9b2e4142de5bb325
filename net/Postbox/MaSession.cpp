/*
 * Sends mail on a worker thread and brings the outcome back by two ways: the result code as the
 * thread's exit code, the event as a posted window message. SendMail copies the account into a
 * record on its stack, starts the worker and waits. When the client calls back, the worker only
 * posts; WindowProc later takes the message and DeliverEvent runs the script's method.
 */
#include "MaSession.h"

#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"

void WipeText(std::string& text) {
  // Writing through volatile keeps the compiler from dropping the zeros as dead stores before
  // clear().
  volatile char* at = text.empty() ? nullptr : &text[0];
  for (size_t i = 0; i < text.size(); ++i) at[i] = 0;
  text.clear();
}

LRESULT MailEventWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MAIL_EVENT && Session)
    Session->DeliverEvent(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
  return CWnd::WindowProc(message, wParam, lParam);
}

CMaSession::CMaSession(void* context) : context_(context) {
  InitializeCriticalSection(&lock_);
  window_.Session = this;
  window_.CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), "CMaSession", WS_POPUP, 0, 0, 0, 0, 0, 0);
}

CMaSession::~CMaSession() {
  // An event still queued for the window goes with it.
  if (window_.m_hWnd) window_.DestroyWindow();
  WipeText(password_);
  DeleteCriticalSection(&lock_);
}

void CMaSession::SetParams(const std::string& user, const std::string& password, const std::string& server) {
  user_ = user;
  // Wiped first, because assigning a longer password may free the old buffer with its bytes still
  // in it.
  WipeText(password_);
  password_ = password;
  server_ = server;
}

namespace {

// What the worker thread gets: the dialogue's texts and the session.
struct SendRecord {
  postbox::SmtpJob Job;
  CMaSession* Session;
  unsigned Port;
  unsigned Pause;
};

DWORD WINAPI SendThread(LPVOID parameter) {
  SendRecord* record = static_cast<SendRecord*>(parameter);
  postbox::SmtpClient client;
  client.SetPort(record->Port);
  client.SetPause(record->Pause);
  CMaSession* session = record->Session;
  return static_cast<DWORD>(client.Send(record->Job, [session] { session->PostEvent(0, 0); }));
}

}  // namespace

int32_t CMaSession::SendMail(const std::string& recipient, const std::string& heloName, const std::string& subject,
                             const std::string& body, const std::string& attachment) {
  SendRecord record;
  record.Job.Server = server_;
  record.Job.User = user_;
  record.Job.Password = password_;
  record.Job.Recipient = recipient;
  record.Job.HeloName = heloName;
  record.Job.Subject = subject;
  record.Job.Body = body;
  record.Job.Attachment = attachment;
  record.Session = this;
  record.Port = smtpPort_;
  record.Pause = smtpPause_;
  DWORD code = static_cast<DWORD>(postbox::kConnectFailed);
  HANDLE thread = CreateThread(nullptr, 0, SendThread, &record, 0, nullptr);
  if (thread) {
    // The worker reads a record on this stack, so the wait has no timeout; returning sooner would
    // leave it a dead record.
    WaitForSingleObject(thread, INFINITE);
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
  }
  WipeText(record.Job.Password);
  return static_cast<int32_t>(code);
}

void CMaSession::PostEvent(int32_t status, int32_t opStatus) {
  window_.Session = this;
  // Posting does not wait for the window's thread, which may itself be blocked in SendMail. A
  // status of -1 widens to all one bits, and WindowProc's cast gives -1 back.
  PostMessageA(window_.m_hWnd, WM_MAIL_EVENT, static_cast<WPARAM>(status), static_cast<LPARAM>(opStatus));
}

void CMaSession::DeliverEvent(int32_t status, int32_t opStatus) {
  // The static_cast holds only if context_ was made from an Engine pointer; an engine that is no
  // Processor gives null, and the event is dropped.
  Processor* processor = dynamic_cast<Processor*>(static_cast<Engine*>(context_));
  Variable* object = GetZelkObject();
  if (!processor || !object) return;
  VarRegister args[2];
  args[0].GetVar() = static_cast<int>(status);
  args[1].GetVar() = static_cast<int>(opStatus);
  VarRegister result;
  processor->SaveRegister();
  processor->RunMethod(result, "OnMailEvent", args, 2, *object);
  processor->RestoreRegister();
  result.Clear();
  args[0].Clear();
  args[1].Clear();
}

int32_t CMaSession::GetSessionStatus() {
  EnterCriticalSection(&lock_);
  int32_t status = sessionStatus_;
  LeaveCriticalSection(&lock_);
  return status;
}

int32_t CMaSession::GetOpStatus() {
  EnterCriticalSection(&lock_);
  int32_t status = opStatus_;
  LeaveCriticalSection(&lock_);
  return status;
}
