#!/usr/bin/env python3
"""Runs one FTP script of tests/SYSKIT/scripts through the main host against
ftpserver.py.

    RunFtpScript.py ZKAPP ZKPACK SCRIPT WORK SERVER

WORK is made afresh with a private Windows folder and the server's root
(root/: a.txt with CR LF line ends, b.bin with bytes that ASCII would
change, a folder sub/). The script is copied with @PORT@, @USER@ and
@PASSWORD@ replaced, packed and run; what it traces must equal NAME.out
(with @PORT@ replaced) and the commands the server received NAME.log. The
password must appear in neither the trace nor the host's errors.
"""
import os
import shutil
import subprocess
import sys

USER = "tester"
PASSWORD = "Secret-42"


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def main():
    zkapp, zkpack, script, work, server = (os.path.abspath(a) for a in sys.argv[1:6])
    name = os.path.splitext(os.path.basename(script))[0]
    folder = os.path.dirname(script)
    shutil.rmtree(work, ignore_errors=True)
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "sub"))
    os.makedirs(os.path.join(work, "windows"))
    with open(os.path.join(root, "a.txt"), "wb") as f:
        f.write(b"one\r\ntwo\r\n")
    with open(os.path.join(root, "b.bin"), "wb") as f:
        f.write(b"\x00\r\n\xff")
    log = os.path.join(work, "server.log")
    served = subprocess.Popen([sys.executable, server, root, USER, PASSWORD, log], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    try:
        port = served.stdout.readline().strip()
        if not port.isdigit():
            fail("the server gave no port")
        with open(script) as f:
            text = f.read()
        text = text.replace("@PORT@", port).replace("@USER@", USER).replace("@PASSWORD@", PASSWORD)
        with open(os.path.join(work, name + ".zlk"), "w") as f:
            f.write(text)
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env["ZELK_WINDIR"] = os.path.join(work, "windows")
        subprocess.run([zkpack, "project", name + ".prj", name + ".zlk"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        run = subprocess.run([zkapp, "/BATCH", "/p" + name + ".prj", "run1"], cwd=work, env=env,
                             capture_output=True, timeout=90)
    finally:
        served.terminate()
        served.wait(timeout=10)
    output = run.stdout.decode("latin-1")
    errors = run.stderr.decode("latin-1")
    with open(os.path.join(folder, name + ".out"), newline="") as f:
        expected = f.read().replace("@PORT@", port)
    if output != expected:
        fail("the output differs from %s.out\n--- got:\n%s\n--- errors:\n%s" % (name, output, errors))
    if PASSWORD in output or PASSWORD in errors:
        fail("the password was traced")
    with open(log) as f:
        commands = f.read()
    with open(os.path.join(folder, name + ".log")) as f:
        expected_commands = f.read()
    if commands != expected_commands:
        fail("the server's commands differ from %s.log\n--- got:\n%s" % (name, commands))
    if run.returncode != 0:
        fail("exit code %d\n%s" % (run.returncode, errors))


if __name__ == "__main__":
    main()
