#!/usr/bin/env bash
# Command B: installs what Vornet needs, builds it and runs every test: the unit and integration
# tests (ctest), the desktop tests under Xvfb, and each fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

# The desktop tests need a display; start a private X server when there is none.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:77
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)

# The same tests under AddressSanitizer (leak detection on) and UndefinedBehaviorSanitizer (the
# soaks included); the desktop tests ran above on the plain build.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNET_SANITIZE=ON -DVORNET_BENCH=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp":print_suppressions=0 ctest --output-on-failure -j "$jobs" --timeout 900 -E '^desktop_')

# The GUI soak: the sanitizer build under an X server of its own, a fixed-seed random hand of keys,
# clicks, drags and box answers over the demo disc, a broken disc and a file (about a minute).
python3 tests/soak_gui/soak_gui.py build-asan/bin/vornet build-asan/fixtures

# Fuzzers: clang with libFuzzer, ASan and UBSan, each for a bounded time.
if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORNET_FUZZ=ON -DVORNET_TESTS=OFF -DVORNET_BENCH=OFF
  cmake --build build-fuzz -j "$jobs"
  if [ -x fuzz/run-all.sh ]; then fuzz/run-all.sh build-fuzz; fi
fi
echo "all tests passed"
