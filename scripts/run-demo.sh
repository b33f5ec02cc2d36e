#!/usr/bin/env bash
# Command A: installs what Vornet needs, builds it and plays the built-in demo disc.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target vornet demo_disc
exec build/bin/vornet build/bin/demo/demo.cue
