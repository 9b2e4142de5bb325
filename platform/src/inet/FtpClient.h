// One FTP control connection and the data connections of its transfers.
//
// The client keeps the server's address and the local address of the
// control connection: a passive data connection always goes to the server
// the control connection reached (the address in a PASV reply is not
// followed, so a server cannot aim our connection elsewhere), an active one
// listens on the control connection's local address and takes only a
// connection from the server's address. The transfer type is sent only
// when it changes. A reply the reader cannot cut, or a control connection
// that ends, drops the connection (ERROR_FTP_DROPPED) for good.
#pragma once

#include <netinet/in.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "FtpReplies.h"

namespace zk {

class FtpClient {
 public:
  // Called with each status code the connection passes.
  using StatusSink = std::function<void(DWORD)>;

  explicit FtpClient(StatusSink status) : m_status(std::move(status)) {}
  ~FtpClient() { Drop(); }
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  // Connects, reads the greeting, logs in and asks for the features. False
  // with the thread's last error set (and the reply kept for a refused
  // login).
  bool Open(const char* server, uint16_t port, const char* user, const char* password, bool passive);
  // QUIT, then the socket closed.
  void Close();
  bool IsOpen() const { return m_control >= 0; }

  // A command with an argument, true when its reply has the class wanted
  // (2: done, 3: more needed).
  bool Simple(const char* verb, const char* argument, int wanted);
  bool CurrentDirectory(std::string& directory);
  bool Retrieve(const char* remote, const std::string& local, bool ascii);
  bool Store(const std::string& local, const char* remote, bool ascii);
  // The listing of the current directory and whether it is MLSD's form.
  bool List(std::string& bytes, bool& machine);

  // The last reply a failure came with.
  const std::string& LastReply() const { return m_lastReply; }

 private:
  bool Send(const char* verb, const char* argument);
  bool Read(FtpReply& reply);
  bool Exchange(const char* verb, const char* argument, FtpReply& reply);
  bool Refused(const FtpReply& reply, DWORD error);
  bool SetType(bool ascii);
  // A data connection: connected (passive) or listening (active). Answers
  // the descriptor or -1.
  int OpenData();
  // The connected data descriptor once the server has answered the
  // transfer command; closes `data` on failure.
  int AcceptData(int data);
  bool StartTransfer(const char* verb, const char* argument, int& data);
  bool FinishTransfer();
  void Drop();

  StatusSink m_status;
  int m_control = -1;
  FtpReplyReader m_reader;
  bool m_passive = true;
  bool m_machineList = false;
  char m_type = 0;
  sockaddr_in m_server = {};
  sockaddr_in m_local = {};
  std::string m_lastReply;
};

}  // namespace zk
