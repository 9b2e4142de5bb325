#!/usr/bin/env bash
# Smoke test of the X presenter.
#
#   smoke.sh ZKAPP ZKPACK SOURCE_DIR WORK_DIR
#
# 1. A headless run of zkapp shows its main window through the project's
#    script and closes it by a UI script step; the window's surface is
#    dumped when it closes.
# 2. The same project runs on a virtual X server: the X window's pixels
#    (xwd, xwdtopnm) must equal that dump, and a click on the close box
#    (xdotool) must end zkapp with code 0.
# 3. A project that cannot be loaded leaves the main window on the display,
#    and zkapp waits for its user (here SIGTERM) instead of ending.
# Exits 77 (skipped) when the X tools are missing.
set -u

ZKAPP=$1
ZKPACK=$2
SOURCE=$3
WORK=$4

SMOKE="x11 smoke test"
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
need_tools Xvfb xwd xwdtopnm ppmtoppm xdotool xwininfo

rm -rf "$WORK"
mkdir -p "$WORK/dump" || fail "cannot make $WORK"
cd "$WORK" || fail "cannot enter $WORK"
"$ZKPACK" project show.prj "$SOURCE/show.zlk" >/dev/null || fail "cannot pack the project"

# ---- 1. headless, closed by the UI script
env -u DISPLAY ZELK_DISPLAY=headless ZELK_UI_SCRIPT="$SOURCE/close.ui" ZELK_DUMP_SURFACES="$WORK/dump" \
  timeout 30 "$ZKAPP" /HIDE /pshow.prj >headless.out 2>headless.err
code=$?
[ "$code" -eq 0 ] || fail "the headless run ended with $code: $(cat headless.err)"
[ "$(cat headless.out)" = "shown" ] || fail "the headless run printed: $(cat headless.out)"
reference=$(ls dump/*-ZELKWINDOWMAIN.ppm 2>/dev/null | head -n 1)
[ -n "$reference" ] || fail "the headless run dumped no surface of the main window"
ppmtoppm <"$reference" >expected.ppm 2>/dev/null || fail "the dump is no PPM image"

# ---- 2. on a virtual X server
start_xvfb

env -u ZELK_DISPLAY "$ZKAPP" /HIDE /pshow.prj >x11.out 2>x11.err &
APP_PID=$!

window=
for _ in $(seq 400); do
  window=$(xdotool search --onlyvisible --class ZELKWINDOWMAIN 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no main window appeared on the display: $(cat x11.err)"

# The presenter puts the pixels shortly after the window appears.
same=
for _ in $(seq 200); do
  if xwd -silent -id "$window" 2>/dev/null | xwdtopnm 2>/dev/null | ppmtoppm >shown.ppm 2>/dev/null &&
     cmp -s shown.ppm expected.ppm; then
    same=1
    break
  fi
  sleep 0.1
done
if [ -z "$same" ]; then
  echo "expected: $(head -c 20 expected.ppm | head -n 2 | tr '\n' ' ')  shown: $(head -c 20 shown.ppm | head -n 2 | tr '\n' ' ')" >&2
  fail "the window on the display differs from the headless surface"
fi

# The close box: the last caption button, inside the sizing frame.
width=$(xwininfo -id "$window" | sed -n 's/^ *Width: *\([0-9]*\).*/\1/p')
[ -n "$width" ] || fail "cannot read the window's width"
xdotool mousemove --window "$window" $((width - 4 - 9)) 13 click 1

for _ in $(seq 400); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$APP_PID" 2>/dev/null; then
  fail "zkapp did not end when its close box was clicked"
fi
wait "$APP_PID"
code=$?
APP_PID=
[ "$code" -eq 0 ] || fail "zkapp ended with $code after its close box: $(cat x11.err)"
[ "$(cat x11.out)" = "shown" ] || fail "zkapp on the display printed: $(cat x11.out)"
# Nothing but the run time's notes of the libraries it loads: no word of a
# display that could not be used.
others=$(grep -v '^Load DLL: ' x11.err)
[ -z "$others" ] || fail "zkapp on the display reported: $others"

# ---- 3. a project that cannot be loaded, on the display: the user sees the
# main window and closes it, so the host waits for that instead of ending
env -u ZELK_DISPLAY "$ZKAPP" /pnothere.prj >missing.out 2>missing.err &
APP_PID=$!
missing=
for _ in $(seq 400); do
  missing=$(xdotool search --class ZELKWINDOWMAIN 2>/dev/null | head -n 1)
  [ -n "$missing" ] && break
  sleep 0.1
done
if [ -z "$missing" ]; then
  xwininfo -root >/dev/null 2>&1 || fail "the virtual X server on $DISPLAY went away before the missing project's run"
  fail "no main window appeared for the missing project: $(cat missing.err)"
fi
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "zkapp did not wait on the display: $(cat missing.err)"
kill -TERM "$APP_PID"
for _ in $(seq 100); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "zkapp did not end on SIGTERM"
wait "$APP_PID"
APP_PID=
grep -q "^Can't open project file nothere.prj" missing.err || fail "no report of the missing project: $(cat missing.err)"

echo "x11 smoke test passed: display $DISPLAY, window $window"
exit 0
