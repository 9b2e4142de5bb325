#!/usr/bin/env python3
"""Load through the socket extension: N concurrent clients, each making M
round trips (a 64-byte message out, its echo back) to an echo server on the
loopback, in a network namespace of its own.

The servers: a Zelk echo server (echo_server.zk in the main host, TCPStream
objects by events) and, as the anchor, a plain Python asyncio echo server.
Each client first joins: it connects and waits up to 60 s for the echo of
one message, which tells that the server has accepted it; then it makes
its M round trips, each within 10 s. For each server and each load it
reports round trips per second over the whole run, the p50 and p99 of the
round-trip time, the errors (connections refused, reset or failed), the
messages lost (not echoed whole and equal in time), the seconds, and how
many joins took longer than 1 s and the longest. Bounded in count and
time: every wait has a limit.

  bench/net/sockets.py [--build DIR] [--loads 50x200,500x100] [--limit S] [--short]

Each load has at most --limit seconds (300); clients still running then
are cut and count as errors, their missing echoes as lost. --short is
CTest's form (10 x 20, 60 s at most): it fails when anything is lost or
failed. Prints a Markdown table; bench/results/net.md holds one (its socket-extension section).
"""
import argparse
import asyncio
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MESSAGE_BYTES = 64
ROUND_TRIP_LIMIT_S = 10.0   # a message whose echo takes longer is lost
CONNECT_LIMIT_S = 10.0
JOIN_LIMIT_S = 60.0         # from the connect to the first echo
SERVER_START_LIMIT_S = 20.0


def in_own_network(argv):
    """Runs this script again in user and network namespaces of its own,
    its loopback up; answers the exit code."""
    if not shutil.which("unshare"):
        print("sockets.py: unshare is missing: no network of its own", file=sys.stderr)
        return 77
    probe = subprocess.run(["unshare", "--net", "--map-root-user", "true"], capture_output=True)
    if probe.returncode != 0:
        print("sockets.py: no network namespace here", file=sys.stderr)
        return 77
    return subprocess.call(["unshare", "--net", "--map-root-user", "--kill-child", "--fork", "--pid",
                            "--mount-proc", sys.executable, os.path.abspath(__file__), "--inside"] + argv)


def loopback_up():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


# ---------------------------------------------------------------- the servers

async def asyncio_echo(reader, writer):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            writer.write(data)
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        writer.close()


def run_asyncio_server(port):
    async def main():
        server = await asyncio.start_server(asyncio_echo, "127.0.0.1", port)
        print("listening", flush=True)
        async with server:
            await server.serve_forever()
    asyncio.run(main())


class Server:
    """A server process; `kind` is "zelk" or "asyncio"."""

    def __init__(self, kind, port, build, work, seconds):
        self.kind = kind
        env = dict(os.environ)
        if kind == "zelk":
            for folder in ("windows", "run"):
                os.makedirs(os.path.join(work, folder), exist_ok=True)
            os.chmod(os.path.join(work, "run"), 0o700)
            env.update(ZELK_WINDIR=os.path.join(work, "windows"), ZELK_RUNTIME_DIR=os.path.join(work, "run"),
                       ZELK_DISPLAY="headless")
            env.pop("DISPLAY", None)
            shutil.copy(os.path.join(HERE, "echo_server.zk"), os.path.join(work, "echo.zlk"))
            subprocess.run([os.path.join(build, "bin", "zkpack"), "project", "echo.prj", "echo.zlk"], cwd=work,
                           env=env, check=True, stdout=subprocess.DEVNULL)
            command = [os.path.join(build, "bin", "zkapp"), "/BATCH", "/pecho.prj", str(port), str(seconds)]
        else:
            command = [sys.executable, os.path.abspath(__file__), "--asyncio-server", str(port)]
        self.process = subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        deadline = time.monotonic() + SERVER_START_LIMIT_S
        line = ""
        while time.monotonic() < deadline and "listening" not in line:
            line = self.process.stdout.readline()
            if not line and self.process.poll() is not None:
                break
        if "listening" not in line:
            self.stop()
            raise RuntimeError(f"the {kind} server did not start")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# ---------------------------------------------------------------- the clients

