#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, address sanitizer)
# and runs each for the given number of seconds (default 60), one after the
# other. The corpus of each target grows in fuzz/corpus-<target>/, starting
# from fuzz/seeds/<name>/ where there is one; an input that fails is kept as
# build/fuzz/findings/<target>-crash-... Ends with one line per target:
# executions, corpus size and whether it found anything. Not part of the test
# command.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
case "$seconds" in
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [seconds per target]" >&2; exit 2 ;;
esac

echo "fuzz: building (preset fuzz)" >&2
mkdir -p build/fuzz
cmake --preset fuzz > build/fuzz/configure.log 2>&1 || { cat build/fuzz/configure.log >&2; exit 1; }
cmake --build --preset fuzz >&2

findings=build/fuzz/findings
mkdir -p "$findings"
summary=()
status=0
# One target for each source fuzz/<name>_fuzz.cpp: an executable left in the
# build folder by a target that no longer exists is not run.
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  exe=build/fuzz/fuzz/$name
  corpus=fuzz/corpus-$name
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/${name%_fuzz}" ] && seeds=("fuzz/seeds/${name%_fuzz}")
  log=build/fuzz/$name.log
  echo "fuzz: $name for $seconds s (log: $log)" >&2
  result=ok
  "$exe" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/$name-" \
         "$corpus" "${seeds[@]}" > "$log" 2>&1 || { result="FOUND (see $log)"; status=1; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  summary+=("$(printf '%-20s %12s executions  %6s corpus files  %s' "$name" "${runs:-?}" \
              "$(find "$corpus" -type f | wc -l)" "$result")")
done
printf '%s\n' "${summary[@]}"
exit "$status"
