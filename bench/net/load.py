#!/usr/bin/env python3
"""The broker under load, from many concurrent callers on the loopback.

Runs inside a network namespace of its own (run.sh puts it there): it
starts the echo service (broker_target) and a broker listening on
127.0.0.1:1987, then plays the brokers of other machines:

  logins  N callers at once, each logging in (602, answered 604) and then
          sending M requests (504, answered 511 with the same value);
  idle    K connections that never log in, held while A callers log in and
          send M requests each; afterwards one more caller must still be
          served (the broker recovers after them).

The same loads run against a plain asyncio server on 127.0.0.3:1987 that
answers the same messages at once: the anchor for what the loopback and
this driver cost by themselves.

Every wait is bounded (--timeout per step, --seconds for a whole load).
Prints one Markdown table row per load and server; with --results the rows
are appended to that file's table. Exits 1 when a message was lost or a
caller failed, 0 otherwise.
"""
import argparse
import asyncio
import os
import resource
import subprocess
import sys
import time

KINDS = {  # magic: (header bytes, size offset, size width)
    b"ZKS20": (9, 5, 4),
    b"ZS21": (6, 4, 2),
    b"ZKZ2": (12, 8, 4),
    b"ZS22": (8, 4, 4),
}
CODE_MASK = 0x7FFF


def read_frames(program):
    out = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    frames = {}
    for line in out.split("\n"):
        if line:
            name, hexed = line.split(" ", 1)
            frames[name] = bytes.fromhex(hexed)
    return frames


def block_kind(first):
    for magic, kind in KINDS.items():
        if first.startswith(magic):
            return kind
    raise ValueError("not a block: %r" % first[:6])


async def read_frame(reader):
    word = int.from_bytes(await reader.readexactly(4), "little")
    first = await reader.readexactly(6)
    header, offset, width = block_kind(first)
    whole = first + (await reader.readexactly(header - 6) if header > 6 else b"")
    size = int.from_bytes(whole[offset:offset + width], "little", signed=(width == 2))
    if size < header:
        raise ValueError("block size %d" % size)
    return word, whole + await reader.readexactly(size - header)


class Tally:
    def __init__(self):
        self.trips = []      # seconds per request and answer
        self.logins = []     # seconds per log-in and its answer
        self.last_login = 0  # perf_counter when the last log-in was answered
        self.errors = 0      # callers that failed (refused, closed, wrong answer, time-out)
        self.sent = 0        # requests sent
        self.answered = 0    # requests answered with their own value
        self.reasons = {}

    def fail(self, why):
        self.errors += 1
        self.reasons[why] = self.reasons.get(why, 0) + 1


async def caller(host, frames, requests, tally, timeout):
    login = frames["login"]
    try:
        reader, writer = await asyncio.wait_for(asyncio.open_connection(host, 1987), timeout)
    except (OSError, asyncio.TimeoutError):
        tally.fail("connect")
        return
    try:
        started = time.perf_counter()
        writer.write(login)
        word, block = await asyncio.wait_for(read_frame(reader), timeout)
        if word & CODE_MASK != 604 or block != frames["granted"][4:]:
            tally.fail("log-in not granted: %x %s" % (word, block.hex()))
            return
        tally.last_login = time.perf_counter()
        tally.logins.append(tally.last_login - started)
        for i in range(requests):
            ping = frames["ping%d" % (i % 16)]
            started = time.perf_counter()
            writer.write(ping)
            tally.sent += 1
            word, block = await asyncio.wait_for(read_frame(reader), timeout)
            if word & CODE_MASK != 511 or block != ping[4:]:
                tally.fail("wrong answer")
                return
            tally.trips.append(time.perf_counter() - started)
            tally.answered += 1
    except asyncio.TimeoutError:
        tally.fail("time-out")
    except (OSError, asyncio.IncompleteReadError, ValueError):
        tally.fail("closed")
    finally:
        writer.close()


async def bounded(coroutines, limit, tally):
    """Runs them at once; what has not ended after `limit` seconds is
    cancelled and counted as a failed caller."""
    tasks = [asyncio.ensure_future(c) for c in coroutines]
    if not tasks:
        return []
    done, pending = await asyncio.wait(tasks, timeout=limit)
    for task in pending:
        task.cancel()
        tally.fail("whole load timed out")
    await asyncio.gather(*pending, return_exceptions=True)
    return [t.result() for t in done if not t.cancelled() and t.exception() is None]


async def open_idle(host, timeout):
    try:
        return await asyncio.wait_for(asyncio.open_connection(host, 1987), timeout)
    except (OSError, asyncio.TimeoutError):
        return None


async def hold_idle(host, count, timeout, limit):
    ignored = Tally()
    # In batches, so that a broker that accepts slowly is not flooded with
    # handshakes the backlog drops and retries.
    held = []
    started = time.perf_counter()
    while len(held) < count and time.perf_counter() - started < limit:
        batch = min(200, count - len(held))
        got = [c for c in await bounded((open_idle(host, timeout) for _ in range(batch)), limit, ignored) if c]
        held += got
        if len(got) < batch:
            break
    return held


def peer_closed(reader):
    return reader.at_eof() or reader.exception() is not None


def percentile(values, share):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def row(load, server, shape, idle, tally, seconds, note):
    lost = tally.sent - tally.answered
    rate = tally.answered / seconds if seconds > 0 else 0
    return "| %s | %s | %s | %s | %.0f | %.2f | %.2f | %d | %d | %s |" % (
        load, server, shape, idle, rate, 1000 * percentile(tally.trips, 0.5), 1000 * percentile(tally.trips, 0.99),
        tally.errors, lost, note)


