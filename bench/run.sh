#!/usr/bin/env bash
# Measures kova-check on Linux and prints the figures of its performance
# table: user-space instructions of a whole run and of one dialogue pass
# (callgrind), the system calls of a whole run and of one pass (strace), the
# largest inclusive costs of a whole run (callgrind_annotate), and wall time
# (hyperfine, when installed), and two ratios of wall time from interleaved
# spawns (bench/interleaved_spawns.c), medians: a whole run to the empty
# program, and a dialogue pass to its floor (bench/pass_floor.c). Uses kova-check-avx, the same program with a
# fake Intel processor at the seam, so that it runs on any host.
#
#   bash bench/run.sh [build folder]    (default: the Release preset "bench")
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
if [ "$build" = build/bench ]; then
  cmake --preset bench > /dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
cmake --build "$build" --target kova-check-avx empty_program pass_floor interleaved_spawns > /dev/null
exe="$build/kova-check-avx"
empty="$build/bench/empty_program"
pass_floor="$build/bench/pass_floor"
spawns="$build/bench/interleaved_spawns"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Standard input of a run of n passes: n-1 answers "no", then "OK".
answers() {
  local n=$1 i
  for ((i = 1; i < n; i++)); do printf 'no\n'; done
  printf 'OK\n'
}
answers 1 > "$tmp/ok1"
answers 3 > "$tmp/ok3"
answers 11 > "$tmp/ok11"
answers 100000 > "$tmp/ok100000"

# Total user-space instructions of a command (all threads); standard input is
# the caller's, standard output goes to /dev/null (a character device).
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" > /dev/null 2>&1 || true
  grep -E '^summary:|^totals:' "$tmp/cg.out" | head -1 | awk '{print $2}'
}

# "name count" lines of every system call of a command (with -f first: and
# of its threads); standard output goes to a new file, standard input is the
# caller's.
syscall_counts() {
  rm -f "$tmp/out"
  strace -c -U name,calls -o "$tmp/sc" "$@" > "$tmp/out" 2> /dev/null || true
  awk 'NF == 2 && $1 != "syscall" && $1 != "total" && $2 ~ /^[0-9]+$/ {print $1, $2}' "$tmp/sc" | sort
}

# Per-name differences "a - b", divided by d, of two syscall_counts lists.
difference() {
  join -a1 -a2 -e0 -o 0,1.2,2.2 "$1" "$2" | awk -v d="$3" '$2 != $3 {printf "%s %g\n", $1, ($2 - $3) / d}'
}

floor=$(instructions "$empty" < /dev/null)
one=$(instructions "$exe" < "$tmp/ok1")
eleven=$(instructions "$exe" < "$tmp/ok11")
per_pass=$(((eleven - one) / 10))
above=$((one - floor))

echo "== Instructions (callgrind, user space, all threads; standard output /dev/null)"
printf '%-58s %10s   %s\n' "figure" "now" "target"
printf '%-58s %10s   %s\n' "per dialogue pass (six writes, one read; 11 passes - 1, /10)" "$per_pass" "<= 2,500"
printf '%-58s %10s\n' "whole run answered OK" "$one"
printf '%-58s %10s\n' "empty C program linked the same way (the floor)" "$floor"
printf '%-58s %10s   %s\n' "whole run answered OK minus the floor" "$above" "<= 30,000"
echo

echo "== System calls of a whole run answered OK (strace -f -c; standard input a file, output a file)"
syscall_counts -f "$exe" < "$tmp/ok1" > "$tmp/run.calls"
syscall_counts -f "$empty" < /dev/null > "$tmp/floor.calls"
total_run=$(awk '{s += $2} END {print s}' "$tmp/run.calls")
total_floor=$(awk '{s += $2} END {print s}' "$tmp/floor.calls")
echo "total $total_run (target <= 45); the empty program's $total_floor; beyond the empty program's $((total_run - total_floor))"
join -a1 -a2 -e0 -o 0,1.2,2.2 "$tmp/run.calls" "$tmp/floor.calls" |
  awk '{printf "  %-18s %4d   (empty program %d)\n", $1, $2, $3}'
