#!/usr/bin/env bash
# Runs bench_peerlink: round trips of a 100-byte and a 1 MiB value between
# two processes through the local connector and through the plain pair
# (Unix socket and shared mappings), and through the connector's TCP link
# and a plain pair of TCP sockets on the loopback address, each way's runs
# taking turns, and writes the medians and their ratios as Markdown.
#
# Usage: bench/peerlink/run.sh [--small N] [--large N] [--runs R] [--build DIR] [--out FILE]
#   --small N    round trips of the 100-byte value (default 1000)
#   --large N    round trips of the 1 MiB value (default 100)
#   --runs R     runs of every way (default 3)
#   --build DIR  the build tree with bench_peerlink (default build/)
#   --out FILE   the table (default bench/results/peerlink.md)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
small=1000
large=100
runs=3
build="$root/build"
out="$root/bench/results/peerlink.md"
while [ $# -gt 0 ]; do
  case "$1" in
    --small) small="$2"; shift 2 ;;
    --large) large="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "usage: $0 [--small N] [--large N] [--runs R] [--build DIR] [--out FILE]" >&2; exit 2 ;;
  esac
done
for number in "$small" "$large" "$runs"; do
  case "$number" in
    '' | *[!0-9]* | 0) echo "run.sh: --small, --large and --runs take a positive number" >&2; exit 2 ;;
  esac
done
bin="$build/bin/bench_peerlink"
if [ ! -x "$bin" ]; then
  cmake --build "$build" -j4 --target bench_peerlink >/dev/null || exit 1
fi

# The two processes meet in a runtime folder of the run's own.
work="$(mktemp -d /tmp/zelk-bench-peerlink-XXXXXX)" || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export ZELK_RUNTIME_DIR="$work/runtime" ZELK_PROCESS_WINDOWS=1 ZELK_DISPLAY=headless

for run in $(seq "$runs"); do
  for size_count in "100 $small" "1048576 $large"; do
    for way in connector plain tcp plain-tcp; do
      # shellcheck disable=SC2086
      if ! timeout 600 "$bin" "$way" $size_count >>"$work/times.txt" 2>"$work/err.txt"; then
        echo "run.sh: the $way way failed:" >&2
        cat "$work/err.txt" >&2
        exit 1
      fi
    done
  done
done

# median WAY SIZE: the median of the milliseconds of WAY's runs at SIZE.
median() {
  awk -v way="$1" -v size="$2" '$2 == way && $4 == size { print $8 }' "$work/times.txt" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# row CHANNEL CONNECTOR-WAY PLAIN-WAY LABEL SIZE COUNT
row() {
  local channel="$1" connector_way="$2" plain_way="$3" label="$4" size="$5" count="$6"
  local connector plain
  connector="$(median "$connector_way" "$size")"
  plain="$(median "$plain_way" "$size")"
  awk -v channel="$channel" -v label="$label" -v count="$count" -v c="$connector" -v p="$plain" 'BEGIN {
    printf "| %s | %s | %d | %.1f | %.1f | %.3f | %.3f | %.1f |\n", channel, label, count, c, p, c / count, p / count, c / p }'
}
table="$(
  echo "| channel | value | round trips | connector ms | plain pair ms | connector ms / trip | plain ms / trip | connector / plain |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|"
  row window connector plain "100 B" 100 "$small"
  row window connector plain "1 MiB" 1048576 "$large"
  row TCP tcp plain-tcp "100 B" 100 "$small"
  row TCP tcp plain-tcp "1 MiB" 1048576 "$large"
)"
echo "$table"

build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)"
build_type="${build_type:-RelWithDebInfo}"
# A section "## Where the time goes" of an earlier table is written by hand
# (from a profile); it is kept.
notes=""
[ -f "$out" ] && notes="$(sed -n '/^## Where the time goes/,$p' "$out")"
mkdir -p "$(dirname "$out")"
{
  echo "# Connector: round trips between two processes"
  echo
  echo "\`bench/peerlink/run.sh --small $small --large $large --runs $runs\`: one process sends a"
  echo "string value to another and waits until the other has sent it back; the"
  echo "other side keeps what arrives and sends it back from its message loop."
  echo
  echo "- Connector (\`bench_peerlink connector\`): two local connectors, one in"
  echo "  each process, linked by window handle; each value goes by"
  echo "  \`Transmit(value, 1)\` (CMD_DATA_NOW, 507) each way, serialized into the"
  echo "  sender's shared buffer, copied out and rebuilt by the receiver, with"
  echo "  the cross-process message layer carrying the commands."
  echo "- Plain pair (\`bench_peerlink plain\`): a forked child, a Unix socket pair"
  echo "  carrying the length word and one shared mapping per direction carrying"
  echo "  the bytes, which each receiver copies out before use (as the connector"
  echo "  copies them), the asker comparing every answer with what it sent."
  echo "- TCP (\`bench_peerlink tcp\`): the same two connectors, which first link"
  echo "  by window handle and then bring their direct TCP link up on the"
  echo "  loopback address (the two ends answer 606 and 610 as a broker will);"
  echo "  each value then goes as one NetMessage each way over the socket, the"
  echo "  socket events reaching the connectors' windows through the event"
  echo "  thread."
  echo "- Plain TCP pair (\`bench_peerlink plain-tcp\`): a forked child and a TCP"
  echo "  connection on the loopback address with TCP_NODELAY, each value"
  echo "  written as a length word and the bytes in one write and read whole"
  echo "  before it goes back."
  echo
  echo "Times are wall-clock milliseconds for all the round trips of a run, the"
  echo "median of $runs runs; the ways' runs took turns. Both sides poll their"
  echo "queues without sleeping."
  echo "Measured on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average"
  echo "$(cut -d' ' -f1-3 /proc/loadavg) (a shared machine with other builds running),"
  echo "build tree \`$(basename "$build")\` ($build_type)."
  echo
  echo "$table"
  if [ -n "$notes" ]; then
    echo
    echo "$notes"
  fi
} >"$out"
echo "wrote $out"
