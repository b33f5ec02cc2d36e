#!/bin/sh
# Builds skingen in a scratch directory and draws the skin again into resources/:
# resources/bitmaps/<id>.bmp, resources/icons/201.bmp and 250.bmp, and the desktop icons in
# data/icons/. The output is the same on every run.
# Extra arguments go to skingen (for example --fonts DIR).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/skingen.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
cmake -S "$here" -B "$scratch" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
"$scratch/skingen" --out "$root/resources" --icons "$root/data/icons" "$@"
