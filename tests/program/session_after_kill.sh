#!/usr/bin/env bash
# The browser killed at random moments while pages open and go elsewhere:
# each next start brings back every page whose opening the server saw a
# keeper's delay before the kill, in order, each with its back list, and
# loads only the page shown. A window closed by the person brings back
# nothing at the next start, which opens the home page.
set -u
bin="$1"
. "$(dirname "$0")/common.bash"

pages=$(mktemp -d -p "$HOME")
for i in $(seq 1 12) home; do
  echo "<html><head><title>p$i</title></head><body>p$i</body></html>" > "$pages/p$i.html"
done
start_server "$pages"
trap 'kill $server 2>/dev/null' EXIT
sed -i "s|^HomePage=.*|HomePage=http://127.0.0.1:$port/phome.html|" \
  "$XDG_CONFIG_HOME/tarnel/registry.ini"
session="$HOME/Documents/tarnel/session.dat"
url() { echo "http://127.0.0.1:$port/p$1.html"; }

# Each round hands over two more pages, waits for them and for the keeper,
# then kills the browser a random moment after handing over a third.
start_browser "$bin" "$(url 1)"
wait_for_request /p1.html
opened=1
for round in 1 2 3; do
  a=$((opened + 1)); b=$((opened + 2)); c=$((opened + 3))
  timeout 30 "$bin" "$(url $a)" "$(url $b)" || fail "round $round: no hand-over"
  wait_for_request "/p$a.html"
  wait_for_request "/p$b.html"
  sleep 1.5
  timeout 30 "$bin" "$(url $c)" || fail "round $round: no hand-over"
  sleep "0.$((RANDOM % 10))"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  opened=$b
  grep -q '^closed 0$' "$session" || fail "round $round: the file says the window was closed"
  for i in $(seq 1 "$opened"); do
    grep -qx "address $(url $i)" "$session" || fail "round $round: page $i is not in the file"
  done
  : >"$served"
  start_browser "$bin"
  # The page shown (the last one handed over, or the one before it) loads,
  # from the server or from the engine's cache, which a back list's entry
  # may take without asking; no other page does.
  for _ in $(seq 1 30); do
    grep -q -E "\"GET /p($b|$c).html " "$served" && break
    sleep 0.1
  done
  sleep 1.5
  grep -q "GET /phome.html " "$served" && fail "round $round: the home page opened"
  loaded=$(grep -E '"GET /p[0-9]+.html ' "$served" | grep -v -c -E "/p($b|$c).html ")
  [ "$loaded" -eq 0 ] || fail "round $round: $loaded hidden pages loaded"
  # The pages that came back are the next run's pages too, with their lists.
  for i in $(seq 1 "$opened"); do
    grep -qx "address $(url $i)" "$session" || fail "round $round: page $i did not come back"
  done
  [ "$(grep -c '^state ' "$session")" -ge "$opened" ] || fail "round $round: back lists lost"
done

close_with_alt_f4
expect_clean_exit "on Alt+F4"
grep -q '^closed 1$' "$session" || fail "the close was not noted"
: >"$served"
start_browser "$bin"
wait_for_request /phome.html
close_with_alt_f4
expect_clean_exit "on Alt+F4"
echo "PASS"
