#!/usr/bin/env bash
# Configures and builds Zelk (32-bit x86) into build/.
# Extra arguments go to the configure step, e.g. -DCMAKE_BUILD_TYPE=Debug.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZELK_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" "$@"
cmake --build "$build" -j"$(nproc)"
