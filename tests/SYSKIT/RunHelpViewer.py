#!/usr/bin/env python3
"""Runs viewer/help_viewer.zk through the main host on an Xvfb display of
its own and looks at the display between the script's steps: the help
file's viewer window appears with the file's title, a second request for
the same page brings that same window above a window that covered it, a
context number starts the viewer over, Close ends it, and a viewer still
open ends with the program. The script's
output must equal help_viewer.out. Exits 77 (skipped) without Xvfb, the
viewer, the help compiler or the X tools.

usage: RunHelpViewer.py ZKAPP ZKPACK SOURCE_FOLDER WORK_FOLDER
"""
import os
import shutil
import subprocess
import sys
import time

TITLE = "Zelk Test Guide"
NEEDED = ["Xvfb", "xchm", "chmcmd", "xdotool", "xwininfo", "xmessage"]


HOST = []  # the main host while it runs, for what it said when a check fails
DISPLAY_ENV = []  # the environment naming the test's display


def fail(message):
    print(message, file=sys.stderr)
    if DISPLAY_ENV:
        alive = subprocess.run(["xwininfo", "-root"], env=DISPLAY_ENV[0], capture_output=True).returncode == 0
        print("the display %s %s" % (DISPLAY_ENV[0]["DISPLAY"], "answers" if alive else "is gone"), file=sys.stderr)
    for host in HOST:
        if host.poll() is None:
            host.kill()
        out, err = host.communicate()
        print("--- the script's output:\n%s\n--- its errors:\n%s" % (out.decode(), err.decode()), file=sys.stderr)
    sys.exit(1)


def until(check, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        got = check()
        if got:
            return got
        time.sleep(0.1)
    fail("timed out: " + what)


def viewer_windows(env):
    """The ids of the windows titled with the help file's title, top first."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True).stdout
    return [line.split()[0] for line in tree.splitlines() if TITLE in line and line.strip().startswith("0x")]


def window_pid(env, window):
    return subprocess.run(["xdotool", "getwindowpid", window], env=env, capture_output=True, text=True).stdout.strip()


def order(env):
    """The top-level windows' ids, top first."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True).stdout
    return [line.split()[0] for line in tree.splitlines() if line.strip().startswith("0x")]


def xmessage_window(env):
    tree = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True).stdout
    ids = [line.split()[0] for line in tree.splitlines() if '"cover"' in line or '"xmessage"' in line]
    return ids[0] if ids else None


def step(path):
    """Lets the script past its wait for the file `path`."""
    open(path, "w").close()


def answers(display):
    env = dict(os.environ, DISPLAY=":" + display)
    return subprocess.run(["xwininfo", "-root"], env=env, capture_output=True).returncode == 0


def start_display():
    """An Xvfb on a free display number that answers; a server that reports
    a number and then does not answer (another server took it meanwhile) is
    replaced, ten times at most."""
    said = ""
    for _ in range(10):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
                                 "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write_end)
        number = os.read(read_end, 16).decode().strip()
        os.close(read_end)
        end = time.monotonic() + 5
        while number and xvfb.poll() is None and time.monotonic() < end:
            if answers(number):
                return xvfb, number
            time.sleep(0.1)
        xvfb.kill()
        said = xvfb.communicate()[1].decode()
        time.sleep(0.5)
    fail("no Xvfb display answers; the last one said:\n" + said)


def main():
    zkapp, zkpack, source, work = sys.argv[1:5]
    if any(shutil.which(tool) is None for tool in NEEDED):
        print("skipped: needs " + ", ".join(NEEDED))
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "windows"))
    for name in ["guide.hhp", "index.htm", "intro.htm"]:
        shutil.copy(os.path.join(source, name), work)
    shutil.copy(os.path.join(source, "help_viewer.zk"), os.path.join(work, "help_viewer.zlk"))
    subprocess.run(["chmcmd", "guide.hhp"], cwd=work, check=True, capture_output=True, timeout=60)
    with open(os.path.join(work, "guide.chm"), "rb") as chm:
        if chm.read(4) != b"ITSF":
            fail("chmcmd made no compiled help file")
    subprocess.run([zkpack, "project", "help_viewer.prj", "help_viewer.zlk"], cwd=work, check=True, timeout=60)

    xvfb, number = start_display()
    env = dict(os.environ)
    env.pop("ZELK_DISPLAY", None)
    env["DISPLAY"] = ":" + number
    env["ZELK_WINDIR"] = os.path.join(work, "windows")
    DISPLAY_ENV.append(env)
    cover = None
    host = None
    try:
        host = subprocess.Popen([zkapp, "/HIDE", "/phelp_viewer.prj"], cwd=work, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        HOST.append(host)
        first = until(lambda: viewer_windows(env), 30, "the viewer's window")
        if len(first) != 1:
            fail("viewer windows: %s" % first)
        cover = subprocess.Popen(["xmessage", "-geometry", "1000x700+0+0", "cover"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        covering = until(lambda: xmessage_window(env), 15, "the covering window")
        until(lambda: order(env).index(covering) < order(env).index(first[0]), 15, "the cover on top")
        step(os.path.join(work, "go1"))
        until(lambda: first[0] in order(env) and order(env).index(first[0]) < order(env).index(covering), 15,
              "the same viewer window brought forward")
        if viewer_windows(env) != first:
            fail("a second viewer window: %s" % viewer_windows(env))
        viewer = window_pid(env, first[0])
        step(os.path.join(work, "go2"))
        # Window ids may come again with a new client: the process tells.
        until(lambda: any(window_pid(env, w) not in ("", viewer) for w in viewer_windows(env)), 30,
              "the viewer started over")
        step(os.path.join(work, "go3"))
        until(lambda: not viewer_windows(env), 15, "the viewer ended by Close")
        step(os.path.join(work, "go4"))
        out, err = host.communicate(timeout=60)
        HOST.clear()
        until(lambda: not viewer_windows(env), 15, "the viewer ended with the program")
    finally:
        for process in [host, cover]:
            if process and process.poll() is None:
                process.kill()
                process.wait()
        xvfb.terminate()
        xvfb.wait()
    with open(os.path.join(source, "help_viewer.out")) as f:
        expected = f.read()
    if out.decode() != expected:
        fail("the output differs:\n--- got:\n%s\n--- errors:\n%s" % (out.decode(), err.decode()))
    if host.returncode != 0:
        fail("exit code %d\n%s" % (host.returncode, err.decode()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
