#!/usr/bin/env bash
# Builds kova-check for Linux and runs it on this terminal. Standard output
# carries the program's bytes and nothing else, so that
#   bash scripts/run.sh | iconv -f CP932 -t UTF-8
# shows only its text: each step writes one progress line to standard error,
# and the installer's and the build's own output go to build/run.log (shown
# on standard error when a step fails).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=build/run.log
: > "$log"

step() {  # description, command...
  local what=$1
  shift
  echo "run.sh: $what" >&2
  if ! "$@" >> "$log" 2>&1; then
    echo "run.sh: $what failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}

step "installing what is missing" bash scripts/install-deps.sh
step "configuring (preset linux)" cmake --preset linux
step "building kova-check" cmake --build --preset linux --target kova-check
exec build/linux/kova-check
