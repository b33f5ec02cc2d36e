#!/usr/bin/env bash
# Runs every fuzzer of a VORNET_FUZZ build for FUZZ_SECONDS each (default 30), starting from the
# seeds in fuzz/NAME/corpus. A crash fails the run; its input is kept in fuzz/NAME/crashes/.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
root=$(cd "$(dirname "$0")" && pwd)
status=0
for fuzzer in "$build"/bin/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer"); name=${name#fuzz_}
  work=$(mktemp -d)
  seeds=()
  [ -d "$root/$name/corpus" ] && seeds=("$root/$name/corpus")
  mkdir -p "$root/$name/crashes"
  echo "fuzzing $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$root/$name/crashes/" -print_final_stats=0 "$work" "${seeds[@]}" >"$work.log" 2>&1; then
    echo "fuzzer $name found a problem:"; tail -40 "$work.log"; status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
