#!/usr/bin/env bash
# The cost of content blocking in one run of the peer benchmark
# (../shared/bench-peers): the browser with blocking on and with the switch
# in the settings off, each run on a fresh profile whose cache already holds
# the lists compiled by an earlier start, as every start after the first
# finds them. The compiled lists are made once here, by one start of the
# browser in a private environment under Xvfb.
#
#   bench/blocking-peers.sh [--also NAME=PROGRAM]... BUILD_DIR [bench.py options]
#   bench/blocking-peers.sh --compile PROGRAM FOLDER   # only compile the lists into FOLDER
#
# Every program (BUILD_DIR/tarnel as "tarnel", and each --also, for example an
# earlier build to compare with) is copied and measured as NAME-on and
# NAME-off. Options after BUILD_DIR go to the benchmark (--runs 15,
# --runs10 3, --sites 10, ...). Needs root, as the benchmark does.
set -u
here=$(cd "$(dirname "$0")" && pwd)
peers=${PEERS:-$here/../../shared/bench-peers}

# Starts a copy of the browser once on about:blank, in the tests' private
# environment (every built-in address on loopback), and waits until the
# engine has written both compiled lists.
compile_lists() {  # program, folder for the compiled lists
  local program=$1 into=$2
  rm -rf "$into"
  # shellcheck disable=SC2016 # expanded inside the private environment
  "$here/../tests/support/isolate.sh" --display bash -c '
    started=$(date +%s.%N)
    env -u TARNEL_FILTER_LISTS "$1" about:blank >"$HOME/log" 2>&1 &
    pid=$! n=0
    for _ in $(seq 1 1200); do
      n=$(find "$XDG_CACHE_HOME/tarnel/filters" -name "ContentRuleList-*" 2>/dev/null | wc -l)
      [ "$n" -ge 2 ] && break
      sleep 0.1
    done
    echo "  compiled in $(echo "$(date +%s.%N) - $started" | bc) s from the start"
    sleep 1
    kill "$pid"
    wait "$pid"
    [ "$n" -ge 2 ] || { echo "the lists were not compiled:" >&2; cat "$HOME/log" >&2; exit 1; }
    cp -a "$XDG_CACHE_HOME/tarnel/filters" "$2"' compile "$program" "$into" || exit 1
  du -sh "$into" | sed 's/^/  compiled lists: /'
}

if [ "${1:-}" = --compile ]; then
  compile_lists "$2" "$3"
  exit
fi

# One run of the benchmark: the compiled lists linked into the run's fresh
# cache folder, and for "off" the switch added to its registry store.
if [ "${1:-}" = --run ]; then
  mode=$2 program=$3 filters=$4 home=$5
  shift 5
  mkdir -p "$home/.cache/tarnel" "$home/.config/tarnel"
  ln -s "$filters" "$home/.cache/tarnel/filters"
  if [ "$mode" = off ]; then
    printf '[HKEY_CURRENT_USER\\Software\\tarnel\\InternetOptions]\nContentBlocking=0\n' \
      >> "$home/.config/tarnel/registry.ini"
  fi
  exec "$program" "$@"
fi

programs=()
while [ "${1:-}" = --also ]; do
  programs+=("$2")
  shift 2
done
build=$(cd "${1:?build folder with tarnel}" && pwd)
shift
programs=("tarnel=$build/tarnel" "${programs[@]}")
[ -f "$peers/run.sh" ] || { echo "no peer benchmark in $peers (set PEERS)" >&2; exit 2; }
work=$(mktemp -d /tmp/tarnel-blocking-peers.XXXXXX)
trap 'rm -rf "$work"' EXIT

adds=()
only=()
for entry in "${programs[@]}"; do
  name=${entry%%=*}
  cp "${entry#*=}" "$work/$name"
  echo "$name:"
  compile_lists "$work/$name" "$work/$name-filters"
  for mode in on off; do
    adds+=(--add "$name-$mode=$here/blocking-peers.sh --run $mode $work/$name $work/$name-filters {home} {urls}")
    only+=("$name-$mode")
  done
done
bash "$peers/run.sh" "${adds[@]}" --only "$(IFS=,; echo "${only[*]}")" "$@"
