#!/usr/bin/env bash
# Where the instructions of one dialogue pass go, by source file and line:
# kova-check-avx built for release with line information, run under callgrind
# answered after 1 pass and after 11, the difference divided by 10
# (bench/pass_lines.py). The figures of bench/run.sh come from the same build
# without line information; the two agree within a few instructions.
#
#   bash bench/pass_profile.sh [lines shown, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench-lines
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O3 -g -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O3 -g -DNDEBUG" > /dev/null
cmake --build "$build" --target kova-check-avx > /dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'OK\n' > "$tmp/ok1"
{ for i in $(seq 10); do printf 'no\n'; done; printf 'OK\n'; } > "$tmp/ok11"
for n in 1 11; do
  valgrind --tool=callgrind --dump-instr=yes --callgrind-out-file="$tmp/cg$n" \
    "$build/kova-check-avx" < "$tmp/ok$n" > /dev/null 2>&1 || true
done
python3 bench/pass_lines.py "$tmp/cg1" "$tmp/cg11" 10 "${1:-30}" | sed "s#$PWD/##"
