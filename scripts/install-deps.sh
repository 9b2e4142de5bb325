#!/usr/bin/env bash
# Installs every Debian package that building and testing Zelk needs, on
# Debian 12 (x86_64), for the 32-bit (i386) build. Idempotent: when everything
# is present it changes nothing and runs no apt-get at all.
set -euo pipefail

# The 32-bit build: compilers with -m32 support, and the 32-bit runtimes of
# AddressSanitizer and UndefinedBehaviorSanitizer for the sanitizer build
# (Debian 12 ships them as lib32asan8 and lib32ubsan1, with gcc-12-multilib).
# GoogleTest comes as sources (/usr/src/googletest) and is built per target.
# bison runs in a test that compares LR(1) state counts with the parser
# engine's; bison and flex are the comparison of the parser benchmark;
# ncompress is the comparison of the packing benchmark. clang and its
# runtime libraries (i386 included) build the libFuzzer target of the
# unserializer. xvfb, x11-apps (xwd), netpbm (xwdtopnm) and xdotool run the
# smoke test of the X presenter.
PACKAGES=(
  cmake
  make
  g++
  g++-multilib
  gcc-12-multilib
  lib32asan8
  lib32ubsan1
  googletest
  bison
  flex
  ncompress
  clang-14
  libclang-rt-14-dev
  xvfb
  x11-apps
  netpbm
  xdotool
  x11-utils
  # runs the examples of the manual (tests/docs)
  python3
  # the POP3 server that the mail extension's client is tested against
  dovecot-core
  dovecot-pop3d
  # the SMTP server of the mail extension's tests
  python3-aiosmtpd
  # uuencode and uudecode, the reference of the mail extension's UU coder
  sharutils
  # the FTP server that systools' FTP connection is tested against
  python3-pyftpdlib
  # the MIME types (glob lists and type files) the shell names files by
  shared-mime-info
  # the viewer that shows compiled HTML help files, and the help compiler
  # (chmcmd) that its test makes a help file with
  xchm
  fp-utils-3.2.2
)
# Packages of the i386 architecture (name:i386) go here as the system grows.
# LAPACK and the BLAS under it serve only as the reference that the numeric
# library's solvers are checked and measured against (tests and bench/); no
# deliverable links them. The run time checks credentials through PAM: its
# development files, and its modules for 32-bit programs (without them
# every check fails). GMP is the reference that the big-number extension's
# kernel is checked and measured against (tests and bench/); bigint.so never
# links it. pixman is only the comparison of the drawing benchmark
# (bench/drawing); no deliverable links it. The X library is linked by the
# presenter zkx11.so alone.
I386_PACKAGES=(
  liblapack-dev:i386
  libgmp-dev:i386
  libblas-dev:i386
  libpam0g-dev:i386
  libpam-modules:i386
  libpixman-1-dev:i386
  libx11-dev:i386
  libgif-dev:i386  # the GIF comparison test and the GIF benchmark only
  libosmesa6-dev:i386  # render3d: off-screen OpenGL into bitmaps and child windows
  libglu1-mesa-dev:i386  # render3d: GLU (quadrics, NURBS, gluLookAt)
  libgl-dev:i386  # render3d's GLX backend for shown top-level windows
  libglx-mesa0:i386
  libgl1-mesa-dri:i386
  unixodbc-dev:i386  # sqlconn: the ODBC driver manager and its installer library
  uuid-dev:i386  # sqlconn: GUID texts
  libsqliteodbc:i386  # the ODBC driver the database tests connect through
  libsqlite3-dev:i386  # the database benchmark's direct comparison
)
# The compression manager of the platform codes GSM 06.10 through libgsm;
# toast and untoast of libgsm-tools are the reference its tests and the GSM
# benchmark compare with. The sound-device layer plays and records real
# cards through ALSA.
PACKAGES+=(libgsm-tools)
I386_PACKAGES+=(
  libgsm1-dev:i386
  libasound2-dev:i386
)
# The codec extension's tests: dcmtk's dump2dcm and dcmcrle make the DICOM
# RLE images its decoder is checked against (ncompress above serves its .Z
# decoder).
PACKAGES+=(dcmtk)
# msexpand of mscompress is the reference the compressed-file expander of
# the platform and the installer's fixture writer are checked against.
PACKAGES+=(mscompress)
# The image-source manager's real backend is SANE; its tests scan from
# SANE's own test backend (in libsane1, which libsane-dev brings).
I386_PACKAGES+=(libsane-dev:i386)

# The platform's logon check goes through PAM (libpam0g-dev:i386 above, its
# i386 modules in libpam-modules:i386); the password module hashes through
# libcrypt, which the sanitizer build links up front.
I386_PACKAGES+=(libcrypt-dev:i386)

# Network tests run in namespaces of their own (tests/net/RunInNetns.sh):
# unshare of util-linux, ip of iproute2; the service look-ups read netbase's
# /etc/services.
PACKAGES+=(util-linux iproute2 netbase)

# The AVI files of the platform's writer are checked with ffprobe, and its
# reader against the raw frames ffmpeg decodes from files of its own.
PACKAGES+=(ffmpeg)

# The broker's account-logon tests run the logon under the PAM wrapper
# (preloaded), with pam_matrix, which it ships, checking accounts of the
# tests' own; the broker links PAM through the run time (libpam0g-dev:i386
# above).
I386_PACKAGES+=(libpam-wrapper:i386)
# socat: the two plain processes the socket benchmark (bench/tcpkit)
# measures the script classes' streams against.
PACKAGES+=(socat)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "install-deps: run as root (or install sudo)" >&2
    exit 1
  fi
fi

is_installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi

missing=()
for package in "${PACKAGES[@]}" "${I386_PACKAGES[@]}"; do
  is_installed "$package" || missing+=("$package")
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The mail servers are only started by the tests, each in a network namespace
# of its own: their system services must not start on installation. A
# policy-rc.d that refuses every start does that with or without systemd; one
# that was there before is left alone.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | "${SUDO[@]}" tee "$policy" >/dev/null
  "${SUDO[@]}" chmod 755 "$policy"
  own_policy=1
fi
remove_policy() { if [ "$own_policy" -eq 1 ]; then "${SUDO[@]}" rm -f "$policy"; fi; }
trap remove_policy EXIT
"${SUDO[@]}" apt-get update
"${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
# Where systemd runs, keep the services from starting at the next boot too.
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
  "${SUDO[@]}" systemctl disable --now dovecot.service dovecot.socket >/dev/null 2>&1 || true
fi
