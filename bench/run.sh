#!/usr/bin/env bash
# Measures kova-check on Linux: user-space instructions of a whole run and of
# one dialogue pass (callgrind), system calls per pass (strace), and wall time
# (hyperfine). Uses kova-check-avx, the same program with a fake Intel processor
# at the seam, so that it runs on any host. Prints a table of figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
if [ "$build" = build/bench ]; then
  cmake --preset bench > /dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
cmake --build "$build" --target kova-check-avx empty_program > /dev/null
exe="$build/kova-check-avx"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

instructions() {  # command... < stdin : total user-space instructions
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" > /dev/null 2>&1 || true
  grep -E '^summary:|^totals:' "$tmp/cg.out" | head -1 | awk '{print $2}'
}

printf 'OK\n' > "$tmp/ok1"
{ for i in $(seq 1 10); do printf 'no\n'; done; printf 'OK\n'; } > "$tmp/ok11"

empty=$(instructions "$build/bench/empty_program" < /dev/null)
one=$(instructions "$exe" < "$tmp/ok1")
eleven=$(instructions "$exe" < "$tmp/ok11")
per_pass=$(( (eleven - one) / 10 ))
echo "instructions, empty program (same link):   $empty"
echo "instructions, whole run answered OK:       $one  (ratio $(awk "BEGIN{printf \"%.3f\", $one/$empty}"))"
echo "instructions per dialogue pass (6w + 1r):  $per_pass"

syscalls() {  # label, stdin redirection handled by caller
  strace -f -e trace=read,write,lseek,pread64,pwrite64 -o "$tmp/st" "$@" > "$tmp/out" 2>/dev/null || true
  echo "reads $(grep -c '^[0-9]* *read(0' "$tmp/st" || true), writes $(grep -c '^[0-9]* *write(1' "$tmp/st" || true), seeks $(grep -c 'lseek(0' "$tmp/st" || true)"
}
printf 'no\nOK\n' > "$tmp/two"
echo "system calls, stdin file, 2 passes:        $(syscalls "$exe" < "$tmp/two")"
echo "system calls, stdin pipe, 2 passes:        $(cat "$tmp/two" | syscalls "$exe")"

if command -v hyperfine > /dev/null; then
  # hyperfine runs the command through a shell and subtracts the shell's own time.
  hyperfine --warmup 5 --runs 200 "$exe < $tmp/ok1" --export-markdown "$tmp/hf.md" > /dev/null 2>&1 \
    && sed -n '3p' "$tmp/hf.md" | awk -F'|' '{print "wall time of a whole run (hyperfine):      " $3}'
fi
