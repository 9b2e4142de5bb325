#!/usr/bin/env bash
# Runs the database benchmark three ways on the same rows and checks that
# they agree: a Zelk script on sqlconn run by zkapp, C++ on unixODBC
# directly (both on the hermetic rig of tests/odbc, through odbc_rig_exec)
# and sqlite3's own C API. Every way inserts N rows with bound parameters
# in one transaction and fetches them back; each must answer N rows and the
# checksum `bench_odbc expect N` computes, or the run fails. Prints the
# table of times (the median of the runs of each way) and of their ratios to
# the sqlite3 C API and writes it as Markdown.
#
# Usage: bench/odbc/run.sh [--rows N] [--runs R] [--build DIR] [--out FILE]
#   --rows N     rows per way (default 20000)
#   --runs R     runs of every way, each on a fresh database (default 3)
#   --build DIR  the build tree with zkapp, zkpack, SqlLink, odbc_rig_exec
#                and bench_odbc (default build/); missing targets are built
#   --out FILE   the Markdown table (default bench/results/odbc.md)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/bench/odbc"
rows=20000
runs=3
build="$root/build"
out="$root/bench/results/odbc.md"
while [ $# -gt 0 ]; do
  case "$1" in
    --rows) rows="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "usage: $0 [--rows N] [--runs R] [--build DIR] [--out FILE]" >&2; exit 2 ;;
  esac
done
for number in "$rows" "$runs"; do
  case "$number" in
    '' | *[!0-9]* | 0) echo "run.sh: --rows and --runs take a positive number" >&2; exit 2 ;;
  esac
done

bin="$build/bin"
tools=(zkapp zkpack odbc_rig_exec bench_odbc)
for tool in "${tools[@]}"; do
  if [ ! -x "$bin/$tool" ] || [ ! -e "$bin/sqllink.so" ]; then
    cmake --build "$build" -j6 --target "${tools[@]}" SqlLink sqlconn >/dev/null || exit 1
    break
  fi
done

work="$(mktemp -d /tmp/zelk-bench-odbc-XXXXXX)" || exit 1
trap 'rm -rf "$work"' EXIT
cp "$here/bench_odbc.zk" "$work/bench_odbc.zlk"
(cd "$work" && "$bin/zkpack" project bench_odbc.prj bench_odbc.zlk >/dev/null) || exit 1

# Each run of a way writes a file of its own (NAME.txt, NAME.err); a way
# that fails shows its errors and fails the run.
run_way() {
  local name="$1"
  shift
  if ! (cd "$work" && timeout 300 "$@" >"$work/$name.txt" 2>"$work/$name.err"); then
    echo "run.sh: the $name way failed:" >&2
    cat "$work/$name.txt" "$work/$name.err" >&2
    exit 1
  fi
}
# field FILE WAY KEY: the value after KEY on the line of WAY in FILE.
field() {
  awk -v way="$2" -v key="$3" '$1 == "way" && $2 == way { for (i = 3; i < NF; i += 2) if ($i == key) print $(i + 1) }' "$1"
}
run_way expect "$bin/bench_odbc" expect "$rows"
expected_rows="$(field "$work/expect.txt" expect rows)"
expected_check="$(field "$work/expect.txt" expect check)"
# Every way's runs take turns, so that a change of the machine's load falls
# on all of them alike.
for run in $(seq "$runs"); do
  run_way "zelk-$run" "$bin/odbc_rig_exec" ZELK_DISPLAY=headless -- "$bin/zkapp" /BATCH /pbench_odbc.prj "$rows"
  run_way "odbc-$run" "$bin/odbc_rig_exec" -- "$bin/bench_odbc" odbc "$rows"
  run_way "sqlite-$run" "$bin/bench_odbc" sqlite "$rows"
done
for run in $(seq "$runs"); do
  for way in zelk zelk-fetch odbc sqlite; do
    file="$work/${way%-fetch}-$run.txt"
    got_rows="$(field "$file" "$way" rows)"
    got_check="$(field "$file" "$way" check)"
    if [ "$got_rows" != "$expected_rows" ] || [ "$got_check" != "$expected_check" ]; then
      echo "run.sh: run $run of the $way way answered rows '$got_rows' check '$got_check'," \
           "expected rows $expected_rows check $expected_check" >&2
      cat "$file" "${file%.txt}.err" >&2
      exit 1
    fi
  done
