#!/usr/bin/env python3
"""An FTP server for the tests of systools' FTP connection.

    ftpserver.py ROOT USER PASSWORD LOG

Serves the folder ROOT on 127.0.0.1 at a port the system chooses to the one
user given (full rights), prints that port on a line of its own and serves
until it is ended. Every command it receives is written to LOG, a line each,
as it arrived, except that the argument of PASS is written as "****" and
those of PORT and EPRT (the client's own address and port) are left out.

The server keeps the bytes of its files in both transfer types: an ASCII
transfer records its type and then moves the bytes as they are stored, so
that a test sees the line ends its client converts rather than the server's.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password, log_path = sys.argv[1:5]
    log = open(log_path, "w", buffering=1)

    class LoggingHandler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            if cmd == "PASS":
                log.write("PASS ****\n")
            elif cmd in ("PORT", "EPRT"):
                log.write(cmd + "\n")
            else:
                log.write(line + "\n")
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        def ftp_TYPE(self, line):
            FTPHandler.ftp_TYPE(self, line)
            self._current_type = "i"

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    LoggingHandler.authorizer = authorizer
    LoggingHandler.banner = "Test server ready."
    logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer(("127.0.0.1", 0), LoggingHandler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
