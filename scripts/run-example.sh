#!/usr/bin/env bash
# The main job: installs the packages, builds everything, and runs the
# example application (examples/report: a text report over files) with the
# main host, from the project file that the build wrote:
#
#   zkapp /BATCH /p<build>/examples/report.prj -- FILE...
#
# The report lists lines, words, bytes and the longest line of each file and
# the totals; a file that cannot be read is named below the table, and the
# number of such files is the host's exit code. Extra arguments name the
# files to report on (default: the README and the example's own sources).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZELK_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

host="$build/bin/zkapp"
project="$build/examples/report.prj"
if [ "$#" -eq 0 ]; then
  set -- README.md examples/report/report.zlk examples/report/main.zlk
fi
cd "$root"
echo "\$ zkapp /BATCH /p$project -- $*"
status=0
"$host" /BATCH "/p$project" -- "$@" || status=$?
echo "(exit code $status)"
