// Runs a Zelk script of tests/postbox/scripts through the main host against
// a POP3 server and an SMTP sink of its own (in the program's own network
// namespace) and compares what the script traces with NAME.out:
//   postbox_script_runner ZKAPP ZKPACK SCRIPT WORKFOLDER
// Before the run bob's mailbox holds two messages and the work folder the
// attachment report.txt; after it the mailbox holds one, the sink one
// message with the attachment, and neither the output nor any log holds the
// password. Exit code 77 (skipped) without the servers or the namespace.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "MailServers.h"

using mailrig::Folder;
using mailrig::Server;

namespace {

int Skip(const std::string& why) {
  printf("skipped: %s\n", why.c_str());
  return 77;
}

int Fail(const std::string& why) {
  fprintf(stderr, "%s\n", why.c_str());
  return 1;
}

size_t Count(const std::string& folder, const std::string& ending) {
  size_t n = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name[0] != '.' && name.size() >= ending.size() &&
          name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        ++n;
    }
    closedir(dir);
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  mailrig::EnterMailNamespace(argc, argv);
  if (argc != 5) return Fail("usage: postbox_script_runner ZKAPP ZKPACK SCRIPT WORKFOLDER");
  const std::string zkapp = argv[1], zkpack = argv[2], script = argv[3], work = argv[4];
  std::string problem = mailrig::NamespaceProblem();
  if (!problem.empty()) return Skip(problem);
  if (mailrig::Which("dovecot").empty()) return Skip("dovecot is not installed");
  if (system("/usr/bin/python3 -c 'import aiosmtpd' >/dev/null 2>&1") != 0) return Skip("aiosmtpd is not installed");

  Folder dir;
  mailrig::WriteDovecotConfig(dir, "bob", "s3cret");
  dir.Write("mail/bob/new/1700000001.M1P1.zelk", "Subject: first\r\n\r\n..one\r\n.\r\nlast\r\n");
  dir.Write("mail/bob/new/1700000002.M1P1.zelk", "Subject: second\r\n\r\nthe second message\r\n");
  dir.MakeFolder("sink");
  const std::string folder = script.substr(0, script.rfind('/'));
  Server dovecot({mailrig::Which("dovecot"), "-F", "-c", dir / "dovecot.conf"}, dir / "pop3.out");
  Server sink({"/usr/bin/python3", "mailsink.py", "--auth", "bob", "s3cret", dir / "sink"}, dir / "smtp.out",
              POSTBOX_TEST_DIR);
  if (!dovecot.WaitForGreeting(110, "+OK", "QUIT\r\n")) return Fail("the POP3 server did not start");
  if (!sink.WaitForGreeting(25, "220", "QUIT\r\n")) return Fail("the SMTP sink did not start");

  std::string name = script.substr(script.rfind('/') + 1);
  name = name.substr(0, name.rfind('.'));
  const std::string run = "rm -rf '" + work + "' && mkdir -p '" + work + "' && cd '" + work + "' && cp '" + script +
                          "' " + name + ".zlk && printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDE' > report.txt && '" +
                          zkpack + "' project " + name + ".prj " + name + ".zlk >/dev/null && ZELK_DISPLAY=headless '" +
                          zkapp + "' /BATCH /p" + name + ".prj > output.txt 2> errors.txt";
  int code = system(run.c_str());
  const std::string output = mailrig::ReadFile(work + "/output.txt");
  const std::string errors = mailrig::ReadFile(work + "/errors.txt");
  const std::string expected = mailrig::ReadFile(folder + "/" + name + ".out");
  dovecot.Stop();
  sink.Stop();
  int failures = 0;
  if (code != 0) failures += Fail("zkapp failed with " + std::to_string(code) + "\n" + errors);
  if (output != expected) failures += Fail("--- got:\n" + output + "--- expected:\n" + expected + "--- errors:\n" + errors);
  if (Count(dir / "mail/bob/new", "") + Count(dir / "mail/bob/cur", "") != 1)
    failures += Fail("the deleted message is still in the mailbox");
  if (Count(dir / "sink", ".eml") != 1) failures += Fail("the sink does not hold one message");
  const std::string logs = mailrig::ReadFile(dir / "dovecot.log") + mailrig::ReadFile(dir / "pop3.out") +
                           mailrig::ReadFile(dir / "smtp.out");
  for (const char* secret : {"s3cret", "AGJvYgBzM2NyZXQ="})
    if ((output + errors + logs).find(secret) != std::string::npos) failures += Fail("the login is in the clear");
  return failures ? 1 : 0;
}
