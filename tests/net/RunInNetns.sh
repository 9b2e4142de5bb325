#!/bin/sh
# Runs a command in a network, mount and process namespace of its own, so
# that fixed ports meet nothing else, whatever the command started ends
# with it, and names resolve from a hosts file of the test's own.
#
#   RunInNetns.sh [--hosts FILE] [--ping-range "LOW HIGH"] [--] COMMAND [ARG...]
#
# Inside, loopback is up (127.0.0.0/8, so 127.0.0.2 answers too).
# --hosts FILE is bind-mounted over /etc/hosts, with an nsswitch.conf that
# reads hosts from files only: an unknown name fails at once instead of
# waiting for a name server the namespace cannot reach.
# --ping-range sets net.ipv4.ping_group_range of the namespace (a new one
# starts at "1 0": nobody may open ICMP datagram sockets). The user
# namespace names only the groups of its map, so the range is cut to
# them; a range that keeps none of them leaves the new namespace's "1 0"
# (which the kernel would not take from inside: group 1 has no name here).
# The command's exit status is the runner's; 77 means the namespace could
# not be made here.
set -e

if [ "$1" != "--inside" ]; then
  if ! command -v unshare >/dev/null 2>&1; then
    echo "RunInNetns: unshare is missing" >&2
    exit 77
  fi
  if ! unshare --net --mount --pid --fork --mount-proc --map-root-user true 2>/dev/null; then
    echo "RunInNetns: no namespaces here" >&2
    exit 77
  fi
  exec unshare --net --mount --pid --fork --mount-proc --map-root-user "$0" --inside "$@"
fi
shift

hosts=""
range=""
while [ $# -gt 0 ]; do
  case "$1" in
    --hosts) hosts="$2"; shift 2 ;;
    --ping-range) range="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "RunInNetns: no command" >&2
  exit 2
fi

ip link set lo up

if [ -n "$hosts" ]; then
  work=$(mktemp -d)
  # The mount namespace is ours alone: the copies vanish with it.
  mount -t tmpfs tmpfs "$work"
  cp "$hosts" "$work/hosts"
  printf 'hosts: files\nservices: files\n' > "$work/nsswitch.conf"
  mount --bind "$work/hosts" /etc/hosts
  mount --bind "$work/nsswitch.conf" /etc/nsswitch.conf
  # The bound files keep the tmpfs alive; its folder in the real /tmp goes.
  umount -l "$work"
  rmdir "$work"
fi

if [ -n "$range" ]; then
  low=${range% *}
  high=${range#* }
  # The first line of the group map: the first group inside and how many.
  read -r first _ count < /proc/self/gid_map
  last=$((first + count - 1))
  [ "$low" -lt "$first" ] && low=$first
  [ "$high" -gt "$last" ] && high=$last
  if [ "$high" -ge "$low" ]; then
    echo "$low $high" > /proc/sys/net/ipv4/ping_group_range
  fi
fi

exec "$@"
