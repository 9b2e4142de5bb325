#!/usr/bin/env bash
# The socket benchmark: MiB (default 256) through one TCP connection on the
# loopback, between two processes of the main host whose TCPStream objects
# work blocking or by events (stream_pair.zk), and between two socat
# processes. Every run happens in a network of its own. Prints a Markdown
# table of wall-clock milliseconds (the median of the runs) for the whole
# transfer, from the start of the two processes to the end of both.
#   bench/tcpkit/run.sh [--mib N] [--runs N] [--build DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mib=256
runs=3
build=$root/build
while [ $# -gt 0 ]; do
  case "$1" in
    --mib) mib=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --inside) shift; inside=1 ;;
    *) echo "usage: $0 [--mib N] [--runs N] [--build DIR]" >&2; exit 2 ;;
  esac
done
command -v socat >/dev/null || { echo "run.sh: socat is missing (scripts/install-deps.sh)" >&2; exit 1; }

if [ -z "${inside:-}" ]; then
  exec unshare --net --mount --pid --fork --kill-child --mount-proc --map-root-user \
    "$0" --inside --mib "$mib" --runs "$runs" --build "$build"
fi
ip link set lo up

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/windows" "$work/run"
chmod 700 "$work/run"
export ZELK_WINDIR=$work/windows ZELK_RUNTIME_DIR=$work/run ZELK_DISPLAY=headless
unset DISPLAY
port=5000

now() { date +%s%N; }

# One transfer; answers its milliseconds on standard output.
zelk_run() {
  local mode=$1
  port=$((port + 1))
  sed -e "s/@PORT@/$port/" -e "s/@MIB@/$mib/" "$here/stream_pair.zk" > "$work/pair.zlk"
  (cd "$work" && "$build/bin/zkpack" project pair.prj pair.zlk >/dev/null)
  local start end got
  start=$(now)
  (cd "$work" && "$build/bin/zkapp" /BATCH /ppair.prj receive "$mode" > "$work/received" 2>/dev/null) &
  local receiver=$!
  (cd "$work" && "$build/bin/zkapp" /BATCH /ppair.prj send "$mode" >/dev/null 2>&1)
  wait "$receiver"
  end=$(now)
  got=$(tr -d '\r\n' < "$work/received")
  [ "$got" = "$((mib * 1048576))" ] || { echo "run.sh: $mode received '$got' bytes" >&2; exit 1; }
  echo $(((end - start) / 1000000))
}

socat_run() {
  port=$((port + 1))
  local start end receiver
  start=$(now)
  # Blocks of 64 KiB, as the script writes and reads them; the sender reads
  # its bytes from /dev/zero itself, so no pipe stands between.
  socat -u -b 65536 TCP-LISTEN:$port,reuseaddr,bind=127.0.0.1 OPEN:/dev/null,wronly &
  receiver=$!
  until socat -u -b 65536 OPEN:/dev/zero,readbytes=$((mib * 1048576)) TCP:127.0.0.1:$port 2>/dev/null; do
    sleep 0.005
  done
  wait "$receiver"
  end=$(now)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > "$work/blocking"; : > "$work/events"; : > "$work/socat"
for _ in $(seq "$runs"); do
  zelk_run blocking >> "$work/blocking"
  zelk_run events >> "$work/events"
  socat_run >> "$work/socat"
done
b=$(median < "$work/blocking")
e=$(median < "$work/events")
s=$(median < "$work/socat")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
echo "| way | MiB | ms | MiB/s | / socat |"
echo "|---|---:|---:|---:|---:|"
for row in "TCPStream, blocking:$b" "TCPStream, events:$e" "socat:$s"; do
  name=${row%%:*}
  ms=${row##*:}
  echo "| $name | $mib | $ms | $(awk -v m="$mib" -v t="$ms" 'BEGIN { printf "%.0f", m * 1000 / t }') | $(ratio "$ms" "$s") |"
done
