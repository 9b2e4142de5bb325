#!/usr/bin/env bash
# Runs the cross-language suite of bench/suite: every program in Lua 5.4,
# LuaJIT, Python 3 and Zelk (interpreted, and as native code), several
# times each; checks that every run printed the same checksum line (the
# first line of its output); prints a table of median times and of each
# peer's time over interpreted Zelk's, and a table of the peak memory of
# every run (the largest resident set of the process, as /usr/bin/time
# reports it); writes both tables as Markdown and a bar chart of the ratios
# as PNG into bench/results/.
#
# Usage: bench/run-suite.sh [--runs N] [--callgrind] [--out FILE] [PROGRAM...]
#   --callgrind  also counts the instructions of the Zelk runs (valgrind
#                --tool=callgrind), a figure that does not depend on load.
#   --out FILE   the Markdown table goes to FILE (default results/suite.md).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
suite="$root/bench/suite"
results="$root/bench/results"
build="$root/build-bench"
runs=3
callgrind=0
table="$results/suite.md"
programs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    --out) table="$2"; shift 2 ;;
    *) programs+=("$1"); shift ;;
  esac
done
[ ${#programs[@]} -eq 0 ] && programs=(fib loops mandel strings vectors objects serial methods series indexing tak)

"$root/scripts/install-deps.sh" || exit 1
if ! command -v lua5.4 >/dev/null || ! command -v luajit >/dev/null || ! command -v gnuplot >/dev/null ||
   ! command -v bc >/dev/null || [ ! -x /usr/bin/time ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -q lua5.4 luajit gnuplot-nox bc time >/dev/null || exit 1
fi
# ZKBENCH names an already built runner (a build of another tree, say).
zkbench="${ZKBENCH:-}"
if [ -z "$zkbench" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i386.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
  cmake --build "$build" -j"$(nproc)" --target zkbench >/dev/null || exit 1
  zkbench="$build/bin/zkbench"
fi
mkdir -p "$results"

languages=(lua luajit python zelk zelk-native)
command_for() {  # language program -> the command line
  case "$1" in
    lua) echo "lua5.4 $suite/$2.lua" ;;
    luajit) echo "luajit $suite/$2.lua" ;;
    python) echo "python3 $suite/$2.py" ;;
    zelk) echo "$zkbench $suite/$2.zk" ;;
    zelk-native) echo "$zkbench --native $suite/$2.zk" ;;
  esac
}

# Median wall-clock seconds of the runs, or "n/a" when a run failed,
# followed by the median peak resident set in KB; the first output line of
# the first run goes to $checksum_file.
time_runs() {
  local cmd="$1" checksum_file="$2" times=() memory=() i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s.%N)
    if ! /usr/bin/time -f %M -o "$checksum_file.rss" $cmd > "$checksum_file.out" 2>"$checksum_file.err"; then
      echo "n/a n/a"
      return
    fi
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
    memory+=("$(tail -n 1 "$checksum_file.rss")")
    [ $i -eq 0 ] && head -n 1 "$checksum_file.out" > "$checksum_file"
  done
  median_of() { sort -g | awk -v f="$1" '{a[NR]=$1} END {printf f "\n", (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
  echo "$(printf '%s\n' "${times[@]}" | median_of '%.3f') $(printf '%s\n' "${memory[@]}" | median_of '%.0f')"
}

status=0
declare -A median peak
work="$(mktemp -d)"
for program in "${programs[@]}"; do
  reference=""
  for language in "${languages[@]}"; do
    read -r median[$program,$language] peak[$program,$language] \
      <<< "$(time_runs "$(command_for "$language" "$program")" "$work/$program.$language")"
    if [ "${median[$program,$language]}" = "n/a" ]; then
      echo "$program/$language: did not run ($(head -c 200 "$work/$program.$language.err" | tr '\n' ' '))" >&2
      continue
    fi
    line="$(cat "$work/$program.$language")"
    if [ -z "$reference" ]; then
      reference="$line"
    elif [ "$line" != "$reference" ]; then
      echo "$program/$language: checksum \"$line\" differs from \"$reference\"" >&2
      status=1
    fi
  done
  echo "$program: ${reference}" >&2
