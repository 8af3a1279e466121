#!/usr/bin/env bash
# Builds the fuzz targets of the parsers (clang, libFuzzer, ASan and UBSan)
# in build-fuzz, replays each target's seed corpus and fuzzes each target for
# a while; fails on any finding. The input of a finding is kept under
# build-fuzz/findings/<target>/ with the target's log beside it.
#   scripts/run-fuzz.sh              CI: about 10 s per target, one per core
#   scripts/run-fuzz.sh --seconds N  N seconds per target
#   scripts/run-fuzz.sh --hours H    a long run by hand: H hours per target
#   scripts/run-fuzz.sh --only NAME  that target only (repeatable)
#   scripts/run-fuzz.sh --jobs N     N targets at a time (1 on a shared machine)
# Each target's executions are printed at the end.
set -u
cd "$(dirname "$0")/.."
seconds=10
jobs=$(nproc)
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --hours) seconds=$(awk -v h="$2" 'BEGIN { printf "%d", h * 3600 }'); shift 2 ;;
    --only) only+=("$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds N | --hours H] [--only TARGET]... [--jobs N]" >&2; exit 2 ;;
  esac
done

targets=()
for dir in tests/fuzz/corpus/*/; do
  name=$(basename "$dir")
  if [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" $name "* ]]; then
    targets+=("$name")
  fi
done

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTARNEL_FUZZ=ON \
  -DTARNEL_TESTS=OFF -DTARNEL_BENCH=OFF >/dev/null || exit 1
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets || exit 1

# The targets' private homes go to memory where there is some (every store
# write ends in fsync) and are removed afterwards, also those of a target
# that stopped on a finding.
scratch=$(mktemp -d /dev/shm/tarnel-fuzz-run.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TARNEL_FUZZ_TMP=$scratch

# One target: its seeds, then `seconds` of fuzzing. Prints one line of
# summary into $scratch/<target>.result; returns non-zero on a finding.
fuzz_one() {
  local name=$1
  local binary=build-fuzz/tests/fuzz/fuzz_$name
  local seeds=tests/fuzz/corpus/$name
  local findings=build-fuzz/findings/$name
  local log=build-fuzz/findings/$name.log
  # What the fuzzer learns goes to a scratch corpus, never into the repository.
  local work=build-fuzz/work/$name
  rm -rf "$findings"
  mkdir -p "$findings" "$work"
  if ! "$binary" -runs=0 -artifact_prefix="$findings/" "$seeds" >"$log" 2>&1; then
    echo "$name: FAILED on a seed (see $log)" >"$scratch/$name.result"
    return 1
  fi
  local failed=0
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1 || failed=1
  local runs
  runs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$log" | tail -n 1)
  if [ $failed -eq 1 ]; then
    echo "$name: FINDING after ${runs:-?} executions (input in $findings, log $log)" \
      >"$scratch/$name.result"
  else
    echo "$name: ${runs:-?} executions in ${seconds} s, nothing found" >"$scratch/$name.result"
  fi
  return $failed
}

status=0
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  echo "== $name: seeds, then ${seconds} s"
  fuzz_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done

echo "== results per target"
for name in "${targets[@]}"; do
  sed 's/^/  /' "$scratch/$name.result"
  if grep -q 'FINDING\|FAILED' "$scratch/$name.result"; then
    grep -E 'invariant broken|detail|ERROR:|SUMMARY:|runtime error' "build-fuzz/findings/$name.log" |
      head -n 8 | sed 's/^/    /'
  fi
done
exit $status
