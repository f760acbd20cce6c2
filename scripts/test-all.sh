#!/usr/bin/env bash
# Builds both platforms (Linux native, Windows cross-built with mingw-w64), then
# runs every test: unit tests, end-to-end tests on Linux, under Wine and under
# qemu processor models, the release archive's checks, and the sanitizer runs.
# Says which phase it is in, and ends with one line per phase: its outcome and
# how long it took. The first phase that fails ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEDEBUG=-all
jobs=$(nproc)

summary=()
phase_name=
own_wineserver=
phase_started=0

run_phase() {  # name, command...
  phase_name=$1
  shift
  phase_started=$SECONDS
  echo "test-all: == $phase_name ($(date +%T))"
  "$@"
  summary+=("$(printf '%-16s passed  %5d s' "$phase_name" $((SECONDS - phase_started)))")
  echo "test-all: == $phase_name passed in $((SECONDS - phase_started)) s"
  phase_name=
}

finish() {
  local status=$?
  if [ -n "$phase_name" ]; then
    summary+=("$(printf '%-16s FAILED  %5d s' "$phase_name" $((SECONDS - phase_started)))")
  fi
  if [ -n "$own_wineserver" ]; then
    /usr/lib/wine/wineserver -k 2>/dev/null || true
  fi
  echo "test-all: summary"
  printf 'test-all:   %s\n' "${summary[@]}"
  if [ "$status" -eq 0 ]; then
    echo "test-all: all passed in $SECONDS s"
  else
    echo "test-all: FAILED (status $status) after $SECONDS s"
  fi
}
trap finish EXIT

install_deps() {
  bash scripts/install-deps.sh
}

# The Wine prefix is made (or brought up to date) once, before any test, and
# one Wine server serves the whole run: a server that shuts down between two
# programs makes the next one fail to connect. A server that has not ended
# within 30 s of the prefix update is a persistent one that was running
# already: it serves this run too, is not waited for (it never ends), and is
# left running at the end.
wine_setup() {
  /usr/lib/wine/wine64 wineboot -u > /dev/null 2>&1 || true
  if timeout 30 /usr/lib/wine/wineserver -w; then
    own_wineserver=yes
  fi
  /usr/lib/wine/wineserver -p || true
  # Wine's own services start with the first program and live as long as the
  # server: start them here, with nothing of a test's pipes to inherit.
  /usr/lib/wine/wine64 cmd /c exit < /dev/null > /dev/null 2>&1 || true
}

build() {  # preset
  cmake --preset "$1" > /dev/null
  cmake --build --preset "$1" -j "$jobs"
}

linux_tests() {
  ctest --preset linux -j "$jobs"
}

# Wine now and then loses a program at start-up under load (no output, no
# status of its own); a test file that fails under Wine runs once more, and
# only a second failure counts (the preset repeats until pass, twice at most).
wine_tests() {
  ctest --preset windows -j "$jobs"
}

# scripts/run.sh leaves standard output to the program, even while installing.
script_checks() {
  python3 tests/scripts/test_run_script.py
  python3 tests/scripts/test_check_layers.py
  python3 tests/scripts/test_environment_table.py
}

# Every #include in src/ points down the layering (README, Layout).
layer_check() {
  python3 scripts/check_layers.py
}

# Two release builds of the current commit in different folders: the same
# bytes, and an executable that carries what a release must.
release_checks() {
  python3 tests/release/test_release.py
}

# Address and undefined-behaviour sanitizers over the Linux tests.
asan_tests() {
  build asan
  ctest --preset asan -j "$jobs"
}

# The thread sanitizer over the paths where two threads meet: console control
# events against the main thread's statements, a processor exception against a
# control event, and the exit paths.
tsan_tests() {
  build tsan
  ctest --preset tsan -j "$jobs" \
   -R 'e2e\.linux\.(test_control_events|test_control_races|test_read_events|test_write_events|test_program_stop|test_dialogue|test_exception_event_race)|UnitsTable(Lock|ExitWalk)|UnitsNodeMarks|PlatformProcessEnd|PlatformLocks|GlobalLock|DriverExceptionContext'
}

run_phase "dependencies" install_deps
run_phase "layering" layer_check
run_phase "wine setup" wine_setup
run_phase "windows build" build windows
run_phase "linux build" build linux
run_phase "linux tests" linux_tests
run_phase "scripts" script_checks
run_phase "wine tests" wine_tests
run_phase "asan" asan_tests
run_phase "tsan" tsan_tests
run_phase "release" release_checks
