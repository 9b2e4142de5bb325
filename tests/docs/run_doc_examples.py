#!/usr/bin/env python3
"""Runs the Zelk examples of one document of the manual and compares what
they print with the document.

A document shows an example as a fenced block of the kind `zelk`, followed
(blank lines aside) by a block of the kind `output` that holds exactly what
the program writes to standard output. After the output block may come a
block of the kind `errors`: the error and warning lines that the host writes
to standard error, with the thread number shown as `#` (it changes from run
to run). A `zelk` block without an output block after it is an error, so no
example stays untested.

A block opened as ```zelk file=NAME.zlk is a source of its own: it is
written to NAME.zlk (any name but app.zlk, the example's own source) and becomes a source of the project of the next example
that runs, placed before that example's own source, as `zkpack project`
lists sources in the order they run. A block opened as ```zelk module=NAME
is packed into the library-module container NAME.so (zkpack container) in
the Windows folder of the next example that runs, where Zelk->Load("NAME")
finds it. A block of any kind opened with windows=NAME (```ini
windows=zelkmedia.ini) is written to the file NAME in that Windows folder,
for the settings files an example reads. None of these has an output block.

Every example is packed as a project (zkpack project) in a fresh folder of
its own and run by the main host (zkapp /BATCH), with DISPLAY unset, a
private Windows folder and a bounded time.

    run_doc_examples.py --zkapp ZKAPP --zkpack ZKPACK --work DIR DOCUMENT
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

FENCE = re.compile(r"^```(\S*)\s*(.*)$")
ERROR_LINE = re.compile(r"->(ERROR|WARNING): ")
THREAD_ID = re.compile(r"^ThreadID = \d+;")
TIME_LIMIT = 20  # seconds for one example


def read_blocks(path):
    """The fenced blocks of a document: (kind, options, text, line)."""
    blocks = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        kind, options, start = m.group(1), m.group(2), i + 1
        body = []
        i += 1
        while i < len(lines) and lines[i].rstrip() != "```":
            body.append(lines[i])
            i += 1
        if i >= len(lines):
            raise SystemExit(f"{path}:{start}: block not closed")
        blocks.append((kind, options, "\n".join(body) + "\n" if body else "", start))
        i += 1
    return blocks


def examples(path):
    """Pairs each zelk block with its output and errors blocks."""
    blocks = read_blocks(path)
    found, failures, extra_sources = [], [], []
    i = 0
    while i < len(blocks):
        kind, options, text, line = blocks[i]
        settings_option = re.match(r"windows=(\S+)$", options)
        if settings_option:
            extra_sources.append(("windows", settings_option.group(1), text))
            i += 1
            continue
        if kind != "zelk":
            i += 1
            continue
        source_option = re.match(r"(file|module)=(\S+)$", options)
        if source_option:
            extra_sources.append((source_option.group(1), source_option.group(2), text))
            i += 1
            continue
        if i + 1 >= len(blocks) or blocks[i + 1][0] != "output":
            failures.append(f"{path}:{line}: a zelk block without an output block after it")
            i += 1
            continue
        output = blocks[i + 1][2]
        errors = None
        i += 2
        if i < len(blocks) and blocks[i][0] == "errors":
            errors = blocks[i][2]
            i += 1
        found.append({"line": line, "source": text, "output": output,
                      "errors": errors, "sources": extra_sources})
        extra_sources = []
    if extra_sources:
        failures.append(f"{path}: a file=, module= or windows= block that no example after it uses")
    return found, failures


def error_lines(stderr):
    kept = []
    for line in stderr.splitlines():
        if ERROR_LINE.search(line):
            kept.append(THREAD_ID.sub("ThreadID = #;", line))
    return "\n".join(kept) + "\n" if kept else ""


def run_example(args, doc_name, number, example):
    folder = os.path.join(args.work, f"{doc_name}_{number}")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "windows"))
    sources = []
    for kind, name, text in example["sources"]:
        if kind == "windows":
            with open(os.path.join(folder, "windows", name), "w", encoding="utf-8") as f:
                f.write(text)
            continue
        if kind == "file":
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)
            sources.append(name)
            continue
        with open(os.path.join(folder, name + ".zk"), "w", encoding="utf-8") as f:
            f.write(text)
        packed = subprocess.run([args.zkpack, "container", os.path.join("windows", name + ".so"), name + ".zk"],
                                cwd=folder, capture_output=True, text=True, timeout=TIME_LIMIT)
        if packed.returncode != 0:
            return f"zkpack container failed ({packed.returncode}):\n{packed.stdout}{packed.stderr}"
    main = "app.zlk"
    with open(os.path.join(folder, main), "w", encoding="utf-8") as f:
        f.write(example["source"])
    sources.append(main)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env["ZELK_DISPLAY"] = "headless"
    env["ZELK_PROCESS_WINDOWS"] = "0"
    env["ZELK_WINDIR"] = os.path.join(folder, "windows")
    packed = subprocess.run([args.zkpack, "project", "app.prj"] + sources, cwd=folder, env=env,
                            capture_output=True, text=True, timeout=TIME_LIMIT)
    if packed.returncode != 0:
        return f"zkpack failed ({packed.returncode}):\n{packed.stdout}{packed.stderr}"
    try:
        ran = subprocess.run([args.zkapp, "/BATCH", "/papp.prj"], cwd=folder, env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        return f"did not end within {TIME_LIMIT} s"
    stdout = ran.stdout.decode("cp1252")
    stderr = ran.stderr.decode("cp1252")
    if ran.returncode < 0:
        return f"zkapp was killed by signal {-ran.returncode}\n--- errors:\n{stderr}"
    problems = []
    if stdout.rstrip("\n") != example["output"].rstrip("\n"):
        problems.append(f"--- expected:\n{example['output']}--- got:\n{stdout}")
    if example["errors"] is not None:
        got_errors = error_lines(stderr)
        if got_errors != example["errors"]:
            problems.append(f"--- expected errors:\n{example['errors']}--- got errors:\n{got_errors}")
    elif error_lines(stderr):
        problems.append(f"--- errors that the document does not show:\n{error_lines(stderr)}")
    if problems:
        return "\n".join(problems)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zkapp", required=True)
    parser.add_argument("--zkpack", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("document")
    args = parser.parse_args()
    # The examples run in folders of their own, so the programs are named
    # by absolute paths.
    args.zkapp, args.zkpack, args.work = (os.path.abspath(p) for p in (args.zkapp, args.zkpack, args.work))
    doc_name = os.path.splitext(os.path.basename(args.document))[0]
    found, failures = examples(args.document)
    for number, example in enumerate(found, 1):
        try:
            problem = run_example(args, doc_name, number, example)
        except (OSError, subprocess.TimeoutExpired) as failure:
            problem = f"could not be run: {failure}"
        where = f"{args.document}:{example['line']}"
        if problem:
            failures.append(f"{where}: example {number} fails\n{problem}")
        else:
            print(f"{where}: example {number} passed")
    for failure in failures:
        print(failure)
    passed = len(found) - sum(1 for f in failures if " fails\n" in f)
    print(f"{len(found)} examples, {passed} right; {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
