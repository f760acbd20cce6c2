#!/usr/bin/env bash
# Builds kova-check for Linux and runs it on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/linux --target kova-check > /dev/null
exec build/linux/kova-check
