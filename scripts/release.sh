#!/usr/bin/env bash
# Builds the Windows release of kova-check (preset "release": Release,
# stripped, reproducible) and writes dist/kova-check-<version>-win64.zip
# holding kova-check.exe, README.txt and SHA256SUMS. The version comes from
# the file VERSION; every date in the archive from the last commit
# (SOURCE_DATE_EPOCH), so two runs on one commit give the same bytes.
# Progress goes to standard error; the archive's path to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null); then
    echo "release: not a git checkout: set SOURCE_DATE_EPOCH to the release's time" >&2
    exit 1
  fi
fi
export SOURCE_DATE_EPOCH
version=$(head -n 1 VERSION)
archive=dist/kova-check-$version-win64.zip

echo "release: configuring (preset release)" >&2
cmake --preset release > /dev/null
echo "release: building kova-check.exe $version" >&2
cmake --build --preset release >&2
echo "release: packing $archive" >&2
python3 scripts/pack_release.py --exe build/release/kova-check.exe --readme res/README.txt \
        --version "$version" --out "$archive"
echo "$archive"