done

# median WAY KEY: the median of KEY over the runs of WAY ("-" stays "-").
median() {
  for run in $(seq "$runs"); do field "$work/${1%-fetch}-$run.txt" "$1" "$2"; done |
    sort -g | awk '{ v[NR] = $1 } END { if (v[1] == "-") print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
base_insert="$(median sqlite insert)"
base_fetch="$(median sqlite fetch)"
odbc_insert="$(median odbc insert)"
odbc_fetch="$(median odbc fetch)"
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b + 0 <= 0) print "-"; else printf "%.2f", a / b }'
}
row() {
  local label="$1" way="$2"
  local insert fetch
  insert="$(median "$way" insert)"
  fetch="$(median "$way" fetch)"
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$insert" "$fetch" "$(ratio "$insert" "$base_insert")" \
    "$(ratio "$fetch" "$base_fetch")" "$(ratio "$insert" "$odbc_insert")" "$(ratio "$fetch" "$odbc_fetch")"
}
table="$(
  echo "| way | insert ms | fetch ms | insert / sqlite3 C | fetch / sqlite3 C | insert / ODBC C++ | fetch / ODBC C++ |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  row "Zelk script on sqlconn, Exec into an SQLResult" zelk
  row "Zelk script on sqlconn, Prepare, BindColumn, Fetch" zelk-fetch
  row "C++ on unixODBC (SQLPrepare once, bound columns)" odbc
  row "sqlite3 C API (prepared statement)" sqlite
)"
echo "$rows rows, $runs runs of each way: all fetched $expected_rows rows, checksum $expected_check"
echo "$table"

# An empty build type is the project's default.
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
build_type="${build_type:-RelWithDebInfo}"
# A section "## Where the time goes" of an earlier table is written by hand
# (instruction counts, which do not change with the load); it is kept.
notes=""
[ -f "$out" ] && notes="$(sed -n '/^## Where the time goes/,$p' "$out")"
mkdir -p "$(dirname "$out")"
{
  echo "# Database: inserts with bound parameters and fetching them back"
  echo
  echo "\`bench/odbc/run.sh --rows $rows --runs $runs\`: row i of 1..$rows is (i, i × 0.25, \"row i\")"
  echo "in a table \`(id integer primary key, value double, name varchar(40))\`,"
  echo "inserted with three bound parameters in one transaction (one commit),"
  echo "then all rows fetched back in id order; every run of every way answered"
  echo "$expected_rows rows and the checksum $expected_check over id, value and text of every row."
  echo
  echo "- The Zelk script (\`bench/odbc/bench_odbc.zk\`, run by \`zkapp\`) calls"
  echo "  \`OdbcStmt::Exec\` with a Vector of the three values for every row, after"
  echo "  \`SetOption(SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF)\`, then \`OdbcDs::Commit\`;"
  echo "  each \`Exec\` prepares its text, binds and executes. It fetches once by"
  echo "  \`Exec\` of the query into an \`SQLResult\` and once by \`Prepare\`,"
  echo "  \`BindColumn\` and \`Fetch\`; each time it folds the checksum over the rows"
  echo "  after its clock has stopped (the native ways fold while they fetch, a few"
  echo "  instructions a row)."
  echo "- C++ on unixODBC (\`bench_odbc odbc\`) prepares once, binds the three"
  echo "  parameters to its own variables, calls \`SQLExecute\` per row and"
  echo "  \`SQLEndTran\`, then \`SQLFetch\` into three bound columns."
  echo "- Both go through the driver manager to the SQLite ODBC driver on the"
  echo "  hermetic rig of \`tests/odbc\` (a SQLite file in a temporary folder)."
  echo "- sqlite3's C API (\`bench_odbc sqlite\`) prepares once and binds, steps"
  echo "  and resets per row between \`begin\` and \`commit\`, then steps through"
  echo "  the query, on a SQLite file in a temporary folder of its own, with"
  echo "  \`synchronous = normal\` as the ODBC driver sets it on its connections."
  echo
  echo "Times are wall-clock milliseconds, the median of $runs runs (the script's"
  echo "from \`Clock()\`, to the millisecond); the ways' runs took turns, each on a"
  echo "fresh database."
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