async def run_logins(host, frames, callers, requests, timeout, limit):
    tally = Tally()
    started = time.perf_counter()
    await bounded((caller(host, frames, requests, tally, timeout) for _ in range(callers)), limit, tally)
    seconds = time.perf_counter() - started
    # Log-ins per second until the last one was answered.
    span = tally.last_login - started
    rate = len(tally.logins) / span if span > 0 else 0
    note = "log-ins %d/%d, %.0f/s, log-in p50 %.1f ms p99 %.1f ms" % (
        len(tally.logins), callers, rate, 1000 * percentile(tally.logins, 0.5), 1000 * percentile(tally.logins, 0.99))
    return tally, seconds, note


async def run_idle(host, frames, idle, active, requests, timeout, limit):
    held = await hold_idle(host, idle, timeout, limit)
    tally = Tally()
    started = time.perf_counter()
    await bounded((caller(host, frames, requests, tally, timeout) for _ in range(active)), limit, tally)
    seconds = time.perf_counter() - started
    open_after = sum(1 for reader, _ in held if not peer_closed(reader))
    for _, writer in held:
        writer.close()
    after = Tally()
    await bounded([caller(host, frames, 1, after, timeout)], limit, after)
    if after.errors or not held or len(held) < idle:
        tally.fail("idle %d of %d held, caller after them %s" % (len(held), idle, "failed" if after.errors else "served"))
    note = "idle held %d/%d, open after the load %d, a caller after them %s" % (
        len(held), idle, open_after, "failed" if after.errors else "served")
    return tally, seconds, note


async def anchor_server(frames):
    granted = frames["granted"]

    async def serve(reader, writer):
        try:
            while True:
                word, block = await read_frame(reader)
                if word & CODE_MASK == 602:
                    writer.write(granted)
                elif word & CODE_MASK == 504:
                    writer.write((511 | 0x8000).to_bytes(4, "little") + block)
        except (asyncio.IncompleteReadError, OSError, ValueError):
            pass
        finally:
            writer.close()

    return await asyncio.start_server(serve, "127.0.0.3", 1987, backlog=4096)


def start_broker(args, work):
    run, win, dat = (os.path.join(work, d) for d in ("run", "win", "dat"))
    for d in (run, win, dat):
        os.makedirs(d, mode=0o700, exist_ok=True)
    with open(os.path.join(win, "zelk.ini"), "w") as ini:
        ini.write("[ZelkInterp]\nZelkDat=%s\n" % dat)
    grants = os.path.join(work, "grants")
    with open(grants, "w") as g:
        g.write("alice wonder 0\n")
    env = dict(os.environ, ZELK_RUNTIME_DIR=run, ZELK_WINDIR=win, ZELK_PROCESS_WINDOWS="1", ZELK_DISPLAY="headless",
               ZKBROK_TEST_GRANTS=grants, BROKER_TARGET_CONNECTIONS=str(max(args.logins, args.active) + 16))
    target_out = open(os.path.join(work, "target.out"), "w")
    target = subprocess.Popen([args.target], env=env, stdout=target_out, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL)
    wait_for(lambda: "ready" in open(target_out.name).read(), 10, "the echo service")
    broker_out = open(os.path.join(work, "broker.out"), "w")
    broker = subprocess.Popen([args.broker, "/BATCH", "127.0.0.1"], env=env, stdout=broker_out,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    log = os.path.join(dat, "zkbrok.log")
    wait_for(lambda: os.path.exists(log) and "Zelk Broker Start at" in open(log, errors="replace").read(), 10,
             "the broker")
    return [broker, target]


def wait_for(condition, seconds, what):
    until = time.time() + seconds
    while time.time() < until:
        if condition():
            return
        time.sleep(0.05)
    raise SystemExit("load.py: %s did not start" % what)


async def main_async(args, frames):
    rows = []
    failed = False
    anchor = await anchor_server(frames)
    servers = [("zkbrok", "127.0.0.1"), ("asyncio anchor", "127.0.0.3")]
    for name, host in servers:
        tally, seconds, note = await run_logins(host, frames, args.logins, args.requests, args.timeout, args.seconds)
        rows.append(row("broker log-ins", name, "%d × %d" % (args.logins, args.requests), 0, tally, seconds, note))
        failed |= tally.errors > 0 or tally.sent != tally.answered
        if tally.reasons:
            print("load.py: %s log-ins: %s" % (name, tally.reasons), file=sys.stderr)
    for name, host in servers:
        tally, seconds, note = await run_idle(host, frames, args.idle, args.active, args.requests, args.timeout,
                                              args.seconds)
        rows.append(row("broker beside idle", name, "%d × %d" % (args.active, args.requests), args.idle, tally,
                        seconds, note))
        failed |= tally.errors > 0 or tally.sent != tally.answered
        if tally.reasons:
            print("load.py: %s beside idle: %s" % (name, tally.reasons), file=sys.stderr)
    anchor.close()
    return rows, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--broker", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--frames", required=True, help="the bench_broker_frames program")
    parser.add_argument("--work", required=True, help="a folder for the broker's files")
    parser.add_argument("--logins", type=int, default=200)
    parser.add_argument("--requests", type=int, default=20)
    parser.add_argument("--idle", type=int, default=2000)
    parser.add_argument("--active", type=int, default=50)
    parser.add_argument("--timeout", type=float, default=30, help="seconds for one step of a caller")
    parser.add_argument("--seconds", type=float, default=120, help="seconds for one whole load")
    parser.add_argument("--results", help="a Markdown file whose table gets the rows")
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))  # the broker inherits it
    frames = read_frames(args.frames)
    processes = start_broker(args, args.work)
    try:
        rows, failed = asyncio.run(main_async(args, frames))
    finally:
        for p in processes:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
    for r in rows:
        print(r)
    if args.results:
        with open(args.results, "a") as out:
            out.write("\n".join(rows) + "\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
