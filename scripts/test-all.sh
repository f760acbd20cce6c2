#!/usr/bin/env bash
# Builds both platforms (Linux native, Windows cross-built with mingw-w64), then
# runs every test: unit tests, end-to-end tests on Linux, under Wine and under
# qemu processor models, and the sanitizer runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export WINEDEBUG=-all
jobs=$(nproc)

# The Wine prefix is made (or brought up to date) once, before any test, and
# one Wine server serves the whole run: a server that shuts down between two
# programs makes the next one fail to connect.
/usr/lib/wine/wine64 wineboot -u > /dev/null 2>&1 || true
/usr/lib/wine/wineserver -w || true
/usr/lib/wine/wineserver -p || true
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
# Wine's own services start with the first program and live as long as the
# server: start them here, with nothing of a test's pipes to inherit.
/usr/lib/wine/wine64 cmd /c exit < /dev/null > /dev/null 2>&1 || true

cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/windows -j "$jobs"

cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKOVA_WINDOWS_BUILD="$PWD/build/windows" > /dev/null
cmake --build build/linux -j "$jobs"
(cd build/linux && ctest --output-on-failure -j "$jobs" -E '^e2e\.windows')
# Wine now and then loses a program at start-up under load (no output, no
# status of its own); a test file that fails under Wine runs once more, and
# only a second failure counts.
(cd build/linux && ctest --output-on-failure -j "$jobs" -R '^e2e\.windows' --repeat until-pass:2)

# Address and undefined-behaviour sanitizers over the Linux tests.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVA_SANITIZE=ON > /dev/null
cmake --build build/asan -j "$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs" -E '^e2e\.windows')

# The thread sanitizer over the paths where two threads meet: console control
# events against the main thread's statements, and the exit paths.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVA_TSAN=ON > /dev/null
cmake --build build/tsan -j "$jobs"
(cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" \
   -R 'e2e\.linux\.(test_control_events|test_program_stop|test_dialogue)|UnitsTable(Lock|ExitWalk)|PlatformProcessEnd|PlatformLocks|GlobalLock')
