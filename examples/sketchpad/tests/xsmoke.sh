#!/usr/bin/env bash
# The sketch pad on a desktop: a virtual X server on a free display, the
# application started as a user would start it, its captioned window
# mapped there at the description's size with its colour buttons drawn,
# then the program told to end.
#
#   xsmoke.sh ZKAPP PROJECT WORK_DIR
#
# Exits 77 (skipped) when Xvfb, xwininfo, xwd or the netpbm tools are
# missing (scripts/install-deps.sh installs them).
set -u

ZKAPP=$1
PROJECT=$2
WORK=$3
CAPTION="Zelk Sketchpad"

SMOKE="sketchpad smoke test"
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/xvfb.sh"
need_tools Xvfb xwininfo xwd xwdtopnm pamcut pnmtoplainpnm

rm -rf "$WORK"
mkdir -p "$WORK/windows" || fail "cannot make $WORK"
cd "$WORK" || fail "cannot enter $WORK"

start_xvfb

env -u ZELK_DISPLAY ZELK_WINDIR="$WORK/windows" "$ZKAPP" /HIDE "/p$PROJECT" -- sketch.txt >app.out 2>app.err &
APP_PID=$!

window=
for _ in $(seq 150); do
  window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$CAPTION\"" | awk '{print $1}' | head -n 1)
  if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable"; then
    break
  fi
  window=
  kill -0 "$APP_PID" 2>/dev/null || fail "zkapp ended before its window was mapped: $(cat app.err)"
  sleep 0.1
done
[ -n "$window" ] || fail "no mapped window captioned '$CAPTION' on $DISPLAY: $(cat app.err)"
# The X window is the whole window of the description, frame and caption
# drawn by the window layer itself: the description's 440 x 430 and the
# menu bar's 19 rows, by which the window grows to keep its client area.
info=$(xwininfo -id "$window")
width=$(echo "$info" | sed -n 's/^ *Width: *\([0-9]*\).*/\1/p')
height=$(echo "$info" | sed -n 's/^ *Height: *\([0-9]*\).*/\1/p')
[ "$width x $height" = "440 x 449" ] || fail "the window is $width x $height, not 440 x 449"

# The tool bar's controls are drawn on the desktop too: the middle pixels
# of the red and the purple colour buttons show their images. The client
# area starts 4 pixels right of the window's corner and 42 below it (under
# the caption and the menu bar); the buttons' middles are at (42, 16) and
# (146, 16) in it. The presenter puts the pixels shortly after the window
# appears.
pixel() {
  xwd -silent -id "$window" 2>/dev/null | xwdtopnm 2>/dev/null |
    pamcut -left "$1" -top "$2" -width 1 -height 1 2>/dev/null | pnmtoplainpnm 2>/dev/null |
    sed -n '4,$p' | tr -s ' \n' '  ' | sed 's/^ *//; s/ *$//'
}
shown=
for _ in $(seq 50); do
  shown="$(pixel 46 58) / $(pixel 150 58)"
  [ "$shown" = "220 20 20 / 130 40 160" ] && break
  sleep 0.1
done
[ "$shown" = "220 20 20 / 130 40 160" ] || fail "the colour buttons show '$shown', not '220 20 20 / 130 40 160'"

# SIGTERM ends the application with the script's exit code (0).
kill -TERM "$APP_PID"
for _ in $(seq 100); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "zkapp did not end on SIGTERM"
wait "$APP_PID"
code=$?
APP_PID=
[ "$code" -eq 0 ] || fail "zkapp ended with $code: $(cat app.err)"
echo "sketchpad smoke test passed: window $window captioned '$CAPTION' on $DISPLAY"
exit 0
