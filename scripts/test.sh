#!/usr/bin/env bash
# Runs every test: installs the packages, builds into build/ and runs CTest
# there, then builds with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs CTest again. Exits nonzero when anything failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/install-deps.sh" || exit 1

# Sanitizer findings fail the test that shows them.
# The fault dispatch of the platform installs its own SIGSEGV handler and
# hands what it does not serve on to the sanitizer's.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}:allow_user_segv_handler=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-system-libraries.supp:print_suppressions=0}"

status=0
run_suite() {
  local name="$1" build="$2"
  shift 2
  echo "=== $name: configure and build in $build"
  if ! cmake -S "$root" -B "$build" "$@"; then
    echo "=== $name: CONFIGURE FAILED" >&2
    status=1
    return
  fi
  if ! cmake --build "$build" -j"$jobs"; then
    # Still run the tests that did build: their results tell more.
    echo "=== $name: BUILD FAILED" >&2
    status=1
  fi
  echo "=== $name: tests"
  if ! ctest --test-dir "$build" -j"$jobs" --output-on-failure; then
    echo "=== $name: TESTS FAILED" >&2
    status=1
  fi
}

run_suite "plain build" "$root/build"
run_suite "sanitizer build" "$root/build-asan" -DZELK_SANITIZE=ON

if [ "$status" -eq 0 ]; then
  echo "=== all tests passed"
else
  echo "=== some builds or tests failed" >&2
fi
exit "$status"
