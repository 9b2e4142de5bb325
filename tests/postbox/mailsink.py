"""An SMTP sink for the mail extension's tests.

Each message the server takes is written into the folder given: N.env holds
the envelope (the sender on the first line, a recipient a line after it),
N.eml the message's bytes as the server received them (with the dots the
client stuffed removed). A recipient whose address begins with "refused" is
refused with 550.

Two ways to run it:
  python3 -m aiosmtpd -n -l 127.0.0.1:25 -c mailsink.Sink FOLDER
  python3 mailsink.py --auth USER PASSWORD FOLDER   (AUTH PLAIN and LOGIN
      offered without TLS, one account; runs until SIGTERM)
"""
import os
import signal
import socket
import sys
import threading

# The test's network namespace has no name service: the server's own name is
# answered at once instead of after a look-up that can only time out.
socket.getfqdn = lambda name="": name or "localhost"


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    @classmethod
    def from_cli(cls, parser, *args):
        if len(args) != 1:
            parser.error("Sink takes one folder")
        return cls(args[0])

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refused"):
            return "550 5.1.1 recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            number = self.count
        data = envelope.original_content
        if data is None:
            data = envelope.content
        if isinstance(data, str):
            data = data.encode("latin-1")
        stem = os.path.join(self.folder, str(number))
        with open(stem + ".eml.part", "wb") as out:
            out.write(data)
        with open(stem + ".env", "w") as out:
            out.write(envelope.mail_from + "\n")
            for rcpt in envelope.rcpt_tos:
                out.write(rcpt + "\n")
        os.rename(stem + ".eml.part", stem + ".eml")
        return "250 2.0.0 queued as %d" % number


def serve_with_auth(user, password, folder):
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = getattr(auth_data, "login", None)
        secret = getattr(auth_data, "password", None)
        if isinstance(login, bytes):
            login = login.decode("utf-8", "replace")
        if isinstance(secret, bytes):
            secret = secret.decode("utf-8", "replace")
        # handled=False: the server answers the failure itself (535).
        return AuthResult(success=(login == user and secret == password), handled=False)

    controller = Controller(Sink(folder), hostname="127.0.0.1", port=25, authenticator=authenticator,
                            auth_require_tls=False)
    controller.start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--auth":
        serve_with_auth(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)
