#!/bin/sh
# The broker's scripts end to end, inside the namespaces of RunInNetns.sh
# (its hosts file knows "far" as 127.0.0.2): two real brokers, "near" on
# 127.0.0.1 and "far" on 127.0.0.2, each with its runtime folder and its
# zelk.ini; far's access list written by a script; broker_target as far's
# service. Then, with both brokers ended, a client whose machine runs no
# broker starts one itself.
#
#   RunBrokerScripts.sh ZKAPP ZKPACK ZKBROK TARGET SCRIPTS WORK
set -u
zkapp=$1 zkpack=$2 zkbrok=$3 target=$4 scripts=$5 work=$6
umask 022
rm -rf "$work"
mkdir -p "$work"
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# A machine: its Windows folder with zelk.ini naming its data folder, its
# runtime folder (owner only, as the windows of other processes want).
machine() {
  mkdir -p "$work/$1/windows" "$work/$1/run" "$work/$1/data"
  chmod 700 "$work/$1/run"
  printf '[ZelkInterp]\nZelkDat=%s\n' "$work/$1/data" > "$work/$1/windows/zelk.ini"
}
# Runs a command with the machine's folders, in place of the (sub)shell
# that calls it, so that $! of "on ... &" is the program itself.
on() {
  where=$1
  shift
  exec env ZELK_WINDIR="$work/$where/windows" ZELK_RUNTIME_DIR="$work/$where/run" ZELK_PROCESS_WINDOWS=1 \
    ZELK_DISPLAY=headless "$@"
}
# Packs a script (with the access-list writer before it when asked).
pack() {
  name=$1
  shift
  cat "$@" > "$work/$name.zlk"
  (cd "$work" && "$zkpack" project "$name.prj" "$name.zlk" > /dev/null) || fail "zkpack $name"
}
# Waits up to $2 tenths of a second for the text $3 in the file $1.
wait_for() {
  i=0
  while [ $i -lt "$2" ]; do
    grep -q -- "$3" "$1" 2>/dev/null && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
compare() {
  if ! diff -u "$scripts/$1.out" "$work/$1.txt" >&2; then fail "$1: the output differs"; fi
}

machine near
machine far
pack write_far_list "$scripts/write_access_list.zk" "$scripts/write_far_list.zk"
# The script learns the target program's path from a line of its own.
printf 'global Target = "%s";\n' "$target" > "$work/target.zk"
pack broker_remote "$work/target.zk" "$scripts/broker_remote.zk"
pack broker_autostart "$scripts/broker_autostart.zk"
pack broker_system "$work/target.zk" "$scripts/broker_system.zk"

(cd "$work" && on far "$zkapp" /BATCH /pwrite_far_list.prj -- "$work/far/data/zkacclst.dat") > "$work/write.txt" 2>&1
grep -q "written TRUE" "$work/write.txt" || fail "the access list was not written: $(cat "$work/write.txt")"

on far "$zkbrok" /BATCH 127.0.0.2 > "$work/far.txt" 2>&1 &
far=$!
on near "$zkbrok" /BATCH 127.0.0.1 > "$work/near.txt" 2>&1 &
near=$!
on far "$target" > "$work/target.txt" 2>&1 &
service=$!
wait_for "$work/far/data/zkbrok.log" 100 "Zelk Broker Start at" || fail "the far broker did not start: $(cat "$work/far.txt")"
wait_for "$work/near/data/zkbrok.log" 100 "Zelk Broker Start at" || fail "the near broker did not start: $(cat "$work/near.txt")"
wait_for "$work/target.txt" 100 "ready" || fail "the target did not start"

(cd "$work" && on near "$zkapp" /BATCH /pbroker_remote.prj) > "$work/broker_remote.txt" 2> "$work/broker_remote.err" &
client=$!
# The direct link of the connected pair: the target's side listens on the
# first port of the connectors' range.
linked=0
i=0
while [ $i -lt 100 ] && kill -0 $client 2>/dev/null; do
  if ss -tnH state established 2>/dev/null | grep -q ':32521 '; then
    linked=1
    break
  fi
  sleep 0.1
  i=$((i + 1))
done
wait $client || fail "broker_remote: exit code $? $(cat "$work/broker_remote.err")"
[ $linked = 1 ] || fail "no direct link on port 32521"
compare broker_remote

# The target saw the caller's account and the direct link's port message
# through both brokers.
grep -q "^connect from account bob$" "$work/target.txt" || fail "the target did not see the caller's account"
grep -q "^got 607$" "$work/target.txt" || fail "the target got no port message: $(cat "$work/target.txt")"
# The started program (its output is the far broker's) answered the
# relayed request, which reached it as the later request 505.
grep -q "^got 505$" "$work/far.txt" || fail "the started program saw no 505: $(cat "$work/far.txt")"
farlog=$(tr -d '\r' < "$work/far/data/zkbrok.log")
nearlog=$(tr -d '\r' < "$work/near/data/zkbrok.log")
[ "$(echo "$farlog" | grep -c "Server open Connection #[0-9]* at .* by call from 127.0.0.1$")" = 8 ] ||
  fail "far log: not eight server lines: $farlog"
[ "$(echo "$farlog" | grep -c "Close Connection #")" = 8 ] || fail "far log: not eight close lines"
[ "$(echo "$nearlog" | grep -c "Client open Connection #")" = 10 ] || fail "near log: not ten client lines: $nearlog"
# The wrong password is warned about by the account, once; the request
# without an account is not; the password never shows.
[ "$(echo "$farlog" | grep -c "Error #87")" = 1 ] || fail "far log: not one warning 87: $farlog"
echo "$farlog" | grep -q "WARNING: Error #87: 'bob'" || fail "far log: the warning does not name bob"
echo "$farlog" | grep -q "not-bobs" && fail "far log shows the password"

kill -TERM $near $far
wait $near
[ $? = 0 ] || fail "the near broker's exit code after SIGTERM"
wait $far
[ "$(tail -n 1 "$work/near/data/zkbrok.log" | tr -d "\r")" = "Signal 15" ] || fail "near log: no Signal 15 at the end"
[ "$(tail -n 1 "$work/far/data/zkbrok.log" | tr -d "\r")" = "Signal 15" ] || fail "far log: no Signal 15 at the end"

# No broker here now: the client starts the one beside the main host. It
# listens on every address and so is the far machine's broker too, with the
# list of this machine's data folder.
cp "$work/far/data/zkacclst.dat" "$work/near/data/zkacclst.dat"
kill $service
wait $service 2>/dev/null
on near "$target" > "$work/target2.txt" 2>&1 &
service=$!
wait_for "$work/target2.txt" 100 "ready" || fail "the second target did not start"
# The connector waits 10 s for the started broker's window and then gives
# up with NC_BROKER_ABSENT: a connect that succeeds came within that time.
(cd "$work" && on near PATH=/nonexistent "$zkapp" /BATCH /pbroker_autostart.prj) > "$work/broker_autostart.txt" 2> "$work/broker_autostart.err" || fail "broker_autostart: exit code $?"
compare broker_autostart
started=""
for p in /proc/[0-9]*; do
  [ "$(readlink "$p/exe" 2>/dev/null)" = "$(readlink -f "$zkbrok")" ] && started="$started ${p#/proc/}"
done
[ -n "$started" ] || fail "no broker was started"
for p in $started; do kill -TERM "$p"; done
wait_for "$work/near/data/zkbrok.log" 50 "Signal 15" || true
kill $service 2>/dev/null
wait $service 2>/dev/null

if [ -n "${ZKBROK_PAM_WRAPPER:-}" ] && [ -n "${ZKBROK_PAM_SERVICES:-}" ]; then
  : > "$work/far/data/zkbrok.log"
  : > "$work/near/data/zkbrok.log"
  on far LD_PRELOAD="$ZKBROK_PAM_WRAPPER" PAM_WRAPPER=1 PAM_WRAPPER_SERVICE_DIR="$ZKBROK_PAM_SERVICES" \
    "$zkbrok" /SYSTEM /BATCH 127.0.0.2 > "$work/far_system.txt" 2>&1 &
  far=$!
  on near "$zkbrok" /BATCH 127.0.0.1 > "$work/near_system.txt" 2>&1 &
  near=$!
  on far "$target" > "$work/target3.txt" 2>&1 &
  service=$!
  wait_for "$work/far/data/zkbrok.log" 100 "Zelk Broker Start at" || fail "the /SYSTEM broker did not start"
  wait_for "$work/near/data/zkbrok.log" 100 "Zelk Broker Start at" || fail "the near broker did not start again"
  wait_for "$work/target3.txt" 100 "ready" || fail "the third target did not start"
  (cd "$work" && on near "$zkapp" /BATCH /pbroker_system.prj) > "$work/broker_system.txt" 2> "$work/broker_system.err" ||
    fail "broker_system: exit code $?"
  compare broker_system
  grep -q "^connect from account zkuser$" "$work/target3.txt" || fail "the target did not see zkuser"
  # Only the wrong password is warned about.
  [ "$(tr -d '\r' < "$work/far/data/zkbrok.log" | grep -c "WARNING: Error #87: 'zkuser'")" = 1 ] ||
    fail "far log: not one warning 87 naming zkuser: $(cat "$work/far/data/zkbrok.log")"
  kill -TERM $near $far $service
  wait $near $far $service 2>/dev/null
fi
exit $failed
