#!/usr/bin/env bash
# Installs what is missing, checks the layout of every C++ file, builds, and runs every test: the
# whole suite on the ordinary build (as root, again as an ordinary user that it makes for the
# purpose and removes), the real serial drivers in QEMU guests, the Windows programs under Wine
# (built by scripts/build-windows, which builds what they need once), the validators of the
# desktop entries, the metainfo and the Debian package, the suite again under
# AddressSanitizer+UndefinedBehaviorSanitizer, the serial layer under ThreadSanitizer, the JPEG
# decoder's fuzzer for a bounded time, and each benchmark once, briefly.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
# Whatever the caller's locale: the tools' own marks (appstreamcli's ✔) come out as they are.
export LC_ALL=C.UTF-8
scripts/install-deps test

# First, since it takes a second: every tracked C++ file exactly as .clang-format lays it out.
printf '\n=== %s ===\n' "format"
sources=$(mktemp)
user="" home=""  # the ordinary user of the second pass, when root made one, and its folder
icons=""         # the icons made afresh, to compare with the committed ones
cleanup() {
  rm -f "$sources"
  if [ -n "$icons" ]; then rm -rf "$icons"; fi
  if [ -n "$user" ] && ! userdel "$user"; then echo "check: could not remove the user $user" >&2; fi
  if [ -n "$home" ]; then rm -rf "$home"; fi
}
trap cleanup EXIT
if ! git ls-files -z '*.cpp' '*.h' >"$sources"; then
  echo "check: git cannot list the tracked C++ files (git ls-files, above), so their layout" \
    "cannot be checked" >&2
  exit 1
fi
fix="git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i"
format=0
xargs -0 clang-format --dry-run -Werror <"$sources" || format=$?
case $format in
  0) echo "all C++ files formatted" ;;
  123) echo "check: the files above are not formatted; to format them: $fix" >&2; exit 1 ;;
  *) echo "check: clang-format could not be run (xargs status $format, above)" >&2; exit 1 ;;
esac

jobs=$(nproc)
status=0

section() { printf '\n=== %s ===\n' "$*"; }
configure_and_build() {  # dir, cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}
passed=0 failed=0
runner=()  # what ctest runs under: nothing, or the ordinary user of the second pass
run_ctest() {  # dir, ctest args...
  local dir=$1 log; shift
  log=$(mktemp)
  local rc=0
  "${runner[@]}" ctest --test-dir "$dir" --output-on-failure "$@" | tee "$log" || rc=$?
  [ "$rc" -eq 0 ] || status=1
  # "100% tests passed, 0 tests failed out of 22"
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$summary" ]; then
    local bad total
    bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
    passed=$((passed + total - bad)) failed=$((failed + bad))
  else
    status=1  # no test ran at all
  fi
  rm -f "$log"
}

section "build"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
section "tests"
run_ctest build -j"$jobs" -LE 'e2e|fuzz|driver|windows'
section "end-to-end tests"
run_ctest build -L e2e

# As root (as in CI), the same suites run once more as an ordinary user made for it, on a copy of
# the tree that the user builds, so that a test that passes only for root shows at once.
section "tests and end-to-end tests again, as an ordinary user"
if [ "$(id -u)" -eq 0 ]; then
  home=$(mktemp -d)
  useradd --system --user-group --no-create-home --home-dir "$home" --shell /usr/sbin/nologin \
    "kamera-check-$$"
  user=kamera-check-$$
  mkdir "$home/kamera"
  git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$home/kamera"
  chown -R "$user:" "$home"
  runner=(setpriv --reuid="$user" --regid="$user" --init-groups
          env -i HOME="$home" USER="$user" LOGNAME="$user" PATH="$PATH" LANG=C.UTF-8)
  "${runner[@]}" cmake -S "$home/kamera" -B "$home/kamera/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
  "${runner[@]}" cmake --build "$home/kamera/build" -j"$jobs"
  run_ctest "$home/kamera/build" -j"$jobs" -LE 'e2e|fuzz|driver|windows'
  run_ctest "$home/kamera/build" -L e2e
  runner=()
else
  echo "an ordinary user already ran them above"
fi

section "real serial drivers (8250 UART, ftdi_sio), in QEMU guests side by side"
run_ctest build -L driver -j"$jobs"
section "Windows programs (MinGW-w64), under Wine"
if scripts/build-windows; then
  configure_and_build build -DKAMERA_WINDOWS_BUILD="$root/build-windows"
  run_ctest build -L windows -j2  # each with a Wine and an X server of its own
else
  echo "FAILED: scripts/build-windows"; failed=$((failed + 1)); status=1
fi

section "desktop entries, metainfo, icons and the Debian package"
validated() {  # what, command...: one validator's verdict, counted with the tests
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $what"; failed=$((failed + 1)); status=1; fi
}
validated "desktop entries" desktop-file-validate resources/*.desktop
validated "AppStream metainfo" appstreamcli validate --no-net resources/*.metainfo.xml
icons=$(mktemp -d)
resources/make-icons.sh "$icons"
validated "icons rendered from resources/kamera.svg" diff -r "$icons" resources/icons
deb=$(packaging/build-package build-package)
validated "Debian package" packaging/check-package "$deb"

section "AddressSanitizer + UndefinedBehaviorSanitizer"
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
  -DCMAKE_CXX_FLAGS="$san" -DCMAKE_C_FLAGS="$san" -DCMAKE_EXE_LINKER_FLAGS="$san"
ASAN_OPTIONS=detect_leaks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-asan -j"$jobs" -LE 'e2e|fuzz|driver'

section "ThreadSanitizer: the serial layer"
tsan="-fsanitize=thread -fno-omit-frame-pointer"
configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
  -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_C_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS="$tsan"
# die_after_fork=0: a test forks a child that holds the device lock, which is safe here.
TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp:halt_on_error=1:die_after_fork=0" \
  run_ctest build-tsan -L 'comport|comsetup'

section "fuzzing the JPEG decoder"
configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKAMERA_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
run_ctest build-fuzz -L fuzz

section "benchmarks, once each"
bench/run-all build --quick || status=1

section "all test runs"
echo "check: $passed passed, $failed failed"
exit $status