done

ratio() {  # peer zelk -> peer / zelk
  if [ "$1" = "n/a" ] || [ "$2" = "n/a" ]; then echo "n/a"; else echo "$1 / $2" | bc -l | xargs printf '%.2f'; fi
}
megabytes() {  # KB -> MB with one decimal
  if [ "$1" = "n/a" ]; then echo "n/a"; else echo "$1 / 1024" | bc -l | xargs printf '%.1f'; fi
}
{
  echo "| program | Lua 5.4 s | LuaJIT s | Python 3 s | Zelk s | Zelk native s | Lua 5.4 / Zelk | LuaJIT / Zelk | Python / Zelk | Lua 5.4 / Zelk native |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for program in "${programs[@]}"; do
    l="${median[$program,lua]}" j="${median[$program,luajit]}" p="${median[$program,python]}"
    z="${median[$program,zelk]}" n="${median[$program,zelk-native]}"
    echo "| $program | $l | $j | $p | $z | $n | $(ratio "$l" "$z") | $(ratio "$j" "$z") | $(ratio "$p" "$z") | $(ratio "$l" "$n") |"
  done
  means=()
  for pair in "lua zelk" "luajit zelk" "python zelk" "lua zelk-native"; do
    read -r peer own <<< "$pair"
    means+=("$(for program in "${programs[@]}"; do ratio "${median[$program,$peer]}" "${median[$program,$own]}"; echo; done |
      awk '$1 != "n/a" && $1 > 0 {s += log($1); n++} END {if (n) printf "%.2f", exp(s / n); else printf "n/a"}')")
  done
  echo "| **geometric mean** | | | | | | ${means[0]} | ${means[1]} | ${means[2]} | ${means[3]} |"
  echo
  echo "Peak memory (largest resident set) in MB:"
  echo
  echo "| program | Lua 5.4 | LuaJIT | Python 3 | Zelk | Zelk native | Zelk / Lua 5.4 |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  for program in "${programs[@]}"; do
    l="${peak[$program,lua]}" z="${peak[$program,zelk]}"
    echo "| $program | $(megabytes "$l") | $(megabytes "${peak[$program,luajit]}") | $(megabytes "${peak[$program,python]}") |" \
      "$(megabytes "$z") | $(megabytes "${peak[$program,zelk-native]}") | $(ratio "$z" "$l") |"
  done
} > "$table"

if [ "$callgrind" -eq 1 ]; then
  {
    echo
    echo "| program | Zelk instructions | Zelk native instructions |"
    echo "|---|---:|---:|"
    for program in "${programs[@]}"; do
      counts=()
      for mode in "" "--native"; do
        counts+=("$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$zkbench" $mode "$suite/$program.zk" 2>&1 >/dev/null |
          sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | head -n 1)")
      done
      echo "| $program | ${counts[0]} | ${counts[1]} |"
    done
  } >> "$table"
fi
cat "$table"

# The chart: each peer's time over interpreted Zelk's, per program.
data="$work/ratios.dat"
for program in "${programs[@]}"; do
  printf '%s' "$program"
  for language in lua luajit python zelk-native; do
    printf ' %s' "$(ratio "${median[$program,$language]}" "${median[$program,zelk]}" | sed 's#n/a#0#')"
  done
  echo
done > "$data"
gnuplot <<GNUPLOT
set terminal png size 900,480
set output "${table%.md}-ratios.png"
set title "Time of each peer over interpreted Zelk's (below 1: the peer is faster)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set logscale y
set ylabel "peer time / Zelk time"
set xtics nomirror
set key top left
plot "$data" using 2:xtic(1) title "Lua 5.4", "" using 3 title "LuaJIT", "" using 4 title "Python 3", "" using 5 title "Zelk native code"
GNUPLOT
rm -rf "$work"
exit $status