async def client(number, port, messages, times, counts):
    """One client's round trips; the times of those that came back whole
    and equal go to `times`."""
    try:
        reader, writer = await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port), CONNECT_LIMIT_S)
    except (OSError, asyncio.TimeoutError) as failure:
        counts["errors"] += 1
        counts.setdefault("kinds", {}).setdefault("connect " + type(failure).__name__, 0)
        counts["kinds"]["connect " + type(failure).__name__] += 1
        return
    try:
        # The first echo tells that the server has taken the connection: a
        # server that listens with a small backlog (the extension takes 5
        # at most) leaves the rest of a crowd to the kernel's SYN retries,
        # which can take many seconds. That wait is measured on its own.
        hello = f"{number}:join:".encode().ljust(MESSAGE_BYTES - 1, b"x") + b"\n"
        start = time.perf_counter()
        writer.write(hello)
        await writer.drain()
        if await asyncio.wait_for(reader.readexactly(MESSAGE_BYTES), JOIN_LIMIT_S) != hello:
            raise ConnectionError("a wrong echo of the first message")
        counts["joins"].append(time.perf_counter() - start)
        for n in range(messages):
            message = f"{number}:{n}:".encode().ljust(MESSAGE_BYTES - 1, b"x") + b"\n"
            start = time.perf_counter()
            writer.write(message)
            await writer.drain()
            echo = await asyncio.wait_for(reader.readexactly(MESSAGE_BYTES), ROUND_TRIP_LIMIT_S)
            if echo == message:
                times.append(time.perf_counter() - start)
    except (OSError, asyncio.IncompleteReadError, asyncio.TimeoutError) as failure:
        counts["errors"] += 1
        counts.setdefault("kinds", {}).setdefault(type(failure).__name__, 0)
        counts["kinds"][type(failure).__name__] += 1
    finally:
        writer.close()


async def drive(port, clients, messages, limit):
    counts = {"errors": 0, "joins": []}
    per_client = [[] for _ in range(clients)]
    start = time.perf_counter()
    tasks = [asyncio.ensure_future(client(i, port, messages, per_client[i], counts)) for i in range(clients)]
    done, pending = await asyncio.wait(tasks, timeout=limit)
    for task in pending:
        task.cancel()
    counts["cut"] = len(pending)
    elapsed = time.perf_counter() - start
    await asyncio.gather(*pending, return_exceptions=True)
    return [t for times in per_client for t in times], counts, elapsed


def measure(port, clients, messages, limit):
    times, counts, elapsed = asyncio.run(drive(port, clients, messages, limit))
    done = len(times)
    ordered = sorted(times)
    def percentile(p):
        return ordered[min(len(ordered) - 1, int(p * len(ordered)))] * 1000 if ordered else float("nan")
    return {
        "per_second": done / elapsed if elapsed > 0 else 0.0,
        "p50": percentile(0.50),
        "p99": percentile(0.99),
        # A client cut by the time limit counts as failed.
        "errors": counts["errors"] + counts["cut"],
        "lost": clients * messages - done,
        "seconds": elapsed,
        "kinds": counts.get("kinds", {}),
        "join_max": max(counts["joins"], default=float("nan")),
        "slow_joins": sum(1 for j in counts["joins"] if j > 1.0),
    }


def main_inside(args):
    loopback_up()
    loads = [tuple(int(x) for x in load.split("x")) for load in args.loads.split(",")]
    limit = 10 * 60
    rows = []
    failed = False
    with tempfile.TemporaryDirectory() as work:
        port = 6100
        for kind in ("zelk", "asyncio"):
            for clients, messages in loads:
                port += 1
                server = Server(kind, port, args.build, work, limit)
                try:
                    row = measure(port, clients, messages, args.limit)
                finally:
                    server.stop()
                row.update(server=kind, clients=clients, messages=messages)
                rows.append(row)
                if row["kinds"]:
                    print(f"{kind} {clients}x{messages}: failures {row['kinds']}", file=sys.stderr)
                failed |= row["errors"] > 0 or row["lost"] > 0
    print("| server | clients x messages | round trips/s | p50 ms | p99 ms | errors | lost | s | joins over 1 s | longest join s |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        name = "Zelk TCPStream (events)" if r["server"] == "zelk" else "Python asyncio"
        print(f"| {name} | {r['clients']} x {r['messages']} | {r['per_second']:.0f} | {r['p50']:.3f} | "
              f"{r['p99']:.3f} | {r['errors']} | {r['lost']} | {r['seconds']:.1f} | {r['slow_joins']} | "
              f"{r['join_max']:.1f} |")
    return 1 if (failed and args.short) else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--loads", default="50x200,500x100")
    parser.add_argument("--short", action="store_true")
    parser.add_argument("--limit", type=float, default=300.0, help="seconds per load at most")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--asyncio-server", type=int, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.asyncio_server:
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        run_asyncio_server(args.asyncio_server)
        return 0
    if args.short:
        args.loads = "10x20"
        args.limit = min(args.limit, 60.0)
    if args.inside:
        return main_inside(args)
    argv = ["--build", os.path.abspath(args.build), "--loads", args.loads, "--limit", str(args.limit)]
    argv += ["--short"] if args.short else []
    return in_own_network(argv)


if __name__ == "__main__":
    sys.exit(main())
