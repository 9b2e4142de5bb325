#!/usr/bin/env python3
"""Runs a script of mike-device/ through the main host with a
pseudo-terminal standing for the microphone's event device: the runner
writes the microphone's input records (struct input_event, 16 bytes on
i386) to it before the script starts, and after the script prints the LED
records the driver wrote back ("led CODE VALUE", "syn"). Everything must
equal NAME.out.

usage: RunMikeDevice.py ZKAPP ZKPACK SCRIPT WORK_FOLDER
"""
import os
import shutil
import struct
import subprocess
import sys
import termios
import tty

EV_SYN, EV_KEY, EV_LED, EV_ABS = 0, 1, 0x11, 3
BTN_0, BTN_3, BTN_5 = 0x100, 0x103, 0x105
ABS_MISC = 0x28
RECORD = struct.Struct("<iiHHi")

PRESSES = [
    (EV_KEY, BTN_0, 1), (EV_SYN, 0, 0), (EV_KEY, BTN_0, 0), (EV_SYN, 0, 0),
    (EV_ABS, ABS_MISC, 1), (EV_SYN, 0, 0), (EV_ABS, ABS_MISC, 0), (EV_SYN, 0, 0),
    (EV_KEY, BTN_3, 1), (EV_SYN, 0, 0), (EV_KEY, BTN_5, 1), (EV_KEY, BTN_5, 2), (EV_KEY, BTN_5, 0),
    (EV_SYN, 0, 0),
]


def main():
    zkapp, zkpack, script, work = (os.path.abspath(a) for a in sys.argv[1:5])
    name = os.path.splitext(os.path.basename(script))[0]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "windows"))
    shutil.copy(script, os.path.join(work, name + ".zlk"))
    master, slave = os.openpty()
    tty.setraw(master)
    device = os.ttyname(slave)
    with open(os.path.join(work, "windows", "zelkmedia.ini"), "w") as ini:
        ini.write("[DictCtrl]\nDevice=%s\n[SoundCards]\nList=no\n" % device)
    os.write(master, b"".join(RECORD.pack(1, 0, *record) for record in PRESSES))
    subprocess.run([zkpack, "project", name + ".prj", name + ".zlk"], cwd=work, check=True, timeout=60)
    env = dict(os.environ, ZELK_WINDIR=os.path.join(work, "windows"))
    env.pop("DISPLAY", None)
    run = subprocess.run([zkapp, "/BATCH", "/p%s.prj" % name], cwd=work, env=env, capture_output=True, timeout=90)
    output = run.stdout.decode()
    os.set_blocking(master, False)
    written = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except BlockingIOError:
            break
        if not chunk:
            break
        written += chunk
    for offset in range(0, len(written) - len(written) % RECORD.size, RECORD.size):
        _, _, kind, code, value = RECORD.unpack_from(written, offset)
        output += "syn\n" if kind == EV_SYN else "led %d %d\n" % (code, value) if kind == EV_LED else \
            "record %d %d %d\n" % (kind, code, value)
    if len(written) % RECORD.size:
        output += "%d stray bytes\n" % (len(written) % RECORD.size)
    with open(os.path.join(os.path.dirname(script), name + ".out")) as f:
        expected = f.read()
    if output != expected:
        print("the output differs:\n--- got:\n%s\n--- errors:\n%s" % (output, run.stderr.decode()), file=sys.stderr)
        return 1
    if run.returncode != 0:
        print("exit code %d\n%s" % (run.returncode, run.stderr.decode()), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
