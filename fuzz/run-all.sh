#!/usr/bin/env bash
# Runs every fuzzer of a VORNET_FUZZ build for FUZZ_SECONDS each, starting from the seeds in
# fuzz/NAME/corpus, as many at once as there are cores (FUZZ_JOBS overrides). Without FUZZ_SECONDS
# each gets 30 s, less on a machine with few cores, so the whole run stays near three minutes (and
# never under 10 s a fuzzer). A crash fails the run; its input is kept in fuzz/NAME/crashes/.
set -euo pipefail
build=${1:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}
fuzzers=$(find "$build/bin" -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | wc -l)
if [ -n "${FUZZ_SECONDS:-}" ]; then
  seconds=$FUZZ_SECONDS
else
  rounds=$(( (fuzzers + jobs - 1) / jobs )); [ "$rounds" -ge 1 ] || rounds=1
  seconds=$(( 180 / rounds )); [ "$seconds" -le 30 ] || seconds=30; [ "$seconds" -ge 10 ] || seconds=10
fi
root=$(cd "$(dirname "$0")" && pwd)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

run_one() {
  local fuzzer=$1 name work seeds=()
  name=$(basename "$fuzzer"); name=${name#fuzz_}
  work=$(mktemp -d)
  [ -d "$root/$name/corpus" ] && seeds=("$root/$name/corpus")
  mkdir -p "$root/$name/crashes"
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$root/$name/crashes/" -print_final_stats=0 "$work" "${seeds[@]}" >"$work.log" 2>&1; then
    echo "fuzzed $name for ${seconds}s: no finding"
  else
    { echo "fuzzer $name found a problem:"; tail -40 "$work.log"; } >"$results/$name.failed"
    echo "fuzzed $name for ${seconds}s: FOUND A PROBLEM"
  fi
  rm -rf "$work" "$work.log"
}

running=0
for fuzzer in "$build"/bin/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  run_one "$fuzzer" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait
status=0
for report in "$results"/*.failed; do
  [ -e "$report" ] || continue
  cat "$report"; status=1
done
exit $status
