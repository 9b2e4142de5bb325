#!/usr/bin/env bash
# The main job: installs the packages, builds everything, and runs the example
# program examples/hello.zk with the main host (zkapp) once the host exists.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

host="$root/build/bin/zkapp"
example="$root/examples/hello.zk"
if [ -x "$host" ] && [ -f "$example" ]; then
  exec "$host" "$example"
fi
echo
echo "Built everything into build/. There is no host program yet, so no example"
echo "runs yet: so far Zelk has its platform layer, the value model and the first"
echo "compiler stages of its run-time library, the numeric library and the parser"
echo "engine (see README.md). Run scripts/test.sh to run their tests."
