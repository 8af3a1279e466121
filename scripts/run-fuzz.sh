#!/usr/bin/env bash
# Builds the fuzz targets of the parsers (clang, libFuzzer, ASan and UBSan)
# in build-fuzz, replays each target's seed corpus and fuzzes each target for
# a while, one at a time; fails on any finding. A crashing input is kept as
# build-fuzz/findings/<target>/crash-… for the report.
#   scripts/run-fuzz.sh              CI: about 10 s per target
#   scripts/run-fuzz.sh --seconds N  N seconds per target
#   scripts/run-fuzz.sh --hours H    a long run by hand, H hours over all targets
#   scripts/run-fuzz.sh --only NAME  one target (repeatable)
# Each target's executions are printed at the end.
set -u
cd "$(dirname "$0")/.."
seconds=10
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --hours) hours=$2; shift 2 ;;
    --only) only+=("$2"); shift 2 ;;
    *) echo "usage: $0 [--seconds N | --hours H] [--only TARGET]..." >&2; exit 2 ;;
  esac
done

targets=()
for dir in tests/fuzz/corpus/*/; do
  name=$(basename "$dir")
  if [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" $name "* ]]; then
    targets+=("$name")
  fi
done
if [ -n "${hours:-}" ]; then
  seconds=$(awk -v h="$hours" -v n=${#targets[@]} 'BEGIN { printf "%d", h * 3600 / n }')
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTARNEL_FUZZ=ON \
  -DTARNEL_TESTS=OFF -DTARNEL_BENCH=OFF >/dev/null || exit 1
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets || exit 1

# The targets' private homes go to memory where there is some (every store
# write ends in fsync) and are removed afterwards, also those of a target
# that stopped on a finding.
scratch=$(mktemp -d /dev/shm/tarnel-fuzz-run.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TARNEL_FUZZ_TMP=$scratch

status=0
summary=()
for name in "${targets[@]}"; do
  binary=build-fuzz/tests/fuzz/fuzz_$name
  seeds=tests/fuzz/corpus/$name
  findings=build-fuzz/findings/$name
  # What the fuzzer learns goes to a scratch corpus, never into the repository.
  work=build-fuzz/work/$name
  rm -rf "$findings"
  mkdir -p "$findings" "$work"
  log=build-fuzz/findings/$name.log
  echo "== $name: seeds, then ${seconds} s"
  if ! "$binary" -runs=0 -artifact_prefix="$findings/" "$seeds" >"$log" 2>&1; then
    echo "FAILED on a seed of $name:"; tail -n 40 "$log"; status=1; continue
  fi
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1; then
    echo "FINDING in $name (input kept in $findings):"; tail -n 40 "$log"; status=1
  fi
  runs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$log" | tail -n 1)
  summary+=("$name: ${runs:-?} executions in ${seconds} s")
done
echo "== executions per target"
printf '  %s\n' "${summary[@]}"
exit $status
