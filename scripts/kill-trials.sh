#!/usr/bin/env bash
# The long run of the crash-at-any-moment trials, by hand: every store's
# writer killed TRIALS times (default 400) at random moments, the stores in
# two processes side by side. Outside CTest, whose time-out would cut the
# run short. Usage: scripts/kill-trials.sh [TRIALS] [BUILD_DIR] [SEED]
set -u
cd "$(dirname "$0")/.."
trials=${1:-400}
build=${2:-build-asan}
seed=${3:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
binary="$build/tests/kill_tests"
[ -x "$binary" ] || { echo "build $binary first" >&2; exit 1; }
echo "seed $seed, $trials trials per store"
export TARNEL_KILL_TRIALS="$trials" TARNEL_KILL_SEED="$seed"
status=0
pids=()
for stores in 'TypedAddresses:Bookmarks:Settings' 'RegistryValues:History:MimeApps'; do
  filter=$(echo "$stores" | sed 's|[^:]*|Stores/KillTrials.*/&|g')
  tests/support/isolate.sh "$binary" --gtest_filter="$filter" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
