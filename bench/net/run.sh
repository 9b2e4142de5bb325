#!/bin/sh
# The broker under load (load.py) in a network namespace of its own, with
# the broker, the echo service and the frame writer of a build tree.
#   bench/net/run.sh [--build DIR] [load.py options...]
# Without options: 200 callers × 20 requests logging in at once, and 2000
# idle connections beside 50 callers × 20 requests.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build
if [ "$1" = "--build" ]; then
  build=$2
  shift 2
fi
# The broker that grants by a file of the test's (alice / wonder), named as
# the broker so that it runs as one.
broker=$build/tests/ZkBrok/granting/zkbrok
for program in "$broker" "$build/bin/broker_target" "$build/bin/bench_broker_frames"; do
  [ -x "$program" ] || { echo "run.sh: $program is missing: build the tree first" >&2; exit 1; }
done
work=$(mktemp -d)
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
# The namespace's hosts file names only the loopback: nothing leaves it.
printf '127.0.0.1 localhost\n' > "$work/hosts"
ZELK_DISPLAY=headless ZELK_PROCESS_WINDOWS=1 \
  sh "$root/tests/net/RunInNetns.sh" --hosts "$work/hosts" -- \
  python3 "$here/load.py" --broker "$broker" --target "$build/bin/broker_target" \
  --frames "$build/bin/bench_broker_frames" --work "$work/broker" "$@"