echo "  (the control thread's own rseq, set_robust_list, rt_sigprocmask and poll count only when"
echo "   it has run before the process ends)"
echo

echo "== System calls of one dialogue pass (main thread, 3 passes - 1 pass, /2)"
for input in file pipe; do
  for n in 1 3; do
    if [ "$input" = file ]; then
      syscall_counts "$exe" < "$tmp/ok$n" > "$tmp/pass$n.calls"
    else
      cat "$tmp/ok$n" | syscall_counts "$exe" > "$tmp/pass$n.calls"
    fi
  done
  printf '  standard input a %-4s, output a file: %s\n' "$input" \
    "$(difference "$tmp/pass3.calls" "$tmp/pass1.calls" 2 | tr '\n' ' ')"
done
echo "  (target: standard input a file: 6 write, 1 read, 1 lseek; a pipe reads one byte at a time)"
echo

# The loader's own start-up, which the empty program pays as well, is left
# out; its lazy binding of each C library function at the first call is not
# (_dl_runtime_resolve: about 700 instructions per function).
echo "== Largest inclusive costs of a whole run answered OK (callgrind_annotate --inclusive=yes)"
valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$exe" < "$tmp/ok1" > /dev/null 2>&1 || true
callgrind_annotate --inclusive=yes "$tmp/cg.out" 2> /dev/null |
  awk '/file:function/ {on = 1; next}
       on && NF >= 3 && $1 ~ /^[0-9,]+$/ && $0 !~ /\?\?\?:0x/ && ($0 !~ /\.\/elf\/|ld-linux/ || $0 ~ /dl-trampoline/)' |
  sed -E 's/ \[[^]]*\]$//; s/ \[clone [^]]*\]//g; s/dl-trampoline.h:_dl_runtime_resolve_xsave/& (lazy binding)/' |
  head -15 | cut -c1-150
echo

if command -v hyperfine > /dev/null; then
  # hyperfine runs the command through a shell and subtracts the shell's own time.
  hyperfine --warmup 5 --runs 200 "$exe < $tmp/ok1" --export-markdown "$tmp/hf.md" > /dev/null 2>&1 &&
    sed -n '3p' "$tmp/hf.md" | awk -F'|' '{print "== Wall time of a whole run (hyperfine, ms): " $3}'
fi

# Wall-time ratios: each pair of programs spawned in turn (A, B, A, B, ...),
# standard output to /dev/null, the medians compared.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
micro() { awk -v a="$1" 'BEGIN {printf "%.1f", a / 1000}'; }
echo "== Wall time, interleaved spawns, medians (standard output /dev/null)"
printf '%-58s %10s   %s\n' "figure" "now" "target"
read -r run_ns empty_ns < <("$spawns" 500 "$tmp/ok1" "$exe" /dev/null "$empty")
printf '%-58s %10s   %s\n' "whole run answered OK / empty static C program (500 each)" "$(ratio "$run_ns" "$empty_ns")" "<= 1.12"
printf '%-58s %10s\n' "  whole run, µs" "$(micro "$run_ns")"
printf '%-58s %10s\n' "  empty static C program, µs" "$(micro "$empty_ns")"
printf '%-58s %10s\n' "  above the empty program, µs" "$(micro $((run_ns - empty_ns)))"
# The floor makes only the system calls of a pass (six record writes, one
# read, one seek back on a file) with the same lengths; 100,000 passes a run,
# so that the start-up of either program is well under a thousandth of it.
read -r passes_ns floor_ns < <("$spawns" 11 "$tmp/ok100000" "$exe" "$tmp/ok100000" "$pass_floor")
printf '%-58s %10s   %s\n' "dialogue pass / its floor (100,000 passes a run, 11 runs each)" "$(ratio "$passes_ns" "$floor_ns")" "<= 1.08"
printf '%-58s %10s\n' "  one pass, ns" "$((passes_ns / 100000))"
printf '%-58s %10s\n' "  one pass of the floor, ns" "$((floor_ns / 100000))"
