#!/usr/bin/env bash
# Starts the browser as a user would, checks the window and what start-up
# leaves on disk, then closes it through the window manager (Alt+F4) and
# expects exit code 0.
set -u
bin="$1"
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }

"$bin" "http://127.0.0.1:9/first" "http://127.0.0.1:9/second" &
pid=$!
id=""
for _ in $(seq 1 150); do
  id=$(xdotool search --name '^Tarnel浏览器$' 2>/dev/null | head -n 1)
  [ -n "$id" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the browser exited during start-up"
  sleep 0.1
done
[ -n "$id" ] || fail "no window titled Tarnel浏览器"

docs="$HOME/Documents/tarnel"
[ -d "$docs" ] || fail "data folder $docs was not created"
reg="$XDG_CONFIG_HOME/tarnel/registry.ini"
grep -q '^Disable Script Debugger=yes$' "$reg" || fail "script debugger switch not written"
grep -q '^UpdatePublicKey=' "$reg" || fail "built-in settings not seeded"
grep -q '^HomePage=http://127.0.0.1:9/$' "$reg" || fail "a stored setting was overwritten"

xdotool windowactivate --sync "$id" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the browser did not end on Alt+F4"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
echo "PASS"
