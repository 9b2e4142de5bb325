# The desktop of the smoke tests, sourced by them: a virtual X server on a
# free display, and the clean-up that ends it and the application under
# test whatever way the test ends.
#
# Before sourcing, the test sets SMOKE (its name in messages). Then:
#   need_tools TOOL...  exits 77 (skipped) when one of them is missing;
#   fail TEXT...        reports on standard error and exits 1;
#   start_xvfb          starts Xvfb in the current folder and exports
#                       DISPLAY; the test keeps its application's process
#                       ID in APP_PID so that the clean-up ends it too.

need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$SMOKE skipped: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

fail() {
  echo "$SMOKE: $*" >&2
  exit 1
}

XVFB_PID=
APP_PID=
smoke_cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
}
trap smoke_cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3. A server
# can report a number and then not answer (another server of a test running
# beside took that display meanwhile): such a one is ended and another
# started, ten times at most.
start_xvfb() {
  local number attempt
  for attempt in $(seq 10); do
    rm -f display.txt
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt 2>xvfb.log &
    XVFB_PID=$!
    for _ in $(seq 400); do
      [ -s display.txt ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    number=$(tr -dc '0-9' <display.txt 2>/dev/null)
    if [ -n "$number" ]; then
      for _ in $(seq 50); do
        if DISPLAY=":$number" xwininfo -root >/dev/null 2>&1; then
          export DISPLAY=":$number"
          return
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
      done
    fi
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    sleep 0.5
  done
  fail "no Xvfb display answers; the last one said: $(cat xvfb.log)"
}
